// The game's lights and sounds switching for real: a window with the display on it, the sound card
// on OpenAL Soft's null output, and the game driven frame by frame in the engine's order.
#include "DesignRig.h"

#include <SDL.h>

#include <filesystem>

namespace {

// Keeps the video subsystem, and with it the OpenGL driver, loaded for the whole run: each test
// opens and closes its own window, and a driver unloaded in between would leave its own caches
// unattributable to the leak checker.
class VideoKept : public ::testing::Environment {
public:
    void SetUp() override { SDL_InitSubSystem(SDL_INIT_VIDEO); }
};
const auto* const videoKept = ::testing::AddGlobalTestEnvironment(new VideoKept);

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
    iText* const background = watch(probe().getBackgroundSound());
    iText* const news = watch(probe().getNewsSound());
    iText* const gameOver = watch(probe().getGameOverSound());
    iText* const left = watch(probe().getLeftSound());
    iText* const right = watch(probe().getRightSound());
    frame(clock += 20);

    iLight* const lights[7] = {probe().getZombieRoomLight(),  probe().getRiddleRoomLight(),
                               probe().getPyramidRoomLight(), probe().getExitLight(),
                               probe().getAlarmLight(),       probe().getRedLight(),
                               probe().getFlashlight()};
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
    iText* const background = watch(probe().getBackgroundSound());
    iText* const news = watch(probe().getNewsSound());
    iText* const gameOver = watch(probe().getGameOverSound());
    iText* const left = watch(probe().getLeftSound());
    iText* const right = watch(probe().getRightSound());
    solvePuzzle(ZOMBIE_SPOT);
    solveRiddles();
    solvePuzzle(PYRAMID_SPOT);
    standAt(EXIT_SPOT);
    frame(clock += 20);
    EXPECT_TRUE(probe().hasEnded());
    frame(clock += 20);
    EXPECT_TRUE(probe().getExitLight()->isOn());
    EXPECT_EQ(L"o", state(left));
    EXPECT_EQ(L"o", state(right));
    EXPECT_EQ(L"+", state(background));
    EXPECT_EQ(L"never played", state(news));

    frame(clock += 10000);
    EXPECT_TRUE(probe().isDaysLater());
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
    EXPECT_TRUE(probe().getExitLight()->isOn());
}

TEST_F(DesignOnDevicesTest, GameOverSwitchesOnceAlsoAfterAReconfiguration) {
    iText* const background = watch(probe().getBackgroundSound());
    iText* const gameOver = watch(probe().getGameOverSound());
    iText* const left = watch(probe().getLeftSound());
    iText* const right = watch(probe().getRightSound());
    frame(clock);
    frame(clock = 1000 + TIME_LIMIT);
    EXPECT_TRUE(probe().isTimeUp());
    frame(clock += 20);
    EXPECT_TRUE(probe().getExitLight()->isOn());
    EXPECT_EQ(L"+", state(gameOver));
    EXPECT_EQ(L"o", state(background));
    EXPECT_EQ(L"o", state(left));
    EXPECT_EQ(L"o", state(right));

    // The time stays up after a reconfiguration; the ending comes back as it was, not reversed.
    for (unsigned step : {1000u, 20u, 1000u}) {
        design->reset(clock += step);
        frame(clock += 20);
        frame(clock += 600);
        EXPECT_TRUE(probe().isTimeUp());
        EXPECT_TRUE(context->cameraLocked());
        EXPECT_TRUE(probe().getExitLight()->isOn());
        EXPECT_EQ(L"+", state(gameOver));
        EXPECT_EQ(L"o", state(background));
        EXPECT_EQ(L"o", state(left));
    }
}

