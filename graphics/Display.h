#pragma once
#include "engine/Context.h"
#include "engine/Handles.h"

class iDisplay {
public:
    virtual bool interrogate(WindowHandle hwnd) = 0;
    virtual void configure() = 0;
    virtual bool setup(WindowHandle hwnd) = 0;
    virtual bool restore() = 0;
    virtual void beginDrawFrame() = 0;
    virtual void alphaBlendOn() = 0;
    virtual void alphaBlendOff() = 0;
    virtual void beginDrawHUD() = 0;
    virtual void endDrawFrame() = 0;
    virtual void resize() = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iDisplay() = default;
};

iDisplay* CreateDisplay(iContext* context);
