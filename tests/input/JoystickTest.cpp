// The joystick with real SDL controllers: virtual joysticks, attached, moved and unplugged by the
// test, read by the component through the SDL joystick API.
#include "input/Joystick.h"
#include "GameWindow.h"
#include "tools/pilot/VirtualPad.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Adds a joystick component and virtual controllers to the game window. The tests attach pads,
// call interrogate to enumerate them, pick one with choose, then move controls and run a frame
// before reading the context.
class JoystickTest : public GameWindow {
protected:
    iJoystick* joystick = nullptr;
    // A handle stays here after its pad is unplugged, since a detached SDL joystick still has to
    // be closed; TearDown does that.
    std::vector<SDL_Joystick*> pads; // the test's own handles, to move the sticks

    void SetUp() override {
        GameWindow::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the joystick would be created on a half-built window.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        // The tests address pads by index from 0 and compare exact counts, so a real controller
        // would shift both.
        ASSERT_EQ(SDL_NumJoysticks(), 0) << "the tests expect a machine without controllers";
        // A log left by an earlier run could otherwise be read as the output of this one.
        std::remove("error.log");
        joystick = CreateJoystick(nullptr, context);
    }
    // Takes things down in reverse: the component and the test's handles go while the joystick
    // subsystem still runs, and the base class deletes the window and context last, because the
    // joystick was created with that context.
    void TearDown() override {
        if (joystick)
            joystick->Delete();
        for (SDL_Joystick* pad : pads)
            SDL_JoystickClose(pad);
        // Counts down because detaching a device moves the later ones to lower indices; counting
        // up would skip some.
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        GameWindow::TearDown();
    }

    // Returns an open handle that the fixture closes. The zeroed description leaves the pad
    // without hats or callbacks, just axes and buttons.
    SDL_Joystick* attach(const char* name, int axes, int buttons) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* const pad = SDL_JoystickOpen(index);
        EXPECT_NE(pad, nullptr) << SDL_GetError();
        pads.push_back(pad);
        return pad;
    }
    // Finds the device by its instance ID, which stays the same while it is attached. The device
    // index does not: once the first of two pads is gone, the second moves from index 1 to 0.
    void unplug(SDL_Joystick* pad) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
                return;
            }
        }
        FAIL() << "no such controller attached";
    }
    // Fills axes from 0 upwards in the order given; axes beyond the list keep their value. Values
    // must lie within -32768 to 32767, or the cast changes them.
    void setAxes(SDL_Joystick* pad, std::initializer_list<int> values) {
        int axis = 0;
        for (const int value : values)
            SDL_JoystickSetVirtualAxis(pad, axis++, static_cast<Sint16>(value));
        // A virtual axis value shows through the SDL joystick API after an update, not at once.
        SDL_JoystickUpdate();
    }
    // Puts the choice into the context before setup, which is passed nothing but the window.
    // Calling it again switches controllers in mid-test.
    bool choose(int controller, int flags) {
        context->set(Controller, controller);
        context->set(ControllerFlags, flags);
        return joystick->setup(hwnd);
    }
    // One engine frame in small: queued events go through the window first, then the joystick
    // publishes its state to the context.
    void frame() {
        dispatch();
        joystick->update();
    }
    std::wstring name(int table, int index) const { return context->getString(table, index); }
    int axis(int parameter) const { return context->get(parameter); }
};

TEST_F(JoystickTest, NoControllerAtAll) {
    // A centred stick would publish 0, so 42 tells an untouched value from a centred one.
    context->set(ControllerX, 42);
    EXPECT_TRUE(joystick->interrogate(nullptr));
    EXPECT_EQ(context->get(ControllerCount), 0);
    EXPECT_EQ(name(Controllers, 0), L"");

    EXPECT_TRUE(choose(0, JOYSTICK_NO_CONTROLLER));
    frame();
    EXPECT_EQ(axis(ControllerX), 42) << "no controller, nothing published";
    // The same controller number succeeds with the no-controller flag and fails without it. The
    // failure shows in the return value alone, as no error is reported below.
    EXPECT_FALSE(choose(0, 0)) << "controller 0 does not exist";
    EXPECT_TRUE(joystick->restore());
    frame();
    EXPECT_EQ(axis(ControllerX), 42);
    EXPECT_TRUE(reportedErrors().empty());
}

