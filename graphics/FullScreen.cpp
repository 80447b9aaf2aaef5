/*
 * Takes a window into and out of full screen through SDL and translates between the table's pixel
 * formats and SDL's. The two free functions at the end choose the steps and their order; they
 * reach SDL only through the screen passed in, so another implementation can stand in. Steps are
 * chained with &&, so the first refusal ends the sequence and yields false, with earlier steps
 * left in force.
 */
#include "graphics/FullScreen.h"

#include <SDL.h>

namespace {

class SdlScreen final : public iScreen {
public:
    int displayOf(WindowHandle window) override { return SDL_GetWindowDisplayIndex(window); }
    bool leaveFullScreen(WindowHandle window) override {
        return SDL_SetWindowFullscreen(window, 0) == 0;
    }
    bool moveToDisplay(WindowHandle window, int display) override {
        // The macro packs the display index into an unsigned position value, while SDL takes int
        // coordinates, hence the casts.
        SDL_SetWindowPosition(window, static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                              static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)));
        // SDL_SetWindowPosition returns nothing, so success is judged by asking where the window
        // is now.
        return SDL_GetWindowDisplayIndex(window) == display;
    }
    bool setMode(WindowHandle window, const ScreenMode& mode) override {
        SDL_DisplayMode wanted{};
        wanted.w = mode.width;
        wanted.h = mode.height;
        wanted.refresh_rate = mode.refresh;
        wanted.format = mode.format;
        return SDL_SetWindowDisplayMode(window, &wanted) == 0;
    }
    bool enterFullScreen(WindowHandle window) override {
        return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
    }
    bool isFullScreen(WindowHandle window) override {
        // SDL's desktop full-screen flag contains this bit too, so both kinds of full screen
        // count.
        return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    }
    ScreenMode desktopMode(int display) override {
        SDL_DisplayMode current{};
        if (display < 0 || SDL_GetDesktopDisplayMode(display, &current) != 0)
            return {};
        return {current.w, current.h, current.refresh_rate, current.format};
    }
    bool setWindowSize(WindowHandle window, int width, int height) override {
        SDL_SetWindowSize(window, width, height);
        return true;
    }
};

} // namespace

unsigned sdlPixelFormat(int format) {
    switch (format) {
    case FORMAT_X32:
        return SDL_PIXELFORMAT_RGB888;
    case FORMAT_A32:
        return SDL_PIXELFORMAT_ARGB8888;
    case FORMAT_A30_2:
        return SDL_PIXELFORMAT_ARGB2101010;
    case FORMAT_X15:
        return SDL_PIXELFORMAT_RGB555;
    case FORMAT_A16:
        return SDL_PIXELFORMAT_ARGB1555;
    case FORMAT_R16:
        return SDL_PIXELFORMAT_RGB565;
    default:
        return SDL_PIXELFORMAT_UNKNOWN;
    }
}

// Searches the forward mapping, so the two directions cannot drift apart; the lowest matching
// index wins, and a format without a match becomes FORMAT_X32.
int tablePixelFormat(unsigned sdlFormat) {
    for (int f = 0; f < PIXEL_FORMAT_COUNT; ++f)
        if (sdlPixelFormat(f) == sdlFormat)
            return f;
    return FORMAT_X32;
}

iScreen& SystemScreen() {
    static SdlScreen screen;
    return screen;
}

bool goFullScreen(iScreen& screen, WindowHandle window, int adapter,
                  const PresentSettings& settings) {
    // A full-screen window keeps its display: it goes back to a window to move.
    if (screen.displayOf(window) != adapter &&
        !(screen.leaveFullScreen(window) && screen.moveToDisplay(window, adapter)))
        return false;
    const ScreenMode mode{settings.width, settings.height, settings.refresh,
                          sdlPixelFormat(settings.format)};
    // The mode goes first because SDL applies it on entering full screen.
    return screen.setMode(window, mode) && screen.enterFullScreen(window);
}

bool switchScreen(iScreen& screen, WindowHandle window, const ScreenMode& fullMode, int width,
                  int height) {
    if (screen.isFullScreen(window))
        return screen.leaveFullScreen(window) && screen.setWindowSize(window, width, height);
    const ScreenMode mode =
        fullMode.width > 0 ? fullMode : screen.desktopMode(screen.displayOf(window));
    // With fullMode.width 0 and displayOf giving -1, desktopMode returns zeros, and this width
    // test stops before the window is touched.
    return mode.width > 0 && screen.setMode(window, mode) && screen.enterFullScreen(window);
}
