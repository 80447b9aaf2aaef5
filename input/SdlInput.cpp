// The input platform on SDL. The keyboard and mouse take their events from the game window, which
// hands every event it dispatches to its sinks; controllers are SDL joysticks, polled, read also
// through SDL's game-controller mapping when they have one.
#include "core/Context.h"
#include "input/InputPlatform.h"
#include "input/InputPlatformSeam.h"
#include "platform/Events.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cwchar>

namespace {

// A device that follows the game window: it is given the window by its cooperative level and
// may be acquired only while that window has the keyboard focus, as a foreground device.
class WindowBound {
protected:
    Uint32 windowId = 0;
    bool acquired = false;
    // Taken away while acquired (focus lost, unplugged): reads say so until the device is
    // acquired again or given up, so that every frame tries to win it back.
    bool lost = false;

    SDL_Window* window() const { return windowId ? SDL_GetWindowFromID(windowId) : nullptr; }
    bool focused() const {
        SDL_Window* const w = window();
        return w && SDL_GetKeyboardFocus() == w;
    }
    bool bind(WindowHandle hwnd) {
        windowId = hwnd ? SDL_GetWindowID(hwnd) : 0;
        return windowId != 0;
    }
    InputResult tryAcquire() {
        if (!window())
            return INPUT_FAILED;
        if (acquired)
            return INPUT_ALREADY_ACQUIRED;
        if (!focused())
            return INPUT_OTHER_APP_HAS_PRIORITY;
        acquired = true;
        lost = false;
        return INPUT_OK;
    }
    // What a read finds when the device is not acquired.
    InputResult notAcquired() const { return lost ? INPUT_LOST : INPUT_NOT_ACQUIRED; }
};

// The keyboard and the mouse: a small ring of events, filled from the game window's events while
// acquired and focused. A full buffer drops new events.
class EventDevice : public iBufferedDevice, public iEventSink, protected WindowBound {
    static constexpr int CAPACITY = 256;
    std::array<InputEvent, CAPACITY> ring{};
    int first = 0;
    int count = 0;
    int size = 0; // the buffer size asked for; 0 buffers nothing

protected:
    void push(int offset, int data) {
        if (count >= size)
            return;
        ring[static_cast<size_t>((first + count) % CAPACITY)] = {offset, data};
        ++count;
    }
    void flush() { first = count = 0; }
    bool forUs(Uint32 eventWindow) const {
        return acquired && eventWindow == windowId && focused();
    }
    // A device of the game window loses its acquisition with the focus.
    bool focusLost(const GameEvent& event) {
        if (event.kind != EventKind::FOCUS_LOST || event.window != windowId || !acquired)
            return false;
        acquired = false;
        lost = true;
        flush();
        return true;
    }
    virtual void released() {}

public:
    EventDevice() { addEventSink(this); }
    virtual ~EventDevice() { removeEventSink(this); }
    EventDevice(const EventDevice&) = delete;
    EventDevice& operator=(const EventDevice&) = delete;

