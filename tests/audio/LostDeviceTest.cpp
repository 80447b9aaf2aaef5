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
// Counts the successful opens and so numbers the outputs from 1; a test that finds 2 here knows
// that a second device was opened.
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

// Clips and paths belong to the output that made them: another output cannot play them.
class RecordedClip : public Counted<iSoundClip> {
public:
    RecordedClip(std::string f, int output_) : file(std::move(f)), output(output_) {}
    std::string file;
    int output;
    void setRepeats(bool) override {}
};

class RecordedPath : public Counted<iSoundPath> {
public:
    // Keeps the number its output had at that moment. It is 0 until open(), so a path made earlier
    // would be refused by play() afterwards.
    RecordedPath(bool placed_, int output_) : placed(placed_), output(output_) {}
    bool placed;
    int output;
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
    void setGain(float) override {}
};

class RecordedOutput;
RecordedOutput* current = nullptr; // the output opened last

class RecordedOutput : public Counted<iSoundOutput> {
    bool isOpen = false;

public:
    int number = 0;
    bool unplugged = false;
    ~RecordedOutput() override {
        // An older output may be released after a newer one has opened, and must then leave the
        // newer one in place.
        if (current == this)
            current = nullptr;
    }
    bool open() override {
        number = ++opened;
        isOpen = true;
        current = this;
        return true;
    }
    // Unplugging shows here and nowhere else: play() goes on succeeding, so the loss has to be
    // noticed by asking for the connection.
    bool connected() override { return isOpen && !unplugged; }
    iSoundPath* createAmbientPath() override { return new RecordedPath(false, number); }
    iSoundPath* create3DPath() override { return new RecordedPath(true, number); }
    iSoundListener* listener() override { return new RecordedListener(); }
    bool play(iSoundClip* clip, iSoundPath* path) override {
        const auto* p = static_cast<RecordedPath*>(path);
        const auto* c = static_cast<RecordedClip*>(clip);
        // A refusal goes into the same list as the plays. If a clip of output 1 were kept for
        // output 2, the list would hold "output 2 cannot play hum.wav of output 1" and the test's
        // comparison would fail.
        if (c->output != number || p->output != number) {
            plays.push_back("output " + std::to_string(number) + " cannot play " + c->file +
                            " of output " + std::to_string(c->output));
            return false;
        }
        char where[64] = "ambient";
        // %g drops trailing zeros, so the position 30, 0, 5 reads "at 30 0 5", as the expected
        // lines spell it.
        if (p->placed)
            std::snprintf(where, sizeof where, "at %g %g %g", p->position.x, p->position.y,
                          p->position.z);
        plays.push_back("output " + std::to_string(number) + " plays " + c->file + " " + where);
        return isOpen;
    }
    void stop(iSoundClip*) override {}
    void stopAll() override {}
    void commit() override {}
    void closeDown() override { isOpen = false; }
};

class RecordedLoader : public Counted<iSoundLoader> {
    int output;

public:
    explicit RecordedLoader(int output_) : output(output_) {}
    iSoundClip* load(const char* file, std::string&) override {
        // Keeps the bare file name, "hum.wav" from "resources/audio/hum.wav"; without a separator
        // npos + 1 wraps to 0 and the whole name stays. No file is opened, so the sounds named in
        // the test need not exist.
        const std::string path = file;
        return new RecordedClip(path.substr(path.find_last_of("/\\") + 1), output);
    }
};

// countErrors() compares whole lines, so this must match the logged message to the letter.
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
        // Installed before the rig is made, because the rig's constructor already sets up the
        // card. The loader copies the output's number when it is created, so it has to be made
        // after open() for its clips to be playable there.
        previous = setSoundOutputFactory({[]() -> iSoundOutput* { return new RecordedOutput(); },
                                          [](iSoundOutput* output) -> iSoundLoader* {
                                              return new RecordedLoader(
                                                  static_cast<RecordedOutput*>(output)->number);
                                          }});
        rig = std::make_unique<Rig>();
        ASSERT_TRUE(rig->ready);
    }
    void TearDown() override {
        // The rig goes first, so the recording factory stays in place for as long as its card
        // lives.
        rig.reset();
        setSoundOutputFactory(previous);
    }
    // No sleeping between frames: each one only moves the rig's clock on by 10 ms, so 50 frames
    // stand for half a second.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rig->frame();
    }
    // What the engine does of the sounds around the dialog's Go.
    void reconfigure() {
        // The card reopens while the sounds are suspended, and the coordinator is reset before it
        // restores them, so that they start on the output that is open by then.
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
    // Differs from hum.wav only in the fourth argument and is missing from each expected list: it
    // must stay silent at the start, and Go must not start it either.
    CreateSound(L"news.wav", AMBIENT_SOUND, true, false, 0);
    frames(3);
    ASSERT_EQ(plays, (std::vector<std::string>{"output 1 plays hum.wav ambient",
                                               "output 1 plays moans.wav at 30 0 5"}));

    // Output 1 is the one opened last, so this pulls the device the sounds are playing on.
    current->unplugged = true;
    frames(50);
    EXPECT_EQ(countErrors(LOST), 1) << "said once, not at every frame";
    // The total is checked as well, so that no other complaint slips in beside the expected one.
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
    // The count of opens stays at 2, yet both sounds are listed again: the output is kept, while
    // the sounds are started anew on it.
    reconfigure();
    frames(3);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(plays, (std::vector<std::string>{"output 2 plays hum.wav ambient",
                                               "output 2 plays moans.wav at 30 0 5"}));
}

} // namespace