TEST_F(JoystickTest, NamesOfControllersAndButtons) {
    SDL_Joystick* const alpha = attach("Pad Alpha", 4, 8);
    attach("Pad Beta", 2, 6);
    EXPECT_TRUE(joystick->interrogate(nullptr));
    EXPECT_EQ(context->get(ControllerCount), 2);
    EXPECT_EQ(name(Controllers, 0), L"Pad Alpha");
    EXPECT_EQ(name(Controllers, 1), L"Pad Beta");
    EXPECT_EQ(name(Triggers, 0), L"Button 0");
    EXPECT_EQ(name(Triggers, 7), L"Button 7");
    // Names sit at controller * 128 + button. Pad Alpha has buttons 0 to 7, so slot 8 is empty;
    // Pad Beta has 0 to 5, so 128 + 5 = 133 is its last name and 134 is empty.
    EXPECT_EQ(name(Triggers, 8), L"");
    EXPECT_EQ(name(Triggers, 133), L"Button 5") << "button 5 of controller 1";
    EXPECT_EQ(name(Triggers, 134), L"");

    // A second enumeration after the first controller is gone leaves no trace of it.
    unplug(alpha);
    EXPECT_TRUE(joystick->interrogate(nullptr));
    EXPECT_EQ(context->get(ControllerCount), 1);
    EXPECT_EQ(name(Controllers, 0), L"Pad Beta");
    EXPECT_EQ(name(Controllers, 1), L"");
    // Pad Beta is now controller 0 with six buttons. Slot 6 held a name of Pad Alpha and slot 133
    // one of Pad Beta under its old number; both must have been emptied.
    EXPECT_EQ(name(Triggers, 5), L"Button 5");
    EXPECT_EQ(name(Triggers, 6), L"");
    EXPECT_EQ(name(Triggers, 133), L"");
    EXPECT_TRUE(reportedErrors().empty());
}

TEST_F(JoystickTest, ElevenControllersAreCutToTen) {
    for (int i = 0; i < 11; ++i)
        attach(("Pad " + std::to_string(i)).c_str(), 2, 4);
    // Too many controllers is no failure: enumeration succeeds with the first ten and reports the
    // excess once.
    EXPECT_TRUE(joystick->interrogate(nullptr));
    EXPECT_EQ(context->get(ControllerCount), 10);
    ASSERT_EQ(reportedErrors().size(), 1u);
    EXPECT_EQ(reportedErrors()[0], L" 11 Controllers found - increase MAX_CONTROLLERS");
    EXPECT_EQ(name(Controllers, 9), L"Pad 9");
    EXPECT_EQ(name(Triggers, 9 * 128 + 3), L"Button 3");

    char line[128] = {};
    FILE* const log = std::fopen("error.log", "r");
    ASSERT_NE(log, nullptr);
    ASSERT_NE(std::fgets(line, sizeof line, log), nullptr);
    std::fclose(log);
    EXPECT_STREQ(line, " 11 Controllers found - increase MAX_CONTROLLERS\n");
}

TEST_F(JoystickTest, AxesAndButtonsFollowTheChoices) {
    SDL_Joystick* const full = attach("Full Pad", 4, 16);
    SDL_Joystick* const flat = attach("Flat Pad", 2, 4);
    ASSERT_TRUE(joystick->interrogate(nullptr));
    // Axes 0 to 3 are read as x, y, z and rz. Half travel on z, 16384, comes out as 49 rather than
    // 50 because of the dead zone.
    setAxes(full, {32767, -32768, 16384, -32768});
    setAxes(flat, {-32768, 32767});
    SDL_JoystickSetVirtualButton(full, 5, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(full, 15, SDL_PRESSED);
    SDL_JoystickUpdate();

    struct Case {
        int controller, flags, x, y, z, rz;
    } const cases[] = {
        {0, JOYSTICK_USE_Z, 100, -100, 49, -100},
        {0, JOYSTICK_USE_Z | JOYSTICK_REVERSE_Y, 100, 100, 49, -100},
        {0, 0, 100, -100, 0, 0},                  // z ignored without "use z"
        {1, JOYSTICK_USE_Z, -100, 100, 0, 0},     // no z axis to use
        {1, JOYSTICK_REVERSE_Y, -100, -100, 0, 0} // reverse y on its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("controller " + std::to_string(c.controller) + " flags " +
                     std::to_string(c.flags));
        // A value no case expects, so that a z of 0 proves it was written and not merely left
        // alone.
        context->set(ControllerZ, 77);
        ASSERT_TRUE(choose(c.controller, c.flags));
        frame();
        EXPECT_EQ(axis(ControllerX), c.x);
        EXPECT_EQ(axis(ControllerY), c.y);
        EXPECT_EQ(axis(ControllerZ), c.z);
        EXPECT_EQ(axis(ControllerRZ), c.rz);
        // The flat pad has four buttons, so switching to it must also clear buttons 5 and 15,
        // which the full pad still holds down.
        EXPECT_EQ(context->buttonPressed(5), c.controller == 0);
        EXPECT_EQ(context->buttonPressed(15), c.controller == 0);
        EXPECT_FALSE(context->buttonPressed(4));
    }
    context->set(Trigger, 5);
    ASSERT_TRUE(choose(0, 0));
    frame();
    EXPECT_TRUE(context->triggerPressed());
    // No explicit SDL update follows; the frame itself has to pick up the release.
    SDL_JoystickSetVirtualButton(full, 5, SDL_RELEASED);
    frame();
    EXPECT_FALSE(context->triggerPressed());
    EXPECT_TRUE(reportedErrors().empty());
}

