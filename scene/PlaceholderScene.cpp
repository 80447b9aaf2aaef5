// Stands in until the scene and the lights land.
#include "scene/Lighting.h"
#include "scene/Scene.h"

namespace {
class Scene : public iScene {
public:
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
iLighting* CreateLighting(iContext*) { return new Lighting(); }
