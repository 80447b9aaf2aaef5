#include "input/Mouse.h"

#include "engine/Error.h"
#include "input/InputPlatform.h"

namespace {

class Mouse : public iMouse {
    iContext* const context;
    iInputPlatform* directInput;
    iBufferedDevice* device = nullptr;

public:
    explicit Mouse(iContext* context_)
        : context(context_), directInput(CreateInputPlatform(NEEDS_EVENTS)) {
        if (!directInput)
            error(L"Mouse::00 Failed to obtain an Interface to DirectInput");
    }
    ~Mouse() override {
        release();
        if (directInput)
            directInput->Delete();
        directInput = nullptr;
    }
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    bool setup(WindowHandle hwnd) override {
        release();
        if (!directInput)
            return false;
        device = directInput->createMouse();
        if (!device) {
            error(L"Mouse::10 Failed to obtain an Interface to systemmouse");
            return false;
        }
        if (!device->setDataFormat()) {
            release();
            error(L"Mouse::11 Failed to set the data format for mouse");
            return false;
        }
        if (!device->setCooperativeLevel(hwnd)) {
            release();
            error(L"Mouse::12 Failed to set cooperative level for mouse");
            return false;
        }
        if (!device->setBufferSize(MOUSE_BUFFER)) {
            release();
            error(L"Mouse::13 Failed to set the buffer size");
            return false;
        }
        if (succeeded(device->acquire()))
            update();
        return true;
    }

    bool restore() override {
        if (!device)
            return true;
        const InputResult result = device->acquire();
        if (succeeded(result) || result == INPUT_OTHER_APP_HAS_PRIORITY)
            return true;
        release();
        error(L"Mouse::70 Failed to re-acquire the mouse");
        return false;
    }

    // Unlike the keys, everything here is per frame: a frame without motion publishes no
    // motion, and a button reads pressed only in the frame of its press.
    void update() override {
        if (!device)
            return;
        InputEvent events[MOUSE_BUFFER];
        int count = MOUSE_BUFFER;
        InputResult result = device->getDeviceData(events, count);
        if (result == INPUT_LOST && succeeded(device->acquire())) {
            count = MOUSE_BUFFER;
            result = device->getDeviceData(events, count);
        }
        if (!succeeded(result))
            return;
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
        for (int i = 0; i < 3; ++i)
            context->setState(MouseButtons, i, buttons[i]);
        context->set(MouseX, x);
        context->set(MouseY, y);
        context->set(MouseZ, z);
    }

    void suspend() override {
        if (device)
            device->unacquire();
    }

    void release() override {
        suspend();
        if (device)
            device->Delete();
        device = nullptr;
    }

    void Delete() override { delete this; }
};

} // namespace

iMouse* CreateMouse(Instance, iContext* context) {
    return new Mouse(context);
}
