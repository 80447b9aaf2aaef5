/*
 * Opens the sound device and its parts in a fixed order, then copies the volume, frequency and
 * camera values of the context into them with each update(). A setup that fails partway undoes
 * itself, so no half-made set of parts stays behind. update() only notes that the device has gone;
 * reopen() replaces it by releasing everything and running setup() again. The free functions at
 * the end lend the parts out through one process-wide pointer.
 */
#include "audio/SoundCard.h"
#include "audio/SoundOutput.h"
#include "core/Error.h"

#include <algorithm>

namespace {

class SoundCard;
SoundCard* address = nullptr;
unsigned openings = 0;

constexpr int MAX_VOLUME = 0;
constexpr int MIN_VOLUME = -10000;

class SoundCard : public iSoundCard {
    iContext* context;
    iSoundOutput* performance_ = nullptr;
    iSoundLoader* loader_ = nullptr;
    iSoundPath* ambientPath_ = nullptr;
    // The ambient path's own output stage, which takes frequency and volume.
    iSoundPath* ambientBuffer = nullptr;
    iSoundPath* listenerPath = nullptr;
    iSoundListener* listener = nullptr;
    WindowHandle window = nullptr;
    // The device went away in play; the player was told, and the next reconfiguration opens
    // another.
    bool lost = false;

    // Works at any stage of setup(), because release() skips the parts that are still null. The
    // false is there for setup() to return directly.
    bool fail(const wchar_t* message) {
        error(message);
        release();
        return false;
    }

public:
    explicit SoundCard(iContext* c) : context(c) { address = this; }
    SoundCard(const SoundCard&) = delete;
    SoundCard& operator=(const SoundCard&) = delete;
    ~SoundCard() override {
        if (performance_)
            performance_->stopAll();
        release();
        if (address == this)
            address = nullptr;
    }

    bool setup(WindowHandle hwnd) override {
        window = hwnd;
        performance_ = CreateSoundOutput();
        if (!performance_) {
            error(L"SoundCard::10 Couldn't make the music performance object");
            return false;
        }
        if (!performance_->open())
            return fail(L"SoundCard::11 Couldn't initialize the performance object");
        ambientPath_ = performance_->createAmbientPath();
        if (!ambientPath_)
            return fail(L"SoundCard::12 Couldn't make an audio path for ambient sounds");
        // Both pointers name the same bus. The extra reference pays for the second Release() in
        // release(); without it the bus would be given back once too often.
        ambientBuffer = ambientPath_;
        ambientBuffer->addRef();
        listenerPath = performance_->create3DPath();
        if (!listenerPath)
            return fail(L"SoundCard::14 Couldn't make an audio path for the listener");
        listener = performance_->listener();
        if (!listener)
            return fail(L"SoundCard::15 Couldn't make a listener for the local sounds");
        loader_ = CreateSoundLoader(performance_);
        if (!loader_)
            return fail(L"SoundCard::16 Couldn't create a music loader");
        listener->setDistanceFactor(1.0f);
        // update() writes this value back to the bus each frame. Context parameters start at 0, so
        // without this line the first update would ask for a frequency of 0.
        context->set(Frequency, static_cast<int>(ambientBuffer->frequency()));
        context->set(MaxVolume, MAX_VOLUME);
        context->set(MinVolume, MIN_VOLUME);
        ++openings;
        return true;
    }

    void reopen() override {
        if (!lost)
            return;
        release();
        lost = false;
        // A setup that fails says why; the next reconfiguration tries again.
        lost = !setup(window);
    }

    void update() override {
        if (performance_ && !lost && !performance_->connected()) {
            lost = true;
            error(L"SoundCard::20 Lost the sound device: press F1 and Go to play on the current "
                  L"one");
        }
        if (ambientBuffer) {
            ambientBuffer->setFrequency(static_cast<unsigned>(context->get(Frequency)));
            ambientBuffer->setVolume(context->get(Volume));
        }
        if (listenerPath)
            listenerPath->setVolume(0);
        if (listener) {
            listener->setGain(masterGain(context->get(MasterVolume)));
            listener->setPosition(context->getVector(CameraPosition));
            listener->setOrientation(context->getVector(CameraHeading),
                                     context->getVector(CameraUp));
            // Position and orientation wait for this commit and take effect together; the gain
            // above already applies. performance_ is not null here, since release() clears it
            // along with the listener.
            performance_->commit();
        }
    }

    // A second call does nothing, as performance_ is null by then. The parts go back first and the
    // output last, because closeDown() is still called on it.
    void release() override {
        if (!performance_)
            return;
        auto drop = [](auto*& p) {
            if (p)
                p->Release();
            p = nullptr;
        };
        drop(listener);
        drop(listenerPath);
        drop(ambientBuffer);
        drop(ambientPath_);
        drop(loader_);
        performance_->closeDown();
        drop(performance_);
    }

    void Delete() override { delete this; }

    iSoundOutput* performance() const { return performance_; }
    iSoundLoader* loader() const { return loader_; }
    iSoundPath* ambientPath() const { return ambientPath_; }
};

} // namespace

float masterGain(int percent) {
    // The cast comes before the division, which in whole numbers would turn 50 into 0 instead of
    // 0.5. A percent of 130 is held to 100 and gives 1.0.
    return static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
}

iSoundCard* CreateSoundCard(iContext* context) {
    return new SoundCard(context);
}
iSoundOutput* soundCardPerformance() {
    return address ? address->performance() : nullptr;
}
iSoundLoader* soundCardLoader() {
    return address ? address->loader() : nullptr;
}
iSoundPath* soundCardAmbientPath() {
    return address ? address->ambientPath() : nullptr;
}
unsigned soundCardOpenings() {
    return openings;
}
