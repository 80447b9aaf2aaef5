// Temporary: the OpenAL Soft output lands in the next commit.
#include "audio/SoundOutput.h"

namespace {
struct Counted {
    int refs = 1;
};
class Path : public iSoundPath {
    int refs = 1;

public:
    void addRef() override { refs++; }
    void Release() override {
        if (--refs == 0)
            delete this;
    }
    void setVolume(int) override {}
    void setFrequency(unsigned) override {}
    unsigned frequency() const override { return 44100; }
    void activate(bool) override {}
    void setMinDistance(float) override {}
    void setConeOutsideVolume(int) override {}
    bool setConeAngles(int, int) override { return true; }
    void setPosition(const Vector&) override {}
    void setConeOrientation(const Vector&) override {}
};
class Listener : public iSoundListener {
    int refs = 1;

public:
    void addRef() override { refs++; }
    void Release() override {
        if (--refs == 0)
            delete this;
    }
    void setDistanceFactor(float) override {}
    void setPosition(const Vector&) override {}
    void setOrientation(const Vector&, const Vector&) override {}
};
class Loader : public iSoundLoader {
    int refs = 1;

public:
    void addRef() override { refs++; }
    void Release() override {
        if (--refs == 0)
            delete this;
    }
    iSoundClip* load(const char*) override { return nullptr; }
};
class Output : public iSoundOutput {
    int refs = 1;

public:
    void addRef() override { refs++; }
    void Release() override {
        if (--refs == 0)
            delete this;
    }
    bool open() override { return true; }
    iSoundPath* createAmbientPath() override { return new Path(); }
    iSoundPath* create3DPath() override { return new Path(); }
    iSoundListener* listener() override { return new Listener(); }
    void play(iSoundClip*, iSoundPath*) override {}
    void stop(iSoundClip*) override {}
    void stopAll() override {}
    void commit() override {}
    void closeDown() override {}
};
} // namespace

iSoundOutput* CreateSoundOutput() {
    return new Output();
}
iSoundLoader* CreateSoundLoader() {
    return new Loader();
}
