// The game's rules driven frame by frame with a test clock, key states and camera places, on the
// real coordinators and items. No window: nothing draws and no light reaches a device, and nothing
// is reported.
#include "DesignRig.h"
#include "hud/HUDProbe.h"
#include "scene/LightingProbe.h"
#include "scene/SceneProbe.h"

namespace {

TEST_F(DesignTest, InitializeFillsTheCoordinatorsInOrder) {
    ASSERT_EQ(6, objectCount(scene));
    iObject* const objects[6] = {probe().getBoard(),       probe().getDisc(0),
                                 probe().getDisc(1),       probe().getDisc(2),
                                 probe().getSolvedPlate(), probe().getRiddlePlate()};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(objects[i], objectAt(scene, i)) << "object slot " << i;
        ASSERT_NE(nullptr, objects[i]);
        EXPECT_GE(objects[i]->position().y, 500) << "object slot " << i << " is in sight";
    }

    const wchar_t* const files[6] = {L"zombie_1.bmp",         L"zombie_2.bmp", L"zombie_3.bmp",
                                     L"black-background.bmp", L"solved_1.bmp", L"riddle1.bmp"};
    ASSERT_EQ(6, textureCount(scene));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::wstring(L"resources\\textures\\") + files[i], textureAt(scene, i)->file());
    EXPECT_EQ(textureAt(scene, 3), probe().getTexture(BLACK_BACKGROUND));

    ASSERT_EQ(7, lightCount(lighting));
    iLight* const lights[7] = {probe().getZombieRoomLight(),  probe().getRiddleRoomLight(),
                               probe().getPyramidRoomLight(), probe().getExitLight(),
                               probe().getAlarmLight(),       probe().getRedLight(),
                               probe().getFlashlight()};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(lights[i], lightAt(lighting, i)) << "light slot " << i;
    EXPECT_VECTOR_NEAR(Vector(205, 95, 69), lights[0]->position(), 1e-4);
    EXPECT_VECTOR_NEAR(Vector(241, 95, 1011), lights[1]->position(), 1e-4);
    EXPECT_VECTOR_NEAR(Vector(1185, 95, 1887), lights[2]->position(), 1e-4);
    EXPECT_VECTOR_NEAR(Vector(371, 95, -332), lights[3]->position(), 1e-4);
    EXPECT_VECTOR_NEAR(Vector(510, 180, -336), lights[4]->position(), 1e-4);
    EXPECT_EQ(POINT_LIGHT, lights[3]->type());
    EXPECT_EQ(DIRECTIONAL_LIGHT, lights[5]->type());
    EXPECT_EQ(SPOT_LIGHT, lights[6]->type());
    EXPECT_FLOAT_EQ(300, lights[3]->range());
    EXPECT_FLOAT_EQ(40, lights[4]->range());

    iSound* const sounds[5] = {probe().getBackgroundSound(), probe().getNewsSound(),
                               probe().getGameOverSound(), probe().getLeftSound(),
                               probe().getRightSound()};
    const wchar_t* const soundFiles[5] = {L"background.wav", L"Brisken_zombie_news_slower.wav",
                                          L"gameover.wav", L"tolmer__rip_tear_FLESH_.wav",
                                          L"mallowby__Zombieme.wav"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(nullptr, sounds[i]);
        EXPECT_EQ(std::wstring(soundFiles[i]), sounds[i]->fileName());
    }
    EXPECT_VECTOR_NEAR(Vector(-143, 90, 551), sounds[3]->position(), 1e-4);
    EXPECT_VECTOR_NEAR(Vector(1415, 90, 1286), sounds[4]->position(), 1e-4);

    ASSERT_EQ(4, textCount(hud));
    EXPECT_EQ(informationText(context), textAt(hud, 0)->getText());
    EXPECT_TRUE(textAt(hud, 1)->onScreen()) << "the examine hint";
    EXPECT_EQ(nullptr, textAt(hud, 1)->getText());
    EXPECT_EQ(probe().getTimeText(), textAt(hud, 2));
    EXPECT_FALSE(textAt(hud, 2)->onScreen()) << "the time left is on the panel";
    EXPECT_STREQ(L"Time left: 8:20", textAt(hud, 2)->getText());
    EXPECT_EQ(probe().getCaptionBox(), textAt(hud, 3));
    EXPECT_TRUE(textAt(hud, 3)->onScreen()) << "the captions";
    EXPECT_EQ(nullptr, textAt(hud, 3)->getText());

    EXPECT_VECTOR_NEAR(Vector(-145, 90, -50), position(), 0);
    EXPECT_FALSE(context->cameraLocked());
    const Vector ambient = context->getVector(AmbientColour);
    EXPECT_FLOAT_EQ(0.09f, ambient.x);
    EXPECT_FLOAT_EQ(0.09f, ambient.z);
}

std::vector<std::wstring> panelLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::wstring line;
    for (const wchar_t* c = text.c_str(); *c; ++c) {
        if (*c == L'\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += *c;
        }
    }
    lines.push_back(line); // the last line has no line feed after it
    return lines;
}

