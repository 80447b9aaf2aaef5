/*
 * Holds one sound's file, kind, place and on/off state, and turns requests into playback at frame
 * time. toggle() only marks a start or stop as pending; the next render() carries it out through
 * the segment, which loads the file when first played. The segment calls back for the file name,
 * position, direction and label, so the two work as a pair. A sound enters the coordinator's table
 * when constructed and leaves it when destroyed.
 */
#include "audio/Sound.h"
#include "audio/Audio.h"
#include "audio/Segment.h"
#include "core/Error.h"
#include "core/Label.h"
#include <string>

namespace {

constexpr const wchar_t* AUDIO_DIRECTORY = L"resources\\audio";
constexpr int TOGGLE_GAP = 500;   // ms a toggle is ignored after the last accepted one
constexpr int STATE_SHOWN = 2000; // ms a discrete sound shows "+" after it started

// Timer values are compared by their signed difference, so a wrap of the clock does no harm.
int since(unsigned now, unsigned then) {
    // With 32-bit values, now = 5 and then = 4294967290 give 11, not a huge number.
    return static_cast<int>(now - then);
}

class Sound : public iSound {
    iSegment* segment = nullptr;
    const iFrame* attached = nullptr;
    iLabel* statusText = nullptr;
    std::wstring path;
    std::wstring name;
    int type = LOCAL_SOUND;
    float cone = 0;
    bool on = false;
    bool startPending = false;
    bool stopPending = false;
    bool continuous = false;
    bool stateTimed = false;
    unsigned lastToggle = 0;

    void setFile(const wchar_t* file) {
        name = file;
        path = std::wstring(AUDIO_DIRECTORY) + L"\\" + name;
    }
    void registerSound() {
        iAudio* audio = AudioAddress();
        if (!audio)
            error(L"Sound::00 Couldn't access the Audio Coordinator");
        else if (!audio->add(this))
            error(L"Sound::01 Couldn't add the sound to the Audio Coordinator");
    }

public:
    Sound(const wchar_t* file, int type_, bool continuous_, bool on_, float coneAngle)
        : type(type_), cone(coneAngle), on(on_), continuous(continuous_) {
        registerSound();
        segment = CreateSegment();
        setFile(file ? file : L"");
        startPending = continuous && on;
    }

    // The copy starts with on false and no label. If the source was on, a pending start makes the
    // copy's first render() play it through its own segment.
    Sound(const Sound& src)
        : iSound(src), type(src.type == ATTACHED_SOUND ? LOCAL_SOUND : src.type), cone(src.cone),
          continuous(src.continuous), stateTimed(src.stateTimed) {
        registerSound();
        segment = src.segment ? src.segment->clone() : nullptr;
        name = src.name;
        path = src.path;
        startPending = src.on;
        // The copy keeps the place its source had on its parent, but no longer follows it.
        if (src.attached)
            transformBy(*src.attached);
    }
    Sound& operator=(const Sound&) = delete;

    ~Sound() override {
        if (segment)
            segment->Delete();
        // The coordinator clears its address only after deleting its sounds, so this lookup still
        // works while it shuts down.
        iAudio* audio = AudioAddress();
        if (!audio)
            error(L"Sound::90 Couldn't access the Audio Coordinator");
        else
            audio->remove(this);
    }

    iSound* clone() const override { return new Sound(*this); }
    const wchar_t* fileName() const override { return name.c_str(); }
    const wchar_t* fullPath() const override { return path.c_str(); }
    float coneAngle() const override { return cone; }
    void attachText(iLabel* text) override { statusText = text; }
    void attachTo(const iFrame* frame) override {
        if (type == ATTACHED_SOUND)
            attached = frame;
    }

    void changeFile(const wchar_t* file) override {
        if (!file)
            return;
        if (segment) {
            // A segment loads only when it holds no clip, so the old one must be released for the
            // new file to be read at the next play.
            segment->stop(this);
            segment->release();
        }
        setFile(file);
    }

    void setToggleTime(unsigned now) override { lastToggle = now; }

    bool toggle(unsigned now) override {
        // After a toggle accepted at 1000, one at 1500 is refused and one at 1501 accepted. A
        // refused toggle leaves lastToggle alone, so repeated tries don't extend the wait.
        if (since(now, lastToggle) <= TOGGLE_GAP)
            return false;
        if (on)
            stopPending = true;
        else
            startPending = true;
        lastToggle = now;
        return true;
    }

    Vector position() const override {
        Vector p = Frame::position();
        if (attached)
            p = p * attached->world();
        // The flip comes after the parent's transform, so it acts on the final position;
        // direction() keeps the same order.
        p.z *= zDirection;
        return p;
    }

    Vector direction() const override {
        Vector d = orientation('z');
        if (attached)
            d = d * attached->rotation();
        d.z *= zDirection;
        return d;
    }

    void update() override {
        if (segment && (type == LOCAL_SOUND || (type == ATTACHED_SOUND && attached)))
            segment->update(this);
    }

    void render(unsigned now) override {
        // A pending start wins over a pending stop, and both are cleared. The sound counts as on
        // even if the segment could not play it.
        if (startPending) {
            if (segment)
                segment->play(this, type == AMBIENT_SOUND, continuous);
            startPending = false;
            stopPending = false;
            on = true;
            stateTimed = !continuous;
        } else if (stopPending) {
            if (segment)
                segment->stop(this);
            // A carried-out stop is no longer pending: it is not repeated at every frame.
            startPending = false;
            stopPending = false;
            on = false;
        }
        // Time runs from the last toggle: one at 1000 still shows "+" at 3000 and changes at 3001.
        // Only the label changes; the clip is not stopped.
        if (stateTimed && since(now, lastToggle) > STATE_SHOWN) {
            if (segment)
                segment->markStopped(this);
            stateTimed = false;
        }
    }

    void showState(bool state) override {
        if (statusText)
            statusText->set(state ? L"+" : L"o");
    }

    void suspend() override {
        if (segment)
            segment->stop(this);
        // A continuous sound that was playing or waiting starts again at the next render(); others
        // drop their start. This must read on before it is cleared.
        startPending = continuous && (startPending || on);
        on = false;
    }

    void Delete() override { delete this; }
};

} // namespace

iSound* CreateSound(const wchar_t* file, int type, bool continuous, bool on, float coneAngle) {
    return new Sound(file, type, continuous, on, coneAngle);
}
