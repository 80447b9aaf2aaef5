#pragma once
// The one game window: opens it in a window or full screen, pumps its messages for the main loop,
// turns them into engine calls, and shows error boxes.
#include "core/Context.h"
#include "core/Handles.h"

class iWindow {
public:
    virtual WindowHandle setup() = 0;
    virtual bool processMessage(int& exitCode, bool& keepGoing) = 0;
    virtual void wait() = 0;
    // Sleeps until a message arrives or the time runs out, so an active game between frames
    // does not spin a core.
    virtual void waitFor(unsigned milliseconds) = 0;
    virtual void resize() = 0;
    virtual void activate() = 0;
    virtual void messageBox(const wchar_t* text) = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iWindow() = default;
};

iWindow* CreateAppWindow(Instance instance, int show, iContext* context);
iWindow* WindowAddress();

// Milliseconds since start-up; unsigned 32-bit, wraps after about 49.7 days.
unsigned now();

constexpr const wchar_t* WINDOW_CAPTION =
    L"quorvel (Controller - Z Axis Near to Far, Team name: Lanthorn)";
constexpr int CLIENT_WIDTH = 1280;
constexpr int CLIENT_HEIGHT = 800;
