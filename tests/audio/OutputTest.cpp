// What the player hears: the mix OpenAL Soft writes to "out.wav", measured sample by sample.
#include "AudioRig.h"
#include "audio/SoundOutput.h"
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <thread>

namespace {

const bool configured = (configureOpenAL("wave"), true);

constexpr double SILENT = 1e-4;
constexpr double AUDIBLE = 0.05;
// The wave writer mixes in real time, but a starved mixer thread catches up later with the state
// of that later moment: keep measuring windows clear of every change on both sides.
constexpr double LEAD = 100, TRAIL = 80;

class Output : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(configured);
        clearErrors();
        writeTone("tone.wav", 0.1);
    }
};

// The device OpenAL opened is there while it is open (the wave writer cannot be unplugged): the
// sound card hears of a lost device only from a device that says so.
TEST_F(Output, TheOpenDeviceIsConnectedUntilItIsClosed) {
    iSoundOutput* const output = CreateSoundOutput();
    EXPECT_FALSE(output->connected()) << "nothing open yet";
    ASSERT_TRUE(output->open());
    EXPECT_TRUE(output->connected());
    output->closeDown();
    EXPECT_FALSE(output->connected());
    output->Release();
}

TEST_F(Output, AmbientLoopKeepsPlayingAndStopsWhenToggledOff) {
    Mix mix;
    double onset = 0;
    double stopAt = 0;
    {
        Rig rig;
        ASSERT_TRUE(rig.ready);
        iSound* s = CreateSound(L"tone.wav", AMBIENT_SOUND, true, true, 0);
        if (!onset)
            onset = rig.elapsed();
        rig.play(500); // five times the file's length
        stopAt = rig.elapsed();
        ASSERT_TRUE(s->toggle(rig.clock));
        rig.play(320);
        rig.close();
        mix = readMix(onset);
    }
    ASSERT_GT(mix.rate, 0);
    EXPECT_GT(mix.rms(false, 150, 250), AUDIBLE);
    EXPECT_GT(mix.rms(false, stopAt - 180, stopAt - TRAIL), AUDIBLE) << "still looping at the end";
    EXPECT_GT(mix.rms(true, stopAt - 180, stopAt - TRAIL), AUDIBLE);
    EXPECT_LT(mix.rms(false, stopAt + LEAD, stopAt + 280), SILENT) << "silent once stopped";
    EXPECT_LT(mix.rms(true, stopAt + LEAD, stopAt + 280), SILENT);
}

// Losing the focus stops every sound; regaining it brings back the continuous ones.
TEST_F(Output, SuspendSilencesAndRestoreResumes) {
    Mix mix;
    double onset = 0;
    double t[3];
    {
        Rig rig;
        ASSERT_TRUE(rig.ready);
        CreateSound(L"tone.wav", AMBIENT_SOUND, true, true, 0);
        if (!onset)
            onset = rig.elapsed();
        rig.play(300);
        t[0] = rig.elapsed();
        rig.audio->suspend();
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // no frames while inactive
        t[1] = rig.elapsed();
        rig.audio->restore(rig.clock);
        rig.play(300);
        t[2] = rig.elapsed();
        rig.close();
        mix = readMix(onset);
    }
    EXPECT_GT(mix.rms(false, LEAD, t[0] - TRAIL), AUDIBLE);
    EXPECT_LT(mix.rms(false, t[0] + LEAD, t[1] - TRAIL), SILENT);
    EXPECT_GT(mix.rms(false, t[1] + LEAD, t[2] - TRAIL), AUDIBLE);
}

// The world is left-handed: with the camera looking along +z, +x is on the player's right.
TEST_F(Output, LocalSoundOnTheRightMovesToTheLeftWhenTheListenerTurnsRound) {
    Mix mix;
    double onset = 0;
    double turnAt = 0;
    {
        Rig rig;
        ASSERT_TRUE(rig.ready);
        iSound* s = CreateSound(L"tone.wav", LOCAL_SOUND, true, true, 0);
        s->translate(5, 0, 0);
        if (!onset)
            onset = rig.elapsed();
        rig.play(300);
        turnAt = rig.elapsed();
        rig.camera(Vector(0, 0, 0), Vector(0, 0, -1));
        rig.play(320);
        rig.close();
        mix = readMix(onset);
    }
    const double left = mix.rms(false, 100, turnAt - TRAIL),
                 right = mix.rms(true, 100, turnAt - TRAIL);
    EXPECT_GT(right, AUDIBLE);
    EXPECT_GT(right, 5 * left);
    const double left2 = mix.rms(false, turnAt + LEAD, turnAt + 300);
    const double right2 = mix.rms(true, turnAt + LEAD, turnAt + 300);
    EXPECT_GT(left2, AUDIBLE);
    EXPECT_GT(left2, 5 * right2);
}

