// The engine with the real game window, keyboard, mouse and joystick on the X server (the other
// components record their calls): the window manager may give the game window the focus only after
// the engine's own activation has run, as SDL does late after a mode change. The keys must work
// once the focus comes.
#include <gtest/gtest.h>

#include "Recorders.h"

#include "core/Context.h"
#include "core/Error.h"
#include "engine/Framework.h"
#include "engine/Window.h"
#include "platform/Events.h"
#include "platform/MessageBoxSeam.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int FORWARD = 0; // bound to "W" by default
constexpr unsigned FOCUS_DELAY_MS = 300;
constexpr unsigned DEADLINE_MS = 40000;

bool isGameWindow(SDL_Window* window) {
    return window && std::string(SDL_GetWindowTitle(window)).rfind("quorvel (", 0) == 0;
}

// Whether the game's procedure has been told that a game window gained the keyboard.
struct FocusWatch : iEventSink {
    bool gameGained = false;
    void onEvent(const GameEvent& e) override {
        if (e.kind == EventKind::FOCUS_GAINED)
            gameGained = isGameWindow(SDL_GetWindowFromID(e.window));
        if (e.kind == EventKind::FOCUS_LOST)
            gameGained = false;
    }
};

void xdotool(const std::string& arguments) {
    std::system(("timeout 20 xdotool " + arguments + " >/dev/null 2>&1").c_str());
}

TEST(LateFocus, KeysWorkWhenTheFocusComesAfterTheActivation) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
    // The machine has no game controller: the joystick's failure is the one box expected.
    setMessageBoxPresenter([](WindowHandle, const wchar_t*, const wchar_t* text) {
        if (narrow(text) != "Engine::12 Failed to setup the Joystick Component")
            ADD_FAILURE() << "a box came up: " << narrow(text);
    });
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Holds the keyboard while the game window is made and activated.
    SDL_Window* const other = SDL_CreateWindow("other", 0, 0, 100, 100, 0);
    ASSERT_NE(other, nullptr);
    const auto focusOther = [other] {
        xdotool("search --onlyvisible --name '^other$' windowfocus --sync");
        const Uint64 end = SDL_GetTicks64() + DEADLINE_MS;
        while (SDL_GetKeyboardFocus() != other && SDL_GetTicks64() < end) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
        return SDL_GetKeyboardFocus() == other;
    };
    ASSERT_TRUE(focusOther());

    recording().clear();
    FocusWatch focus;
    addEventSink(&focus);
    iContext* context = nullptr;
    recording().onDialog = [&context](iContext* c) { context = c; };
    bool otherHeldAtSetup = false;
    bool activated = false;
    std::thread late;
    bool typed = false, keyWorked = false;
    recording().onCall = [&] {
        const std::string& call = recording().calls.back();
        // The window is made and the activation not yet posted: whatever focus the new window
        // took goes back to the other one.
        if (call == "display.setup" && !otherHeldAtSetup)
            otherHeldAtSetup = focusOther();
        // The activation's restore has run, unfocused: the focus comes a little later.
        if (call == "design.restore" && !activated) {
            activated = true;
            late = std::thread([] {
                SDL_Delay(FOCUS_DELAY_MS);
                xdotool("search --onlyvisible --name '^quorvel [(]' windowfocus --sync");
            });
        }
    };
    recording().onFrame = [&] {
        if (!focus.gameGained || !isGameWindow(SDL_GetKeyboardFocus()))
            return;
        if (!typed) {
            typed = true;
            xdotool("keydown w");
            return;
        }
        if (context && context->pressed(FORWARD)) {
            keyWorked = true;
            postEngineMessage(MESSAGE_QUIT, 0);
        }
    };
    const SDL_TimerID deadline = SDL_AddTimer(
        DEADLINE_MS,
        [](Uint32, void*) -> Uint32 {
            postEngineMessage(MESSAGE_QUIT, 99);
            return 0;
        },
        nullptr);
    int code = 0;
    {
        Framework framework(nullptr, 1);
        code = framework.run();
    }
    SDL_RemoveTimer(deadline);
    if (late.joinable())
        late.join();
    xdotool("keyup w");
    removeEventSink(&focus);
    recording().clear();
    SDL_DestroyWindow(other);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setMessageBoxPresenter(nullptr);

    EXPECT_TRUE(otherHeldAtSetup) << "the other window never held the keyboard";
    EXPECT_TRUE(activated) << "the engine never activated";
    EXPECT_TRUE(typed) << "the game window never got the focus";
    EXPECT_TRUE(keyWorked) << "the typed W never reached the game";
    EXPECT_EQ(code, 0);
}

} // namespace
