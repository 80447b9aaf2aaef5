// The game's lights and sounds switching for real: a window with the display on it, the sound card
// on OpenAL Soft's null output, and the game driven frame by frame in the engine's order.
#include "DesignRig.h"

#include "design/Broadcast.h"
#include "design/Captions.h"
#include "design/Level.h"
#include "scene/LightingProbe.h"

#include <SDL.h>

#include <cstring>
#include <filesystem>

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
        EXPECT_EQ(lit[i], lightIsOn(lights[i])) << "light slot " << i;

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
    EXPECT_TRUE(lightIsOn(probe().getExitLight()));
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
    EXPECT_TRUE(lightIsOn(probe().getExitLight()));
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
    EXPECT_TRUE(lightIsOn(probe().getExitLight()));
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
        EXPECT_TRUE(lightIsOn(probe().getExitLight()));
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
        if (lightIsOn(alarm) != on) {
            on = lightIsOn(alarm);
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
    const bool before = lightIsOn(alarm);
    for (unsigned t = due - 20; t < clock + 100; t += 10) {
        frame(t);
        EXPECT_EQ(before, lightIsOn(alarm)) << t;
    }
    frame(clock + 100);
    EXPECT_NE(before, lightIsOn(alarm));
}

TEST_F(DesignOnDevicesTest, FlashlightSwitchesWithItsKey) {
    iLight* const flashlight = probe().getFlashlight();
    frame(clock += 20);
    ASSERT_TRUE(lightIsOn(flashlight));
    press(FLASHLIGHT, 600);
    EXPECT_FALSE(lightIsOn(flashlight));
    press(FLASHLIGHT, 100); // the light's own guard
    EXPECT_FALSE(lightIsOn(flashlight));
    press(FLASHLIGHT, 500);
    EXPECT_TRUE(lightIsOn(flashlight));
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
    EXPECT_FALSE(lightIsOn(probe().getExitLight()));
    while (clock < back + 700)
        frame(clock += 20);
    EXPECT_EQ(L"o", state(left));
    EXPECT_EQ(L"o", state(right));
    EXPECT_EQ(L"+", state(background));
    EXPECT_TRUE(lightIsOn(probe().getExitLight()));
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
    EXPECT_TRUE(lightIsOn(probe().getExitLight()));
}

// The captions say what the sounds say, as long as they are heard: they come and go with the
// sounds' own state, as the sounds report it.
TEST_F(DesignOnDevicesTest, CaptionsFollowTheSoundsAsTheyPlay) {
    iText* const tearing = watch(probe().getLeftSound());
    iText* const gameOver = watch(probe().getGameOverSound());
    const auto caption = [this] {
        const wchar_t* const text = probe().getCaptionBox()->getText();
        return std::wstring(text ? text : L"");
    };
    frame(clock += 20);
    EXPECT_EQ(L"", caption()) << "nothing near at the start";

    // The tearing sound is at (-143, 90, 551); the player faces +z.
    standAt({-43, 90, 551});
    frame(clock += 20);
    ASSERT_EQ(L"+", state(tearing));
    EXPECT_EQ(L"[flesh tearing, left]", caption());
    turn(2667); // about
    frame(clock += 20);
    EXPECT_EQ(L"[flesh tearing, right]", caption());
    context->set(Captions, 0);
    frame(clock += 20);
    EXPECT_EQ(L"", caption()) << "captions switched off";
    context->set(Captions, 1);
    frame(clock += 20);
    EXPECT_EQ(L"[flesh tearing, right]", caption());
    standAt({-143, 90, 551 - NEAR_SOUND - 20});
    frame(clock += 20);
    EXPECT_EQ(L"", caption()) << "too far off";
    standAt({-143, 90, 551 - NEAR_SOUND + 20});
    frame(clock += 20);
    EXPECT_EQ(L"[flesh tearing, behind]", caption()) << "still facing away";

    // The time runs out: the tearing stops and the game-over sound plays.
    frame(clock = 1000 + TIME_LIMIT);
    frame(clock += 20);
    ASSERT_EQ(L"o", state(tearing));
    ASSERT_EQ(L"+", state(gameOver));
    EXPECT_EQ(L"[game over: a low boom and a dark chord]", caption());
}

