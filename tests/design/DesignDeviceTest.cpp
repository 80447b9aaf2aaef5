// The game's lights and sounds switching for real: a window with the display on it, the sound card
// on OpenAL Soft's null output, and the game driven frame by frame in the engine's order.
#include "DesignRig.h"

namespace {

class DesignOnDevicesTest : public DesignTest {
protected:
    DesignOnDevicesTest() { devices = true; }

    // A heads-up text that the sound keeps at "+" while it plays and "o" once stopped.
    iText* watch(iSound* sound) {
        iText* const text = CreateText(0.5f, 0.5f, 0.6f, 0.6f, TEXT_DEFAULT, nullptr);
        sound->attachText(text);
        return text;
    }

    static std::wstring state(const iText* text) {
        return text->getText() ? text->getText() : L"never played";
    }
};

TEST_F(DesignOnDevicesTest, LightsAndSoundsStartAsBuilt) {
    iText* const background = watch(design->getBackgroundSound());
    iText* const news = watch(design->getNewsSound());
    iText* const gameOver = watch(design->getGameOverSound());
    iText* const left = watch(design->getLeftSound());
    iText* const right = watch(design->getRightSound());
    frame(clock += 20);

    iLight* const lights[7] = {design->getZombieRoomLight(),  design->getRiddleRoomLight(),
                               design->getPyramidRoomLight(), design->getExitLight(),
                               design->getAlarmLight(),       design->getRedLight(),
                               design->getFlashlight()};
    const bool lit[7] = {true, true, true, false, true, false, true};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(lit[i], lights[i]->isOn()) << "light slot " << i;

    EXPECT_EQ(L"+", state(background));
    EXPECT_EQ(L"never played", state(news));
    EXPECT_EQ(L"never played", state(gameOver));
    EXPECT_EQ(L"+", state(left));
    EXPECT_EQ(L"+", state(right));
}

TEST_F(DesignOnDevicesTest, EscapeStopsTheLevelAndPlaysTheBroadcastOnce) {
    iText* const background = watch(design->getBackgroundSound());
    iText* const news = watch(design->getNewsSound());
    iText* const gameOver = watch(design->getGameOverSound());
    iText* const left = watch(design->getLeftSound());
    iText* const right = watch(design->getRightSound());
    solvePuzzle(ZOMBIE_SPOT);
    solveRiddles();
    solvePuzzle(PYRAMID_SPOT);
    standAt(EXIT_SPOT);
    frame(clock += 20);
    EXPECT_TRUE(design->hasEnded());
    frame(clock += 20);
    EXPECT_TRUE(design->getExitLight()->isOn());
    EXPECT_EQ(L"o", state(left));
    EXPECT_EQ(L"o", state(right));
    EXPECT_EQ(L"+", state(background));
    EXPECT_EQ(L"never played", state(news));

    frame(clock += 10000);
    EXPECT_TRUE(design->isDaysLater());
    EXPECT_EQ(L"o", state(background));
    EXPECT_EQ(L"+", state(news));
    frame(clock += 22701);
    EXPECT_EQ(L"o", state(news));
    for (int i = 0; i < 5; ++i)
        frame(clock += 1000);
    EXPECT_EQ(L"o", state(news));

    // Past the time limit the escaped player stays escaped.
    frame(clock = 1000 + TIME_LIMIT + 5000);
    frame(clock += 20);
    EXPECT_EQ(L"never played", state(gameOver));
    EXPECT_EQ(L"o", state(background));
    EXPECT_TRUE(design->getExitLight()->isOn());
}

TEST_F(DesignOnDevicesTest, GameOverSwitchesOnceAlsoAfterAReconfiguration) {
    iText* const background = watch(design->getBackgroundSound());
    iText* const gameOver = watch(design->getGameOverSound());
    iText* const left = watch(design->getLeftSound());
    iText* const right = watch(design->getRightSound());
    frame(clock);
    frame(clock = 1000 + TIME_LIMIT);
    EXPECT_TRUE(design->isTimeUp());
    frame(clock += 20);
    EXPECT_TRUE(design->getExitLight()->isOn());
    EXPECT_EQ(L"+", state(gameOver));
    EXPECT_EQ(L"o", state(background));
    EXPECT_EQ(L"o", state(left));
    EXPECT_EQ(L"o", state(right));

    // The time stays up after a reconfiguration; the ending comes back as it was, not reversed.
    for (unsigned step : {1000u, 20u, 1000u}) {
        design->reset(clock += step);
        frame(clock += 20);
        frame(clock += 600);
        EXPECT_TRUE(design->isTimeUp());
        EXPECT_TRUE(context->cameraLocked());
        EXPECT_TRUE(design->getExitLight()->isOn());
        EXPECT_EQ(L"+", state(gameOver));
        EXPECT_EQ(L"o", state(background));
        EXPECT_EQ(L"o", state(left));
    }
}

TEST_F(DesignOnDevicesTest, AlarmBlinksAndPausesAfterKeys) {
    iLight* const alarm = design->getAlarmLight();
    std::vector<unsigned> switches;
    bool on = false;
    for (unsigned t = 1000; t <= 4000; t += 10) {
        frame(t);
        if (alarm->isOn() != on) {
            on = alarm->isOn();
            switches.push_back(t);
        }
    }
    ASSERT_GE(switches.size(), 5u);
    for (size_t i = 1; i < switches.size(); ++i)
        EXPECT_EQ(510u, switches[i] - switches[i - 1]);

    // A key action just before the next switch holds it back for 100 ms.
    const unsigned due = switches.back() + 510;
    clock = due - 30;
    hold(SELECT, true);
    frame(clock);
    hold(SELECT, false);
    const bool before = alarm->isOn();
    for (unsigned t = due - 20; t < clock + 100; t += 10) {
        frame(t);
        EXPECT_EQ(before, alarm->isOn()) << t;
    }
    frame(clock + 100);
    EXPECT_NE(before, alarm->isOn());
}

TEST_F(DesignOnDevicesTest, FlashlightSwitchesWithItsKey) {
    iLight* const flashlight = design->getFlashlight();
    frame(clock += 20);
    ASSERT_TRUE(flashlight->isOn());
    press(FLASHLIGHT, 600);
    EXPECT_FALSE(flashlight->isOn());
    press(FLASHLIGHT, 100); // the light's own guard
    EXPECT_FALSE(flashlight->isOn());
    press(FLASHLIGHT, 500);
    EXPECT_TRUE(flashlight->isOn());
}

} // namespace
