#pragma once
// The graphics card component: lists adapters and modes, creates the drawing device on the game
// window, loads and draws the level and frames every picture.
#include "core/Context.h"
#include "core/Handles.h"
#include "graphics/Platform.h"

class iDisplay {
public:
    virtual bool interrogate(WindowHandle hwnd) = 0;
    virtual void configure() = 0;
    virtual bool setup(WindowHandle hwnd) = 0;
    virtual int allocateLightSlot() = 0;
    virtual bool restore() = 0;
    virtual void beginDrawFrame() = 0;
    virtual void alphaBlendOn() = 0;
    virtual void alphaBlendOff() = 0;
    virtual void beginDrawHUD() = 0;
    virtual void endDrawFrame() = 0;
    virtual iGraphicsDevice* getDevice() const = 0;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual iSpriteBatch* getFontManager() const = 0;
    virtual void resize() = 0;
    // Between full screen and a window on the same device (Alt+Enter); false when the window
    // system refuses, and the display stays as it was.
    virtual bool switchFullScreen() = 0;
    virtual void suspend() = 0;
    virtual void releaseLightSlot(int index) = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iDisplay() = default;
};

// The display on the machine's own graphics.
iDisplay* CreateDisplay(iContext* context);
// The display on the given graphics system, which it then owns.
iDisplay* CreateDisplay(iContext* context, iGraphicsSystem* system);
// The one display of the process, or null: the device halves reach the device through it.
iDisplay* DisplayAddress();