TEST_F(DesignOnDevicesTest, TheBroadcastIsCaptionedLineByLineWhilePlaying) {
    iText* const news = watch(probe().getNewsSound());
    const auto caption = [this] {
        const wchar_t* const text = probe().getCaptionBox()->getText();
        return std::wstring(text ? text : L"");
    };
    const auto wide = [](const char* text) { return std::wstring(text, text + std::strlen(text)); };
    escape();
    frame(clock += DAYS_LATER_DELAY);
    ASSERT_EQ(L"+", state(news));
    const unsigned started = clock;
    EXPECT_EQ(L"", caption()) << "the jingle";
    for (const broadcast::Line& line : broadcast::LINES) {
        frame(clock = started + line.start);
        EXPECT_EQ(wide(line.text), caption()) << line.start;
        frame(clock = started + line.end - 20);
        EXPECT_EQ(wide(line.text), caption()) << line.end;
    }
    frame(clock = started + broadcast::LINES[0].start);
    context->set(Captions, 0);
    frame(clock += 20);
    EXPECT_EQ(L"", caption()) << "captions switched off";
    context->set(Captions, 1);

    // Away and back: the broadcast starts over, and its words with it.
    frame(clock = started + broadcast::LINES[1].start + 100);
    const unsigned back = clock += 5000;
    reactivate(back);
    frame(clock += 20);
    frame(clock = back + broadcast::LINES[0].start + 200);
    EXPECT_EQ(L"+", state(news));
    EXPECT_EQ(wide(broadcast::LINES[0].text), caption()) << "the first line again";

    // The game stops the broadcast after its length: the caption goes with it.
    while (state(news) == L"+" && clock < back + 2 * broadcast::LENGTH)
        frame(clock += 100);
    EXPECT_EQ(L"o", state(news));
    EXPECT_EQ(L"", caption());
}

// The game's pictures and level as the build made them, beside the test: what the player sees.
class DesignOnScreenTest : public DesignOnDevicesTest {
protected:
    DesignOnScreenTest() { linkGeneratedLevel(QUORVEL_RUN_DIR, true); }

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

    // Whether the frame on screen shows text as expected: the same frame drawn with the text set to
    // expected must match it pixel for pixel, and one with another string must not (the text is on
    // screen at all). The text is put back as it was.
    testing::AssertionResult reads(const Shot& shot, iText* text, const std::wstring& expected,
                                   const std::string& name) {
        const std::wstring shown = text->getText() ? text->getText() : L"";
        text->set(expected.c_str());
        const int off = differing(shot, draw(name + "-expected", true), 0);
        text->set(L"(something else)");
        const int other = differing(shot, draw(name + "-other", true), 0);
        text->set(shown.empty() ? nullptr : shown.c_str());
        if (off == 0 && other > 0)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "\"" << std::string(shown.begin(), shown.end()) << "\" is on the panel: " << off
               << " pixels differ from \"" << std::string(expected.begin(), expected.end())
               << "\", " << other << " from another text";
    }

    // In the room, square to where its pictures face.
    void faceThePictures(const Vector& spot) {
        standAt(spot);
        turn(889); // 60 degrees right
    }
};

// The design names its level's mesh to the display through the store, and the display, set up
// after it beside the generated level, loads it, however busy the machine.
TEST_F(DesignOnScreenTest, TheDisplayLoadsTheLevelTheDesignNames) {
    EXPECT_EQ(std::wstring(context->getString(LevelFiles, 0)), level::LEVEL.mesh);
    ASSERT_TRUE(std::filesystem::exists(level::LEVEL.mesh)) << "the generated level is missing";
    EXPECT_EQ(setupLog.find("Display::20"), std::string::npos)
        << "error.log at setup: " << setupLog;
}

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

