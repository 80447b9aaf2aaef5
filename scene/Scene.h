#pragma once
// The Scene coordinator: owns every object and texture of the running game, draws the objects in
// two passes (opaque, then blended) and passes device loss and release on to them.
#include "core/Context.h"

class iObject;
class iTexture;

constexpr int MAX_OBJECTS = 50;
constexpr int MAX_TEXTURES = 50;

class iScene {
public:
    virtual bool addTexture(iTexture* texture) = 0;
    virtual bool addObject(iObject* object) = 0;
    virtual void draw(bool opaque) = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual bool removeTexture(iTexture* texture) = 0;
    virtual bool removeObject(iObject* object) = 0;
    virtual void Delete() = 0;
    virtual ~iScene() = default;
};

iScene* CreateScene(iContext* context);
// The one scene of the process, or null; objects and textures register through it.
iScene* SceneAddress();
