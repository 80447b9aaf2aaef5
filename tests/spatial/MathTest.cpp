/*
 * Pins down the conventions of the vector and matrix functions: vectors multiply from the left,
 * the rows hold the axes, and the turns have a fixed direction. Results are compared part by part
 * within a small tolerance, except where an exact value is the point.
 */
#include "core/Math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float PI = 3.14159265f;

void expectNear(const Vector& actual, const Vector& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Math, NormalLeavesTheZeroVectorAlone) {
    expectNear(normal({0, 0, 0}), {0, 0, 0});
    // The length is 5, so the parts become 3/5 and 4/5.
    expectNear(normal({3, 0, 4}), {0.6f, 0, 0.8f});
    expectNear(cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
}

TEST(Math, DefaultMatrixIsZeroAndDiagonalKeepsW) {
    expectNear(Vector(5, 6, 7) * Matrix(), {0, 0, 0});
    const Matrix d(2);
    EXPECT_EQ(d.m[3][3], 1);
    expectNear(Vector(1, 2, 3) * d, {2, 4, 6});
}

TEST(Math, AxisOfAnUnknownLetterIsZero) {
    Matrix m(1);
    m.rotateY(0.3f);
    expectNear(axis(m, 'w'), {0, 0, 0});
    expectNear(axis(m, 'x'), {std::cos(0.3f), 0, std::sin(0.3f)});
}

TEST(Math, RotateYKeepsTranslationAndTurnsXTowardsZ) {
    Matrix m(1);
    m.translate(1, 2, 3);
    m.rotateY(PI / 2);
    expectNear(translationOf(m), {1, 2, 3});
    expectNear(axis(m, 'x'), {0, 0, 1});
    // The arbitrary-axis rotation turns the other way about y.
    expectNear(Vector(1, 0, 0) * rotation({0, 1, 0}, PI / 2), {0, 0, -1});
    // ...but agrees about x and z.
    Matrix rx(1);
    rx.rotateX(0.7f);
    Matrix rz(1);
    rz.rotateZ(0.7f);
    const Matrix ax = rotation({1, 0, 0}, 0.7f), az = rotation({0, 0, 1}, 0.7f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(rx.m[r][c], ax.m[r][c], 1e-6f);
            EXPECT_NEAR(rz.m[r][c], az.m[r][c], 1e-6f);
        }
}

TEST(Math, ScaleAndTranslateKeepTheirMeaningOnPlacedMatrices) {
    Matrix m(1);
    m.translate(5, 0, 0);
    m.scale(2, 2, 2);
    // The scale changes the axes but not the placement: the 5 does not become 10.
    expectNear(translationOf(m), {5, 0, 0});
    expectNear(axis(m, 'y'), {0, 2, 0});

    Matrix turned(1);
    turned.rotateY(0.4f);
    turned.rotateX(1.1f);
    turned.translate(1, 2, 3);
    // Moves add up along the world's axes even after the turns: 1 - 4, 2 + 5 and 3 + 0.5.
    turned.translate(-4, 5, 0.5f);
    expectNear(translationOf(turned), {-3, 7, 3.5f});
}

TEST(Math, DegreesUseTheTenDigitConstant) {
    // Compared exactly: the product is formed in double and narrowed to float once.
    EXPECT_EQ(degToRad(180), static_cast<float>(180 * 0.0174532925));
}

TEST(Math, ViewOfTheOriginLookingAlongZIsTheIdentity) {
    // The second argument is a direction, not a point to look at: the eye at (10, 0, 0) below
    // passes the same (0, 0, 1) and still looks straight along z.
    const Matrix v = view({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(v.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f);
    // An eye at (10, 0, 0) sees the origin 10 units to its left.
    expectNear(Vector(0, 0, 0) * view({10, 0, 0}, {0, 0, 1}, {0, 1, 0}), {-10, 0, 0});
}

} // namespace