TEST(InformationText, KeepsToThePanel) {
    iContext* const context = CreateContext();
    const std::vector<std::wstring> lines = panelLines(informationText(context));
    context->Delete();
    ASSERT_EQ(18u, lines.size());
    EXPECT_EQ(L"Welcome to the zombie game", lines[0]);
    EXPECT_EQ(L"", lines[1]);
    EXPECT_EQ(L"Your character is a scientist in a secret underground military lab.", lines[2]);
    EXPECT_EQ(L"You must solve all the puzzles to unlock the exit door and earn your freedom.",
              lines[9]);
    for (int i = 2; i < 10; ++i)
        EXPECT_LE(lines[i].size(), 97u) << "story line " << i;
    EXPECT_EQ(L"", lines[10]);
    EXPECT_EQ(L"Keys:", lines[11]);
    struct {
        const wchar_t* first;
        size_t spaces;
        const wchar_t* second;
    } const keys[6] = {{L"Movement:", 38, L"Toggle light: Q"},
                       {L"W - Forward", 36, L"Info textbox toggle: F"},
                       {L"S - Backward", 34, L"Display/hide the puzzle/riddle: R"},
                       {L"A - Move left", 37, L"Rotate puzzle section: T"},
                       {L"D - Move right", 33, L"Change puzzle section: Y"},
                       {L"Freelook: Mouse", 28, L"Answer the riddle: 1 to 4"}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::wstring(L"   ") + keys[i].first + std::wstring(keys[i].spaces, L' ') +
                      keys[i].second,
                  lines[12 + i]);
}

TEST_F(DesignTest, ExaminingTheZombieRoomShufflesAndShowsThePuzzle) {
    standAt(ZOMBIE_SPOT);
    turn(400); // 27 degrees to the right, so that "in front" is not just along z
    const Vector p = position();
    const Vector h = heading();
    ASSERT_GT(h.x, 0.4f);

    // The shuffle deals from the standard generator as it stands unseeded.
    std::srand(1);
    int expected[3];
    for (int& turns : expected)
        turns = (std::rand() % 4 + 1) % 4;
    std::srand(1);

    press(EXAMINE);
    EXPECT_TRUE(context->cameraLocked());
    EXPECT_TRUE(probe().isPanelShown());
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(expected[d], probe().getDiscTurns(d)) << "disc " << d;
    EXPECT_VECTOR_NEAR(ahead(p, h, 47), probe().getBoard()->position(), 1e-3);
    EXPECT_VECTOR_NEAR(ahead(p, h, 40), probe().getDisc(0)->position(), 1e-3);
    EXPECT_VECTOR_NEAR(ahead(p, h, 39), probe().getDisc(1)->position(), 1e-3);
    EXPECT_VECTOR_NEAR(ahead(p, h, 38), probe().getDisc(2)->position(), 1e-3);
    // The room light stands between the player and the picture.
    EXPECT_VECTOR_NEAR(ahead(p, h, 7), probe().getZombieRoomLight()->position(), 1e-3);

    // Within the key gap a second press is ignored.
    press(EXAMINE, 150);
    EXPECT_TRUE(probe().isPanelShown());

    press(EXAMINE);
    EXPECT_FALSE(context->cameraLocked());
    EXPECT_FALSE(probe().isPanelShown());
    EXPECT_VECTOR_NEAR(raised(ahead(p, h, 47)), probe().getBoard()->position(), 1e-3);
    for (int d = 0; d < 3; ++d)
        EXPECT_NEAR(p.y + 500, probe().getDisc(d)->position().y, 1e-3);
    EXPECT_VECTOR_NEAR(Vector(205, 95, 69), probe().getZombieRoomLight()->position(), 1e-3);

    // A later visit does not shuffle again.
    press(EXAMINE);
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(expected[d], probe().getDiscTurns(d));
}

TEST_F(DesignTest, TheExamineHintShowsWhereExaminingWorksWithNothingUp) {
    const auto hint = [this]() -> std::wstring {
        const wchar_t* const text = textAt(hud, 1)->getText();
        return text ? text : L"(none)";
    };
    frame(clock += 20);
    EXPECT_EQ(L"(none)", hint()) << "at the start";
    for (const Vector& spot : {ZOMBIE_SPOT, RIDDLE_SPOT, PYRAMID_SPOT}) {
        standAt(spot);
        frame(clock += 20);
        EXPECT_EQ(L"R: examine", hint()) << spot.x;
        press(EXAMINE);
        EXPECT_EQ(L"(none)", hint()) << "the picture is up at " << spot.x;
        press(EXAMINE);
        EXPECT_EQ(L"R: examine", hint()) << spot.x;
    }
    context->setBinding(EXAMINE, 48);
    frame(clock += 20);
    EXPECT_EQ(L"Space: examine", hint()) << "the key bound now";
    standAt(EXIT_SPOT);
    frame(clock += 20);
    EXPECT_EQ(L"(none)", hint()) << "nothing to examine at the exit";
}

TEST_F(DesignTest, SelectCyclesAndRotateKeepsTheKeyGap) {
    standAt(ZOMBIE_SPOT);
    press(EXAMINE);
    const int turns = probe().getDiscTurns(0);

    std::vector<int> selected{probe().getSelectedDisc()};
    for (int i = 0; i < 3; ++i) {
        press(SELECT);
        selected.push_back(probe().getSelectedDisc());
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0}), selected);

    press(ROTATE);
    press(ROTATE, 150);
    EXPECT_EQ((turns + 1) % 4, probe().getDiscTurns(0));
    press(ROTATE, 200);
    EXPECT_EQ((turns + 2) % 4, probe().getDiscTurns(0));
}

