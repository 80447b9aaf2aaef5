// What no real machine does on request: a platform that cannot be brought up, a device that
// refuses a set-up step, an acquisition that fails, input lost in the middle of a frame. A
// scripted platform stands in for SDL here; no window is needed, so errors reach only the log.
#include "core/Context.h"
#include "input/InputPlatform.h"
#include "input/InputPlatformSeam.h"
#include "input/Joystick.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "platform/SdlEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// What the scripted platform does; each test starts from a platform that does everything.
struct Script {
    // For these switches true means that the step succeeds. One switch serves the keyboard, the
    // mouse and the controller alike, so clearing it refuses that step for whichever device asks.
    bool platform = true;
    bool create = true;
    bool dataFormat = true;
    bool cooperative = true;
    bool bufferSize = true;
    // Results are handed out in the order of the calls, whichever device makes them: with two
    // queued, the first device to acquire gets the first.
    std::deque<InputResult> acquireResults; // then INPUT_OK
    std::deque<InputResult> readResults;    // then INPUT_OK
    // One queue for keyboard and mouse: the device that reads first takes the events, the other's
    // included.
    std::deque<InputEvent> events;
    // Unlike the events, this is not used up by reading; each successful read gives the same state
    // until a test changes it.
    ControllerState state{};
    int controllers = 1;
    int acquires = 0;
};
// The devices keep no state of their own and look here at each call, so a test can change the
// platform's behaviour after a device has been created and set up.
Script script;

// Takes one result off the queue. An empty queue means success, so a test lists just the failures
// it wants, and a retry after them works by itself.
InputResult next(std::deque<InputResult>& results) {
    if (results.empty())
        return INPUT_OK;
    const InputResult result = results.front();
    results.pop_front();
    return result;
}

// Stands in for both keyboard and mouse, which share one interface; they differ only in the events
// a test queues.
class ScriptedDevice final : public iBufferedDevice {
public:
    bool setDataFormat() override { return script.dataFormat; }
    bool setCooperativeLevel(WindowHandle) override { return script.cooperative; }
    // A size other than 30 events is refused as well, so a set-up that asks for a different buffer
    // fails in every test that needs it to succeed.
    bool setBufferSize(int events) override { return script.bufferSize && events == 30; }
    InputResult acquire() override {
        ++script.acquires;
        return next(script.acquireResults);
    }
    void unacquire() override {}
    // On entry count is the room in the caller's array, on return the number of events copied.
    // What does not fit stays queued for the next read.
    InputResult getDeviceData(InputEvent* events, int& count) override {
        const InputResult result = next(script.readResults);
        if (!succeeded(result)) {
            // A failed read leaves the queue alone, so the events are still there when the caller
            // has acquired the device again and retries.
            count = 0;
            return result;
        }
        int n = 0;
        for (; n < count && !script.events.empty(); ++n) {
            events[n] = script.events.front();
            script.events.pop_front();
        }
        count = n;
        return result;
    }
    // The platform makes devices with new and the code under test owns them; this is how it frees
    // them.
    void Delete() override { delete this; }
};

class ScriptedController final : public iControllerDevice {
public:
    bool setDataFormat() override { return script.dataFormat; }
    bool setCooperativeLevel(WindowHandle) override { return script.cooperative; }
    // The pad has buttons 0 and 1; false from 2 onwards says that there is no such button. The
    // caller's buffer must hold 256 wide characters.
    bool buttonName(int j, wchar_t* name) override {
        if (j >= 2)
            return false;
        std::swprintf(name, 256, L"Button %d", j);
        return true;
    }
    bool hasAxis(int) override { return true; }
    InputResult acquire() override {
        ++script.acquires;
        return next(script.acquireResults);
    }
    void unacquire() override {}
    void poll() override {}
    // The caller's state is written on success alone. After a failed read it keeps what it held
    // before.
    InputResult getDeviceState(ControllerState& state) override {
        const InputResult result = next(script.readResults);
        if (succeeded(result))
            state = script.state;
        return result;
    }
    void Delete() override { delete this; }
};

