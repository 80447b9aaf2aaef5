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
    virtual bool isFullScreen(WindowHandle window) = 0;
    // The mode the display shows now (the desktop's); all zero when there is no such display.
    virtual ScreenMode desktopMode(int display) = 0;
    // The size of the window's drawing area while it is a window.
    virtual bool setWindowSize(WindowHandle window, int width, int height) = 0;
    virtual ~iScreen() = default;
};

// SDL's display-mode calls.
iScreen& SystemScreen();

// Puts the window full screen on the adapter's display in the mode the settings give; false when
// the window system refuses any step.
bool goFullScreen(iScreen& screen, WindowHandle window, int adapter,
                  const PresentSettings& settings);

// Alt+Enter in play: a full-screen window becomes a window of the given size on the same display;
// a window goes full screen on its own display, in fullMode when its width is set (the mode chosen
// in the dialog) and else in the display's desktop mode, so that no mode the player never chose
// is forced on the screen. The window and its drawing context stay, and with them the game.
// false when the window system refuses a step.
bool switchScreen(iScreen& screen, WindowHandle window, const ScreenMode& fullMode, int width,
                  int height);
