// The mouse on a real game window: motion, wheel and button events go through SDL's queue and
// the window's procedure.
#include "input/Mouse.h"
#include "GameWindow.h"
#include "spatial/Camera.h"
#include "spatial/Viewing.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

class MouseTest : public GameWindow {
protected:
    iMouse* mouse = nullptr;

    void SetUp() override {
        GameWindow::SetUp();
        if (HasFatalFailure())
            return;
        mouse = CreateMouse(nullptr, context);
        ASSERT_TRUE(mouse->setup(hwnd));
    }
    void TearDown() override {
        if (mouse)
            mouse->Delete();
        GameWindow::TearDown();
    }

    void push(SDL_Event& event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    void motion(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId();
        event.motion.xrel = x;
        event.motion.yrel = y;
        push(event);
    }
    void wheel(int notches, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = windowId();
        event.wheel.y = notches;
        event.wheel.direction = direction;
        push(event);
    }
    void button(Uint8 which, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId();
        event.button.button = which;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        push(event);
    }
    void frame() {
        dispatch();
        mouse->update();
    }
};

TEST_F(MouseTest, MotionIsSummedPerFrame) {
    motion(5, 1);
    motion(-2, 0);
    motion(4, -3);
    wheel(1);
    wheel(2);
    wheel(1, SDL_MOUSEWHEEL_FLIPPED);
    frame();
    EXPECT_EQ(context->get(MouseX), 7);
    EXPECT_EQ(context->get(MouseY), -2);
    EXPECT_EQ(context->get(MouseZ), 2 * 120) << "120 per notch, a flipped notch counts back";

    frame();
    EXPECT_EQ(context->get(MouseX), 0);
    EXPECT_EQ(context->get(MouseY), 0);
    EXPECT_EQ(context->get(MouseZ), 0);
}

TEST_F(MouseTest, AButtonReadsPressedOnlyInItsPressFrame) {
    button(SDL_BUTTON_LEFT, true);
    button(SDL_BUTTON_MIDDLE, true);
    frame();
    EXPECT_TRUE(context->mouseButtonPressed(0));
    EXPECT_FALSE(context->mouseButtonPressed(1));
    EXPECT_FALSE(context->mouseButtonPressed(2)) << "the middle button is never published";

    frame(); // still held, but no new press
    EXPECT_FALSE(context->mouseButtonPressed(0));

    button(SDL_BUTTON_RIGHT, true);
    button(SDL_BUTTON_LEFT, false);
    frame();
    EXPECT_TRUE(context->mouseButtonPressed(1));
    EXPECT_FALSE(context->mouseButtonPressed(0));

    button(SDL_BUTTON_RIGHT, false);
    button(SDL_BUTTON_RIGHT, true);
    button(SDL_BUTTON_RIGHT, false);
    frame();
    EXPECT_FALSE(context->mouseButtonPressed(1)) << "press and release in one frame";
}

TEST_F(MouseTest, RelativeModeOnlyWhileAcquired) {
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    mouse->suspend();
    EXPECT_FALSE(SDL_GetRelativeMouseMode()) << "the cursor is free while the game is paused";
    motion(9, 9);
    frame();
    EXPECT_EQ(context->get(MouseX), 0) << "motion while suspended is not the game's";
    EXPECT_TRUE(mouse->restore());
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    mouse->release();
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
}

TEST_F(MouseTest, BufferHoldsThirtyEvents) {
    for (int i = 0; i < 40; ++i)
        motion(1, 0);
    frame();
    EXPECT_EQ(context->get(MouseX), 30);
    frame();
    EXPECT_EQ(context->get(MouseX), 0) << "the events beyond the buffer are lost, not late";
}

// The X server's own pointer motion and clicks, made with xdotool: read until the whole motion
// and the click have arrived, then the button, still held, reads pressed no more.
TEST_F(MouseTest, RealPointerOnTheDisplay) {
    const auto xdotool = [](const std::string& arguments) {
        return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
    };
    int x = 0, y = 0, clicks = 0;
    // The press goes to the window under the pointer: put the pointer in the game window and wait
    // until the X server has it there (a press made before lands beside the window), then drop
    // that motion.
    const std::string gameX = std::to_string(x11Window(hwnd));
    ASSERT_EQ(xdotool("mousemove --window " + gameX + " 20 20"), 0);
    ASSERT_TRUE(waitFor([&] {
        return xdotool("getmouselocation --shell | grep -qx WINDOW=" + gameX) == 0;
    })) << "the pointer never came into the game window";
    dispatch();
    mouse->update();
    ASSERT_EQ(xdotool("mousemove_relative -- 40 -25"), 0);
    ASSERT_EQ(xdotool("mousedown 1"), 0);
    const bool arrived = waitFor([&] {
        mouse->update();
        x += context->get(MouseX);
        y += context->get(MouseY);
        clicks += context->mouseButtonPressed(0) ? 1 : 0;
        return x == 40 && y == -25 && clicks > 0;
    });
    EXPECT_TRUE(arrived) << "read: motion " << x << "," << y << ", " << clicks
                         << " press(es); SDL's queue saw: " << seen.text();
    EXPECT_EQ(clicks, 1);
    frame();
    EXPECT_FALSE(context->mouseButtonPressed(0)) << "held, but pressed only in one frame";
    ASSERT_EQ(xdotool("mouseup 1"), 0);
}

// One mouse move through SDL's queue, read by the mouse and turned by the camera: the turn follows
// the player's sensitivity, and "Invert mouse" turns looking up and down around but not left and
// right.
TEST_F(MouseTest, TheCameraTurnsByThePlayersSensitivity) {
    constexpr double DEGREES_PER_COUNT = 0.0675; // the turn at sensitivity 1
    constexpr double RADIANS = 3.14159265358979 / 180;
    struct Case {
        int sensitivity; // hundredths
        bool invert;
        double scale; // of the turn at sensitivity 1
        int pitchSign;
    } const cases[] = {
        {100, false, 1.0, 1}, {250, false, 2.5, 1},  {25, true, 0.25, -1},
        {400, true, 4.0, -1}, {1000, false, 4.0, 1}, // beyond the range: the fastest
    };
    iViewing* const viewing = CreateViewing(context);
    for (const Case& c : cases) {
        iCamera* const camera = CreateCamera(context);
        context->set(MouseSensitivity, c.sensitivity);
        context->set(InvertMouse, c.invert ? 1 : 0);
        motion(40, 20);
        frame();
        ASSERT_EQ(context->get(MouseX), 40) << "seen: " << seen.text();
        camera->update(20);
        const Vector h = context->getVector(CameraHeading);
        const double yaw = std::atan2(h.x, h.z) / RADIANS;
        const double pitch = -std::asin(h.y) / RADIANS; // positive downwards, as the mouse's y
        EXPECT_NEAR(yaw, 40 * DEGREES_PER_COUNT * c.scale, 1e-3) << c.sensitivity;
        EXPECT_NEAR(pitch, 20 * DEGREES_PER_COUNT * c.scale * c.pitchSign, 1e-3)
            << c.sensitivity << (c.invert ? " inverted" : "");
        camera->Delete();
    }
    viewing->Delete();
}

} // namespace
