// Kept apart: the X11 headers define names (None, Status, ...) that clash with GoogleTest.
#include <SDL.h>
#include <SDL_syswm.h>

unsigned long x11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}
