// Cameras and the Viewing coordinator, driven through a real Context: movement, turning, the
// floor, the lock, the published vectors and the position text.
#include "spatial/Camera.h"
#include "core/Context.h"
#include "core/Frame.h"
#include "hud/HUD.h"
#include "hud/HUDProbe.h"
#include "hud/Text.h"
#include "spatial/Viewing.h"
#include "spatial/ViewingProbe.h"
#include "tests/scene/ErrorLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

namespace {

constexpr float EPS = 1e-4f;

void expectVector(const Vector& v, float x, float y, float z, float eps = EPS) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

class CameraTest : public ::testing::Test {
protected:
    iContext* context = nullptr;
    iViewing* viewing = nullptr;
    iCamera* camera = nullptr;

    void SetUp() override {
        errorlog::clear();
        context = CreateContext();
        viewing = CreateViewing(context);
        camera = CreateCamera(context);
    }
    void TearDown() override {
        viewing->Delete(); // deletes the camera
        context->Delete();
    }
    void hold(std::initializer_list<int> actions) {
        for (int action = 0; action < 4; ++action)
            context->setState(KeyStates, context->binding(action), 0);
        for (int action : actions)
            context->setState(KeyStates, context->binding(action), 1);
    }
    void mouse(int x, int y) {
        context->set(MouseX, x);
        context->set(MouseY, y);
    }
};

TEST_F(CameraTest, NoInputPublishesThePlaceAndTheRestingAxes) {
    camera->translate(3, 4, 5);
    context->setVector(CameraHeading, 9, 9, 9);
    camera->update(20);
    expectVector(camera->position(), 3, 4, 5);
    expectVector(context->getVector(CameraPosition), 3, 4, 5);
    expectVector(context->getVector(CameraHeading), 0, 0, 1);
    expectVector(context->getVector(CameraUp), 0, 1, 0);
}

// A clock that went back (the viewing kept another clock's time) walks nothing without input.
TEST_F(CameraTest, NoInputStaysPutWhateverTheTimeSinceTheLastFrame) {
    camera->translate(3, 4, 5);
    for (const int delta : {0, -1, -984, 20})
        camera->update(delta);
    expectVector(camera->position(), 3, 4, 5);
}

TEST_F(CameraTest, MovementActionsOverATwentyMillisecondFrame) {
    struct Case {
        std::initializer_list<int> held;
        float x, z;
    };
    const Case cases[] = {
        {{0}, 0, 5},    {{1}, 0, -5},   {{2}, -5, 0},   {{3}, 5, 0},
        {{0, 1}, 0, 0}, {{2, 3}, 0, 0}, {{0, 3}, 5, 5},
    };
    for (const Case& c : cases) {
        camera->setMatrix(Matrix(1));
        hold(c.held);
        camera->update(20);
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.z);
        expectVector(camera->position(), c.x, 0, c.z);
        expectVector(context->getVector(CameraPosition), c.x, 0, c.z);
    }
}

TEST_F(CameraTest, ShortFramesWalkAsFastPerMillisecondAsLongOnes) {
    hold({0});
    for (int i = 0; i < 4; ++i)
        camera->update(5); // the shortest frame the engine runs
    expectVector(camera->position(), 0, 0, 5);
}