class ScriptedPlatform final : public iInputPlatform {
public:
    // Each call makes a new device, which the caller must delete; null stands for a platform that
    // refuses to create one.
    iBufferedDevice* createKeyboard() override {
        return script.create ? new ScriptedDevice() : nullptr;
    }
    iBufferedDevice* createMouse() override {
        return script.create ? new ScriptedDevice() : nullptr;
    }
    // The instance number is simply the index. A visitor that returns false ends the enumeration
    // early.
    void enumerateControllers(
        const std::function<bool(ControllerInstance, const wchar_t*)>& visit) override {
        for (int i = 0; i < script.controllers; ++i)
            if (!visit(i, L"Scripted Pad"))
                return;
    }
    iControllerDevice* createController(ControllerInstance) override {
        return script.create ? new ScriptedController() : nullptr;
    }
    void Delete() override { delete this; }
};

// The factory given to the input code in place of the real one. It ignores which devices are
// needed, and null means that no platform could be brought up.
iInputPlatform* scriptedPlatform(InputNeeds) {
    return script.platform ? new ScriptedPlatform() : nullptr;
}

// A missing error.log gives an empty list, the same as an empty one, so tests may delete the file
// and then expect no lines.
std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    std::ifstream log("error.log");
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

// Puts the scripted platform in place of SDL for one test. The factory has to be set before a test
// creates its devices, because they ask for the platform on creation.
class DeviceLogic : public ::testing::Test {
protected:
    iContext* context = nullptr;
    void SetUp() override {
        // The script is global, so switches and queued results left by the previous test must be
        // wiped.
        script = Script();
        std::remove("error.log");
        setInputPlatformFactory(scriptedPlatform);
        context = CreateContext();
    }
    void TearDown() override {
        context->Delete();
        // Takes the scripted factory out again, so that tests outside this fixture do not get it.
        setInputPlatformFactory(nullptr);
    }
    // A made-up handle is enough, since the scripted devices ignore the window they are given.
    WindowHandle window() const { return reinterpret_cast<WindowHandle>(0x1); }
    // A key as the platform hands it on: already the game's key index.
    static InputEvent key(SDL_Scancode code, bool down) {
        return {keyIndex(code), down ? PRESSED_BIT : 0};
    }
};

// Walks the scancodes, with a few beyond either end that must map to nothing. A multiset is used
// because it shows an index reached by two scancodes as a count of 2, where a set would hide it.
TEST(KeyIndexTable, EveryGameKeyHasOnePhysicalKey) {
    std::multiset<int> reached;
    for (int code = -5; code < SDL_NUM_SCANCODES + 5; ++code)
        if (keyIndex(code) >= 0)
            reached.insert(keyIndex(code));
    for (int i = 0; i < KEY_COUNT; ++i)
        EXPECT_EQ(reached.count(i), 1u) << "key index " << i;
    // With each index found exactly once, an equal total proves that no scancode gives an index of
    // KEY_COUNT or more.
    EXPECT_EQ(reached.size(), static_cast<size_t>(KEY_COUNT));

    // The walk above would also pass with two keys swapped, so these pairs pin the order: letters
    // from 0, digits from 26 with 0 after 9, function keys from 36.
    const std::pair<SDL_Scancode, int> known[] = {
        {SDL_SCANCODE_A, 0},
        {SDL_SCANCODE_W, 22},
        {SDL_SCANCODE_Z, 25},
        {SDL_SCANCODE_1, 26},
        {SDL_SCANCODE_9, 34},
        {SDL_SCANCODE_0, 35},
        {SDL_SCANCODE_F1, 36},
        {SDL_SCANCODE_F12, 47},
        {SDL_SCANCODE_SPACE, 48},
        {SDL_SCANCODE_RETURN, 49},
        {SDL_SCANCODE_PAGEDOWN, 53},
        {SDL_SCANCODE_RIGHT, 55},
        {SDL_SCANCODE_KP_1, 56},
        {SDL_SCANCODE_KP_9, 64},
        {SDL_SCANCODE_ESCAPE, 65},
        {SDL_SCANCODE_BACKSLASH, 70},
        {SDL_SCANCODE_KP_MULTIPLY, 74},
        {SDL_SCANCODE_GRAVE, 75},
        {SDL_SCANCODE_MINUS, 76},
        {SDL_SCANCODE_INTERNATIONAL1, 77},
        {SDL_SCANCODE_EQUALS, 78},
        {SDL_SCANCODE_KP_PLUS, 79},
    };
    for (const auto& [code, index] : known)
        EXPECT_EQ(keyIndex(code), index) << "scancode " << code;
    // Keys that the game has no index for must give -1, not the index of a similar key: the
    // keypad's Enter, for instance, is not Return.
    for (SDL_Scancode code :
         {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_RALT, SDL_SCANCODE_TAB,
          SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_PERIOD,
          SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_HOME, SDL_SCANCODE_END,
          SDL_SCANCODE_INSERT, SDL_SCANCODE_DELETE, SDL_SCANCODE_NONUSBACKSLASH})
        EXPECT_EQ(keyIndex(code), -1) << "scancode " << code;
}