TEST_F(JoystickTest, DeadZoneAndSaturationAtTheirEdges) {
    SDL_Joystick* const pad = attach("Pad", 1, 1);
    ASSERT_TRUE(joystick->interrogate(nullptr));
    ASSERT_TRUE(choose(0, 0));
    // 3 % of the travel each side of the centre is centre; beyond 98 % is full deflection;
    // between, the position grows from 0 to 100.
    struct Case {
        // The edges fall at 983 and 32112, and fractions are dropped towards zero. 1311 gives
        // (1311 - 983) * 100 / (32112 - 983) = 1.05, so 1; 16384 gives 49.5, so 49; 32111 gives
        // 99.99, so 99.
        int raw, expected;
    } const cases[] = {
        {0, 0},      {983, 0},     {-983, 0},    {984, 0},      {1311, 1},      {16384, 49},
        {32111, 99}, {32112, 100}, {32767, 100}, {-32111, -99}, {-32113, -100}, {-32768, -100},
    };
    for (const Case& c : cases) {
        setAxes(pad, {c.raw});
        frame();
        EXPECT_EQ(axis(ControllerX), c.expected) << "raw " << c.raw;
    }
}

TEST_F(JoystickTest, UnpluggedWhileOpenKeepsTheLastValues) {
    SDL_Joystick* const pad = attach("Pad", 4, 8);
    ASSERT_TRUE(joystick->interrogate(nullptr));
    ASSERT_TRUE(choose(0, JOYSTICK_USE_Z));
    setAxes(pad, {32767, -32768, 0, 16384});
    SDL_JoystickSetVirtualButton(pad, 2, SDL_PRESSED);
    frame();
    ASSERT_EQ(axis(ControllerX), 100);

    unplug(pad);
    // Several frames, because the values must also survive later attempts to read the missing
    // device, not just the first.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(axis(ControllerX), 100);
    EXPECT_EQ(axis(ControllerY), -100);
    EXPECT_EQ(axis(ControllerRZ), 49);
    EXPECT_TRUE(context->buttonPressed(2));

    // Plugged in again, the same kind of controller is taken up by the next frames.
    SDL_Joystick* const again = attach("Pad", 4, 8);
    setAxes(again, {-32768, 0, 0, 0});
    frame();
    EXPECT_EQ(axis(ControllerX), -100);
    EXPECT_FALSE(context->buttonPressed(2));
    EXPECT_TRUE(reportedErrors().empty());

    // Gone for good: reactivation cannot win it back, says so and gives the device up.
    unplug(again);
    frame();
    // This failure is reported once and drops the device, which is why the second restore below
    // succeeds, as it does when no controller was ever chosen.
    EXPECT_FALSE(joystick->restore());
    ASSERT_EQ(reportedErrors().size(), 1u);
    EXPECT_EQ(reportedErrors()[0], L"Joystick::70 Failed to re-acquire the joystick");
    frame();
    EXPECT_EQ(axis(ControllerX), -100);
    EXPECT_TRUE(joystick->restore()) << "no device left to restore";
}

