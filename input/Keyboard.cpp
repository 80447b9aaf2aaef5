#include "input/Keyboard.h"

#include "core/Error.h"
#include "input/AcquiredDevice.h"

#include <algorithm>
#include <array>

namespace {

class Keyboard : public iKeyboard {
    iContext* const context;
    AcquiredDevice<iBufferedDevice> input{
        NEEDS_EVENTS, L"Keyboard::00 Failed to obtain an Interface to Direct Input"};
    // Events read from the device and not yet applied, oldest first; they take room of the
    // device's buffer, as events not yet read would.
    InputEvent waiting[KEYBOARD_BUFFER] = {};
    int waitingCount = 0;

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
    // release, across frames. A key changes at most once a frame: its second event in a frame
    // (the release of a tap shorter than a frame) and every event after it wait for the next
    // frame, so that every press is seen down for at least one frame.
    void update() override {
        if (!input.device)
            return;
        int count = 0;
        if (readEvents(input.device, waiting + waitingCount, KEYBOARD_BUFFER - waitingCount, count))
            waitingCount += count;
        std::array<bool, KEY_COUNT> changed{};
        int taken = 0;
        for (; taken < waitingCount; ++taken) {
            const int key = waiting[taken].offset;
            if (key < 0 || key >= KEY_COUNT)
                continue;
            if (changed[static_cast<size_t>(key)])
                break;
            changed[static_cast<size_t>(key)] = true;
            context->setState(KeyStates, key, (waiting[taken].data & PRESSED_BIT) ? 1 : 0);
        }
        std::copy(waiting + taken, waiting + waitingCount, waiting);
        waitingCount -= taken;
    }

    void suspend() override { input.suspend(); }
    void release() override {
        input.release();
        waitingCount = 0;
    }

    void Delete() override { delete this; }
};

} // namespace

iKeyboard* CreateKeyboard(Instance, iContext* context) {
    return new Keyboard(context);
}
