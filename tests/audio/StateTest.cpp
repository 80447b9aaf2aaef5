// The sounds' state rules and the coordinator, on the real output. A start is seen through the
// wave file it loads: a file that is not there reports "Segment::14" at a start attempt, and
// nothing else does, so the error log tells each start from a stop. The game reports a missing
// file once until the next reconfiguration; the frames here forget it at every frame, as a
// reconfiguration does, so that every start shows.
#include "AudioRig.h"
#include <gtest/gtest.h>

namespace {

const bool configured = (configureOpenAL("wave"), true);

const std::string LOAD_FAILED = "Segment::14 Couldn't load sound file ";

// The reason follows the file's name.
int starts(const char* file) {
    int n = 0;
    for (const std::string& line : errors())
        n += line.rfind(LOAD_FAILED + file + ": ", 0) == 0;
    return n;
}

class State : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(configured);
        clearErrors();
        writeTone("tone.wav", 0.05);
        ASSERT_TRUE(rig.ready);
    }
    void frame() {
        rig.audio->reset(rig.clock);
        rig.frame();
    }
    Rig rig;
};

TEST_F(State, ToggleIsIgnoredUpToFiveHundredMilliseconds) {
    iSound* s = CreateSound(L"gone.wav", AMBIENT_SOUND, true, false, 0);
    s->setToggleTime(1000);
    EXPECT_FALSE(s->toggle(1500));
    EXPECT_TRUE(s->toggle(1501));
    EXPECT_FALSE(s->toggle(2001)) << "counted from the accepted toggle";
    frame();
    EXPECT_EQ(1, starts("gone.wav"));
    EXPECT_TRUE(s->toggle(2002)); // a stop: nothing is loaded
    frame();
    EXPECT_EQ(1, starts("gone.wav"));
}

TEST_F(State, DiscreteSoundCountsAsOnUntilToggledTwice) {
    iSound* d = CreateSound(L"discrete.wav", LOCAL_SOUND, false, false, 0);
    iSound* created = CreateSound(L"created-on.wav", LOCAL_SOUND, false, true, 0);
    iSound* c = CreateSound(L"continuous.wav", LOCAL_SOUND, true, true, 0);
    const unsigned t = rig.clock;
    ASSERT_TRUE(d->toggle(t));
    frame();
    EXPECT_EQ(1, starts("discrete.wav"));
    EXPECT_EQ(0, starts("created-on.wav")) << "a discrete sound waits for a toggle";
    EXPECT_EQ(1, starts("continuous.wav")) << "a continuous one starts at the first render";
    // The status goes back to "o" after 2000 ms, yet the sound stays on: the next accepted toggle
    // is a stop, the one after it a start.
    rig.clock = t + 2600;
    ASSERT_TRUE(d->toggle(rig.clock));
    ASSERT_TRUE(created->toggle(rig.clock));
    frame();
    EXPECT_EQ(1, starts("discrete.wav"));
    EXPECT_EQ(0, starts("created-on.wav"));
    rig.clock = t + 3200;
    ASSERT_TRUE(d->toggle(rig.clock));
    ASSERT_TRUE(created->toggle(rig.clock));
    frame();
    EXPECT_EQ(2, starts("discrete.wav"));
    EXPECT_EQ(1, starts("created-on.wav"));
    (void)c;
}

TEST_F(State, RestoreBringsBackTheContinuousSoundsOnly) {
    iSound* playing = CreateSound(L"playing.wav", AMBIENT_SOUND, true, true, 0);
    iSound* discrete = CreateSound(L"discrete.wav", LOCAL_SOUND, false, false, 0);
    CreateSound(L"off.wav", AMBIENT_SOUND, true, false, 0);
    ASSERT_TRUE(discrete->toggle(rig.clock));
    frame();
    EXPECT_EQ(1, starts("playing.wav"));
    EXPECT_EQ(1, starts("discrete.wav"));
    rig.audio->suspend();
    rig.clock += 5000;
    rig.audio->restore(rig.clock);
    EXPECT_FALSE(playing->toggle(rig.clock + 500)) << "toggles wait 500 ms after a restore";
    frame();
    EXPECT_EQ(2, starts("playing.wav"));
    EXPECT_EQ(1, starts("discrete.wav"));
    EXPECT_EQ(0, starts("off.wav"));
    // The discrete sound is off after the suspension: its next toggle starts it.
    rig.clock += 600;
    ASSERT_TRUE(discrete->toggle(rig.clock));
    frame();
    EXPECT_EQ(2, starts("discrete.wav"));
}

TEST_F(State, ChangeFileStopsTheSoundAndLoadsTheNewFileAtTheNextStart) {
    iSound* s = CreateSound(L"tone.wav", LOCAL_SOUND, true, true, 0);
    frame();
    ASSERT_TRUE(errors().empty());
    s->changeFile(nullptr);
    EXPECT_STREQ(L"tone.wav", s->fileName());
    s->changeFile(L"other.wav");
    EXPECT_STREQ(L"other.wav", s->fileName());
    EXPECT_STREQ(L"resources\\audio\\other.wav", s->fullPath());
    rig.clock += 1000;
    ASSERT_TRUE(s->toggle(rig.clock)); // still on: a stop
    frame();
    EXPECT_EQ(0, starts("other.wav"));
    rig.clock += 1000;
    ASSERT_TRUE(s->toggle(rig.clock));
    frame();
    EXPECT_EQ(1, starts("other.wav"));
}

