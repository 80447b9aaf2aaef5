// A level of the tests' own: the game's level with a fourth riddle on its wall, added as one row.
// The asset generator draws its plates, and the game plays it on the real display.
#include "DesignRig.h"

#include "Pictures.h"

namespace {

constexpr Riddle FOUR_RIDDLES[] = {
    level::RIDDLES[0],
    level::RIDDLES[1],
    level::RIDDLES[2],
    {{"WHAT RUNS BUT", "NEVER WALKS?"}, {"A ZOMBIE", "A RIVER", "A CLOCK", "A RUMOUR"}, 2},
};

constexpr RoomDescription withFourRiddles(RoomDescription wall) {
    wall.riddles = FOUR_RIDDLES;
    return wall;
}

constexpr RoomDescription ROOMS[] = {level::ROOMS[0], withFourRiddles(level::ROOMS[1]),
                                     level::ROOMS[2], level::ROOMS[3]};

constexpr LevelDescription FOUR_RIDDLE_LEVEL = shippedLevelWith(ROOMS);

class FourRiddlesTest : public DesignTest {
protected:
    FourRiddlesTest() {
        devices = true;
        played = &FOUR_RIDDLE_LEVEL;
        linkGeneratedLevel(QUORVEL_RUN_DIR, false);
        // Drawn afresh each run: a plate left from an earlier run proves nothing.
        std::filesystem::remove_all("resources/textures");
        std::filesystem::create_directories("resources/textures");
        EXPECT_TRUE(assetgen::writePictures("resources/textures", FOUR_RIDDLE_LEVEL));
    }

    void SetUp() override {
        DesignTest::SetUp();
        // The very first frame draws the edges of some level textures a little differently from
        // all later ones: no shot is taken of it.
        draw("first");
    }

    // Facing the wall's riddle up close, with the answers so far.
    Shot riddleShot(const std::string& name) {
        frame(clock += 20);
        return draw(name);
    }
};

constexpr int SAME = 200; // pixels a repeated picture may differ by: edges rounded differently
constexpr int OTHER_PLATE = 5000; // a different plate changes far more

TEST_F(FourRiddlesTest, TheFourthRiddleIsOnScreenAndTakesOnlyItsAnswer) {
    standAt(RIDDLE_SPOT);
    turn(889);
    press(EXAMINE);
    for (const int answer : {ANSWER_2, ANSWER_1})
        press(answer, 20);
    ASSERT_EQ(3, probe().getCurrentRiddle());
    const Shot third = riddleShot("third");
    press(ANSWER_3, 20);
    ASSERT_EQ(4, probe().getCurrentRiddle());
    EXPECT_EQ(L"riddle4.bmp", probe().getRiddlePicture());
    EXPECT_EQ(L"resources\\textures\\riddle4.bmp", textureFile(L"riddle4.bmp"));
    EXPECT_FALSE(probe().isSolved(RIDDLE_ROOM));
    const Shot fourth = riddleShot("fourth");
    EXPECT_GT(differing(third, fourth), OTHER_PLATE) << "the fourth riddle's plate is on screen";

    // Every other answer leaves it up as it was.
    for (const int wrong : {ANSWER_1, ANSWER_3, ANSWER_4}) {
        SCOPED_TRACE(wrong);
        press(wrong, 250);
        EXPECT_EQ(4, probe().getCurrentRiddle());
        EXPECT_FALSE(probe().isRiddleSolved(4));
        EXPECT_LE(differing(fourth, riddleShot("wrong-" + std::to_string(wrong))), SAME);
    }

    press(ANSWER_2, 250);
    EXPECT_TRUE(probe().isRiddleSolved(4));
    EXPECT_TRUE(probe().isSolved(RIDDLE_ROOM));
    EXPECT_EQ(L"riddleu.bmp", probe().getRiddlePicture());
    EXPECT_GT(differing(fourth, riddleShot("solved")), OTHER_PLATE);
}

} // namespace
