#pragma once
#include "engine/Context.h"
#include "engine/Handles.h"

class iMouse {
public:
    virtual bool setup(WindowHandle hwnd) = 0;
    virtual bool restore() = 0;
    virtual void update() = 0;
    virtual void suspend() = 0;
    virtual void Delete() = 0;
    virtual ~iMouse() = default;
};

iMouse* CreateMouse(Instance instance, iContext* context);
