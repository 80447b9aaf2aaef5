#pragma once
#include "core/Context.h"
#include "core/Handles.h"

class iEngine {
public:
    virtual bool interrogate(WindowHandle hwnd) = 0;
    virtual void reset() = 0;
    virtual void restore() = 0;
    virtual int run() = 0;
    virtual void resize() = 0;
    // Alt+Enter: between full screen and a window, the game going on as it was.
    virtual void switchFullScreen() = 0;
    virtual bool isActive() = 0;
    virtual void suspend() = 0;
    virtual void Delete() = 0;
    virtual ~iEngine() = default;
};

iEngine* CreateEngine(Instance instance, int show, iContext* context);
iEngine* EngineAddress();
void setEngineAddress(iEngine* engine);