    bool setDataFormat() override { return true; }
    bool setCooperativeLevel(WindowHandle hwnd) override { return bind(hwnd); }
    bool setBufferSize(int events) override {
        if (events < 0 || events > CAPACITY)
            return false;
        size = events;
        return true;
    }
    InputResult acquire() override {
        const InputResult result = tryAcquire();
        if (result == INPUT_OK)
            flush();
        return result;
    }
    void unacquire() override {
        if (acquired)
            released();
        acquired = false;
        lost = false;
        flush();
    }
    InputResult getDeviceData(InputEvent* events, int& wanted) override {
        if (!acquired) {
            wanted = 0;
            return notAcquired();
        }
        const int n = std::min(wanted, count);
        for (int i = 0; i < n; ++i)
            events[i] = ring[static_cast<size_t>((first + i) % CAPACITY)];
        first = (first + n) % CAPACITY;
        count -= n;
        wanted = n;
        return INPUT_OK;
    }
    void Delete() override {
        unacquire();
        delete this;
    }
};

class SdlKeyboard final : public EventDevice {
public:
    void onEvent(const GameEvent& event) override {
        if (focusLost(event))
            return;
        if (event.kind != EventKind::KEY_DOWN && event.kind != EventKind::KEY_UP)
            return;
        if (event.repeat || !forUs(event.window))
            return;
        // The game hears its own key indices; other keys never reach it.
        if (event.key >= 0)
            push(event.key, event.kind == EventKind::KEY_DOWN ? PRESSED_BIT : 0);
    }
};

// While acquired the mouse is in relative mode: the cursor is held by the game and every motion
// counts; when the game lets go (suspended, dialog up) the cursor is free again.
class SdlMouse final : public EventDevice {
    void released() override { SDL_SetRelativeMouseMode(SDL_FALSE); }

public:
    InputResult acquire() override {
        const InputResult result = EventDevice::acquire();
        // Without relative mode the motion still arrives while the cursor is over the window,
        // so a platform that refuses it is no reason to refuse the mouse.
        if (result == INPUT_OK)
            SDL_SetRelativeMouseMode(SDL_TRUE);
        return result;
    }
    void onEvent(const GameEvent& event) override {
        if (focusLost(event)) {
            released();
            return;
        }
        if (event.kind != EventKind::MOUSE_MOTION && event.kind != EventKind::MOUSE_WHEEL &&
            event.kind != EventKind::MOUSE_DOWN && event.kind != EventKind::MOUSE_UP)
            return;
        if (!forUs(event.window))
            return;
        switch (event.kind) {
        case EventKind::MOUSE_MOTION:
            if (event.dx)
                push(MOUSE_X, event.dx);
            if (event.dy)
                push(MOUSE_Y, event.dy);
            break;
        case EventKind::MOUSE_WHEEL:
            if (event.dy)
                push(MOUSE_Z, event.dy * WHEEL_NOTCH);
            break;
        default: {
            int offset = -1;
            switch (event.button) {
            case MouseButton::LEFT:
                offset = MOUSE_BUTTON0;
                break;
            case MouseButton::RIGHT:
                offset = MOUSE_BUTTON1;
                break;
            case MouseButton::MIDDLE:
                offset = MOUSE_BUTTON2;
                break;
            case MouseButton::X1:
                offset = MOUSE_BUTTON3;
                break;
            default:
                return;
            }
            push(offset, event.kind == EventKind::MOUSE_DOWN ? PRESSED_BIT : 0);
            break;
        }
        }
    }
};

// SDL names are UTF-8; the game's texts are wide.
void widenUtf8(wchar_t* dst, const char* src, int n) {
    int out = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(src ? src : "");
    while (*s && out < n) {
        unsigned long c = *s++;
        int more = 0;
        if (c >= 0xF0) {
            c &= 0x07;
            more = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            more = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            more = 1;
        } else if (c >= 0x80) {
            c = 0xFFFD; // a stray continuation byte
        }
        for (; more > 0 && (*s & 0xC0) == 0x80; --more)
            c = (c << 6) | (*s++ & 0x3F);
        if (more > 0)
            c = 0xFFFD;
        dst[out++] = static_cast<wchar_t>(c);
    }
    dst[out] = 0;
}

int deviceIndexOf(SDL_JoystickID instance) {
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance)
            return i;
    return -1;
}

// SDL's game-controller mapping turns a pad's raw axes and buttons into the places of a standard
// pad; a controller without a mapping is read raw only.
SDL_GameController* openPad(int index) {
    return SDL_IsGameController(index) ? SDL_GameControllerOpen(index) : nullptr;
}

constexpr SDL_GameControllerAxis padAxes[PAD_AXES] = {
    SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY};
constexpr SDL_GameControllerButton padButtons[PAD_BUTTONS] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT};

class SdlController final : public iControllerDevice, WindowBound {
    SDL_Joystick* joystick;
    SDL_GameController* pad;
    SDL_JoystickGUID guid;

    // A controller that was unplugged and plugged in again comes back under a new instance; take
    // the first attached one of the same kind.
    bool reconnect() {
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i) {
            const SDL_JoystickGUID other = SDL_JoystickGetDeviceGUID(i);
            if (SDL_memcmp(&guid, &other, sizeof guid) != 0)
                continue;
            if (SDL_Joystick* const again = SDL_JoystickOpen(i)) {
                close();
                joystick = again;
                pad = openPad(i);
                return true;
            }
        }
        return false;
    }
    void close() {
        if (pad)
            SDL_GameControllerClose(pad);
        SDL_JoystickClose(joystick);
    }