TEST_F(DesignOnDevicesTest, AlarmBlinksAndPausesAfterKeys) {
    iLight* const alarm = probe().getAlarmLight();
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

    // A key action just before the next switch holds it back for 100 ms: here the examine key,
    // which outside the rooms does nothing else.
    const unsigned due = switches.back() + 510;
    clock = due - 30;
    hold(EXAMINE, true);
    frame(clock);
    hold(EXAMINE, false);
    const bool before = alarm->isOn();
    for (unsigned t = due - 20; t < clock + 100; t += 10) {
        frame(t);
        EXPECT_EQ(before, alarm->isOn()) << t;
    }
    frame(clock + 100);
    EXPECT_NE(before, alarm->isOn());
}

TEST_F(DesignOnDevicesTest, FlashlightSwitchesWithItsKey) {
    iLight* const flashlight = probe().getFlashlight();
    frame(clock += 20);
    ASSERT_TRUE(flashlight->isOn());
    press(FLASHLIGHT, 600);
    EXPECT_FALSE(flashlight->isOn());
    press(FLASHLIGHT, 100); // the light's own guard
    EXPECT_FALSE(flashlight->isOn());
    press(FLASHLIGHT, 500);
    EXPECT_TRUE(flashlight->isOn());
}

// An ending that comes within 500 ms of a reactivation finds the sounds and lights refusing their
// toggles: it switches them once they let it.
TEST_F(DesignOnDevicesTest, AnEscapeJustAfterAReactivationSwitchesOnceTheGuardsLetIt) {
    iText* const left = watch(probe().getLeftSound());
    iText* const right = watch(probe().getRightSound());
    iText* const background = watch(probe().getBackgroundSound());
    solvePuzzle(ZOMBIE_SPOT);
    solveRiddles();
    solvePuzzle(PYRAMID_SPOT);
    frame(clock += 600);
    standAt(EXIT_SPOT);
    const unsigned back = clock += 20;
    reactivate(back);
    frame(clock += 100);
    ASSERT_TRUE(probe().hasEnded());
    frame(clock += 20);
    EXPECT_EQ(L"+", state(left)) << "not yet: the guard refuses the stop";
    EXPECT_FALSE(probe().getExitLight()->isOn());
    while (clock < back + 700)
        frame(clock += 20);
    EXPECT_EQ(L"o", state(left));
    EXPECT_EQ(L"o", state(right));
    EXPECT_EQ(L"+", state(background));
    EXPECT_TRUE(probe().getExitLight()->isOn());
    EXPECT_FALSE(probe().isLeftSoundOn());
    EXPECT_TRUE(probe().isExitLightOn());
}

TEST_F(DesignOnDevicesTest, AGameOverJustAfterAReactivationSwitchesOnceTheGuardsLetIt) {
    iText* const gameOver = watch(probe().getGameOverSound());
    iText* const background = watch(probe().getBackgroundSound());
    frame(clock);
    const unsigned back = clock = 1000 + TIME_LIMIT - 50;
    frame(back);
    reactivate(back);
    frame(clock = back + 50);
    ASSERT_TRUE(probe().isTimeUp());
    frame(clock += 20);
    EXPECT_NE(L"+", state(gameOver));
    while (clock < back + 700)
        frame(clock += 20);
    EXPECT_EQ(L"+", state(gameOver));
    EXPECT_EQ(L"o", state(background));
    EXPECT_TRUE(probe().getExitLight()->isOn());
}

// The game's pictures and level as the build made them, beside the test: what the player sees.
class DesignOnScreenTest : public DesignOnDevicesTest {
protected:
    DesignOnScreenTest() {
        namespace fs = std::filesystem;
        const fs::path run = QUORVEL_RUN_DIR;
        std::error_code exists;
        for (const auto& entry : fs::directory_iterator(run))
            if (entry.path().extension() == ".bmp" || entry.path().extension() == ".X")
                fs::create_symlink(entry.path(), entry.path().filename(), exists);
        fs::create_directories("resources");
        fs::create_directory_symlink(run / "resources" / "textures", "resources/textures", exists);
    }

