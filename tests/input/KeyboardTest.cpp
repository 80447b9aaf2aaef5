// The keyboard on a real game window: key events go through SDL's queue and the window's
// procedure, as the player's keys do.
#include "input/Keyboard.h"
#include "GameWindow.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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
    // Frames enough for every event read to be applied, one change of a key a frame.
    void drain() {
        for (int i = 0; i < 40; ++i)
            frame();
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

// A key changes at most once a frame: a tap shorter than a frame is down for the next frame and
// up for the one after, and each press of a key tapped again and again within one frame gets a
// frame of its own; other keys' events wait their turn behind a key's second event.
TEST_F(KeyboardTest, EveryPressIsSeenDownForAFrameHoweverShort) {
    const struct {
        const char* what;
        std::vector<std::pair<SDL_Scancode, bool>> events; // typed before the first frame
        std::vector<std::vector<int>> framesDown;          // the keys down in each frame after
    } cases[] = {
        {"tap", {{SDL_SCANCODE_W, true}, {SDL_SCANCODE_W, false}}, {{W}, {}, {}}},
        {"two taps",
         {{SDL_SCANCODE_W, true},
          {SDL_SCANCODE_W, false},
          {SDL_SCANCODE_W, true},
          {SDL_SCANCODE_W, false}},
         {{W}, {}, {W}, {}, {}}},
        {"press, release, press",
         {{SDL_SCANCODE_KP_PLUS, true},
          {SDL_SCANCODE_KP_PLUS, false},
          {SDL_SCANCODE_KP_PLUS, true}},
         {{79}, {}, {79}, {79}}},
        {"a tap, then another key",
         {{SDL_SCANCODE_W, true}, {SDL_SCANCODE_W, false}, {SDL_SCANCODE_B, true}},
         {{W}, {1}, {1}}},
        {"two keys tapped together",
         {{SDL_SCANCODE_W, true},
          {SDL_SCANCODE_B, true},
          {SDL_SCANCODE_W, false},
          {SDL_SCANCODE_B, false}},
         {{W, 1}, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [code, pressed] : c.events)
            key(code, pressed);
        for (size_t f = 0; f < c.framesDown.size(); ++f) {
            frame();
            for (const int k : {W, 1, 79}) {
                const bool expected = std::find(c.framesDown[f].begin(), c.framesDown[f].end(),
                                                k) != c.framesDown[f].end();
                EXPECT_EQ(down(k), expected) << "key index " << k << ", frame " << f;
            }
        }
        for (const SDL_Scancode code : {SDL_SCANCODE_W, SDL_SCANCODE_B, SDL_SCANCODE_KP_PLUS})
            key(code, false);
        drain();
    }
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
    drain();
    EXPECT_TRUE(down(1));
    EXPECT_TRUE(down(2));

    // 30 events, then the release of "B": it is lost, and "B" stays down for good.
    for (int i = 0; i < 15; ++i) {
        key(SDL_SCANCODE_A, true);
        key(SDL_SCANCODE_A, false);
    }
    key(SDL_SCANCODE_B, false);
    drain();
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

// A tap typed on the display whose press and release both arrive before the next frame, as at a
// low frame rate: that frame sees the key down, the next one up.
TEST_F(KeyboardTest, ATypedTapWithinOneFrameIsSeenDownOnce) {
    const std::string released = "key-up W @" + std::to_string(windowId());
    ASSERT_EQ(std::system("xdotool key w >/dev/null 2>&1"), 0);
    ASSERT_TRUE(waitFor([&] { return seen.text().find(released) != std::string::npos; }))
        << "seen: " << seen.text();
    keyboard->update();
    EXPECT_TRUE(context->pressed(FORWARD)) << "the tap was lost";
    keyboard->update();
    EXPECT_FALSE(context->pressed(FORWARD));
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
