#pragma once
#include "engine/Context.h"
#include "engine/Handles.h"

class iJoystick {
public:
    virtual bool interrogate(WindowHandle hwnd) = 0;
    virtual bool setup(WindowHandle hwnd) = 0;
    virtual bool restore() = 0;
    virtual void update() = 0;
    virtual void suspend() = 0;
    virtual void Delete() = 0;
    virtual ~iJoystick() = default;
};

iJoystick* CreateJoystick(Instance instance, iContext* context);