TEST_F(DesignTest, SolvingShowsTheWholePictureAndStopsTheDiscs) {
    std::srand(1); // a deal that leaves work on more than one disc
    standAt(ZOMBIE_SPOT);
    turn(-300);
    const Vector p = position();
    const Vector h = heading();
    const Matrix upright = probe().getDisc(1)->rotation();
    press(EXAMINE);

    for (int d = 0; d < 3 && !probe().isSolved(ZOMBIE_ROOM); ++d)
        turnHome(d);
    ASSERT_TRUE(probe().isSolved(ZOMBIE_ROOM));
    EXPECT_VECTOR_NEAR(ahead(p, h, 40), probe().getSolvedPlate()->position(), 1e-3);
    for (int d = 0; d < 3; ++d)
        EXPECT_NEAR(p.y + 500, probe().getDisc(d)->position().y, 1e-3);
    // Back at zero turns the disc stands as it was made.
    const Matrix now = probe().getDisc(1)->rotation();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(upright.m[r][c], now.m[r][c], 1e-4);

    press(ROTATE);
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(0, probe().getDiscTurns(d));

    // Put away and brought back, the solved picture comes with the board.
    press(EXAMINE);
    EXPECT_FALSE(context->cameraLocked());
    EXPECT_NEAR(p.y + 500, probe().getSolvedPlate()->position().y, 1e-3);
    press(EXAMINE);
    EXPECT_VECTOR_NEAR(ahead(p, h, 40), probe().getSolvedPlate()->position(), 1e-3);
    EXPECT_VECTOR_NEAR(ahead(p, h, 47), probe().getBoard()->position(), 1e-3);
}

TEST_F(DesignTest, ThePyramidRoomSwapsThePicturesAndBack) {
    standAt(PYRAMID_SPOT);
    press(EXAMINE);
    EXPECT_TRUE(probe().pyramidPictures());
    EXPECT_FALSE(probe().zombiePictures());
    EXPECT_EQ(2, probe().getRoom());
    const std::wstring pyramid = L"resources\\textures\\pyramid.bmp";
    EXPECT_EQ(pyramid, textureFile(L"pyramid.bmp"));
    EXPECT_EQ(probe().getTexture(L"pyramid.bmp"),
              static_cast<Object*>(probe().getDisc(0))->getTexture());
    EXPECT_EQ(probe().getTexture(L"solution2.bmp"),
              static_cast<Object*>(probe().getSolvedPlate())->getTexture());
    EXPECT_VECTOR_NEAR(ahead(position(), heading(), 7), probe().getPyramidRoomLight()->position(),
                       1e-3);
    press(EXAMINE);
    EXPECT_VECTOR_NEAR(Vector(1185, 95, 1887), probe().getPyramidRoomLight()->position(), 1e-3);

    standAt(ZOMBIE_SPOT);
    press(EXAMINE);
    EXPECT_TRUE(probe().zombiePictures());
    EXPECT_EQ(probe().getTexture(L"zombie_3.bmp"),
              static_cast<Object*>(probe().getDisc(2))->getTexture());
}

TEST_F(DesignTest, RiddlesTakeOnlyTheirAnswer) {
    standAt(RIDDLE_SPOT);
    const Vector p = position();
    const Vector h = heading();
    press(EXAMINE);
    EXPECT_TRUE(context->cameraLocked());
    EXPECT_EQ(1, probe().getCurrentRiddle());
    EXPECT_EQ(L"riddle1.bmp", probe().getRiddlePicture());
    EXPECT_VECTOR_NEAR(ahead(p, h, 47), probe().getBoard()->position(), 1e-3);
    EXPECT_VECTOR_NEAR(ahead(p, h, 40), probe().getRiddlePlate()->position(), 1e-3);
    // The room light comes to 40 units behind the player.
    EXPECT_VECTOR_NEAR(ahead(p, h, -40), probe().getRiddleRoomLight()->position(), 1e-3);

    for (int wrong : {ANSWER_1, ANSWER_3}) {
        press(wrong, 20);
        EXPECT_EQ(1, probe().getCurrentRiddle());
        EXPECT_FALSE(probe().isRiddleSolved(1));
    }
    // Answers need no key gap.
    press(ANSWER_2, 20);
    EXPECT_TRUE(probe().isRiddleSolved(1));
    EXPECT_EQ(2, probe().getCurrentRiddle());
    EXPECT_EQ(L"riddle2.bmp", probe().getRiddlePicture());
    EXPECT_TRUE(probe().isPanelShown());
    EXPECT_TRUE(context->cameraLocked());
    EXPECT_VECTOR_NEAR(ahead(p, h, 40), probe().getRiddlePlate()->position(), 1e-3);

    press(ANSWER_2, 20);
    EXPECT_EQ(2, probe().getCurrentRiddle());
    press(ANSWER_1, 20);
    EXPECT_EQ(3, probe().getCurrentRiddle());
    EXPECT_EQ(L"riddle3.bmp", probe().getRiddlePicture());
    EXPECT_FALSE(probe().isSolved(RIDDLE_ROOM));
    press(ANSWER_3, 20);
    EXPECT_EQ(4, probe().getCurrentRiddle());
    EXPECT_EQ(L"riddleu.bmp", probe().getRiddlePicture());
    EXPECT_EQ(L"resources\\textures\\riddleu.bmp", textureFile(L"riddleu.bmp"));
    EXPECT_EQ(probe().getTexture(L"riddleu.bmp"),
              static_cast<Object*>(probe().getRiddlePlate())->getTexture());
    EXPECT_TRUE(probe().isSolved(RIDDLE_ROOM));

    // Put away, the light stays to light the room for the next showing.
    press(EXAMINE);
    EXPECT_FALSE(context->cameraLocked());
    EXPECT_NEAR(p.y + 500, probe().getRiddlePlate()->position().y, 1e-3);
    EXPECT_VECTOR_NEAR(ahead(p, h, -40), probe().getRiddleRoomLight()->position(), 1e-3);
    standAt(Vector(RIDDLE_SPOT.x + 20, 90, RIDDLE_SPOT.z + 10));
    press(EXAMINE);
    EXPECT_VECTOR_NEAR(ahead(p, h, -40), probe().getRiddleRoomLight()->position(), 1e-3);
}

