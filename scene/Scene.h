#pragma once
#include "engine/Context.h"

class iScene {
public:
    virtual void draw(bool opaque) = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iScene() = default;
};

iScene* CreateScene(iContext* context);
