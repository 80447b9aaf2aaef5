#pragma once
// What the fuzz targets share: a scratch file for each input (the loaders read files by name),
// and the game's window with its display, made once per process, for the loaders that need the
// drawing device.
#include "core/Context.h"
#include "engine/Window.h"
#include "graphics/Display.h"
#include "graphics/Platform.h"
#include "platform/MessageBoxSeam.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The input written to a file of the given extension; the same name every time.
inline std::string scratchFile(const uint8_t* data, size_t size, const char* extension) {
    const std::string path = "fuzz-input-" + std::to_string(getpid()) + extension;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// Errors the game would box are counted here instead: a fuzz run must never block.
inline int reportedErrors = 0;
inline void countBox(WindowHandle, const wchar_t*, const wchar_t*) {
    ++reportedErrors;
}

// The drawing device on the game's window, or null when there is no display.
inline iGraphicsDevice* gameDevice() {
    static iGraphicsDevice* device = []() -> iGraphicsDevice* {
        setMessageBoxPresenter(countBox);
        iContext* const context = CreateContext();
        context->set(Windowed, 1);
        iWindow* const window = CreateAppWindow(nullptr, SHOW_NORMAL, context);
        iDisplay* const display = CreateDisplay(context);
        display->configure();
        const WindowHandle hwnd = window->setup();
        if (!hwnd || !display->setup(hwnd))
            return nullptr;
        return display->getDevice();
    }();
    return device;
}

// A loader that failed must say why.
inline void requireMessage(const char* message, const char* what) {
    if (!message[0]) {
        std::fprintf(stderr, "%s failed without a message\n", what);
        std::abort();
    }
}
