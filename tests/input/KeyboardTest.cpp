// The keyboard on a real game window: key events go through SDL's queue and the window's
// procedure, as the player's keys do.
#include "input/Keyboard.h"
#include "GameWindow.h"

#include <array>
#include <cstdlib>
#include <string>

namespace {

constexpr int FORWARD = 0; // bound to "W" by default
constexpr int W = 22;

class KeyboardTest : public GameWindow {
protected:
    iKeyboard* keyboard = nullptr;

    void SetUp() override {
        GameWindow::SetUp();
        if (HasFatalFailure())
            return;
        keyboard = CreateKeyboard(nullptr, context);
        ASSERT_TRUE(keyboard->setup(hwnd));
    }
    void TearDown() override {
        if (keyboard)
            keyboard->Delete();
        GameWindow::TearDown();
    }

    void key(SDL_Scancode scancode, bool down, Uint8 repeat = 0, Uint32 window = 0) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = window ? window : windowId();
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    void frame() {
        dispatch();
        keyboard->update();
    }
    bool down(int keyIndex) const {
        context->setBinding(FORWARD, keyIndex);
        return context->pressed(FORWARD);
    }
};

TEST_F(KeyboardTest, HeldKeyStaysDownAcrossFramesUntilItsRelease) {
    key(SDL_SCANCODE_W, true);
    frame();
    EXPECT_TRUE(context->pressed(FORWARD));
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_TRUE(context->pressed(FORWARD)) << "frame " << i;
    }
    key(SDL_SCANCODE_W, false);
    frame();
    EXPECT_FALSE(context->pressed(FORWARD));
}

TEST_F(KeyboardTest, LastEventOfAFrameDecides) {
    key(SDL_SCANCODE_W, true);
    key(SDL_SCANCODE_W, false);
    frame();
    EXPECT_FALSE(down(W)) << "press and release in one frame";

    key(SDL_SCANCODE_KP_PLUS, true);
    key(SDL_SCANCODE_KP_PLUS, false);
    key(SDL_SCANCODE_KP_PLUS, true);
    frame();
    EXPECT_TRUE(down(79)) << "press, release, press in one frame";
}

TEST_F(KeyboardTest, UnmappedKeysRepeatsAndOtherWindowsChangeNothing) {
    key(SDL_SCANCODE_1, true); // one known key down, so that a stray reset would show
    frame();
    std::array<bool, KEY_STATE_COUNT> before{};
    for (int i = 0; i < KEY_STATE_COUNT; ++i)
        before[static_cast<size_t>(i)] = down(i);

    // Fewer than 30 events per frame, so that none is lost to the buffer's limit.
    for (SDL_Scancode other :
         {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_LALT,
          SDL_SCANCODE_TAB, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_ENTER,
          SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_HOME, SDL_SCANCODE_END, SDL_SCANCODE_INSERT,
          SDL_SCANCODE_DELETE, SDL_SCANCODE_CAPSLOCK}) {
        key(other, true);
        key(other, false);
    }
    frame();
    for (int i = 0; i < KEY_STATE_COUNT; ++i)
        EXPECT_EQ(down(i), before[static_cast<size_t>(i)]) << "key index " << i;

    key(SDL_SCANCODE_1, false, 0, windowId() + 1000); // a window that is not the game's
    key(SDL_SCANCODE_W, true, 1);                     // a repeat, not a press
    frame();
    for (int i = 0; i < KEY_STATE_COUNT; ++i)
        EXPECT_EQ(down(i), before[static_cast<size_t>(i)]) << "key index " << i;
    EXPECT_TRUE(down(26));
}

TEST_F(KeyboardTest, EventsBeyondThirtyInOneFrameAreLost) {
    // 29 events, then a press of "B": the 30th fits.
    for (int i = 0; i < 14; ++i) {
        key(SDL_SCANCODE_A, true);
        key(SDL_SCANCODE_A, false);
    }
    key(SDL_SCANCODE_C, true);
    key(SDL_SCANCODE_B, true);
    frame();
    EXPECT_TRUE(down(1));
    EXPECT_TRUE(down(2));

    // 30 events, then the release of "B": it is lost, and "B" stays down for good.
    for (int i = 0; i < 15; ++i) {
        key(SDL_SCANCODE_A, true);
        key(SDL_SCANCODE_A, false);
    }
    key(SDL_SCANCODE_B, false);
    frame();
    frame();
    EXPECT_TRUE(down(1)) << "the 31st event of a frame must be dropped";
    EXPECT_FALSE(down(0));
}

