#include "audio/Audio.h"
#include "audio/Segment.h"
#include "audio/Sound.h"
#include "audio/SoundCard.h"
#include <algorithm>
#include <string>

namespace {

iAudio* address = nullptr;

class Audio : public iAudio {
    iContext* context;
    int count = 0;
    iSound* sounds[MAX_SOUNDS] = {};
    int maxVolume = 0;
    int minVolume = 0;
    int volumeStep = 0;
    int volume = 0;
    unsigned openingsSeen = soundCardOpenings();

    template <typename F> void forEach(F f) {
        for (int i = 0; i < count; i++)
            if (sounds[i])
                f(sounds[i]);
    }

public:
    explicit Audio(iContext* c) : context(c) {
        address = this;
        forgetSoundFailures();
    }
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    ~Audio() override {
        // Each sound leaves the table through remove() as it goes.
        for (int i = 0; i < count; i++)
            if (sounds[i])
                sounds[i]->Delete();
        address = nullptr;
    }

    bool initialize(unsigned) override {
        openingsSeen = soundCardOpenings();
        maxVolume = context->get(MaxVolume);
        minVolume = context->get(MinVolume);
        volumeStep = (maxVolume - minVolume) / 200;
        volume = maxVolume;
        context->set(Volume, volume);
        return true;
    }

    bool add(iSound* sound) override {
        for (int i = 0; i < count; i++)
            if (!sounds[i]) {
                sounds[i] = sound;
                return true;
            }
        if (count < MAX_SOUNDS) {
            sounds[count++] = sound;
            return true;
        }
        return false;
    }

    bool remove(iSound* sound) override {
        bool removed = false;
        for (int i = 0; i < count; i++)
            if (sounds[i] == sound) {
                sounds[i] = nullptr;
                removed = true;
            }
        while (count > 0 && !sounds[count - 1])
            count--;
        return removed;
    }

    // The sounds themselves are untouched; the files that failed get another try. When the sound
    // card opened another device meanwhile (the last was lost), every sound gives up the file it
    // loaded on the old one and loads it on the new one at its next start, keeping its state.
    void reset(unsigned) override {
        forgetSoundFailures();
        if (soundCardOpenings() == openingsSeen)
            return;
        openingsSeen = soundCardOpenings();
        forEach([](iSound* s) {
            const std::wstring file = s->fileName();
            s->changeFile(file.c_str());
        });
    }
    void restore(unsigned now) override {
        forEach([now](iSound* s) { s->setToggleTime(now); });
    }
    void update(unsigned) override {
        forEach([](iSound* s) { s->update(); });
    }
    void render(unsigned now) override {
        forEach([now](iSound* s) { s->render(now); });
    }
    void suspend() override {
        forEach([](iSound* s) { s->suspend(); });
    }
    void Delete() override { delete this; }

    void adjustVolume(int steps) {
        volume = std::clamp(volume + steps * volumeStep, minVolume, maxVolume);
        context->set(Volume, volume);
    }
};

} // namespace

iAudio* CreateAudio(iContext* context) {
    return new Audio(context);
}
iAudio* AudioAddress() {
    return address;
}
void adjustVolume(iAudio* audio, int steps) {
    if (audio)
        static_cast<Audio*>(audio)->adjustVolume(steps);
}