TEST_F(DesignTest, ShowingPicturesOverAndOverKeepsOneTexturePerPicture) {
    standAt(RIDDLE_SPOT);
    press(EXAMINE);
    press(EXAMINE);
    const int textures = textureCount(scene);
    for (int i = 0; i < 100; ++i) {
        press(EXAMINE);
        press(EXAMINE);
    }
    EXPECT_EQ(textures, textureCount(scene));
    // Every riddle and the end picture: each adds its texture once.
    press(EXAMINE);
    press(ANSWER_2, 20);
    press(ANSWER_1, 20);
    press(ANSWER_3, 20);
    for (int i = 0; i < 50; ++i)
        press(EXAMINE);
    EXPECT_EQ(textures + 3, textureCount(scene));

    // Swapping the puzzle pictures back and forth likewise.
    if (context->cameraLocked())
        press(EXAMINE);
    for (int i = 0; i < 30; ++i) {
        standAt(PYRAMID_SPOT);
        press(EXAMINE);
        press(EXAMINE);
        standAt(ZOMBIE_SPOT);
        press(EXAMINE);
        press(EXAMINE);
    }
    EXPECT_EQ(textures + 3 + 4, textureCount(scene));
    EXPECT_EQ("", errorLog());
}

TEST_F(DesignTest, TheExitNeedsAllThreeRooms) {
    solvePuzzle(ZOMBIE_SPOT);
    solveRiddles();
    ASSERT_TRUE(probe().isSolved(ZOMBIE_ROOM));
    ASSERT_TRUE(probe().isSolved(RIDDLE_ROOM));
    standAt(EXIT_SPOT);
    press(EXAMINE); // outside every room: nothing but the key time
    for (int i = 0; i < 5; ++i)
        frame(clock += 20);
    EXPECT_FALSE(probe().hasEnded());
    EXPECT_FALSE(context->cameraLocked());
    EXPECT_EQ(BLACK_BACKGROUND, probe().getBoardPicture());

    solvePuzzle(PYRAMID_SPOT);
    standAt(EXIT_SPOT);
    turn(200);
    const Vector p = position();
    const Vector h = heading();
    const unsigned escape = clock += 20;
    frame(escape);
    EXPECT_TRUE(probe().hasEnded());
    EXPECT_TRUE(context->cameraLocked());
    EXPECT_EQ(END, probe().getBoardPicture());
    EXPECT_EQ(probe().getTexture(END), static_cast<Object*>(probe().getBoard())->getTexture());
    EXPECT_FALSE(probe().isLeftSoundOn());
    EXPECT_FALSE(probe().isRightSoundOn());
    EXPECT_TRUE(probe().isBackgroundSoundOn());
    // The picture faces the player 47 units ahead, lit from 40 units behind.
    EXPECT_VECTOR_NEAR(ahead(p, h, 47), probe().getBoard()->position(), 1e-3);
    EXPECT_VECTOR_NEAR(-1.0f * h, probe().getBoard()->orientation('z'), 1e-4);
    EXPECT_VECTOR_NEAR(ahead(p, h, -40), probe().getExitLight()->position(), 1e-3);
    EXPECT_TRUE(probe().isExitLightOn());

    // The examine key no longer frees the camera, and it restarts the wait.
    press(EXAMINE, 5000);
    EXPECT_TRUE(context->cameraLocked());
    const unsigned restarted = clock;
    frame(clock = restarted + 9999);
    EXPECT_FALSE(probe().isDaysLater());
    frame(clock = restarted + 10000);
    EXPECT_TRUE(probe().isDaysLater());
    EXPECT_EQ(DAYS_LATER, probe().getBoardPicture());
    EXPECT_FALSE(probe().isBackgroundSoundOn());
    EXPECT_TRUE(probe().isNewsSoundOn());

    const unsigned second = clock;
    frame(clock = second + 22700);
    EXPECT_FALSE(probe().isNewsStopped());
    frame(clock = second + 22701);
    EXPECT_TRUE(probe().isNewsStopped());
    EXPECT_FALSE(probe().isNewsSoundOn());
    EXPECT_EQ(DAYS_LATER, probe().getBoardPicture());

    // Escaped, the player is not caught by the time limit any more.
    frame(clock = 1000 + TIME_LIMIT + 1000);
    EXPECT_FALSE(probe().isTimeUp());
    EXPECT_EQ(DAYS_LATER, probe().getBoardPicture());
}

