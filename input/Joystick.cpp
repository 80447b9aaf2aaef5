#include "input/Joystick.h"

#include "core/Error.h"
#include "input/AcquiredDevice.h"

#include <vector>

namespace {

// The action each button of a pad plays, the same the keys play: examine, the next disc, turning
// the disc, the flashlight, the information panel, and the four answers clockwise on the
// directional pad from the top.
struct PadBinding {
    PadButton button;
    int action;
};
constexpr PadBinding padBindings[] = {
    {PAD_SOUTH, 8},   {PAD_NORTH, 7},       {PAD_WEST, 6},       {PAD_EAST, 5},       {PAD_BACK, 4},
    {PAD_DPAD_UP, 9}, {PAD_DPAD_RIGHT, 10}, {PAD_DPAD_DOWN, 11}, {PAD_DPAD_LEFT, 12},
};

struct ControllerRecord {
    ControllerInstance instance;
    wchar_t name[STRING_LENGTH];
};

class Joystick : public iJoystick {
    iContext* const context;
    AcquiredDevice<iControllerDevice> input{
        NEEDS_CONTROLLERS, L"Joystick::00 Failed to obtain an Interface to Direct Input"};
    iInputPlatform* const directInput = input.directInput;
    std::vector<ControllerRecord> controllers;
    bool hasX = false, hasY = false, hasZ = false, hasRZ = false;
    bool reverseY = false;

    // What the pad asks of the camera and the game; a controller that is not a mapped pad, or
    // none at all (null), asks nothing, so that no stick or button stays held once it is gone.
    void publishPad(const ControllerState* state) {
        const bool pad = state && state->isPad;
        const auto stick = [&](int axis) { return pad ? axisPosition(state->padAxes[axis]) : 0; };
        context->set(PadForward, -stick(PAD_LEFT_Y));
        context->set(PadSideways, stick(PAD_LEFT_X));
        context->set(PadYaw, stick(PAD_RIGHT_X));
        context->set(PadPitch, reverseY ? -stick(PAD_RIGHT_Y) : stick(PAD_RIGHT_Y));
        for (const PadBinding& b : padBindings)
            context->setState(PadActions, b.action, pad && state->padButtons[b.button] ? 1 : 0);
    }

    // Names of an earlier enumeration must not outlive the controllers they named: a controller
    // unplugged since, or one with fewer buttons in the same slot, would still be offered.
    void clearNames() {
        for (int i = 0; i < MAX_CONTROLLERS; ++i) {
            context->setString(Controllers, i, L"");
            for (int j = 0; j < MAX_BUTTONS; ++j)
                context->setString(Triggers, i * MAX_BUTTONS + j, L"");
        }
    }

public:
    explicit Joystick(iContext* context_) : context(context_) {}

    bool interrogate(WindowHandle) override {
        int n = 0;
        if (directInput)
            directInput->enumerateControllers([&n](ControllerInstance, const wchar_t*) {
                ++n;
                return true;
            });
        controllers.assign(static_cast<size_t>(n), ControllerRecord{NO_INSTANCE, {}});
        size_t m = 0;
        if (directInput && n > 0)
            directInput->enumerateControllers(
                [this, &m](ControllerInstance instance, const wchar_t* name) {
                    if (m >= controllers.size())
                        return false;
                    controllers[m].instance = instance;
                    copy(controllers[m].name, name, STRING_LENGTH - 1);
                    ++m;
                    return true;
                });
        controllers.resize(m);
        if (m > MAX_CONTROLLERS) {
            wchar_t message[64];
            error(countText(message, static_cast<int>(m),
                            L" Controllers found - increase MAX_CONTROLLERS"));
            controllers.resize(MAX_CONTROLLERS);
        }
        context->set(ControllerCount, static_cast<int>(controllers.size()));
        clearNames();

        bool opened = false;
        for (size_t i = 0; i < controllers.size(); ++i) {
            bool openedThis = false;
            if (controllers[i].instance != NO_INSTANCE) {
                if (iControllerDevice* const d =
                        directInput->createController(controllers[i].instance)) {
                    if (d->setDataFormat()) {
                        const int base = static_cast<int>(i) * MAX_BUTTONS;
                        for (int j = 0; j < MAX_BUTTONS; ++j) {
                            wchar_t name[STRING_LENGTH];
                            if (d->buttonName(j, name))
                                context->setString(Triggers, base + j, name);
                        }
                        openedThis = true;
                    }
                    d->Delete();
                }
            }
            opened = opened || openedThis;
            // Only a controller that could be opened is offered; choosing one that cannot would
            // only end in a failed set-up.
            if (openedThis)
                context->setString(Controllers, static_cast<int>(i), controllers[i].name);
        }
        return opened || n == 0;
    }