// SDL's events as the game hears them: one case a line, the SDL event and the game's event.
TEST(EventTranslation, EachSdlEventBecomesTheGamesOwn) {
    // The helpers below fill in just the fields that matter and leave the rest zero. All of them
    // use window 5, which is also the default expected in the table.
    auto window = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = 5;
        return e;
    };
    auto key = [](Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, Uint8 repeat) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = 5;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return e;
    };
    // The third argument is the mouse's id. SDL_TOUCH_MOUSEID marks motion that SDL derives from a
    // touch, which the game is not to take for mouse movement.
    auto motion = [](Sint32 x, Sint32 y, Uint32 which) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = 5;
        e.motion.which = which;
        e.motion.xrel = x;
        e.motion.yrel = y;
        return e;
    };
    auto wheel = [](Sint32 y, Uint32 direction) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = 5;
        e.wheel.y = y;
        e.wheel.direction = direction;
        return e;
    };
    auto button = [](Uint32 type, Uint8 which) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = 5;
        e.button.button = which;
        return e;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event message{};
    // The engine's own messages travel through SDL's queue as a user event: the message in code,
    // its number in data1.
    message.type = engineEventType();
    message.user.code = MESSAGE_ACTIVATE;
    // The pointer is never followed; it merely carries the number 1, which must come back as
    // messageCode.
    message.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(1));

    using K = EventKind;
    // The defaults are what an event must leave in the fields it has nothing to say about. A row
    // therefore lists values only up to the last one that differs.
    struct Case {
        const char* what;
        SDL_Event event;
        K kind;
        unsigned window = 5;
        int key = -1;
        GameKey code = KEY_NONE;
        int modifiers = 0;
        bool repeat = false;
        int dx = 0, dy = 0;
        MouseButton button = MouseButton::OTHER;
    };
    // A key has two identities here: the index comes from the scancode, the place on the keyboard,
    // and the code from the symbol printed there. Either may be absent: Tab has a code but index
    // -1, and Delete has neither, yet still arrives as a key press. Left and right modifiers
    // become one flag. A flipped wheel changes sign, so 2 arrives as -2.
    const Case cases[] = {
        {"quit", quit, K::QUIT, 0},
        {"close", window(SDL_WINDOWEVENT_CLOSE), K::WINDOW_CLOSE},
        {"focus gained", window(SDL_WINDOWEVENT_FOCUS_GAINED), K::FOCUS_GAINED},
        {"focus lost", window(SDL_WINDOWEVENT_FOCUS_LOST), K::FOCUS_LOST},
        {"size changed", window(SDL_WINDOWEVENT_SIZE_CHANGED), K::RESIZED},
        {"moved", window(SDL_WINDOWEVENT_MOVED), K::OTHER},
        {"W down", key(SDL_KEYDOWN, SDL_SCANCODE_W, SDLK_w, 0, 0), K::KEY_DOWN, 5, 22,
         GameKey('w')},
        // A French layout's Z sits where the W is: the game's key stays the physical one.
        {"Z on W up", key(SDL_KEYUP, SDL_SCANCODE_W, SDLK_z, 0, 0), K::KEY_UP, 5, 22, GameKey('z')},
        {"Escape repeat", key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, 1), K::KEY_DOWN, 5,
         65, KEY_ESCAPE, 0, true},
        {"F1", key(SDL_KEYDOWN, SDL_SCANCODE_F1, SDLK_F1, 0, 0), K::KEY_DOWN, 5, 36, KEY_F1},
        {"shift Tab", key(SDL_KEYDOWN, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, 0), K::KEY_DOWN, 5,
         -1, KEY_TAB, MODIFIER_SHIFT},
        {"ctrl alt gui space",
         key(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_RCTRL | KMOD_LALT | KMOD_RGUI, 0),
         K::KEY_DOWN, 5, 48, KEY_SPACE, MODIFIER_CTRL | MODIFIER_ALT | MODIFIER_GUI},
        {"keypad Enter", key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, 0), K::KEY_DOWN,
         5, -1, KEY_KEYPAD_ENTER},
        {"Return", key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 0), K::KEY_DOWN, 5, 49,
         KEY_RETURN},
        {"Home", key(SDL_KEYDOWN, SDL_SCANCODE_HOME, SDLK_HOME, 0, 0), K::KEY_DOWN, 5, -1,
         KEY_HOME},
        {"End", key(SDL_KEYDOWN, SDL_SCANCODE_END, SDLK_END, 0, 0), K::KEY_DOWN, 5, -1, KEY_END},
        {"Page Up", key(SDL_KEYDOWN, SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, 0), K::KEY_DOWN, 5, 52,
         KEY_PAGE_UP},
        {"Page Down", key(SDL_KEYDOWN, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, 0), K::KEY_DOWN, 5,
         53, KEY_PAGE_DOWN},
        {"Up", key(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP, 0, 0), K::KEY_DOWN, 5, 50, KEY_UP},
        {"Down", key(SDL_KEYDOWN, SDL_SCANCODE_DOWN, SDLK_DOWN, 0, 0), K::KEY_DOWN, 5, 51,
         KEY_DOWN},
        {"Left", key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT, 0, 0), K::KEY_DOWN, 5, 54,
         KEY_LEFT},
        {"Right", key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, 0), K::KEY_DOWN, 5, 55,
         KEY_RIGHT},
        {"Delete", key(SDL_KEYDOWN, SDL_SCANCODE_DELETE, SDLK_DELETE, 0, 0), K::KEY_DOWN, 5, -1},
        {"motion", motion(3, -4, 0), K::MOUSE_MOTION, 5, -1, KEY_NONE, 0, false, 3, -4},
        {"touch motion", motion(3, -4, SDL_TOUCH_MOUSEID), K::OTHER, 0},
        {"wheel", wheel(2, SDL_MOUSEWHEEL_NORMAL), K::MOUSE_WHEEL, 5, -1, KEY_NONE, 0, false, 0, 2},
        {"flipped wheel", wheel(2, SDL_MOUSEWHEEL_FLIPPED), K::MOUSE_WHEEL, 5, -1, KEY_NONE, 0,
         false, 0, -2},
        {"left down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), K::MOUSE_DOWN, 5, -1, KEY_NONE,
         0, false, 0, 0, MouseButton::LEFT},
        {"right up", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT), K::MOUSE_UP, 5, -1, KEY_NONE, 0,
         false, 0, 0, MouseButton::RIGHT},
        {"middle", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE), K::MOUSE_DOWN, 5, -1, KEY_NONE,
         0, false, 0, 0, MouseButton::MIDDLE},
        {"X1", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1), K::MOUSE_DOWN, 5, -1, KEY_NONE, 0, false,
         0, 0, MouseButton::X1},
        {"X2", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2), K::MOUSE_DOWN, 5, -1, KEY_NONE, 0, false,
         0, 0, MouseButton::OTHER},
    };
    // Every field is compared for every row, so a value that strays into an event it does not
    // belong to fails too.
    for (const Case& c : cases) {
        const GameEvent e = translateEvent(c.event);
        EXPECT_EQ(e.kind, c.kind) << c.what;
        EXPECT_EQ(e.window, c.window) << c.what;
        EXPECT_EQ(e.key, c.key) << c.what;
        EXPECT_EQ(e.code, c.code) << c.what;
        EXPECT_EQ(e.modifiers, c.modifiers) << c.what;
        EXPECT_EQ(e.repeat, c.repeat) << c.what;
        EXPECT_EQ(e.dx, c.dx) << c.what;
        EXPECT_EQ(e.dy, c.dy) << c.what;
        EXPECT_EQ(e.button, c.button) << c.what;
    }
    const GameEvent posted = translateEvent(message);
    EXPECT_EQ(posted.kind, EventKind::ENGINE_MESSAGE);
    EXPECT_EQ(posted.message, MESSAGE_ACTIVATE);
    EXPECT_EQ(posted.messageCode, 1);
}