TEST_F(DesignTest, TimeRunsOutFromTheFirstUpdate) {
    frame(clock); // the first frame starts the clock
    standAt(ZOMBIE_SPOT);
    press(EXAMINE);
    ASSERT_TRUE(probe().isPanelShown());
    const Vector p = position();
    const Vector h = heading();

    frame(1000 + TIME_LIMIT - 1);
    EXPECT_FALSE(probe().isTimeUp());
    frame(clock = 1000 + TIME_LIMIT);
    EXPECT_TRUE(probe().isTimeUp());
    EXPECT_TRUE(probe().hasEnded());
    EXPECT_TRUE(context->cameraLocked());
    EXPECT_EQ(GAME_OVER, probe().getBoardPicture());
    EXPECT_VECTOR_NEAR(ahead(p, h, 47), probe().getBoard()->position(), 1e-3);
    // The puzzle leaves the game-over picture clear, and its light goes home.
    EXPECT_FALSE(probe().isPanelShown());
    for (int d = 0; d < 3; ++d)
        EXPECT_VECTOR_NEAR(raised(ahead(p, h, 40 - d)), probe().getDisc(d)->position(), 1e-3);
    EXPECT_VECTOR_NEAR(Vector(205, 95, 69), probe().getZombieRoomLight()->position(), 1e-3);
    EXPECT_TRUE(probe().isExitLightOn());
    EXPECT_TRUE(probe().isGameOverSoundOn());
    EXPECT_FALSE(probe().isBackgroundSoundOn());
    EXPECT_FALSE(probe().isLeftSoundOn());
    EXPECT_FALSE(probe().isRightSoundOn());

    // Examining again keeps the ending and the lock.
    press(EXAMINE, 1000);
    EXPECT_TRUE(context->cameraLocked());
    EXPECT_EQ(GAME_OVER, probe().getBoardPicture());

    // A reconfiguration does not give the time back, and the ending stays as it was.
    design->reset(clock += 1000);
    EXPECT_FALSE(context->cameraLocked());
    EXPECT_FALSE(probe().isTimeUp());
    frame(clock += 20);
    EXPECT_TRUE(probe().isTimeUp());
    EXPECT_TRUE(context->cameraLocked());
    EXPECT_TRUE(probe().isGameOverSoundOn());
    EXPECT_FALSE(probe().isBackgroundSoundOn());
    frame(clock += 1000);
    EXPECT_TRUE(probe().isExitLightOn());
}

TEST_F(DesignTest, ResetRestartsThePuzzlesButNotTheClock) {
    frame(clock);
    standAt(ZOMBIE_SPOT);
    press(EXAMINE);
    const Vector p = position();
    const Vector h = heading();

    design->reset(clock += 100000);
    EXPECT_FALSE(context->cameraLocked());
    EXPECT_FALSE(probe().isPanelShown());
    EXPECT_GE(probe().getBoard()->position().y, p.y + 500);
    EXPECT_GE(probe().getDisc(0)->position().y, p.y + 500);
    // The room light went home with the picture.
    EXPECT_VECTOR_NEAR(Vector(205, 95, 69), probe().getZombieRoomLight()->position(), 1e-3);
    // The time played is kept; the 100 s in the dialog do not count.
    EXPECT_EQ(250u, probe().getPlayedTime());

    // The next examination deals afresh and shows the puzzle as before.
    press(EXAMINE);
    EXPECT_TRUE(probe().isPanelShown());
    EXPECT_VECTOR_NEAR(ahead(p, h, 47), probe().getBoard()->position(), 1e-3);
    EXPECT_VECTOR_NEAR(ahead(p, h, 40), probe().getDisc(0)->position(), 1e-3);
    EXPECT_VECTOR_NEAR(ahead(p, h, 7), probe().getZombieRoomLight()->position(), 1e-3);

    frame(1000 + 100000 + TIME_LIMIT - 1);
    EXPECT_FALSE(probe().isTimeUp());
    frame(1000 + 100000 + TIME_LIMIT);
    EXPECT_TRUE(probe().isTimeUp());
}

