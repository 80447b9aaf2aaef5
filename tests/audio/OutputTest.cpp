// What the player hears: the mix OpenAL Soft writes to "out.wav", measured sample by sample.
#include "AudioRig.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {

const bool configured = (configureOpenAL("wave"), true);

constexpr double SILENT = 1e-4;
constexpr double AUDIBLE = 0.05;

class Output : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(configured);
        clearErrors();
        writeTone("tone.wav", 0.1);
    }
};

TEST_F(Output, AmbientLoopKeepsPlayingAndStopsWhenToggledOff) {
    Mix mix;
    double stopAt = 0;
    {
        Rig rig;
        ASSERT_TRUE(rig.ready);
        iSound* s = CreateSound(L"tone.wav", AMBIENT_SOUND, true, true, 0);
        rig.play(500); // five times the file's length
        stopAt = rig.elapsed();
        ASSERT_TRUE(s->toggle(rig.clock));
        rig.play(300);
        rig.close();
        mix = readMix();
    }
    ASSERT_GT(mix.rate, 0);
    EXPECT_GT(mix.rms(false, 150, 250), AUDIBLE);
    EXPECT_GT(mix.rms(false, stopAt - 120, stopAt - 20), AUDIBLE) << "still looping at the end";
    EXPECT_GT(mix.rms(true, stopAt - 120, stopAt - 20), AUDIBLE);
    EXPECT_LT(mix.rms(false, stopAt + 80, stopAt + 250), SILENT) << "silent once stopped";
    EXPECT_LT(mix.rms(true, stopAt + 80, stopAt + 250), SILENT);
}

} // namespace
