// Stands in until the sound card and the sounds land.
#include "audio/Audio.h"
#include "audio/SoundCard.h"

namespace {
class SoundCard : public iSoundCard {
public:
    // Opens no device and reports success, so a caller that checks the result carries on in
    // silence.
    bool setup(WindowHandle) override { return true; }
    void update() override {}
    void Delete() override { delete this; }
};
class Audio : public iAudio {
public:
    void initialize(unsigned) override {}
    void reset(unsigned) override {}
    void restore(unsigned) override {}
    void update(unsigned) override {}
    void render(unsigned) override {}
    void suspend() override {}
    void Delete() override { delete this; }
};
} // namespace

iSoundCard* CreateSoundCard(iContext*) { return new SoundCard(); }
// The context is not used. The caller ends the object with Delete(), which frees it, so it must
// come from new.
iAudio* CreateAudio(iContext*) { return new Audio(); }
