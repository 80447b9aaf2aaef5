// Stands in until the scene and the lights land.
#include "scene/Lighting.h"
#include "scene/Scene.h"

namespace {
// Refuses every texture and object, so it never owns an item and Delete frees only the scene
// itself.
class Scene : public iScene {
public:
    bool addTexture(iTexture*) override { return false; }
    bool addObject(iObject*) override { return false; }
    bool removeTexture(iTexture*) override { return false; }
    bool removeObject(iObject*) override { return false; }
    void draw(bool) override {}
    void suspend() override {}
    void release() override {}
    void Delete() override { delete this; }
};
class Lighting : public iLighting {
public:
    void restore(unsigned) override {}
    void update() override {}
    void suspend() override {}
    void Delete() override { delete this; }
};
} // namespace

iScene* CreateScene(iContext*) { return new Scene(); }
// Null even after CreateScene, so objects and textures take their error branch for a missing
// scene, both when registering and when destroyed.
iScene* SceneAddress() { return nullptr; }
iLighting* CreateLighting(iContext*) { return new Lighting(); }
