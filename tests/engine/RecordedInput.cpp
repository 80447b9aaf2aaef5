// The input devices as recorders, for tests of the engine that need no real keys.
#include "Recorders.h"

#include "input/Joystick.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"

namespace {

// Setup and restore can be made to fail one by one, through "keyboard.setup" and
// "keyboard.restore" in the failing set. No key state is kept: update() leaves an entry and
// nothing else.
class Keyboard : public iKeyboard {
public:
    bool setup(WindowHandle) override { return succeeds("keyboard.setup"); }
    bool restore() override { return succeeds("keyboard.restore"); }
    void update() override { note("keyboard.update"); }
    void suspend() override { note("keyboard.suspend"); }
    void release() override { note("keyboard.release"); }
    void Delete() override {
        note("keyboard.Delete");
        delete this;
    }
};

// Shares the method names of the keyboard, so the "mouse." prefix is what tells their entries
// apart in the one list.
class Mouse : public iMouse {
public:
    bool setup(WindowHandle) override { return succeeds("mouse.setup"); }
    bool restore() override { return succeeds("mouse.restore"); }
    void update() override { note("mouse.update"); }
    void suspend() override { note("mouse.suspend"); }
    void release() override { note("mouse.release"); }
    void Delete() override {
        note("mouse.Delete");
        delete this;
    }
};

// The one input device here that is also interrogated, a step with its own name in the failing
// set, so a test can refuse it and still let setup succeed.
class Joystick : public iJoystick {
public:
    bool interrogate(WindowHandle) override { return succeeds("joystick.interrogate"); }
    bool setup(WindowHandle) override { return succeeds("joystick.setup"); }
    bool restore() override { return succeeds("joystick.restore"); }
    void update() override { note("joystick.update"); }
    void suspend() override { note("joystick.suspend"); }
    void release() override { note("joystick.release"); }
    void Delete() override {
        note("joystick.Delete");
        delete this;
    }
};

} // namespace

// Ignores the instance and the context, so a test may pass null for both. The caller ends the
// object with Delete(), which frees it.
iKeyboard* CreateKeyboard(Instance, iContext*) {
    note("create keyboard");
    return new Keyboard();
}
iMouse* CreateMouse(Instance, iContext*) {
    note("create mouse");
    return new Mouse();
}
iJoystick* CreateJoystick(Instance, iContext*) {
    note("create joystick");
    return new Joystick();
}