public:
    SdlController(SDL_Joystick* joystick_, SDL_GameController* pad_)
        : joystick(joystick_), pad(pad_), guid(SDL_JoystickGetGUID(joystick_)) {}
    ~SdlController() { close(); }
    SdlController(const SdlController&) = delete;
    SdlController& operator=(const SdlController&) = delete;

    bool setDataFormat() override { return true; }
    bool setCooperativeLevel(WindowHandle hwnd) override { return bind(hwnd); }
    bool buttonName(int j, wchar_t* name) override {
        if (j < 0 || j >= SDL_JoystickNumButtons(joystick))
            return false;
        std::swprintf(name, STRING_NAME_LENGTH, L"Button %d", j);
        return true;
    }
    bool hasAxis(int axis) override { return axis >= 0 && axis < SDL_JoystickNumAxes(joystick); }
    InputResult acquire() override {
        if (!SDL_JoystickGetAttached(joystick) && !reconnect())
            return INPUT_FAILED;
        return tryAcquire();
    }
    void unacquire() override {
        acquired = false;
        lost = false;
    }
    void poll() override { SDL_JoystickUpdate(); }
    InputResult getDeviceState(ControllerState& state) override {
        // A foreground device is taken away with the focus; an unplugged one with its cable.
        if (acquired && (!focused() || !SDL_JoystickGetAttached(joystick))) {
            acquired = false;
            lost = true;
        }
        if (!acquired)
            return notAcquired();
        const int axes = SDL_JoystickNumAxes(joystick);
        for (int a = 0; a < CONTROLLER_AXES; ++a)
            state.axes[a] = a < axes ? SDL_JoystickGetAxis(joystick, a) : 0;
        const int buttons = SDL_JoystickNumButtons(joystick);
        for (int j = 0; j < CONTROLLER_BUTTONS; ++j)
            state.buttons[j] = j < buttons && SDL_JoystickGetButton(joystick, j) ? PRESSED_BIT : 0;
        state.isPad = pad != nullptr;
        for (int a = 0; a < PAD_AXES; ++a)
            state.padAxes[a] = pad ? SDL_GameControllerGetAxis(pad, padAxes[a]) : 0;
        for (int b = 0; b < PAD_BUTTONS; ++b)
            state.padButtons[b] = pad && SDL_GameControllerGetButton(pad, padButtons[b]);
        return INPUT_OK;
    }
    void Delete() override { delete this; }

    static constexpr size_t STRING_NAME_LENGTH = 256;
};

class SdlPlatform final : public iInputPlatform {
    const Uint32 subsystems;

public:
    explicit SdlPlatform(Uint32 subsystems_) : subsystems(subsystems_) {}
    ~SdlPlatform() { SDL_QuitSubSystem(subsystems); }
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Key and mouse events come only from a window.
    iBufferedDevice* createKeyboard() override {
        return SDL_WasInit(SDL_INIT_VIDEO) ? new SdlKeyboard() : nullptr;
    }
    iBufferedDevice* createMouse() override {
        return SDL_WasInit(SDL_INIT_VIDEO) ? new SdlMouse() : nullptr;
    }
    void enumerateControllers(
        const std::function<bool(ControllerInstance, const wchar_t*)>& visit) override {
        if (!SDL_WasInit(SDL_INIT_JOYSTICK))
            return;
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i) {
            wchar_t name[256];
            widenUtf8(name, SDL_JoystickNameForIndex(i), 255);
            if (!visit(SDL_JoystickGetDeviceInstanceID(i), name))
                return;
        }
    }
    iControllerDevice* createController(ControllerInstance instance) override {
        if (instance < 0 || !SDL_WasInit(SDL_INIT_JOYSTICK))
            return nullptr;
        const int index = deviceIndexOf(static_cast<SDL_JoystickID>(instance));
        if (index < 0)
            return nullptr;
        SDL_Joystick* const joystick = SDL_JoystickOpen(index);
        return joystick ? new SdlController(joystick, openPad(index)) : nullptr;
    }
    void Delete() override { delete this; }
};

iInputPlatform* createSdlPlatform(InputNeeds needs) {
    // The game-controller subsystem brings the joysticks with it and SDL's mappings of pads.
    const Uint32 subsystems =
        needs == NEEDS_CONTROLLERS ? SDL_INIT_GAMECONTROLLER : SDL_INIT_EVENTS;
    if (SDL_InitSubSystem(subsystems) != 0)
        return nullptr;
    return new SdlPlatform(subsystems);
}

InputPlatformFactory platformFactory = createSdlPlatform;

} // namespace

iInputPlatform* CreateInputPlatform(InputNeeds needs) {
    return platformFactory(needs);
}

InputPlatformFactory setInputPlatformFactory(InputPlatformFactory factory) {
    const InputPlatformFactory previous = platformFactory;
    platformFactory = factory ? factory : createSdlPlatform;
    return previous;
}