TEST_F(DesignTest, AfterAnEscapeAReconfigurationMakesThePuzzlesPlayableAgain) {
    const Matrix upright = probe().getBoard()->rotation();
    solvePuzzle(ZOMBIE_SPOT);
    solveRiddles();
    solvePuzzle(PYRAMID_SPOT);
    standAt(EXIT_SPOT);
    frame(clock += 20);
    ASSERT_TRUE(probe().hasEnded());

    design->reset(clock += 1000);
    EXPECT_FALSE(context->cameraLocked());
    EXPECT_FALSE(probe().hasEnded());
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(probe().isSolved(r));
    // The board stands as it was made, no longer turned to the player of the ending.
    const Matrix board = probe().getBoard()->rotation();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(upright.m[r][c], board.m[r][c], 1e-5);

    standAt(ZOMBIE_SPOT);
    const Vector p = position();
    press(EXAMINE);
    EXPECT_TRUE(context->cameraLocked());
    EXPECT_TRUE(probe().isPanelShown());
    EXPECT_VECTOR_NEAR(ahead(p, heading(), 47), probe().getBoard()->position(), 1e-3);
    // The clock of the first game still runs.
    frame(clock += probe().timeLeft());
    EXPECT_TRUE(probe().isTimeUp());
}

// The discs answer only to a puzzle on show in its own room: not at the start, not in the riddle
// room, not with the puzzle put away.
TEST_F(DesignTest, DiscsTurnOnlyWithAPuzzleOnShowInItsRoom) {
    const Vector plate = probe().getSolvedPlate()->position();
    const unsigned keyTime = probe().getKeyTime();
    auto fourTurnsChangeNothing = [&](const char* where) {
        SCOPED_TRACE(where);
        for (int i = 0; i < 4; ++i)
            press(ROTATE);
        press(SELECT);
        for (int r : {ZOMBIE_ROOM, PYRAMID_ROOM})
            EXPECT_FALSE(probe().isSolved(r)) << r;
        EXPECT_VECTOR_NEAR(plate, probe().getSolvedPlate()->position(), 1e-3);
        EXPECT_EQ(0, probe().getSelectedDisc());
    };
    fourTurnsChangeNothing("at the start");
    EXPECT_EQ(keyTime, probe().getKeyTime()) << "an ignored press is no key action";
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(0, probe().getDiscTurns(ZOMBIE_ROOM, d));

    standAt(RIDDLE_SPOT);
    press(EXAMINE);
    fourTurnsChangeNothing("with a riddle on show");
    EXPECT_FALSE(probe().isSolved(RIDDLE_ROOM));
    press(EXAMINE);

    standAt(ZOMBIE_SPOT);
    press(EXAMINE);
    int turns[3];
    for (int d = 0; d < 3; ++d)
        turns[d] = probe().getDiscTurns(d);
    press(EXAMINE);
    fourTurnsChangeNothing("with the puzzle put away");
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(turns[d], probe().getDiscTurns(d));

    // On show, they turn.
    press(EXAMINE);
    press(ROTATE);
    EXPECT_EQ((turns[0] + 1) % 4, probe().getDiscTurns(0));
}

// Solving one puzzle room leaves the other's discs, selection and picture as they were.
TEST_F(DesignTest, EachPuzzleRoomKeepsItsOwnDiscs) {
    standAt(ZOMBIE_SPOT);
    press(EXAMINE);
    press(SELECT);
    press(ROTATE);
    int turns[3];
    Matrix faces[3];
    for (int d = 0; d < 3; ++d) {
        turns[d] = probe().getDiscTurns(d);
        faces[d] = probe().getDisc(d)->rotation();
    }
    ASSERT_FALSE(turns[0] == 0 && turns[1] == 0 && turns[2] == 0);
    press(EXAMINE);

    // The pyramid room's discs show its own deal, not the zombie room's turns.
    standAt(PYRAMID_SPOT);
    press(EXAMINE);
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(probe().getDiscTurns(PYRAMID_ROOM, d), probe().getShownTurns(d)) << d;
    press(EXAMINE);
    solvePuzzle(PYRAMID_SPOT);
    ASSERT_TRUE(probe().isSolved(PYRAMID_ROOM));
    EXPECT_EQ(0, probe().getDiscTurns(PYRAMID_ROOM, 0) + probe().getDiscTurns(PYRAMID_ROOM, 1) +
                     probe().getDiscTurns(PYRAMID_ROOM, 2));

    standAt(ZOMBIE_SPOT);
    press(EXAMINE);
    EXPECT_FALSE(probe().isSolved(ZOMBIE_ROOM));
    EXPECT_EQ(1, probe().getSelectedDisc());
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(turns[d], probe().getDiscTurns(d)) << d;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(faces[d].m[r][c], probe().getDisc(d)->rotation().m[r][c], 1e-4) << d;
    }
    // Solved on its own, the zombie room leaves the pyramid room solved.
    for (int d = 0; d < 3 && !probe().isSolved(ZOMBIE_ROOM); ++d)
        turnHome(d);
    EXPECT_TRUE(probe().isSolved(ZOMBIE_ROOM));
    EXPECT_TRUE(probe().isSolved(PYRAMID_ROOM));
}

