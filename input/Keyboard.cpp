#include "input/Keyboard.h"

#include "core/Error.h"
#include "input/AcquiredDevice.h"

#include <array>

namespace {

class Keyboard : public iKeyboard {
    iContext* const context;
    AcquiredDevice<iBufferedDevice> input{
        NEEDS_EVENTS, L"Keyboard::00 Failed to obtain an Interface to Direct Input"};

public:
    explicit Keyboard(iContext* context_) : context(context_) {}

    bool setup(WindowHandle hwnd) override {
        release();
        if (!input.directInput)
            return false;
        input.device = input.directInput->createKeyboard();
        if (!input.device) {
            error(L"Keyboard::10 Failed to obtain an Interface to system keyboard");
            return false;
        }
        if (!input.prepare(hwnd, L"Keyboard::11 Failed to set the data format for keyboard",
                           L"Keyboard::12 Failed to set the cooperative level for keyboard") ||
            !input.check(input.device->setBufferSize(KEYBOARD_BUFFER),
                         L"Keyboard::13 Failed to set size of keyboard buffer"))
            return false;
        // A keyboard that cannot be acquired now (the window is in the background) is acquired
        // by the next restore.
        if (succeeded(input.device->acquire()))
            update();
        return true;
    }

    bool restore() override {
        return input.restore(L"Keyboard::70 Failed to re-acquire the keyboard");
    }

    // A key's state changes only with its own events: it stays down from its press to its
    // release, across frames; several events in one frame leave the last one's state.
    void update() override {
        InputEvent events[KEYBOARD_BUFFER];
        int count = 0;
        if (!input.device || !readEvents(input.device, events, KEYBOARD_BUFFER, count))
            return;
        for (int i = 0; i < count; ++i) {
            const int key = events[i].offset;
            if (key >= 0 && key < KEY_COUNT)
                context->setState(KeyStates, key, (events[i].data & PRESSED_BIT) ? 1 : 0);
        }
    }

    void suspend() override { input.suspend(); }
    void release() override { input.release(); }

    void Delete() override { delete this; }
};

} // namespace

iKeyboard* CreateKeyboard(Instance, iContext* context) {
    return new Keyboard(context);
}
