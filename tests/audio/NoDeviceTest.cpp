// A machine without a sound device: the output cannot open, the sound card's set-up fails with its
// message, and the game's sounds stay silent without further complaint.
#include "AudioRig.h"
#include <gtest/gtest.h>

namespace {

// No driver that can open: what OpenAL Soft meets on a machine without sound hardware.
const bool configured = (configureOpenAL("nosuch"), true);

TEST(NoDevice, SetupFailsAndSoundsStaySilent) {
    ASSERT_TRUE(configured);
    clearErrors();
    {
        Rig rig;
        EXPECT_FALSE(rig.ready);
        EXPECT_EQ(
            std::vector<std::string>{"SoundCard::11 Couldn't initialize the performance object"},
            errors());
        EXPECT_EQ(0, rig.context->get(Frequency)) << "written only by a successful set-up";
        EXPECT_EQ(0, rig.context->get(MinVolume));
        writeTone("tone.wav", 0.05);
        iSound* s = CreateSound(L"tone.wav", LOCAL_SOUND, true, true, 0);
        CreateSound(L"missing.wav", AMBIENT_SOUND, true, true, 0);
        rig.frame();
        rig.clock += 600;
        EXPECT_TRUE(s->toggle(rig.clock)) << "the sound still counts as on";
        rig.frame();
        rig.audio->suspend();
        rig.audio->restore(rig.clock);
        rig.frame();
        rig.card->release();
    }
    EXPECT_EQ(1u, errors().size());
}

} // namespace