// A mapped pad publishes what it asks of the game by its controls' places, not their raw numbers,
// beside the raw values the joystick has always published.
TEST_F(JoystickTest, AMappedPadWalksLooksAndActsByItsMapping) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int index = attachVirtualPad("Mapped Pad");
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* const pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    // Opened outside attach, so it is added by hand for TearDown to close.
    pads.push_back(pad);
    SDL_Joystick* const plain = attach("Plain Stick", 4, 9);
    ASSERT_TRUE(joystick->interrogate(nullptr));

    // Sets both pads through the same raw axis numbers, so the mapping is what differs between
    // them.
    const auto sticks = [&](SDL_Joystick* j, int leftX, int leftY, int rightX, int rightY) {
        SDL_JoystickSetVirtualAxis(j, RAW_LEFT_X, static_cast<Sint16>(leftX));
        SDL_JoystickSetVirtualAxis(j, RAW_LEFT_Y, static_cast<Sint16>(leftY));
        SDL_JoystickSetVirtualAxis(j, RAW_RIGHT_X, static_cast<Sint16>(rightX));
        SDL_JoystickSetVirtualAxis(j, RAW_RIGHT_Y, static_cast<Sint16>(rightY));
    };
    // Lists the pressed actions by number, each followed by a space. Comparing the whole string
    // also proves that no other action is down.
    const auto actions = [&] {
        std::string down;
        for (int a = 0; a < ACTION_COUNT; ++a)
            if (context->pressed(a))
                down += std::to_string(a) + " ";
        return down;
    };
    // Left stick forward and a little left, right stick fully right and half up.
    sticks(pad, -8192, -32768, 32767, -16384);
    sticks(plain, -8192, -32768, 32767, -16384);

    struct Case {
        int controller, flags, forward, sideways, yaw, pitch;
    } const cases[] = {
        {0, 0, 100, -23, 100, -49},
        {0, JOYSTICK_REVERSE_Y, 100, -23, 100, 49},
        {1, 0, 0, 0, 0, 0}, // a stick without a mapping walks and looks not at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("controller " + std::to_string(c.controller));
        ASSERT_TRUE(choose(c.controller, c.flags));
        frame();
        EXPECT_EQ(axis(PadForward), c.forward);
        EXPECT_EQ(axis(PadSideways), c.sideways);
        EXPECT_EQ(axis(PadYaw), c.yaw);
        EXPECT_EQ(axis(PadPitch), c.pitch);
        // 100 and -49 are the right stick's values, so raw axes 0 and 1 of this pad are not its
        // left stick. Walking by raw number would use the wrong stick.
        EXPECT_EQ(axis(ControllerX), 100) << "raw axis 0, as before";
        EXPECT_EQ(axis(ControllerY), (c.flags & JOYSTICK_REVERSE_Y) ? 49 : -49);
    }

    // Each button plays its action: examine, next disc, turn disc, flashlight, panel, and the
    // answers 1 to 4 clockwise on the directional pad.
    ASSERT_TRUE(choose(0, 0));
    sticks(pad, 0, 0, 0, 0);
    struct Button {
        int raw, action;
    } const buttons[] = {
        {RAW_A, 8},           {RAW_Y, 7},          {RAW_X, 6},
        {RAW_B, 5},           {RAW_BACK, 4},       {RAW_DPAD_UP, 9},
        {RAW_DPAD_RIGHT, 10}, {RAW_DPAD_DOWN, 11}, {RAW_DPAD_LEFT, 12},
    };
    for (const Button& b : buttons) {
        SDL_JoystickSetVirtualButton(pad, b.raw, SDL_PRESSED);
        frame();
        EXPECT_EQ(actions(), std::to_string(b.action) + " ") << "raw button " << b.raw;
        EXPECT_TRUE(context->buttonPressed(b.raw)) << "the raw button is published as before";
        SDL_JoystickSetVirtualButton(pad, b.raw, SDL_RELEASED);
        frame();
        EXPECT_EQ(actions(), "");
    }

    // The keyboard keeps its part: a key down is pressed whatever the pad does.
    context->setState(KeyStates, context->binding(8), 1);
    frame();
    EXPECT_EQ(actions(), "8 ");
    context->setState(KeyStates, context->binding(8), 0);

    // A pad that is gone walks no further and holds no button.
    sticks(pad, 0, -32768, 0, 0);
    SDL_JoystickSetVirtualButton(pad, RAW_A, SDL_PRESSED);
    frame();
    ASSERT_EQ(axis(PadForward), 100);
    unplug(pad);
    frame();
    // Unlike the raw values, which keep their last state after an unplug, the mapped ones drop to
    // rest; otherwise the player would walk on with no stick to stop it.
    EXPECT_EQ(axis(PadForward), 0);
    EXPECT_EQ(actions(), "");
    EXPECT_TRUE(reportedErrors().empty());
    // Balances the test's own SDL_InitSubSystem; the joystick subsystem has its own count and
    // stays up for TearDown.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

} // namespace
