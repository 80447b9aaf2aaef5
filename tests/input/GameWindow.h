#pragma once
// A real game window under the test display, with the keyboard focus, and a way to run its
// message loop the way the engine does between frames.
#include "core/Context.h"
#include "engine/Window.h"
#include "platform/Events.h"
#include "platform/MessageBoxSeam.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// What SDL's queue received, in short, to say what a test saw when the event it waited for did
// not come.
class SeenEvents {
    std::string seen;
    static int record(void* self, SDL_Event* event) {
        static_cast<SeenEvents*>(self)->add(*event);
        return 1;
    }
    void add(const SDL_Event& e) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            seen += std::string(e.type == SDL_KEYDOWN ? "key-down " : "key-up ") +
                    SDL_GetScancodeName(e.key.keysym.scancode) + (e.key.repeat ? " (repeat)" : "") +
                    " @" + std::to_string(e.key.windowID);
            break;
        case SDL_MOUSEMOTION:
            seen += "motion " + std::to_string(e.motion.xrel) + "," +
                    std::to_string(e.motion.yrel) + " @" + std::to_string(e.motion.windowID);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            seen += std::string(e.type == SDL_MOUSEBUTTONDOWN ? "button-down " : "button-up ") +
                    std::to_string(e.button.button) + " @" + std::to_string(e.button.windowID);
            break;
        case SDL_WINDOWEVENT:
            seen += "window-event " + std::to_string(e.window.event) + " @" +
                    std::to_string(e.window.windowID);
            break;
        default: // SDL's own bookkeeping, and nothing a test waits for
            return;
        }
        seen += "; ";
    }

public:
    void start() {
        seen.clear();
        SDL_AddEventWatch(record, this);
    }
    void stop() { SDL_DelEventWatch(record, this); }
    const std::string& text() const { return seen; }
};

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

    SeenEvents seen;

    void SetUp() override {
        reportedErrors().clear();
        setMessageBoxPresenter(recordError);
        context = CreateContext();
        context->set(Windowed, 1);
        window = CreateAppWindow(nullptr, SHOW_NORMAL, context);
        hwnd = window->setup();
        ASSERT_NE(hwnd, nullptr) << SDL_GetError();
        seen.start();
        ASSERT_TRUE(waitFor([this] { return SDL_GetKeyboardFocus() == hwnd; }))
            << "the game window never got the keyboard focus; seen: " << seen.text();
    }
    void TearDown() override {
        seen.stop();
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
    // Runs the message loop until the condition holds: by the clock, and generously, since
    // the X server and this test share a busy machine.
    static constexpr Uint64 DEADLINE_MS = 20000;
    template <typename Condition> bool waitFor(Condition condition) {
        const Uint64 end = SDL_GetTicks64() + DEADLINE_MS;
        for (;;) {
            dispatch();
            if (condition())
                return true;
            if (SDL_GetTicks64() >= end)
                return false;
            SDL_Delay(10);
        }
    }
    Uint32 windowId() const { return SDL_GetWindowID(hwnd); }
};

// The X11 window behind an SDL window, for xdotool; 0 when there is none.
unsigned long x11Window(SDL_Window* window);