// The flashlight's and the panel's keys, each held for 1.2 s: the light goes off and the panel
// away with the press, and stay so while the key is held and after it is released.
TEST_F(DesignOnScreenTest, TheFlashlightAndPanelKeysActOncePerPressHoweverLongHeld) {
    // The panel's clock and frame rate change meanwhile; a key acting changes far more.
    constexpr int TEXTS_CHANGED = 1000;
    for (const int action : {FLASHLIGHT, HUD_TOGGLE_ACTION}) {
        SCOPED_TRACE(action);
        frame(clock += 600);
        const Shot before = draw("before-" + std::to_string(action), true);
        hold(action, true);
        std::vector<Shot> shots;
        for (unsigned t = 10; t <= 1200; t += 10) {
            frame(clock += 10);
            if (t % 300 == 20)
                shots.push_back(
                    draw("held-" + std::to_string(action) + "-" + std::to_string(t), true));
        }
        hold(action, false);
        frame(clock += 10);
        shots.push_back(draw("released-" + std::to_string(action), true));
        ASSERT_GT(differing(before, shots[0]), 5 * TEXTS_CHANGED) << "the key acted at its press";
        for (size_t i = 1; i < shots.size(); ++i)
            EXPECT_LE(differing(shots[0], shots[i]), TEXTS_CHANGED) << "shot " << i;
        // Pressed again, it switches back.
        press(action, 600);
        EXPECT_LE(differing(before, draw("again-" + std::to_string(action), true)), TEXTS_CHANGED);
    }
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

// Pixels in the text's box that are clearly red.
int redIn(const Shot& shot, const iText* text) {
    const int x0 = static_cast<int>(text->getLeft() * shot.width);
    const int x1 = static_cast<int>(text->getRight() * shot.width);
    const int y0 = static_cast<int>(text->getTop() * shot.height);
    const int y1 = static_cast<int>(text->getBottom() * shot.height);
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* const p =
                &shot.rgba[4 * (static_cast<size_t>(y) * shot.width + x)];
            n += p[0] > 160 && p[1] < 90 && p[2] < 90;
        }
    return n;
}

// The clock on the panel counts the time played: it goes down while frames run, stands while the
// game is away (the engine stops the frames and restores the game on the focus's return) and
// turns red for the last minute.
TEST_F(DesignOnScreenTest, TheTimeLeftCountsDownInPlayAndStandsStillWhileAway) {
    iText* const time = probe().getTimeText();
    frame(clock += 20);
    const Shot start = draw("time-start", true);
    EXPECT_TRUE(reads(start, time, L"Time left: 8:20", "time-start"));
    EXPECT_EQ(0, redIn(start, time));

    for (int i = 0; i < 125; ++i) // 2.5 s of frames
        frame(clock += 20);
    const Shot played = draw("time-played", true);
    EXPECT_TRUE(reads(played, time, L"Time left: 8:18", "time-played"));

    reactivate(clock += 60000); // a minute away
    frame(clock += 20);
    const Shot back = draw("time-back", true);
    EXPECT_TRUE(reads(back, time, L"Time left: 8:18", "time-back"));
    // Back from away, every text of the panel comes out of its kept picture, where before some
    // were drawn straight on the screen: their edges may round one level of 255 apart.
    EXPECT_EQ(0, differing(played, back, 1)) << "the panel stood still while away";

    frame(clock += TIME_LIMIT - 2520 - 61000); // 61 s left
    const Shot white = draw("time-white", true);
    EXPECT_TRUE(reads(white, time, L"Time left: 1:01", "time-white"));
    EXPECT_EQ(0, redIn(white, time));
    frame(clock += 1000);
    const Shot red = draw("time-left-1280x800", true);
    EXPECT_TRUE(reads(red, time, L"Time left: 1:00", "time-red"));
    EXPECT_GT(redIn(red, time), 50) << "red for the last minute";
}

// The broadcast's words at the bottom of the screen, over the last picture.
TEST_F(DesignOnScreenTest, TheBroadcastsCaptionIsOnScreen) {
    escape();
    frame(clock += DAYS_LATER_DELAY);
    const unsigned started = clock;
    frame(clock = started + broadcast::LINES[1].start + 500);
    const Shot shot = draw("captions-1280x800", true);
    const char* const line = broadcast::LINES[1].text;
    EXPECT_TRUE(reads(shot, probe().getCaptionBox(), std::wstring(line, line + std::strlen(line)),
                      "captions"));
}

} // namespace
