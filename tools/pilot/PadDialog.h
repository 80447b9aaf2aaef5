#pragma once
// A player who passes the configuration dialog with the pad alone, from a thread of his own beside
// the dialog's loop: every press is held until the dialog has drawn with it and let go likewise,
// so that a busy machine makes him slower, never wrong.
#include "dialog/DialogProbe.h"
#include "dialog/UserDialogSeam.h"
#include "tools/pilot/VirtualPad.h"

#include <SDL.h>

#include <chrono>
#include <initializer_list>
#include <thread>

// Waits until the dialog has drawn `count` more frames: enough for a pad state or an event that
// is already there to be read, handled and drawn. False after a minute without them.
inline bool awaitDialogFrames(unsigned long count = 4) {
    const unsigned long target = dialogFramesDrawn() + count;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (dialogFramesDrawn() < target) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Waits until the dialog has drawn with the keyboard focus, without which SDL drops the pad's
// presses. False after a minute without it.
inline bool awaitDialogFocus() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!dialogFocused()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Presses each button in turn, held until the dialog has drawn with it, then let go likewise;
// false as soon as the dialog stops drawing or loses the focus for a minute.
inline bool tapInDialog(SDL_Joystick* pad, std::initializer_list<int> buttons) {
    for (const int raw : buttons) {
        if (!awaitDialogFocus())
            return false;
        SDL_JoystickSetVirtualButton(pad, raw, SDL_PRESSED);
        const bool seen = awaitDialogFrames();
        SDL_JoystickSetVirtualButton(pad, raw, SDL_RELEASED);
        if (!seen || !awaitDialogFrames())
            return false;
    }
    return true;
}

// Presses a button that ends the dialog (Start for Go, B for Cancel) and holds it until the dialog
// is gone; false when it is still up after a minute.
inline bool endDialogWith(SDL_Joystick* pad, int raw) {
    if (!awaitDialogFocus())
        return false;
    SDL_JoystickSetVirtualButton(pad, raw, SDL_PRESSED);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (dialogShowing() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SDL_JoystickSetVirtualButton(pad, raw, SDL_RELEASED);
    return !dialogShowing();
}