// Each refused set-up step: its message, a failed set-up, and a device that reads nothing.
TEST_F(DeviceLogic, RefusedSetupStepsOfKeyboardAndMouse) {
    // The pointer to member names the switch to turn off, so one loop can run the same checks for
    // each set-up step.
    struct Case {
        bool Script::*refused;
        const char* keyboard;
        const char* mouse;
    } const cases[] = {
        {&Script::create, "Keyboard::10 Failed to obtain an Interface to system keyboard",
         "Mouse::10 Failed to obtain an Interface to systemmouse"},
        {&Script::dataFormat, "Keyboard::11 Failed to set the data format for keyboard",
         "Mouse::11 Failed to set the data format for mouse"},
        {&Script::cooperative, "Keyboard::12 Failed to set the cooperative level for keyboard",
         "Mouse::12 Failed to set cooperative level for mouse"},
        {&Script::bufferSize, "Keyboard::13 Failed to set size of keyboard buffer",
         "Mouse::13 Failed to set the buffer size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyboard);
        // Starts again from a platform that does everything, so that exactly one step is refused
        // in each round.
        script = Script();
        script.*c.refused = false;
        std::remove("error.log");
        iKeyboard* const keyboard = CreateKeyboard(nullptr, context);
        iMouse* const mouse = CreateMouse(nullptr, context);
        EXPECT_FALSE(keyboard->setup(window()));
        EXPECT_FALSE(mouse->setup(window()));
        // The whole log is compared, not searched: set-up must stop at the first refused step,
        // without further messages from the steps after it.
        EXPECT_EQ(logLines(), (std::vector<std::string>{c.keyboard, c.mouse}));

        // Input is waiting and a motion of 3 is already in the context. After a failed set-up,
        // update must neither read the events nor reset that motion to 0.
        script.events = {key(SDL_SCANCODE_W, true), {MOUSE_X, 5}};
        context->set(MouseX, 3);
        keyboard->update();
        mouse->update();
        // Action 0 is the one W triggers in this context; the later tests press it with the same
        // event.
        EXPECT_FALSE(context->pressed(0));
        EXPECT_EQ(context->get(MouseX), 3);
        EXPECT_TRUE(keyboard->restore()) << "nothing to restore";
        EXPECT_TRUE(mouse->restore());
        keyboard->Delete();
        mouse->Delete();
    }
}

TEST_F(DeviceLogic, NoPlatformAtAll) {
    script.platform = false;
    iKeyboard* const keyboard = CreateKeyboard(nullptr, context);
    iMouse* const mouse = CreateMouse(nullptr, context);
    iJoystick* const joystick = CreateJoystick(nullptr, context);
    // The messages are written when the devices are created, before any set-up is attempted.
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "Keyboard::00 Failed to obtain an Interface to Direct Input",
                              "Mouse::00 Failed to obtain an Interface to DirectInput",
                              "Joystick::00 Failed to obtain an Interface to Direct Input"}));
    EXPECT_FALSE(keyboard->setup(window()));
    EXPECT_FALSE(mouse->setup(window()));
    EXPECT_TRUE(joystick->interrogate(nullptr)) << "nothing attached";
    EXPECT_EQ(context->get(ControllerCount), 0);
    // Without a platform the outcome depends on the player's choice: set-up fails when a
    // controller is wanted, but succeeds when the flags say that none is to be used.
    context->set(ControllerFlags, 0);
    EXPECT_FALSE(joystick->setup(window()));
    context->set(ControllerFlags, JOYSTICK_NO_CONTROLLER);
    EXPECT_TRUE(joystick->setup(window()));
    keyboard->update();
    mouse->update();
    joystick->update();
    // Still the three lines from creation: neither the failed set-ups nor the updates complain
    // again, which would otherwise fill the log frame by frame.
    EXPECT_EQ(logLines().size(), 3u);
    keyboard->Delete();
    mouse->Delete();
    joystick->Delete();
}