    bool setup(WindowHandle hwnd) override {
        release();
        const int chosen = context->get(Controller);
        const int flags = context->get(ControllerFlags);
        reverseY = (flags & JOYSTICK_REVERSE_Y) != 0;
        if (flags & JOYSTICK_NO_CONTROLLER)
            return true;
        if (!directInput || chosen < 0 || chosen >= static_cast<int>(controllers.size()))
            return false;
        input.device =
            directInput->createController(controllers[static_cast<size_t>(chosen)].instance);
        if (!input.device) {
            error(L"Joystick::10 Failed to create an Interface to joystick");
            return false;
        }
        if (!input.prepare(hwnd, L"Joystick::11 Failed to set the data format for joystick",
                           L"Joystick::12 Failed to set the behavior for joystick"))
            return false;
        iControllerDevice* const device = input.device;
        // The axes are those of this controller: one chosen before may have had others.
        hasX = device->hasAxis(AXIS_X);
        hasY = device->hasAxis(AXIS_Y);
        hasZ = device->hasAxis(AXIS_Z);
        hasRZ = device->hasAxis(AXIS_RZ);
        if (!(flags & JOYSTICK_USE_Z))
            hasZ = hasRZ = false;
        // Range, dead zone and saturation are applied to every reading (axisPosition).
        device->acquire();
        return true;
    }

    bool restore() override {
        return input.restore(L"Joystick::70 Failed to re-acquire the joystick");
    }

    void update() override {
        iControllerDevice* const device = input.device;
        if (!device)
            return;
        ControllerState state{};
        device->poll();
        InputResult result = device->getDeviceState(state);
        if (result == INPUT_LOST && succeeded(device->acquire()))
            result = device->getDeviceState(state);
        // A controller that is gone keeps its last published values, but no longer walks.
        if (!succeeded(result)) {
            publishPad(nullptr);
            return;
        }
        publishPad(&state);
        const int x = hasX ? axisPosition(state.axes[AXIS_X]) : 0;
        int y = hasY ? axisPosition(state.axes[AXIS_Y]) : 0;
        if (reverseY)
            y = -y;
        const int z = hasZ ? axisPosition(state.axes[AXIS_Z]) : 0;
        const int rz = hasRZ ? axisPosition(state.axes[AXIS_RZ]) : 0;
        for (int i = 0; i < MAX_BUTTONS; ++i)
            context->setState(ControllerButtons, i, (state.buttons[i] & PRESSED_BIT) ? 1 : 0);
        context->set(ControllerX, x);
        context->set(ControllerY, y);
        context->set(ControllerZ, z);
        context->set(ControllerRZ, rz);
    }

    void suspend() override { input.suspend(); }
    void release() override {
        input.release();
        publishPad(nullptr);
    }

    void Delete() override { delete this; }
};

} // namespace

int axisPosition(int raw) {
    if (raw > AXIS_MAX)
        raw = AXIS_MAX;
    if (raw < AXIS_MIN)
        raw = AXIS_MIN;
    // Deflection from the centre in ten-thousandths of the travel on that side.
    const long long travel = raw >= 0 ? AXIS_MAX : -static_cast<long long>(AXIS_MIN);
    const long long deflection = (raw >= 0 ? raw : -static_cast<long long>(raw)) * 10000 / travel;
    int position = 0;
    if (deflection >= SATURATION)
        position = AXIS_RANGE;
    else if (deflection >= DEAD_ZONE)
        position =
            static_cast<int>((deflection - DEAD_ZONE) * AXIS_RANGE / (SATURATION - DEAD_ZONE));
    return raw >= 0 ? position : -position;
}

iJoystick* CreateJoystick(Instance, iContext* context) {
    return new Joystick(context);
}