// A sound placed in front of the listener whose cone points (or does not point) back at it.
struct ConeCase {
    float coneAngle;
    float turn; // radians about y: 0 faces away from the listener, pi towards it
    bool audible;
};

TEST_F(Output, SoundConeSilencesWhatIsBehindIt) {
    const ConeCase cases[] = {
        {40, 3.14159f, true}, // the listener is inside a 40-degree cone
        {40, 0, false},       // behind it
        {500, 0, true},       // an angle above a whole turn is refused: the cone stays open
        {0, 0, true},         // no cone at all
    };
    Mix mix;
    double onset = 0;
    std::vector<std::pair<double, double>> windows;
    {
        Rig rig;
        ASSERT_TRUE(rig.ready);
        for (const ConeCase& c : cases) {
            iSound* s = CreateSound(L"tone.wav", LOCAL_SOUND, true, true, c.coneAngle);
            s->translate(0, 0, 5);
            s->rotateY(c.turn);
            const double from = rig.elapsed();
            if (!onset)
                onset = rig.elapsed();
            rig.play(300);
            windows.emplace_back(from + LEAD, rig.elapsed() - TRAIL);
            s->toggle(rig.clock);
            rig.frame();
            s->Delete();
        }
        rig.close();
        mix = readMix(onset);
    }
    for (size_t i = 0; i < windows.size(); i++) {
        const double level = mix.rms(false, windows[i].first, windows[i].second) +
                             mix.rms(true, windows[i].first, windows[i].second);
        if (cases[i].audible)
            EXPECT_GT(level, AUDIBLE) << "case " << i;
        else
            EXPECT_LT(level, SILENT) << "case " << i;
    }
}

// The overall volume in hundredths of a decibel: -600 halves the amplitude, -10000 is silence.
TEST_F(Output, AmbientVolumeFollowsTheCoordinator) {
    Mix mix;
    double onset = 0;
    double t[4];
    {
        Rig rig;
        ASSERT_TRUE(rig.ready);
        CreateSound(L"tone.wav", AMBIENT_SOUND, true, true, 0);
        if (!onset)
            onset = rig.elapsed();
        rig.play(300);
        t[0] = rig.elapsed();
        adjustVolume(rig.audio, -12);
        EXPECT_EQ(-600, rig.context->get(Volume));
        rig.play(300);
        t[1] = rig.elapsed();
        adjustVolume(rig.audio, -1000);
        EXPECT_EQ(-10000, rig.context->get(Volume));
        rig.play(300);
        t[2] = rig.elapsed();
        adjustVolume(rig.audio, 1000);
        rig.play(300);
        t[3] = rig.elapsed();
        rig.close();
        mix = readMix(onset);
    }
    const double full = mix.rms(false, 100, t[0] - TRAIL);
    const double half = mix.rms(false, t[0] + LEAD, t[1] - TRAIL);
    EXPECT_GT(full, AUDIBLE);
    EXPECT_NEAR(half / full, 0.501, 0.03);
    EXPECT_LT(mix.rms(false, t[1] + LEAD, t[2] - TRAIL), SILENT);
    EXPECT_LT(mix.rms(true, t[1] + LEAD, t[2] - TRAIL), SILENT);
    EXPECT_NEAR(mix.rms(false, t[2] + LEAD, t[3] - TRAIL) / full, 1.0, 0.05);
}

