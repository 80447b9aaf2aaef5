// OpenAL Soft's null output, the choice for a player without a sound device: everything plays to
// nothing, with no failure.
#include "AudioRig.h"
#include <gtest/gtest.h>

namespace {

const bool configured = (configureOpenAL("null"), true);

TEST(NullOutput, GamePlaysSilently) {
    ASSERT_TRUE(configured);
    clearErrors();
    writeTone("tone.wav", 0.05);
    Rig rig;
    ASSERT_TRUE(rig.ready);
    EXPECT_GT(rig.context->get(Frequency), 0);
    iSound* local = CreateSound(L"tone.wav", LOCAL_SOUND, true, true, 40);
    local->translate(3, 0, 4);
    CreateSound(L"tone.wav", AMBIENT_SOUND, false, false, 0)->toggle(rig.clock);
    rig.play(100);
    EXPECT_TRUE(errors().empty());
}

} // namespace
