#pragma once
#include "engine/Context.h"

class iObject;
class iTexture;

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
