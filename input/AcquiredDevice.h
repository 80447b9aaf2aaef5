#pragma once
// What the keyboard, the mouse and the joystick share: the platform they were made with, the
// device while it is set up, and taking the device back when the window returns to the front.
#include "core/Error.h"
#include "input/InputPlatform.h"

template <typename Device> class AcquiredDevice {
public:
    iInputPlatform* directInput;
    Device* device = nullptr;

    AcquiredDevice(InputNeeds needs, const wchar_t* noPlatform)
        : directInput(CreateInputPlatform(needs)) {
        if (!directInput)
            error(noPlatform);
    }
    ~AcquiredDevice() {
        release();
        if (directInput)
            directInput->Delete();
    }
    AcquiredDevice(const AcquiredDevice&) = delete;
    AcquiredDevice& operator=(const AcquiredDevice&) = delete;

    // The first steps after the device is made; a step that fails lets the device go and says so.
    bool prepare(WindowHandle hwnd, const wchar_t* formatFailed, const wchar_t* levelFailed) {
        return check(device->setDataFormat(), formatFailed) &&
               check(device->setCooperativeLevel(hwnd), levelFailed);
    }
    bool check(bool done, const wchar_t* failed) {
        if (!done) {
            release();
            error(failed);
        }
        return done;
    }

    // Another application holding the device is no failure: the next restore tries again.
    bool restore(const wchar_t* failed) {
        if (!device)
            return true;
        const InputResult result = device->acquire();
        return succeeded(result) || result == INPUT_OTHER_APP_HAS_PRIORITY || check(false, failed);
    }
    void suspend() {
        if (device)
            device->unacquire();
    }
    void release() {
        suspend();
        if (device)
            device->Delete();
        device = nullptr;
    }
};

// Takes the buffered events of a keyboard or mouse; a device lost to another application is
// acquired again once and read again.
inline bool readEvents(iBufferedDevice* device, InputEvent* events, int capacity, int& count) {
    count = capacity;
    InputResult result = device->getDeviceData(events, count);
    if (result == INPUT_LOST && succeeded(device->acquire())) {
        count = capacity;
        result = device->getDeviceData(events, count);
    }
    return succeeded(result);
}
