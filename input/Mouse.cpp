/*
 * Turns the mouse's buffered events into motion sums and button states in the Context. Setup
 * creates the device, prepares it for the window, sizes its buffer and tries to acquire it; update
 * then reads the waiting events, adds them up in locals and publishes the totals. The device lives
 * in the AcquiredDevice member, which also carries out restore, suspend and release.
 */
#include "input/Mouse.h"

#include "core/Error.h"
#include "input/AcquiredDevice.h"

namespace {

class Mouse : public iMouse {
    iContext* const context;
    AcquiredDevice<iBufferedDevice> input{
        NEEDS_EVENTS, L"Mouse::00 Failed to obtain an Interface to DirectInput"};

public:
    explicit Mouse(iContext* context_) : context(context_) {}

    bool setup(WindowHandle hwnd) override {
        // A repeated setup gives up the earlier device before its pointer is overwritten below.
        release();
        if (!input.directInput)
            return false;
        input.device = input.directInput->createMouse();
        if (!input.device) {
            error(L"Mouse::10 Failed to obtain an Interface to systemmouse");
            return false;
        }
        // The buffer is sized before the device is acquired, because a device with size 0 buffers
        // nothing.
        if (!input.prepare(hwnd, L"Mouse::11 Failed to set the data format for mouse",
                           L"Mouse::12 Failed to set cooperative level for mouse") ||
            !input.check(input.device->setBufferSize(MOUSE_BUFFER),
                         L"Mouse::13 Failed to set the buffer size"))
            return false;
        // Failing to acquire, as when the window lacks the focus, does not fail the setup; a later
        // restore can try again.
        if (succeeded(input.device->acquire()))
            update();
        return true;
    }

    bool restore() override { return input.restore(L"Mouse::70 Failed to re-acquire the mouse"); }

    // Unlike the keys, everything here is per frame: a frame without motion publishes no
    // motion, and a button reads pressed only in the frame of its press.
    void update() override {
        InputEvent events[MOUSE_BUFFER];
        int count = 0;
        if (!input.device || !readEvents(input.device, events, MOUSE_BUFFER, count))
            return;
        // Motion is relative, so events add up: x steps of 4, -1 and 2 publish 5.
        int x = 0, y = 0, z = 0;
        unsigned char buttons[3] = {0, 0, 0};
        for (int i = 0; i < count; ++i) {
            const int data = events[i].data;
            switch (events[i].offset) {
            case MOUSE_X:
                x += data;
                break;
            case MOUSE_Y:
                y += data;
                break;
            case MOUSE_Z:
                z += data;
                break;
            case MOUSE_BUTTON0:
                buttons[0] = (data & PRESSED_BIT) ? 1 : 0;
                break;
            case MOUSE_BUTTON1:
                buttons[1] = (data & PRESSED_BIT) ? 1 : 0;
                break;
            default: // the middle and fourth buttons are not the game's
                break;
            }
        }
        // No case above fills the third entry, so button 2 is published as 0.
        for (int i = 0; i < 3; ++i)
            context->setState(MouseButtons, i, buttons[i]);
        context->set(MouseX, x);
        context->set(MouseY, y);
        context->set(MouseZ, z);
    }

    void suspend() override { input.suspend(); }
    void release() override { input.release(); }

    void Delete() override { delete this; }
};

} // namespace

iMouse* CreateMouse(Instance, iContext* context) {
    return new Mouse(context);
}
