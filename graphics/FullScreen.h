#pragma once
// Full screen as the player chose it: the window on the chosen adapter's display, in the chosen
// mode's size, refresh rate and pixel format. The window-system calls sit behind a small seam
// so that the request can be checked where the machine has one display with one mode.
#include "core/Handles.h"
#include "graphics/Platform.h"

// The SDL pixel format of a back-buffer format of the display's table (0 for none), and back.
unsigned sdlPixelFormat(int format);
int tablePixelFormat(unsigned sdlFormat);

struct ScreenMode {
    int width = 0, height = 0, refresh = 0;
    unsigned format = 0; // SDL pixel format
};

class iScreen {
public:
    // The display the window lies on, or -1.
    virtual int displayOf(WindowHandle window) = 0;
    virtual bool leaveFullScreen(WindowHandle window) = 0;
    virtual bool moveToDisplay(WindowHandle window, int display) = 0;
    // The mode the window takes when it is full screen.
    virtual bool setMode(WindowHandle window, const ScreenMode& mode) = 0;
    virtual bool enterFullScreen(WindowHandle window) = 0;
    virtual ~iScreen() = default;
};

// SDL's display-mode calls.
iScreen& SystemScreen();

// Puts the window full screen on the adapter's display in the mode the settings give; false when
// the window system refuses any step.
bool goFullScreen(iScreen& screen, WindowHandle window, int adapter,
                  const PresentSettings& settings);
