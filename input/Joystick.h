#pragma once
// The game controller: enumerates the attached controllers for the configuration dialog, then
// publishes the chosen one's axes and buttons in the Context every frame.
#include "core/Context.h"
#include "core/Handles.h"

class iJoystick {
public:
    virtual bool interrogate(WindowHandle hwnd) = 0;
    virtual bool setup(WindowHandle hwnd) = 0;
    virtual bool restore() = 0;
    virtual void update() = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iJoystick() = default;
};

iJoystick* CreateJoystick(Instance instance, iContext* context);

// ControllerFlags bits, as the configuration dialog stores them.
constexpr int JOYSTICK_NO_CONTROLLER = 1; // no controller chosen
constexpr int JOYSTICK_USE_Z = 2;         // use the z and z-rotation axes
constexpr int JOYSTICK_REVERSE_Y = 4;     // publish the y axis negated

// Published axis range and the fraction of travel, in ten-thousandths of the half range, that
// reads as centre (dead zone) and beyond which it reads as full deflection (saturation).
constexpr int AXIS_RANGE = 100;
constexpr int DEAD_ZONE = 300;
constexpr int SATURATION = 9800;

// A raw axis value (-32768 to 32767) as the game publishes it: -100 to 100 with the dead zone
// and saturation applied.
int axisPosition(int raw);