// A held key acts once, when it goes down; the key gap still holds between accepted presses.
TEST_F(DesignTest, AHeldKeyActsOnce) {
    standAt(ZOMBIE_SPOT);
    // Holds the key through frames of 10 ms; answers in how many the picture was not up.
    auto holdFor = [&](int action, unsigned ms) {
        int hidden = 0;
        hold(action, true);
        for (unsigned t = 0; t <= ms; t += 10) {
            frame(clock += 10);
            hidden += !probe().isPanelShown();
        }
        hold(action, false);
        frame(clock += 10);
        return hidden;
    };
    EXPECT_EQ(0, holdFor(EXAMINE, 600)) << "R held for 600 ms shows the picture and leaves it up";
    EXPECT_TRUE(probe().isPanelShown());
    EXPECT_TRUE(context->cameraLocked());
    const int turns = probe().getDiscTurns(0);
    holdFor(ROTATE, 600);
    EXPECT_EQ((turns + 1) % 4, probe().getDiscTurns(0));
    holdFor(SELECT, 600);
    EXPECT_EQ(1, probe().getSelectedDisc());

    // Pressed within 200 ms of the last accepted press: ignored, also when held on past them.
    press(SELECT);
    EXPECT_EQ(2, probe().getSelectedDisc());
    press(SELECT, 150);
    EXPECT_EQ(2, probe().getSelectedDisc());
    hold(SELECT, true);
    frame(clock += 30);
    frame(clock += 300);
    hold(SELECT, false);
    frame(clock);
    EXPECT_EQ(2, probe().getSelectedDisc());
    press(SELECT, 200);
    EXPECT_EQ(0, probe().getSelectedDisc());
}

// Only time with the game active counts toward the limit: a pause (the focus away) ends in
// restore and a reconfiguration in reset, and the time between is not played.
TEST_F(DesignTest, PausedTimeDoesNotCount) {
    frame(clock);
    frame(clock += 1000);
    EXPECT_EQ(TIME_LIMIT - 1000, probe().timeLeft());
    design->restore(clock += 10000); // 10 s with the focus away
    frame(clock += 20);
    EXPECT_EQ(TIME_LIMIT - 1020, probe().timeLeft());
    design->reset(clock += 60000); // a minute in the dialog
    frame(clock += 20);
    EXPECT_EQ(TIME_LIMIT - 1040, probe().timeLeft());

    frame(clock += TIME_LIMIT - 1041);
    EXPECT_FALSE(probe().isTimeUp());
    EXPECT_EQ(1u, probe().timeLeft());
    frame(clock += 1);
    EXPECT_TRUE(probe().isTimeUp());
    EXPECT_EQ(0u, probe().timeLeft());
    EXPECT_EQ(GAME_OVER, probe().getBoardPicture());
}

struct ExitStep {
    const char* what;
    Vector from, to;
    bool ends;
};

// The exit counts the path walked since the last frame: a step over it, shallower than one frame's
// walk, starts the ending as surely as a step into it.
TEST_F(DesignTest, AStepAcrossTheExitStartsTheEnding) {
    const ExitStep steps[] = {
        {"beside it, along z", {390, 90, -320}, {390, 90, -360}, false},
        {"short of it", {440, 90, -300}, {440, 90, -328}, false},
        {"corner missed", {395, 90, -360}, {410, 90, -356}, false},
        {"30 units across z", {440, 90, -327}, {440, 90, -357}, true},
        {"across x", {380, 90, -340}, {500, 90, -340}, true},
        {"across a corner", {460, 90, -320}, {490, 90, -350}, true},
        {"into it", {440, 90, -320}, {440, 90, -340}, true},
    };
    for (const ExitStep& step : steps) {
        SCOPED_TRACE(step.what);
        design->reset(clock += 20); // unlocks and clears the ending; the rooms are solved again
        solvePuzzle(ZOMBIE_SPOT);
        solveRiddles();
        solvePuzzle(PYRAMID_SPOT);
        // From the rooms by way of a spot north of the exit, so that no jump crosses it.
        standAt(Vector(300, 90, -200));
        frame(clock += 20);
        standAt(step.from);
        frame(clock += 20);
        ASSERT_FALSE(probe().hasEnded());
        standAt(step.to);
        frame(clock += 20);
        EXPECT_EQ(step.ends, probe().hasEnded());
        EXPECT_EQ(step.ends, context->cameraLocked());
    }
}

// Walking through the exit with the camera's own step: 25 units a frame at ten frames a second,
// over a zone 24 units deep.
TEST_F(DesignTest, WalkingThroughTheExitAtTenFramesASecondEndsTheGame) {
    solvePuzzle(ZOMBIE_SPOT);
    solveRiddles();
    solvePuzzle(PYRAMID_SPOT);
    standAt(Vector(440, 90, -328.5f));
    frame(clock += 100);
    hold(1, true); // walk back: towards -z
    viewing->update(viewClock += 100);
    hold(1, false);
    ASSERT_NEAR(-353.5f, position().z, 1e-3) << "the step lands beyond the exit";
    frame(clock += 100);
    EXPECT_TRUE(probe().hasEnded());
    EXPECT_EQ(END, probe().getBoardPicture());
    // The ending goes on though the step ended outside the zone.
    frame(clock += DAYS_LATER_DELAY);
    EXPECT_TRUE(probe().isDaysLater());
}

enum class Reconfigured { AFTER_THE_BROADCAST, BEFORE_THE_BROADCAST, DURING_THE_BROADCAST };

