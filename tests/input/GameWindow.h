#pragma once
// A real game window under the test display, with the keyboard focus, and a way to run its
// message loop the way the engine does between frames.
#include "engine/Context.h"
#include "engine/Events.h"
#include "engine/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<std::wstring>& reportedErrors() {
    static std::vector<std::wstring> errors;
    return errors;
}
inline void recordError(WindowHandle, const wchar_t*, const wchar_t* text) {
    reportedErrors().push_back(text);
}

class GameWindow : public ::testing::Test {
protected:
    iContext* context = nullptr;
    iWindow* window = nullptr;
    WindowHandle hwnd = nullptr;

    void SetUp() override {
        reportedErrors().clear();
        setMessageBoxPresenter(recordError);
        context = CreateContext();
        context->set(Windowed, 1);
        window = CreateAppWindow(nullptr, SHOW_NORMAL, context);
        hwnd = window->setup();
        ASSERT_NE(hwnd, nullptr) << SDL_GetError();
        ASSERT_TRUE(waitFor([this] { return SDL_GetKeyboardFocus() == hwnd; }))
            << "the game window never got the keyboard focus";
    }
    void TearDown() override {
        if (window)
            window->Delete();
        if (context)
            context->Delete();
        setMessageBoxPresenter(nullptr);
    }

    // Dispatches every queued event through the window, as the engine's loop does.
    void dispatch() {
        int exitCode = 0;
        bool keepGoing = true;
        while (window->processMessage(exitCode, keepGoing))
            ASSERT_TRUE(keepGoing) << "the window asked to quit";
    }
    // Runs the message loop until the condition holds, for at most two seconds.
    template <typename Condition> bool waitFor(Condition condition) {
        for (int i = 0; i < 200; ++i) {
            dispatch();
            if (condition())
                return true;
            SDL_Delay(10);
        }
        return false;
    }
    Uint32 windowId() const { return SDL_GetWindowID(hwnd); }
};

// The X11 window behind an SDL window, for xdotool; 0 when there is none.
unsigned long x11Window(SDL_Window* window);