    void SetUp() override {
        DesignOnDevicesTest::SetUp();
        // The very first frame draws the edges of some level textures a little differently from
        // all later ones: no shot is taken of it.
        draw("first");
    }

    // Pixels that are not near black.
    static int lit(const Shot& shot) {
        int n = 0;
        for (size_t i = 0; i < shot.rgba.size(); i += 4)
            n += shot.rgba[i] > 40 || shot.rgba[i + 1] > 40 || shot.rgba[i + 2] > 40;
        return n;
    }

    // In the room, square to where its pictures face.
    void faceThePictures(const Vector& spot) {
        standAt(spot);
        turn(889); // 60 degrees right
    }
};

constexpr int SAME = 200; // pixels a repeated picture may differ by: edges rounded differently

TEST_F(DesignOnScreenTest, FourRotatesAtTheStartChangeNothingOnScreen) {
    frame(clock += 20);
    const Shot before = draw("start");
    ASSERT_GT(lit(before), 10000) << "the level is in view";
    for (int i = 0; i < 4; ++i)
        press(ROTATE);
    press(SELECT);
    const Shot after = draw("start-rotated");
    EXPECT_LE(differing(before, after), SAME);
}

TEST_F(DesignOnScreenTest, SolvingThePyramidRoomLeavesTheZombiePuzzleAsItWas) {
    faceThePictures(ZOMBIE_SPOT);
    frame(clock += 20);
    const Shot room = draw("zombie-room");
    press(EXAMINE);
    press(SELECT);
    press(ROTATE);
    const Shot puzzle = draw("zombie-puzzle");
    ASSERT_GT(differing(room, puzzle), 50000) << "the puzzle is on show";
    press(EXAMINE);

    solvePuzzle(PYRAMID_SPOT);
    ASSERT_TRUE(probe().isSolved(PYRAMID_ROOM));
    standAt(ZOMBIE_SPOT);
    press(EXAMINE);
    const Shot again = draw("zombie-puzzle-again");
    EXPECT_LE(differing(puzzle, again), SAME);
}

TEST_F(DesignOnScreenTest, TheExamineKeyHeldForSixHundredMillisecondsLeavesThePictureUp) {
    faceThePictures(ZOMBIE_SPOT);
    frame(clock += 20);
    const Shot room = draw("zombie-room");
    hold(EXAMINE, true);
    std::vector<Shot> shots;
    for (unsigned t = 10; t <= 600; t += 10) {
        frame(clock += 10);
        if (t % 200 == 100)
            shots.push_back(draw("held-" + std::to_string(t)));
    }
    hold(EXAMINE, false);
    frame(clock += 10);
    shots.push_back(draw("released"));
    ASSERT_GT(differing(room, shots[0]), 50000) << "the picture came up";
    for (size_t i = 1; i < shots.size(); ++i)
        EXPECT_LE(differing(shots[0], shots[i]), SAME) << "shot " << i;
}

TEST_F(DesignOnScreenTest, AfterRebindingRotateToGThePanelReadsG) {
    context->setBinding(ROTATE, 6); // G, as the dialog's Go leaves it
    reconfigure(clock += 20);
    frame(clock += 20);
    const Shot rebound = draw("panel-rebound", true);

    iContext* const defaults = CreateContext();
    const std::wstring asBuilt = informationText(defaults);
    defaults->Delete();
    std::wstring expected = asBuilt;
    const std::wstring line = L"Rotate puzzle section: T";
    ASSERT_NE(std::wstring::npos, expected.find(line));
    expected.replace(expected.find(line), line.size(), L"Rotate puzzle section: G");

    iText* const panel = probe().getPanelText();
    panel->set(expected.c_str());
    EXPECT_EQ(0, differing(rebound, draw("panel-expected", true), 0));
    panel->set(asBuilt.c_str());
    EXPECT_GT(differing(rebound, draw("panel-as-built", true), 0), 0)
        << "the key letter shows on screen";
}

} // namespace
