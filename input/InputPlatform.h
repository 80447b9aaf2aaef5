#pragma once
// The seam between the input devices and the machine. The keyboard, mouse and joystick make the
// same calls, in the same order and with the same checks, whatever stands behind this seam; the
// real implementation is in SdlInput.cpp. Tests may swap in a scripted platform to make a device
// refuse a call, which no real machine does on request.
#include "core/Handles.h"

#include <functional>

// What acquiring and reading a device can come to. Only INPUT_OK and INPUT_ALREADY_ACQUIRED are
// successes.
enum InputResult : int {
    INPUT_OK = 0,
    INPUT_ALREADY_ACQUIRED = 1,       // acquire on a device that is acquired
    INPUT_OTHER_APP_HAS_PRIORITY = 2, // the game window does not have the focus
    INPUT_LOST = 3,                   // the device was taken away (focus lost, unplugged)
    INPUT_NOT_ACQUIRED = 4,
    INPUT_FAILED = 5,
};
inline bool succeeded(InputResult result) {
    return result == INPUT_OK || result == INPUT_ALREADY_ACQUIRED;
}

// One buffered event. For the keyboard the offset is the game's key index (the order of the
// KeyNames table) and bit 0x80 of data is set for a press; for the mouse the offset is one of
// MouseOffset and data is the motion or, for a button, 0x80 for a press.
struct InputEvent {
    int offset;
    int data;
};
enum MouseOffset : int {
    MOUSE_X = 0,
    MOUSE_Y = 4,
    MOUSE_Z = 8, // the wheel, 120 per notch
    MOUSE_BUTTON0 = 12,
    MOUSE_BUTTON1 = 13,
    MOUSE_BUTTON2 = 14,
    MOUSE_BUTTON3 = 15,
};
constexpr int PRESSED_BIT = 0x80;

constexpr int WHEEL_NOTCH = 120;

// The system keyboard or mouse, read in buffered mode.
class iBufferedDevice {
public:
    virtual bool setDataFormat() = 0;
    virtual bool setCooperativeLevel(WindowHandle hwnd) = 0;
    virtual bool setBufferSize(int events) = 0;
    virtual InputResult acquire() = 0;
    virtual void unacquire() = 0;
    // Takes at most count events, oldest first, out of the buffer; count becomes the number taken.
    virtual InputResult getDeviceData(InputEvent* events, int& count) = 0;
    virtual void Delete() = 0;

protected:
    ~iBufferedDevice() = default;
};

constexpr int CONTROLLER_AXES = 4; // x, y, z, z-rotation
constexpr int CONTROLLER_BUTTONS = 128;
constexpr int AXIS_X = 0, AXIS_Y = 1, AXIS_Z = 2, AXIS_RZ = 3;
constexpr int AXIS_MIN = -32768, AXIS_MAX = 32767; // raw axis travel

// A controller with a game-controller mapping also reads by the places of a standard pad, so that
// every common pad plays the same whatever its raw numbering.
enum PadAxis : int { PAD_LEFT_X = 0, PAD_LEFT_Y = 1, PAD_RIGHT_X = 2, PAD_RIGHT_Y = 3 };
constexpr int PAD_AXES = 4;
enum PadButton : int {
    PAD_SOUTH = 0, // A on most pads
    PAD_EAST = 1,  // B
    PAD_WEST = 2,  // X
    PAD_NORTH = 3, // Y
    PAD_BACK = 4,
    PAD_DPAD_UP = 5,
    PAD_DPAD_RIGHT = 6,
    PAD_DPAD_DOWN = 7,
    PAD_DPAD_LEFT = 8,
};
constexpr int PAD_BUTTONS = 9;

// The raw state of a controller: axes in raw travel (0 for an axis it does not have), buttons
// with bit 0x80 set while down; and, when it is a mapped pad, its sticks in raw travel (down and
// right positive) and its buttons by place.
struct ControllerState {
    int axes[CONTROLLER_AXES];
    unsigned char buttons[CONTROLLER_BUTTONS];
    bool isPad;
    int padAxes[PAD_AXES];
    bool padButtons[PAD_BUTTONS];
};

// Identifies one attached controller for as long as it stays attached; negative is no controller.
using ControllerInstance = long long;
constexpr ControllerInstance NO_INSTANCE = -1;

// A game controller, polled.
class iControllerDevice {
public:
    virtual bool setDataFormat() = 0;
    virtual bool setCooperativeLevel(WindowHandle hwnd) = 0;
    // The name of button j (at most 255 characters and a terminator); false when there is none.
    virtual bool buttonName(int j, wchar_t* name) = 0;
    virtual bool hasAxis(int axis) = 0;
    virtual InputResult acquire() = 0;
    virtual void unacquire() = 0;
    virtual void poll() = 0;
    virtual InputResult getDeviceState(ControllerState& state) = 0;
    virtual void Delete() = 0;

protected:
    ~iControllerDevice() = default;
};

class iInputPlatform {
public:
    virtual iBufferedDevice* createKeyboard() = 0;
    virtual iBufferedDevice* createMouse() = 0;
    // Calls visit with each attached controller's instance and name while visit returns true.
    virtual void
    enumerateControllers(const std::function<bool(ControllerInstance, const wchar_t*)>& visit) = 0;
    virtual iControllerDevice* createController(ControllerInstance instance) = 0;
    virtual void Delete() = 0;

protected:
    ~iInputPlatform() = default;
};

// What a device component needs of the platform.
enum InputNeeds : int { NEEDS_EVENTS = 0, NEEDS_CONTROLLERS = 1 };

// Null when the platform cannot be brought up.
iInputPlatform* CreateInputPlatform(InputNeeds needs);