TEST_F(KeyboardTest, KeyReleasedWhileUnacquiredStaysDown) {
    key(SDL_SCANCODE_W, true);
    frame();
    ASSERT_TRUE(context->pressed(FORWARD));

    keyboard->suspend();
    key(SDL_SCANCODE_W, false);
    frame();
    EXPECT_TRUE(keyboard->restore());
    frame();
    EXPECT_TRUE(context->pressed(FORWARD)) << "a release the keyboard never saw";

    key(SDL_SCANCODE_W, true);
    key(SDL_SCANCODE_W, false);
    frame();
    EXPECT_FALSE(context->pressed(FORWARD));
}

TEST_F(KeyboardTest, ReleaseThenSetupAgainStartsFromNothing) {
    keyboard->release();
    key(SDL_SCANCODE_W, true);
    frame();
    EXPECT_FALSE(context->pressed(FORWARD)) << "no device, no events";
    EXPECT_TRUE(keyboard->restore()) << "restore without a device does nothing";

    ASSERT_TRUE(keyboard->setup(hwnd));
    key(SDL_SCANCODE_W, true);
    frame();
    EXPECT_TRUE(context->pressed(FORWARD));
    EXPECT_TRUE(reportedErrors().empty());
}

// The X server's own key events, typed into the window with xdotool; focus taken away by a
// second window loses the keyboard, and the release typed meanwhile is never seen.
TEST_F(KeyboardTest, TypedKeysAndFocusLossOnTheRealDisplay) {
    const auto xdotool = [](const std::string& arguments) {
        return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
    };
    const auto typedFrames = [this](bool expected) {
        return waitFor([&] {
            keyboard->update();
            return context->pressed(FORWARD) == expected;
        });
    };
    ASSERT_EQ(xdotool("keydown w"), 0);
    EXPECT_TRUE(typedFrames(true)) << "the typed W never arrived";
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_TRUE(context->pressed(FORWARD));
    ASSERT_EQ(xdotool("keyup w"), 0);
    EXPECT_TRUE(typedFrames(false));

    ASSERT_EQ(xdotool("keydown w"), 0);
    ASSERT_TRUE(typedFrames(true));

    SDL_Window* const other = SDL_CreateWindow("other", 0, 0, 200, 200, 0);
    ASSERT_NE(other, nullptr);
    const unsigned long otherX = x11Window(other), gameX = x11Window(hwnd);
    ASSERT_NE(otherX, 0u);
    ASSERT_NE(gameX, 0u);
    ASSERT_EQ(xdotool("windowfocus --sync " + std::to_string(otherX)), 0);
    ASSERT_TRUE(waitFor([&] { return SDL_GetKeyboardFocus() == other; }));
    ASSERT_EQ(xdotool("keyup w"), 0);
    for (int i = 0; i < 10; ++i) {
        frame();
        SDL_Delay(10);
    }
    EXPECT_TRUE(context->pressed(FORWARD)) << "released while the game had no focus";

    ASSERT_EQ(xdotool("windowfocus --sync " + std::to_string(gameX)), 0);
    ASSERT_TRUE(waitFor([&] { return SDL_GetKeyboardFocus() == hwnd; }));
    EXPECT_TRUE(keyboard->restore());
    for (int i = 0; i < 10; ++i) {
        frame();
        SDL_Delay(10);
    }
    EXPECT_TRUE(context->pressed(FORWARD)) << "still down until pressed and released again";
    ASSERT_EQ(xdotool("key w"), 0);
    EXPECT_TRUE(typedFrames(false)) << "the keyboard came back with the focus";
    SDL_DestroyWindow(other);
}

} // namespace
