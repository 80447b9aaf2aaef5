// A sound device taken away in play (a headset unplugged), which no machine here can do on
// request: a recording sound output stands in for OpenAL and is unplugged by the test. The game
// says so once, and the reconfiguration's Go opens the current device with every sound as it was.
#include "AudioRig.h"
#include "audio/SoundOutputSeam.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the outputs were asked to play, in order: "output 1 plays hum.wav ambient" and the like.
std::vector<std::string> plays;
int opened = 0;

template <typename T> class Counted : public T {
    int refs = 1;

public:
    void addRef() override { ++refs; }
    void Release() override {
        if (--refs == 0)
            delete this;
    }
};

class RecordedClip : public Counted<iSoundClip> {
public:
    explicit RecordedClip(std::string f) : file(std::move(f)) {}
    std::string file;
    void setRepeats(bool) override {}
};

class RecordedPath : public Counted<iSoundPath> {
public:
    explicit RecordedPath(bool placed_) : placed(placed_) {}
    bool placed;
    Vector position{};
    void setVolume(int) override {}
    void setFrequency(unsigned) override {}
    unsigned frequency() const override { return 22050; }
    void activate(bool) override {}
    void setMinDistance(float) override {}
    void setConeOutsideVolume(int) override {}
    bool setConeAngles(int, int) override { return true; }
    void setPosition(const Vector& p) override { position = p; }
    void setConeOrientation(const Vector&) override {}
};

class RecordedListener : public Counted<iSoundListener> {
public:
    void setDistanceFactor(float) override {}
    void setPosition(const Vector&) override {}
    void setOrientation(const Vector&, const Vector&) override {}
};

class RecordedOutput;
RecordedOutput* current = nullptr; // the output opened last

class RecordedOutput : public Counted<iSoundOutput> {
    int number = 0;
    bool isOpen = false;

public:
    bool unplugged = false;
    ~RecordedOutput() override {
        if (current == this)
            current = nullptr;
    }
    bool open() override {
        number = ++opened;
        isOpen = true;
        current = this;
        return true;
    }
    bool connected() override { return isOpen && !unplugged; }
    iSoundPath* createAmbientPath() override { return new RecordedPath(false); }
    iSoundPath* create3DPath() override { return new RecordedPath(true); }
    iSoundListener* listener() override { return new RecordedListener(); }
    bool play(iSoundClip* clip, iSoundPath* path) override {
        const auto* p = static_cast<RecordedPath*>(path);
        char where[64] = "ambient";
        if (p->placed)
            std::snprintf(where, sizeof where, "at %g %g %g", p->position.x, p->position.y,
                          p->position.z);
        plays.push_back("output " + std::to_string(number) + " plays " +
                        static_cast<RecordedClip*>(clip)->file + " " + where);
        return isOpen;
    }
    void stop(iSoundClip*) override {}
    void stopAll() override {}
    void commit() override {}
    void closeDown() override { isOpen = false; }
};

class RecordedLoader : public Counted<iSoundLoader> {
public:
    iSoundClip* load(const char* file) override {
        const std::string path = file;
        return new RecordedClip(path.substr(path.find_last_of("/\\") + 1));
    }
};

const std::string LOST =
    "SoundCard::20 Lost the sound device: press F1 and Go to play on the current one";

class LostDevice : public ::testing::Test {
protected:
    SoundOutputFactory previous;
    std::unique_ptr<Rig> rig;

    void SetUp() override {
        clearErrors();
        plays.clear();
        opened = 0;
        previous = setSoundOutputFactory(
            {[]() -> iSoundOutput* { return new RecordedOutput(); },
             [](iSoundOutput*) -> iSoundLoader* { return new RecordedLoader(); }});
        rig = std::make_unique<Rig>();
        ASSERT_TRUE(rig->ready);
    }
    void TearDown() override {
        rig.reset();
        setSoundOutputFactory(previous);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rig->frame();
    }
    // What the engine does of the sounds around the dialog's Go.
    void reconfigure() {
        rig->audio->suspend();
        rig->card->reopen();
        rig->audio->reset(rig->clock);
        rig->audio->restore(rig->clock);
    }
};

TEST_F(LostDevice, IsSaidOnceAndGoReopensWithEverySoundAsItWas) {
    CreateSound(L"hum.wav", AMBIENT_SOUND, true, true, 0);
    iSound* const moans = CreateSound(L"moans.wav", LOCAL_SOUND, true, true, 0);
    moans->translate(30, 0, 5);
    CreateSound(L"news.wav", AMBIENT_SOUND, true, false, 0);
    frames(3);
    ASSERT_EQ(plays, (std::vector<std::string>{"output 1 plays hum.wav ambient",
                                               "output 1 plays moans.wav at 30 0 5"}));

    current->unplugged = true;
    frames(50);
    EXPECT_EQ(countErrors(LOST), 1) << "said once, not at every frame";
    EXPECT_EQ(errors().size(), 1u);

    plays.clear();
    reconfigure();
    frames(3);
    EXPECT_EQ(opened, 2) << "the current device is opened";
    EXPECT_EQ(plays, (std::vector<std::string>{"output 2 plays hum.wav ambient",
                                               "output 2 plays moans.wav at 30 0 5"}));
    frames(20);
    EXPECT_EQ(errors().size(), 1u) << "the new device is there";

    // A reconfiguration with the device still there keeps it.
    plays.clear();
    reconfigure();
    frames(3);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(plays, (std::vector<std::string>{"output 2 plays hum.wav ambient",
                                               "output 2 plays moans.wav at 30 0 5"}));
}

} // namespace