// However often the game was reconfigured, the broadcast stops 22.7 s after its picture.
TEST_F(DesignTest, TheBroadcastAlwaysStops) {
    for (const Reconfigured when :
         {Reconfigured::AFTER_THE_BROADCAST, Reconfigured::BEFORE_THE_BROADCAST,
          Reconfigured::DURING_THE_BROADCAST}) {
        SCOPED_TRACE(static_cast<int>(when));
        design->reset(clock += 20);
        auto escape = [&] {
            solvePuzzle(ZOMBIE_SPOT);
            solveRiddles();
            solvePuzzle(PYRAMID_SPOT);
            standAt(EXIT_SPOT);
            frame(clock += 20);
            ASSERT_TRUE(probe().hasEnded());
        };
        escape();
        if (when == Reconfigured::BEFORE_THE_BROADCAST) {
            design->reset(clock += 3000);
            escape();
        }
        frame(clock += DAYS_LATER_DELAY);
        ASSERT_TRUE(probe().isDaysLater());
        ASSERT_TRUE(probe().isNewsSoundOn());
        const unsigned picture = clock;
        if (when == Reconfigured::DURING_THE_BROADCAST)
            design->reset(clock += 5000);
        if (when == Reconfigured::AFTER_THE_BROADCAST) {
            frame(clock = picture + BROADCAST_LENGTH + 1);
            ASSERT_FALSE(probe().isNewsSoundOn());
            design->reset(clock += 1000);
            escape();
            frame(clock += DAYS_LATER_DELAY);
            ASSERT_TRUE(probe().isNewsSoundOn());
            const unsigned second = clock;
            frame(clock = second + BROADCAST_LENGTH);
            EXPECT_TRUE(probe().isNewsSoundOn());
            frame(clock = second + BROADCAST_LENGTH + 1);
            EXPECT_FALSE(probe().isNewsSoundOn());
            EXPECT_TRUE(probe().isNewsStopped());
            continue;
        }
        frame(clock = picture + BROADCAST_LENGTH);
        EXPECT_TRUE(probe().isNewsSoundOn());
        frame(clock = picture + BROADCAST_LENGTH + 1);
        EXPECT_FALSE(probe().isNewsSoundOn());
        EXPECT_TRUE(probe().isNewsStopped());
    }
}

// The panel names the keys bound now: after the dialog's Go (a reset) it follows a re-binding.
TEST_F(DesignTest, ThePanelNamesTheBoundKeys) {
    const std::wstring before = probe().getPanelText()->getText();
    context->setBinding(ROTATE, 6);    // G
    context->setBinding(EXAMINE, 52);  // PageUp
    context->setBinding(0, 50);        // Up
    context->setBinding(ANSWER_3, 79); // +
    EXPECT_EQ(before, probe().getPanelText()->getText());
    design->reset(clock += 20);
    EXPECT_EQ(probe().getPanelText(), textAt(hud, 0));
    const std::vector<std::wstring> lines = panelLines(probe().getPanelText()->getText());
    ASSERT_EQ(18u, lines.size());
    auto spaces = [](size_t n) { return std::wstring(n, L' '); };
    // A longer key name takes its room from the run of spaces.
    EXPECT_EQ(L"   Up - Forward" + spaces(35) + L"Info textbox toggle: F", lines[13]);
    EXPECT_EQ(L"   S - Backward" + spaces(34) + L"Display/hide the puzzle/riddle: PageUp",
              lines[14]);
    EXPECT_EQ(L"   A - Move left" + spaces(37) + L"Rotate puzzle section: G", lines[15]);
    EXPECT_EQ(L"   Freelook: Mouse" + spaces(28) + L"Answer the riddle: 1, 2, + and 4", lines[17]);
}

// Once the time is up, the exit no longer starts the escape, even with every room solved.
TEST_F(DesignTest, TheExitDoesNotOpenOnceTheTimeIsUp) {
    frame(clock);
    solvePuzzle(ZOMBIE_SPOT);
    solveRiddles();
    solvePuzzle(PYRAMID_SPOT);
    frame(clock = 1000 + TIME_LIMIT);
    ASSERT_TRUE(probe().isTimeUp());
    // Carried into the exit though the camera is locked.
    const Vector p = position();
    probe().getCamera()->translate(EXIT_SPOT.x - p.x, 0, EXIT_SPOT.z - p.z);
    for (int i = 0; i < 3; ++i)
        frame(clock += DAYS_LATER_DELAY);
    EXPECT_EQ(GAME_OVER, probe().getBoardPicture());
    EXPECT_FALSE(probe().isDaysLater());
    EXPECT_FALSE(probe().isNewsSoundOn());
}

// A level's lamps: each a row, lit where the level puts it, after the game's own lights.
constexpr Lamp LAMPS[] = {{{300, 95, 200}, 0.2f, 0.4f, 1, 120}};
constexpr LevelDescription LIT_LEVEL = shippedLevelWith(level::ROOMS, LAMPS);

class LampTest : public DesignTest {
protected:
    LampTest() { played = &LIT_LEVEL; }
};

TEST_F(LampTest, ALampOfTheLevelShinesWhereItStands) {
    ASSERT_EQ(8, lightCount(lighting));
    iLight* const lamp = lightAt(lighting, 7);
    EXPECT_EQ(POINT_LIGHT, lamp->type());
    EXPECT_FLOAT_EQ(120, lamp->range());
    EXPECT_VECTOR_NEAR(Vector(300, 95, 200), lamp->position(), 1e-4);
}

} // namespace