// A device set up while the window is in the background is acquired by the first restore; a
// restore that cannot acquire gives the device up.
TEST_F(DeviceLogic, AcquisitionOfKeyboardAndMouse) {
    iKeyboard* const keyboard = CreateKeyboard(nullptr, context);
    iMouse* const mouse = CreateMouse(nullptr, context);
    // One result for each device. Another application having priority is no set-up error, so both
    // calls still return true, but the waiting W is left unread.
    script.acquireResults = {INPUT_OTHER_APP_HAS_PRIORITY, INPUT_OTHER_APP_HAS_PRIORITY};
    script.events = {key(SDL_SCANCODE_W, true)};
    EXPECT_TRUE(keyboard->setup(window()));
    EXPECT_TRUE(mouse->setup(window()));
    EXPECT_FALSE(context->pressed(0)) << "not acquired, so set-up reads nothing";

    // Neither result counts as a failed restore: both devices are kept, and the W queued before
    // set-up is read at the next update.
    script.acquireResults = {INPUT_OTHER_APP_HAS_PRIORITY, INPUT_ALREADY_ACQUIRED};
    EXPECT_TRUE(keyboard->restore());
    EXPECT_TRUE(mouse->restore());
    keyboard->update();
    EXPECT_TRUE(context->pressed(0));

    // A plain failure is treated differently from another application's priority: restore returns
    // false, logs a message and gives the device up.
    script.acquireResults = {INPUT_FAILED, INPUT_FAILED};
    EXPECT_FALSE(keyboard->restore());
    EXPECT_FALSE(mouse->restore());
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"Keyboard::70 Failed to re-acquire the keyboard",
                                        "Mouse::70 Failed to re-acquire the mouse"}));
    // The release of W and the new motion must go unread. The action therefore stays pressed and
    // the motion stays 3, the last values in the context.
    script.events = {key(SDL_SCANCODE_W, false), {MOUSE_X, 5}};
    context->set(MouseX, 3);
    keyboard->update();
    mouse->update();
    EXPECT_TRUE(context->pressed(0)) << "the device is gone until the next set-up";
    EXPECT_EQ(context->get(MouseX), 3);
    keyboard->Delete();
    mouse->Delete();
}

