// An output with fewer voices than the game asks for (OpenAL Soft's source limit): a sound that
// finds no voice is reported once with "Segment::10" and stays silent, while the others play.
#include "AudioRig.h"
#include <gtest/gtest.h>

namespace {

// Two sources: the listener's path takes one, the first positioned sound the other.
const bool configured = (configureOpenAL("wave", "sources = 2\n"), true);

const std::string NO_PATH = "Segment::10 Couldn't make audio path for sound file ";

TEST(Voices, ASoundWithoutAVoiceIsReportedOnce) {
    ASSERT_TRUE(configured);
    clearErrors();
    writeTone("first.wav", 0.1);
    writeTone("second.wav", 0.1);
    writeTone("ambient.wav", 0.1);
    Mix mix;
    double onset = 0, end = 0;
    {
        Rig rig;
        ASSERT_TRUE(rig.ready);
        CreateSound(L"first.wav", LOCAL_SOUND, true, true, 0)->translate(0, 0, 5);
        CreateSound(L"second.wav", LOCAL_SOUND, true, true, 0);
        CreateSound(L"ambient.wav", AMBIENT_SOUND, true, true, 0);
        onset = rig.elapsed();
        rig.play(100);
        for (int i = 0; i < 3; i++) {
            rig.audio->suspend();
            rig.clock += 1000;
            rig.audio->restore(rig.clock);
            rig.play(60);
        }
        rig.play(200);
        end = rig.elapsed();
        rig.close();
        mix = readMix(onset);
    }
    EXPECT_EQ(errors(),
              (std::vector<std::string>{NO_PATH + "second.wav", NO_PATH + "ambient.wav"}));
    EXPECT_GT(mix.rms(false, end - 200, end - 80), 0.05) << "the sound with a voice plays";
}

} // namespace
