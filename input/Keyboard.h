#pragma once
// The keyboard: buffered key events of each frame turned into the 80 key states of the Context.
#include "core/Context.h"
#include "core/Handles.h"

class iKeyboard {
public:
    virtual bool setup(WindowHandle hwnd) = 0;
    virtual bool restore() = 0;
    virtual void update() = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iKeyboard() = default;
};

iKeyboard* CreateKeyboard(Instance instance, iContext* context);

// Events the keyboard buffers between two updates; later ones are lost.
constexpr int KEYBOARD_BUFFER = 30;