TEST_F(State, TwentyFirstSoundIsRefusedUntilASlotIsFree) {
    const std::string REFUSED = "Sound::01 Couldn't add the sound to the Audio Coordinator";
    std::vector<iSound*> sounds;
    for (int i = 0; i < MAX_SOUNDS; i++)
        sounds.push_back(CreateSound(L"tone.wav", AMBIENT_SOUND, true, false, 0));
    EXPECT_EQ(0, countErrors(REFUSED));
    iSound* extra = CreateSound(L"extra.wav", AMBIENT_SOUND, true, true, 0);
    EXPECT_EQ(1, countErrors(REFUSED));
    frame();
    EXPECT_EQ(0, starts("extra.wav")) << "an unregistered sound is never rendered";
    extra->Delete();
    sounds[7]->Delete();
    CreateSound(L"late.wav", AMBIENT_SOUND, true, true, 0);
    EXPECT_EQ(1, countErrors(REFUSED));
    frame();
    EXPECT_EQ(1, starts("late.wav"));
    // Emptied completely, the table takes sounds again.
    for (iSound* s : sounds) {
        if (s != sounds[7]) {
            EXPECT_TRUE(rig.audio->remove(s));
        }
    }
    EXPECT_FALSE(rig.audio->remove(sounds[0]));
    for (iSound* s : sounds) {
        if (s != sounds[7]) {
            EXPECT_TRUE(rig.audio->add(s));
        }
    }
}

TEST_F(State, ClonesOfAttachedAndPlayingSounds) {
    Frame parent;
    parent.translate(10, 0, 0);
    parent.rotateY(1.5707964f); // a quarter turn: +x now points along +z, +z along -x
    iSound* attached = CreateSound(L"attached.wav", ATTACHED_SOUND, true, false, 0);
    attached->translate(0, 1, 0);
    iSound* offset = CreateSound(L"offset.wav", ATTACHED_SOUND, true, false, 0);
    offset->translate(1, 0, 0);
    attached->attachTo(&parent);
    offset->attachTo(&parent);
    EXPECT_NEAR(10, offset->position().x, 1e-4);
    EXPECT_NEAR(1, offset->position().z, 1e-4);
    EXPECT_NEAR(-1, attached->direction().x, 1e-4);
    iSound* copy = attached->clone();
    EXPECT_NEAR(10, copy->position().x, 1e-4);
    EXPECT_NEAR(1, copy->position().y, 1e-4);
    EXPECT_NEAR(-1, copy->direction().x, 1e-4) << "the parent's turn is baked into the copy";
    parent.translate(0, 5, 0);
    EXPECT_NEAR(6, attached->position().y, 1e-4) << "the original follows its parent";
    EXPECT_NEAR(1, copy->position().y, 1e-4) << "the copy stays where it was made";
    copy->attachTo(&parent); // the copy is a local sound: it takes no parent
    EXPECT_NEAR(1, copy->position().y, 1e-4);
    iSound* local = CreateSound(L"local.wav", LOCAL_SOUND, true, false, 0);
    local->attachTo(&parent);
    EXPECT_NEAR(0, local->position().x, 1e-4);

    iSound* playing = CreateSound(L"playing.wav", AMBIENT_SOUND, true, true, 0);
    frame();
    EXPECT_EQ(1, starts("playing.wav"));
    iSound* twin = playing->clone();
    iSound* offTwin = attached->clone();
    EXPECT_STREQ(L"playing.wav", twin->fileName());
    frame();
    EXPECT_EQ(2, starts("playing.wav")) << "a copy of a playing sound starts with its own segment";
    EXPECT_EQ(0, starts("attached.wav"));
    (void)offTwin;
}

TEST(Coordinator, VolumeRangeComesFromTheSoundCard) {
    ASSERT_TRUE(configured);
    Rig rig;
    EXPECT_EQ(0, rig.context->get(Volume));
    adjustVolume(rig.audio, -1);
    EXPECT_EQ(-50, rig.context->get(Volume));
    adjustVolume(rig.audio, -1000);
    EXPECT_EQ(-10000, rig.context->get(Volume));
    adjustVolume(rig.audio, 1);
    EXPECT_EQ(-9950, rig.context->get(Volume));
    adjustVolume(rig.audio, 1000);
    EXPECT_EQ(0, rig.context->get(Volume));
}

TEST(Coordinator, SoundWithoutCoordinatorIsReported) {
    ASSERT_TRUE(configured);
    clearErrors();
    iSound* s = CreateSound(L"tone.wav", LOCAL_SOUND, true, true, 0);
    EXPECT_EQ(1, countErrors("Sound::00 Couldn't access the Audio Coordinator"));
    iSound* c = s->clone();
    EXPECT_EQ(2, countErrors("Sound::00 Couldn't access the Audio Coordinator"));
    c->Delete();
    s->Delete();
    EXPECT_EQ(2, countErrors("Sound::90 Couldn't access the Audio Coordinator"));
}

} // namespace
