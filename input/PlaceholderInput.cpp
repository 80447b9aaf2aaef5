// Stands in until the input devices land.
#include "input/Joystick.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"

namespace {
// Setup and restore report success without opening a device, so a caller carries on as usual, and
// update leaves the key states in the Context as they were.
class Keyboard : public iKeyboard {
public:
    bool setup(WindowHandle) override { return true; }
    bool restore() override { return true; }
    void update() override {}
    void suspend() override {}
    void Delete() override { delete this; }
};
class Mouse : public iMouse {
public:
    bool setup(WindowHandle) override { return true; }
    bool restore() override { return true; }
    void update() override {}
    void suspend() override {}
    void Delete() override { delete this; }
};
class Joystick : public iJoystick {
public:
    // Reports success without looking for controllers; the controller count and names in the
    // Context are not written.
    bool interrogate(WindowHandle) override { return true; }
    bool setup(WindowHandle) override { return true; }
    bool restore() override { return true; }
    void update() override {}
    void suspend() override {}
    void Delete() override { delete this; }
};
} // namespace

// The context goes unused in these three factories, since the classes above publish nothing.
iKeyboard* CreateKeyboard(Instance, iContext*) { return new Keyboard(); }
iMouse* CreateMouse(Instance, iContext*) { return new Mouse(); }
iJoystick* CreateJoystick(Instance, iContext*) { return new Joystick(); }
