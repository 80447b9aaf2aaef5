#pragma once
// The mouse: the summed motion and the button presses of each frame, published in the Context.
#include "core/Context.h"
#include "core/Handles.h"

class iMouse {
public:
    virtual bool setup(WindowHandle hwnd) = 0;
    virtual bool restore() = 0;
    virtual void update() = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iMouse() = default;
};

iMouse* CreateMouse(Instance instance, iContext* context);

// Events the mouse buffers between two updates; later ones are lost.
constexpr int MOUSE_BUFFER = 30;
