/*
 * Holds the game's cameras in a table of slots, drives one of them from the engine's clock and
 * writes its position into the HUD. The constructor publishes the object through a file-wide
 * pointer, which ViewingAddress() hands out, and the destructor withdraws it. initialize() has to
 * run before the first update(), because it makes the label and sets the time from which the first
 * step is measured.
 */
#include "spatial/Viewing.h"

#include "core/Slots.h"
#include "hud/HUD.h"
#include "hud/Text.h"
#include "spatial/Camera.h"

namespace {

iViewing* address = nullptr;

class Viewing : public iViewing {
    iContext* const context; // kept for the cameras' sake; the coordinator itself reads nothing
    Slots<iCamera, MAX_CAMERAS> cameras;
    // Nothing changes this index, so the camera in slot 0 is the one updated and shown.
    int current = 0;
    iText* positionText = nullptr; // owned by the HUD
    unsigned lastUpdate = 0;

public:
    explicit Viewing(iContext* c) : context(c) { address = this; }
    ~Viewing() override {
        cameras.each([this](iCamera* camera) {
            // Taken out before Delete(), so the table does not hold a deleted camera.
            cameras.remove(camera);
            camera->Delete();
        });
        // A coordinator made later has overwritten the pointer, and the end of this one must not
        // clear it.
        if (address == this)
            address = nullptr;
    }
    Viewing(const Viewing&) = delete;
    Viewing& operator=(const Viewing&) = delete;

    bool add(iCamera* camera) override { return camera && cameras.add(camera); }
    bool remove(iCamera* camera) override { return cameras.remove(camera); }

    void initialize(unsigned now) override {
        // The label belongs to the HUD, which draws and deletes it.
        CreateText(0, 0.1f, 0.25f, 0.2f, TEXT_CENTER, L" Position: ");
        positionText = CreateText(0.25f, 0.1f, 0.45f, 0.2f, TEXT_DEFAULT, nullptr);
        lastUpdate = now;
    }
    void reset(unsigned now) override { lastUpdate = now; }
    void restore(unsigned now) override { lastUpdate = now; }

    void update(unsigned now) override {
        iCamera* const camera = current < cameras.count() ? cameras[current] : nullptr;
        // Unsigned subtraction survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 it gives 32.
        if (camera)
            camera->update(static_cast<int>(now - lastUpdate));
        // Moves on without a camera too, so one added later is not handed the whole wait.
        lastUpdate = now;
        if (camera)
            refreshText();
    }

    void refreshText() override {
        iCamera* const camera = current < cameras.count() ? cameras[current] : nullptr;
        if (!positionText || !camera)
            return;
        wchar_t buffer[256] = {};
        positionText->set(::positionText(buffer, camera));
    }

    int cameraCount() const { return cameras.count(); }
    iCamera* cameraAt(int slot) const {
        return slot >= 0 && slot < cameras.count() ? cameras[slot] : nullptr;
    }
    void Delete() override { delete this; }
};

} // namespace

// Declared for the tests in the probe header, which the game does not include.
int cameraCount(const iViewing* viewing) {
    const auto* real = dynamic_cast<const Viewing*>(viewing);
    return real ? real->cameraCount() : 0;
}
iCamera* cameraAt(const iViewing* viewing, int slot) {
    const auto* real = dynamic_cast<const Viewing*>(viewing);
    return real ? real->cameraAt(slot) : nullptr;
}

iViewing* CreateViewing(iContext* context) {
    return new Viewing(context);
}
iViewing* ViewingAddress() {
    return address;
}
