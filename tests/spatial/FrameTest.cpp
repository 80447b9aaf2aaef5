/*
 * Checks how a Frame's position and axes respond to moves, turns and another frame's placement,
 * and how they read as text. The expected values are worked out by hand. Turns go through float
 * sines and cosines, so most turned results are compared within a tolerance.
 */
#include "core/Frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr float PI = 3.14159265f;

TEST(Frame, StartsAtTheOriginAlignedWithTheWorld) {
    const Frame frame;
    EXPECT_EQ(frame.position().x, 0);
    EXPECT_EQ(frame.orientation('x').x, 1);
    EXPECT_EQ(frame.orientation('q').x, 0);
    EXPECT_EQ(frame.orientation('q').y, 0);
    EXPECT_EQ(frame.orientation('q').z, 0);
    const Matrix w = frame.world();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(w.m[r][c], r == c ? 1.0f : 0.0f);
}

TEST(Frame, TurningInPlaceKeepsThePositionAndTurnsAboutTheParentsAxes) {
    Frame frame;
    frame.translate(0, 0, 5);
    frame.rotateY(PI);
    EXPECT_NEAR(frame.position().z, 5, 1e-6f);

    // rotateX after a turn about y turns about the world's x, not the frame's own.
    Frame turned;
    turned.rotateY(PI / 2); // own z now points along -x
    // The own z lies on the world's x axis, so this turn leaves it there; a turn about the frame's
    // own x would swing it away.
    turned.rotateX(PI / 2);
    const Vector z = turned.orientation('z');
    EXPECT_NEAR(z.x, -1, 1e-5f);
    EXPECT_NEAR(z.y, 0, 1e-5f);
    EXPECT_NEAR(z.z, 0, 1e-5f);
}

TEST(Frame, TransformByBakesInTheOthersPlacement) {
    Frame other;
    other.translate(10, 0, 0);
    Frame frame;
    frame.translate(1, 2, 3);
    frame.transformBy(other);
    EXPECT_NEAR(frame.position().x, 11, 1e-6f);
    EXPECT_NEAR(frame.position().y, 2, 1e-6f);
    EXPECT_NEAR(frame.position().z, 3, 1e-6f);

    // A turned parent carries the child's offset round with it.
    Frame turnedParent;
    turnedParent.rotateY(PI / 2);
    turnedParent.translate(10, 0, 0);
    Frame child;
    child.translate(1, 0, 0);
    // The child's (1, 0, 0) is first turned to (0, 0, 1), then moved by 10 along x, which gives
    // (10, 0, 1).
    child.transformBy(turnedParent);
    EXPECT_NEAR(child.position().x, 10, 1e-5f);
    EXPECT_NEAR(child.position().z, 1, 1e-5f);
    EXPECT_NEAR(child.orientation('x').z, 1, 1e-5f);
}

TEST(Frame, WorldAlwaysReportsAUnitW) {
    Frame frame;
    Matrix m(1);
    m.m[3][3] = 0;
    frame.setMatrix(m);
    EXPECT_EQ(frame.world().m[3][3], 1);
}

TEST(Frame, TextFormsCutTowardsZero) {
    wchar_t buffer[256] = L"untouched";
    // A null frame leaves the buffer as it was, so this check has to come before a call that
    // writes to it.
    EXPECT_EQ(std::wstring(positionText(buffer, nullptr)), L"untouched");
    Frame frame;
    frame.translate(-0.9f, 2.99f, 7.5f);
    EXPECT_EQ(std::wstring(positionText(buffer, &frame)), L"0, 2, 7");
    Frame start;
    start.translate(-145, 90, -50);
    EXPECT_EQ(std::wstring(positionText(buffer, &start)), L"-145, 90, -50");
    Frame turned;
    turned.rotateY(PI / 2);
    // Axis parts are printed times 100, and the quarter turn's tiny cosine cuts to a plain 0.
    EXPECT_EQ(std::wstring(xAxisText(buffer, &turned)), L"0, 0, 100");
    EXPECT_EQ(std::wstring(zAxisText(buffer, &turned)), L"-100, 0, 0");
}

} // namespace