// The player's volume scales the whole mix, ambient and local sounds alike, linearly in amplitude,
// from the next frame on.
TEST_F(Output, ThePlayersVolumeScalesTheWholeMix) {
    const int percents[] = {100, 50, 0, 100};
    constexpr int COUNT = 4;
    Mix mix;
    double onset = 0;
    double t[COUNT + 1];
    {
        Rig rig;
        ASSERT_TRUE(rig.ready);
        EXPECT_EQ(100, rig.context->get(MasterVolume)) << "full volume by default";
        CreateSound(L"tone.wav", AMBIENT_SOUND, true, true, 0);
        CreateSound(L"tone.wav", LOCAL_SOUND, true, true, 0)->translate(5, 0, 0);
        onset = rig.elapsed();
        t[0] = 0;
        for (int i = 0; i < COUNT; ++i) {
            rig.context->set(MasterVolume, percents[i]);
            rig.play(300);
            t[i + 1] = rig.elapsed();
        }
        rig.close();
        mix = readMix(onset);
    }
    const auto level = [&](int i, bool right) {
        return mix.rms(right, t[i] + LEAD, t[i + 1] - TRAIL);
    };
    for (const bool right : {false, true}) {
        const double full = level(0, right);
        ASSERT_GT(full, AUDIBLE) << "right " << right;
        EXPECT_NEAR(level(1, right) / full, 0.5, 0.05) << "right " << right;
        EXPECT_LT(level(2, right), SILENT) << "right " << right;
        EXPECT_NEAR(level(3, right) / full, 1.0, 0.05) << "right " << right;
    }
}

// The shared frequency sets the ambient playback rate: half the output rate, half the pitch.
TEST_F(Output, AmbientFrequencyChangesThePitch) {
    Mix mix;
    double onset = 0;
    double t[2];
    {
        Rig rig;
        ASSERT_TRUE(rig.ready);
        EXPECT_EQ(44100, rig.context->get(Frequency));
        CreateSound(L"tone.wav", AMBIENT_SOUND, true, true, 0);
        if (!onset)
            onset = rig.elapsed();
        rig.play(300);
        t[0] = rig.elapsed();
        rig.context->set(Frequency, 22050);
        rig.play(300);
        t[1] = rig.elapsed();
        rig.close();
        mix = readMix(onset);
    }
    auto crossings = [&](double from, double to) {
        int n = 0;
        const auto at = [&](double ms) { return size_t((ms + mix.shift) * mix.rate / 1000); };
        for (size_t i = at(from); i + 1 < std::min(at(to), mix.left.size()); i++)
            n += (mix.left[i] < 0) != (mix.left[i + 1] < 0);
        return n / ((to - from) / 1000) / 2; // cycles per second
    };
    EXPECT_NEAR(crossings(100, t[0] - TRAIL), 440, 20);
    EXPECT_NEAR(crossings(t[0] + LEAD, t[1] - TRAIL), 220, 15);
}

// Wave files of every common layout play, at their own rate.
TEST_F(Output, CommonWaveLayoutsPlay) {
    const int layouts[] = {
        SF_FORMAT_WAV | SF_FORMAT_PCM_U8, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
        SF_FORMAT_WAV | SF_FORMAT_PCM_24, SF_FORMAT_WAV | SF_FORMAT_PCM_32,
        SF_FORMAT_WAV | SF_FORMAT_FLOAT,  SF_FORMAT_WAV | SF_FORMAT_DOUBLE,
    };
    Mix mix;
    double onset = 0;
    std::vector<std::pair<double, double>> windows;
    {
        Rig rig;
        ASSERT_TRUE(rig.ready);
        int i = 0;
        for (int layout : layouts) {
            const std::string name = "layout" + std::to_string(i) + ".wav";
            writeTone(name.c_str(), 0.1, 440, 1 + i % 2, layout, i % 2 ? 44100 : 11025);
            const std::wstring wide(name.begin(), name.end());
            iSound* s = CreateSound(wide.c_str(), AMBIENT_SOUND, true, true, 0);
            const double from = rig.elapsed();
            if (!onset)
                onset = rig.elapsed();
            rig.play(250);
            windows.emplace_back(from + LEAD, rig.elapsed() - TRAIL);
            s->Delete();
            i++;
        }
        rig.close();
        mix = readMix(onset);
    }
    EXPECT_TRUE(errors().empty());
    for (size_t i = 0; i < windows.size(); i++)
        EXPECT_GT(mix.rms(false, windows[i].first, windows[i].second), AUDIBLE) << "layout " << i;
}

} // namespace