// Input lost in a frame is won back once and read; when it cannot be, the frame changes nothing.
TEST_F(DeviceLogic, LostInputInTheMiddleOfAFrame) {
    iKeyboard* const keyboard = CreateKeyboard(nullptr, context);
    iMouse* const mouse = CreateMouse(nullptr, context);
    ASSERT_TRUE(keyboard->setup(window()));
    ASSERT_TRUE(mouse->setup(window()));

    // The first read reports the loss and leaves W in the queue. Acquiring then succeeds, as no
    // result is queued for it, and the second read delivers W within the same update.
    script.events = {key(SDL_SCANCODE_W, true)};
    script.readResults = {INPUT_LOST};
    keyboard->update();
    EXPECT_TRUE(context->pressed(0)) << "read again after acquiring";

    script.events = {{MOUSE_X, 4}, {MOUSE_Y, -2}, {MOUSE_BUTTON0, 0x80}};
    mouse->update();
    EXPECT_EQ(context->get(MouseX), 4);
    // This time acquiring is refused too, so the 9 is never read. The motion stays 4 rather than
    // becoming 9 or 0, and the button stays down.
    script.events = {{MOUSE_X, 9}};
    script.readResults = {INPUT_LOST};
    script.acquireResults = {INPUT_OTHER_APP_HAS_PRIORITY};
    mouse->update();
    EXPECT_EQ(context->get(MouseX), 4) << "the previous frame's motion stays";
    EXPECT_EQ(context->get(MouseY), -2);
    EXPECT_TRUE(context->mouseButtonPressed(0));
    keyboard->Delete();
    mouse->Delete();
}