TEST_F(CameraTest, APadsSticksWalkByDeflectionAndTurnByTime) {
    struct Case {
        std::initializer_list<int> held;
        int forward, sideways;
        float x, z;
    };
    const Case cases[] = {
        {{}, 100, 0, 0, 5},  {{}, 50, 0, 0, 2.5f}, {{}, -100, -50, -2.5f, -5},
        {{0}, 100, 0, 0, 5}, // stick and key together walk no faster than one of them
        {{1}, 100, 0, 0, 0}, // the key back and the stick forward cancel
        {{}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        camera->setMatrix(Matrix(1));
        hold(c.held);
        context->set(PadForward, c.forward);
        context->set(PadSideways, c.sideways);
        camera->update(20);
        SCOPED_TRACE(std::to_string(c.forward) + " " + std::to_string(c.sideways));
        expectVector(camera->position(), c.x, 0, c.z);
    }
    context->set(PadForward, 0);
    context->set(PadSideways, 0);
    hold({});

    // Full right for 100 ms turns 12 degrees, twice as long twice as far; up looks up.
    context->set(PadYaw, 100);
    camera->update(100);
    Vector h = context->getVector(CameraHeading);
    EXPECT_NEAR(std::atan2(h.x, h.z) * 180 / 3.14159265358979, 12, 1e-3);
    context->set(PadYaw, -50);
    camera->update(200);
    h = context->getVector(CameraHeading);
    EXPECT_NEAR(std::atan2(h.x, h.z) * 180 / 3.14159265358979, 0, 1e-3);
    context->set(PadYaw, 0);
    context->set(PadPitch, -100);
    camera->update(50);
    EXPECT_NEAR(context->getVector(CameraHeading).y, std::sin(6 * 3.14159265f / 180), 1e-4);
}

// A stalled frame walks no further than 100 ms of walking, along and across, while shorter frames
// still walk their whole time.
TEST_F(CameraTest, AStalledFrameWalksAtMostATenthOfASecond) {
    struct Case {
        std::initializer_list<int> held;
        int delta;
        float x, z;
    };
    const Case cases[] = {
        {{0}, 2000, 0, 25}, {{1}, 1600, 0, -25},  {{3}, 2000, 25, 0},
        {{2}, 100, -25, 0}, {{0}, 99, 0, 24.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        camera->setMatrix(Matrix(1));
        hold(c.held);
        camera->update(c.delta);
        expectVector(camera->position(), c.x, 0, c.z);
    }
    // The same through the coordinator, whose clock passes the whole stall on.
    camera->setMatrix(Matrix(1));
    hold({0});
    viewing->update(1000);
    const float z = camera->position().z;
    viewing->update(3000);
    expectVector(camera->position(), 0, 0, z + 25);
}

TEST_F(CameraTest, HundredMouseCountsTurnTheHeadingTowardsPlusX) {
    mouse(100, 0);
    camera->update(20);
    const Vector h = context->getVector(CameraHeading);
    const double degrees = std::atan2(h.x, h.z) * 180 / 3.14159265358979;
    EXPECT_NEAR(degrees, 6.75, 1e-3);
    EXPECT_NEAR(h.y, 0, EPS);
    expectVector(context->getVector(CameraUp), 0, 1, 0);

    // The turn accumulates: the same motion again doubles it, and walking follows the heading.
    hold({0});
    camera->update(20);
    const Vector h2 = context->getVector(CameraHeading);
    EXPECT_NEAR(std::atan2(h2.x, h2.z) * 180 / 3.14159265358979, 13.5, 1e-3);
    const Vector p = camera->position();
    EXPECT_NEAR(p.x, 5 * h2.x, EPS);
    EXPECT_NEAR(p.z, 5 * h2.z, EPS);
}

TEST_F(CameraTest, PitchDownShortensTheStepAndPassesStraightDown) {
    mouse(0, 400); // 27 degrees down
    hold({0});
    camera->update(20);
    const Vector h = context->getVector(CameraHeading);
    EXPECT_NEAR(h.y, -std::sin(27 * 3.14159265f / 180), 1e-4);
    // Walking stays level, shortened by the cosine of the pitch.
    expectVector(camera->position(), 0, 0, 5 * std::cos(27 * 3.14159265f / 180));
    EXPECT_NEAR(context->getVector(CameraUp).z, std::sin(27 * 3.14159265f / 180), 1e-4);

    // On past a quarter turn: the heading passes straight down and comes up behind.
    mouse(0, 1200); // 81 more degrees: 108 in all
    hold({});
    camera->update(20);
    const Vector behind = context->getVector(CameraHeading);
    EXPECT_LT(behind.z, -0.3f);
    EXPECT_LT(behind.y, -0.9f);
}

TEST_F(CameraTest, TheFloorHoldsForwardStepsOnly) {
    camera->translate(0, -60, 0);
    hold({3});
    camera->update(20);
    expectVector(camera->position(), 5, -60, 0);
    hold({0});
    camera->update(20);
    expectVector(camera->position(), 5, -50, 5);
}

TEST_F(CameraTest, TheLockFreezesEverything) {
    context->setState(CameraLock, 0, 1);
    context->setVector(CameraPosition, 7, 7, 7);
    context->setVector(CameraHeading, 8, 8, 8);
    context->setVector(CameraUp, 9, 9, 9);
    hold({0, 3});
    mouse(500, 500);
    camera->update(1000);
    expectVector(camera->position(), 0, 0, 0);
    expectVector(context->getVector(CameraPosition), 7, 7, 7);
    expectVector(context->getVector(CameraHeading), 8, 8, 8);
    expectVector(context->getVector(CameraUp), 9, 9, 9);

    // Nothing was stored up while locked: no turn comes out after the unlock.
    context->setState(CameraLock, 0, 0);
    hold({});
    mouse(0, 0);
    camera->update(20);
    expectVector(context->getVector(CameraHeading), 0, 0, 1);
}

TEST_F(CameraTest, TheViewingPassesTheTimeSinceItsLastUpdate) {
    viewing->update(1000);
    context->setState(CameraLock, 0, 1);
    hold({0});
    viewing->update(3000); // locked: the camera ignores the frame, the Viewing still keeps time
    context->setState(CameraLock, 0, 0);
    viewing->update(3020);
    expectVector(camera->position(), 0, 0, 5);

    viewing->restore(5000); // the paused time is not walked
    viewing->update(5020);
    expectVector(camera->position(), 0, 0, 10);
    viewing->reset(9000);
    viewing->update(9020);
    expectVector(camera->position(), 0, 0, 15);
}

TEST_F(CameraTest, ParentShiftsThePublishedPositionButNotTheText) {
    iHUD* const hud = CreateHUD(context);
    viewing->initialize(0);
    ASSERT_EQ(textCount(hud), 2);
    iText* const label = textAt(hud, 0);
    iText* const value = textAt(hud, 1);
    EXPECT_STREQ(label->getText(), L" Position: ");
    EXPECT_EQ(label->getFlags(), TEXT_CENTER);
    EXPECT_EQ(value->getText(), nullptr);

    camera->translate(-145, 90, -50);
    viewing->update(20);
    EXPECT_STREQ(value->getText(), L"-145, 90, -50");

    Frame parent;
    parent.translate(100, 0, 0);
    camera->attachTo(&parent);
    viewing->update(40);
    expectVector(context->getVector(CameraPosition), -45, 90, -50);
    EXPECT_STREQ(value->getText(), L"-145, 90, -50");
    camera->attachTo(nullptr);
    viewing->update(60);
    expectVector(context->getVector(CameraPosition), -145, 90, -50);
    hud->Delete();
}

TEST_F(CameraTest, NinthCameraIsRefusedAndAnEmptyFirstSlotUpdatesNothing) {
    iCamera* more[7];
    for (auto& c : more)
        c = CreateCamera(context);
    EXPECT_EQ(cameraCount(viewing), 8);
    iCamera* const ninth = CreateCamera(context);
    EXPECT_EQ(errorlog::count("Camera::01 Couldn't add the camera to the Viewing Coordinator"), 1);
    EXPECT_EQ(cameraCount(viewing), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(cameraAt(viewing, i), ninth);

    // Slot 0 emptied: the other cameras stay where they are and nothing is updated.
    camera->Delete();
    camera = nullptr;
    EXPECT_EQ(cameraCount(viewing), 8);
    EXPECT_EQ(cameraAt(viewing, 0), nullptr);
    hold({0});
    viewing->update(0);
    viewing->update(20);
    expectVector(more[0]->position(), 0, 0, 0);

    // The next camera fills the hole and becomes the current one.
    iCamera* const filler = CreateCamera(context);
    EXPECT_EQ(cameraAt(viewing, 0), filler);
    viewing->update(40);
    expectVector(filler->position(), 0, 0, 5);

    // Removing the last ones shrinks the count past the holes; the refused camera is ours.
    for (int i = 6; i >= 1; --i)
        more[i]->Delete();
    EXPECT_EQ(cameraCount(viewing), 2);
    ninth->Delete();
    EXPECT_EQ(cameraCount(viewing), 2);
}

TEST(CameraWithoutViewing, ReportsAndStillWorks) {
    errorlog::clear();
    iContext* const context = CreateContext();
    iCamera* const camera = CreateCamera(context);
    context->setState(KeyStates, context->binding(0), 1);
    camera->update(20);
    expectVector(camera->position(), 0, 0, 5);
    camera->Delete();
    EXPECT_EQ(errorlog::count("Camera::00 Couldn't access the Viewing Coordinator"), 1);
    EXPECT_EQ(errorlog::count("Camera::90 Couldn't access the Viewing Coordinator"), 1);
    context->Delete();
}

} // namespace