TEST_F(DeviceLogic, RefusedSetupStepsOfTheJoystick) {
    struct Case {
        bool Script::*refused;
        const char* message;
    } const cases[] = {
        {&Script::create, "Joystick::10 Failed to create an Interface to joystick"},
        {&Script::cooperative, "Joystick::12 Failed to set the behavior for joystick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        script = Script();
        std::remove("error.log");
        iJoystick* const joystick = CreateJoystick(nullptr, context);
        // Enumeration runs while everything still works, and the step is refused only afterwards.
        // The failure then belongs to set-up, where it must be reported.
        ASSERT_TRUE(joystick->interrogate(nullptr));
        script.*c.refused = false;
        context->set(ControllerFlags, 0);
        EXPECT_FALSE(joystick->setup(window()));
        // Exactly one line, so enumerating the controller has logged nothing.
        EXPECT_EQ(logLines(), std::vector<std::string>{c.message});
        joystick->Delete();
    }

    // A data format refused while enumerating hides the controller; at set-up it is reported.
    script = Script();
    std::remove("error.log");
    script.dataFormat = false;
    iJoystick* const joystick = CreateJoystick(nullptr, context);
    EXPECT_FALSE(joystick->interrogate(nullptr)) << "attached, but none could be opened";
    // The controller is counted because it is attached, although it could not be opened; its name
    // is left empty.
    EXPECT_EQ(context->get(ControllerCount), 1);
    EXPECT_STREQ(context->getString(Controllers, 0), L"");
    EXPECT_FALSE(joystick->setup(window()));
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"Joystick::11 Failed to set the data format for joystick"});
    joystick->Delete();
}

TEST_F(DeviceLogic, JoystickLostAndRestored) {
    iJoystick* const joystick = CreateJoystick(nullptr, context);
    ASSERT_TRUE(joystick->interrogate(nullptr));
    context->set(ControllerFlags, JOYSTICK_USE_Z);
    ASSERT_TRUE(joystick->setup(window()));
    // The two ends of the axis, 32767 here and -32768 below, must come out as 100 and -100.
    script.state.axes[AXIS_X] = 32767;
    script.state.buttons[3] = 0x80;
    joystick->update();
    EXPECT_EQ(context->get(ControllerX), 100);

    script.state.axes[AXIS_X] = -32768;
    script.readResults = {INPUT_LOST};
    joystick->update();
    EXPECT_EQ(context->get(ControllerX), -100) << "won back and read in the same frame";

    // The stick is centred, but the read is lost and acquiring fails, so the context keeps the
    // -100 and the pressed button of the last good frame.
    script.state.axes[AXIS_X] = 0;
    script.readResults = {INPUT_LOST};
    script.acquireResults = {INPUT_FAILED};
    joystick->update();
    EXPECT_EQ(context->get(ControllerX), -100);
    EXPECT_TRUE(context->buttonPressed(3));

    // Another application's priority is no failure for the joystick's restore either.
    script.acquireResults = {INPUT_OTHER_APP_HAS_PRIORITY};
    EXPECT_TRUE(joystick->restore());
    // Covers the whole test: losing the joystick in a frame, even when it could not be won back,
    // writes nothing to the log.
    EXPECT_TRUE(logLines().empty());
    joystick->Delete();
}

} // namespace
