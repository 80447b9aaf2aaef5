// The renderer's front end on its own, without a window: what it leaves out, which lights it
// gives each draw, and how it cuts the flashlight's rectangle out of the screen, as the plain
// draw list the back end executes.
#include "graphics/DrawList.h"
#include "graphics/ScreenStrips.h"

#include "BoxVertices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int W = 1280;
constexpr int H = 800;

// Eye at the origin looking along +z (the identity view), depth 0..1 between 1 and 2000.
Matrix projection() {
    const float ys = 1.0f / std::tan(0.45f), xs = ys * H / W;
    const float zn = 1, zf = 2000, q = zf / (zf - zn);
    return Matrix(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -q * zn, 0);
}

Bounds box(float x0, float y0, float z0, float x1, float y1, float z1) {
    Bounds b;
    b.add({x0, y0, z0});
    b.add({x1, y1, z1});
    return b;
}

DeviceLightRecord point(Vector at, float range) {
    DeviceLightRecord l;
    l.type = LIGHT_POINT;
    l.diffuse = {1, 1, 1, 1};
    l.position = at;
    l.range = range;
    l.attenuation0 = 1;
    return l;
}

// The player's flashlight: at the eye, along the view.
DeviceLightRecord flashlight(float range) {
    DeviceLightRecord l = point({0, 0, 0}, range);
    l.type = LIGHT_SPOT;
    l.direction = {0, 0, 1};
    l.theta = 0.3f;
    l.phi = 0.5f;
    l.falloff = 1;
    return l;
}

constexpr int NEAR_LIGHT = 0, FAR_LIGHT = 1, SPOT = 2;

FrontEnd frontEnd(bool withFlashlight, float spotRange = 1000) {
    FrontEnd f;
    f.setView(Matrix(1));
    f.setProjection(projection());
    f.setViewport(W, H);
    EXPECT_TRUE(f.setLight(NEAR_LIGHT, point({0, 0, 105}, 50)));
    EXPECT_TRUE(f.setLight(FAR_LIGHT, point({1000, 0, 0}, 10)));
    f.lightEnable(NEAR_LIGHT, true);
    f.lightEnable(FAR_LIGHT, true);
    if (withFlashlight) {
        EXPECT_TRUE(f.setLight(SPOT, flashlight(spotRange)));
        f.lightEnable(SPOT, true);
    }
    return f;
}

} // namespace

TEST(FrontEnd, StreamDrawsLeaveOutWhatCannotBeSeenAndTakeTheLightsThatReach) {
    const Bounds ahead = box(-10, -10, 100, 10, 10, 110);
    const struct {
        const char* what;
        Bounds bounds;
        bool culling;
        int commands;
        unsigned lights;
    } cases[] = {
        {"behind the eye", box(-10, -10, -50, 10, 10, -40), true, 0, 0},
        {"beside the view", box(3000, -10, 100, 3010, 10, 110), true, 0, 0},
        {"ahead", ahead, true, 1, 1u << NEAR_LIGHT},
        {"ahead, every light", ahead, false, 1, 1u << NEAR_LIGHT | 1u << FAR_LIGHT},
    };
    for (const auto& c : cases) {
        FrontEnd f = frontEnd(false);
        f.setLightCulling(c.culling);
        std::vector<DrawCommand> out;
        f.planStream(c.bounds, 6, 30, out);
        ASSERT_EQ(static_cast<size_t>(c.commands), out.size()) << c.what;
        for (const DrawCommand& d : out) {
            EXPECT_EQ(c.lights, d.lights) << c.what;
            EXPECT_EQ(6, d.first) << c.what;
            EXPECT_EQ(30, d.count) << c.what;
            EXPECT_FALSE(d.scissor) << c.what;
            EXPECT_EQ(-1, d.material) << c.what;
        }
    }
}

TEST(FrontEnd, FlashlightIsDrawnOnlyInItsRectangleAndTheRestOfTheScreenWithoutIt) {
    const FrontEnd f = frontEnd(true);
    int spot = -1, rect[4] = {};
    ASSERT_TRUE(f.eyeSpot(spot, rect));
    EXPECT_EQ(SPOT, spot);
    // A cone of half a radian around the view's middle: a part of the screen about its centre.
    EXPECT_LT(0, rect[0]);
    EXPECT_LT(rect[0], W / 2);
    EXPECT_GT(rect[2], W / 2);
    EXPECT_GT(W, rect[2]);
    EXPECT_LT(rect[1], H / 2);
    EXPECT_GT(rect[3], H / 2);

    std::vector<DrawCommand> out;
    f.planStream(box(-10, -10, 100, 10, 10, 110), 0, 12, out);
    ASSERT_GE(out.size(), 2u);
    std::vector<int> covered(static_cast<size_t>(W) * H, 0);
    for (size_t i = 0; i < out.size(); ++i) {
        const DrawCommand& d = out[i];
        ASSERT_TRUE(d.scissor) << i;
        // The first piece is the rectangle with the flashlight; the others are without it.
        const unsigned wanted = 1u << NEAR_LIGHT | (i == 0 ? 1u << SPOT : 0u);
        EXPECT_EQ(wanted, d.lights) << i;
        if (i == 0) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(rect[k], d.rect[k]) << k;
        }
        for (int y = d.rect[1]; y < d.rect[3]; ++y)
            for (int x = d.rect[0]; x < d.rect[2]; ++x)
                ++covered[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
    }
    for (size_t p = 0; p < covered.size(); ++p)
        ASSERT_EQ(1, covered[p]) << "pixel " << p % W << ", " << p / W;

    // A draw the flashlight does not reach is drawn once over the whole screen.
    out.clear();
    frontEnd(true, 50).planStream(box(-10, -10, 500, 10, 10, 510), 0, 12, out);
    ASSERT_EQ(1u, out.size());
    EXPECT_FALSE(out[0].scissor);
    EXPECT_EQ(0u, out[0].lights);
}

TEST(FrontEnd, LevelIsMergedByMaterialAndLightsNearestFirstWithTheFlashlightApart) {
    // Five parts of three indices each; the drawn materials are 0 and 1.
    std::vector<MeshRange> ranges;
    auto part = [&](unsigned material, float z) {
        MeshRange r;
        r.first = static_cast<int>(ranges.size()) * 3;
        r.count = 3;
        r.material = material;
        r.bounds = box(-10, -10, z, 10, 10, z + 10);
        ranges.push_back(r);
    };
    part(0, 500); // beyond the flashlight, lit by a light of its own
    part(0, 100); // nearest, in the flashlight and the near light
    part(1, 200); // in the flashlight
    part(2, 150); // a material not drawn
    part(0, -60); // behind the eye
    // In the near light beside the flashlight's cone: with the nearest part, but drawn once.
    MeshRange beside;
    beside.first = static_cast<int>(ranges.size()) * 3;
    beside.count = 3;
    beside.material = 0;
    beside.bounds = box(40, -5, 100, 50, 5, 110);
    ranges.push_back(beside);
    std::vector<unsigned> indices;
    for (unsigned i = 0; i < ranges.size() * 3; ++i)
        indices.push_back(100 + i);

    FrontEnd f = frontEnd(true, 300);
    ASSERT_TRUE(f.setLight(FAR_LIGHT, point({0, 0, 505}, 40)));
    LevelPlan plan;
    plan.reserve(ranges.size(), indices.size());
    f.planLevel(ranges, indices, Matrix(1), 2, plan);

    const std::vector<unsigned> order{103, 104, 105, 115, 116, 117, 106, 107, 108, 100, 101, 102};
    ASSERT_EQ(static_cast<int>(order.size()), plan.frameCount);
    EXPECT_EQ(order, std::vector<unsigned>(plan.frameIndices.begin(),
                                           plan.frameIndices.begin() + plan.frameCount));
    int spot = -1, rect[4] = {};
    ASSERT_TRUE(f.eyeSpot(spot, rect));
    const unsigned spotBit = 1u << SPOT, near = 1u << NEAR_LIGHT, far = 1u << FAR_LIGHT;
    // The parts the flashlight reaches: with it in its rectangle, without it in the strips
    // around, each pixel once; the rest of a group once over the whole screen.
    int strips[4][4];
    const int stripCount = stripsAround(rect, W, H, strips);
    ASSERT_GT(stripCount, 0);
    std::vector<DrawCommand> wanted;
    auto lit = [&](int first, unsigned lights, int material) {
        wanted.push_back(
            {first, 3, lights | spotBit, material, true, {rect[0], rect[1], rect[2], rect[3]}});
        for (int i = 0; i < stripCount; ++i)
            wanted.push_back({first,
                              3,
                              lights,
                              material,
                              true,
                              {strips[i][0], strips[i][1], strips[i][2], strips[i][3]}});
    };
    lit(0, near, 0);
    wanted.push_back({3, 3, near, 0, false, {}});
    lit(6, 0, 1);
    wanted.push_back({9, 3, far, 0, false, {}});
    ASSERT_EQ(wanted.size(), plan.commands.size());
    for (size_t i = 0; i < plan.commands.size(); ++i) {
        const DrawCommand& d = plan.commands[i];
        EXPECT_EQ(wanted[i].first, d.first) << i;
        EXPECT_EQ(wanted[i].count, d.count) << i;
        EXPECT_EQ(wanted[i].lights, d.lights) << i;
        EXPECT_EQ(wanted[i].material, d.material) << i;
        EXPECT_EQ(wanted[i].scissor, d.scissor) << i;
        if (d.scissor) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(wanted[i].rect[k], d.rect[k]) << i;
        }
    }

    // Planned again, the same plan: nothing is left over from the frame before.
    const std::vector<DrawCommand> first = plan.commands;
    f.planLevel(ranges, indices, Matrix(1), 2, plan);
    EXPECT_EQ(first.size(), plan.commands.size());
}

// ---------------------------------------------------------------------------------------------
TEST(FrontEnd, OnlyAClosedBoxIsTakenForOne) {
    const std::vector<float> whole = boxVertices({-40, -25, -0.5f}, {40, 25, 0.5f});
    EXPECT_TRUE(closedBox(whole.data(), 36));
    struct Case {
        const char* what;
        std::vector<float> vertices;
        size_t count;
    };
    std::vector<Case> cases;
    cases.push_back({"a triangle short", whole, 35});
    std::vector<float> twice = whole;
    for (size_t i = 0; i < 24; ++i) // the first face's first half twice
        twice[24 + i] = whole[i];
    cases.push_back({"one half of a face twice", twice, 36});
    std::vector<float> side = whole;
    for (size_t i = 0; i < 8; ++i) // the second half (q0, q2, q3) becomes (q0, q1, q3)
        side[32 + i] = whole[8 + i];
    cases.push_back({"a face's halves meeting on a side", side, 36});
    std::vector<float> off = whole;
    off[8] = 0; // a corner moved into the face
    cases.push_back({"a vertex off the corners", off, 36});
    cases.push_back({"a flat box", boxVertices({-40, -25, 0}, {40, 25, 0}), 36});
    cases.push_back({"faces wound both ways about it",
                     boxVertices({-40, -25, -0.5f}, {40, 25, 0.5f}, false), 36});
    for (const Case& c : cases)
        EXPECT_FALSE(closedBox(c.vertices.data(), c.count)) << c.what;
}

TEST(FrontEnd, ALevelPartWhollyBehindABoardIsLeftOut) {
    FrontEnd f = frontEnd(false);
    // At 40 the board fills a third of the screen's width: its shadow at 200 reaches 100 to each
    // side, the screen 155.
    const Bounds board = box(-20, -12.5f, -0.5f, 20, 12.5f, 0.5f);
    auto at = [](float z) { return Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, z, 1); };
    ASSERT_TRUE(f.addOccluder(board, at(40)));
    const struct {
        const char* what;
        Bounds part;
        bool hidden;
    } parts[] = {
        {"far behind, in its shadow", box(-10, -10, 200, 10, 10, 210), true},
        {"behind, beside its shadow", box(-150, -10, 200, -130, 10, 210), false},
        {"behind, half in its shadow", box(-120, -10, 200, -80, 10, 210), false},
        {"behind, past its shadow to both sides", box(-1000, -10, 200, 1000, 10, 210), false},
        {"behind, rising out of its shadow", box(-10, -10, 200, 10, 300, 210), false},
        {"before it", box(-10, -10, 20, 10, 10, 30), false},
        {"through it", box(-10, -10, 39, 10, 10, 60), false},
    };
    for (const auto& p : parts)
        EXPECT_EQ(p.hidden, f.hidden(p.part)) << p.what;

    // Turned a quarter about y, as the game turns its views, the same board.
    f.clearOccluders();
    EXPECT_FALSE(f.hidden(parts[0].part)) << "an occluder of an earlier frame";
    const Matrix turned(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 40, 1);
    ASSERT_TRUE(f.addOccluder(box(-0.5f, -12.5f, -20, 0.5f, 12.5f, 20), turned));
    for (const auto& p : parts)
        EXPECT_EQ(p.hidden, f.hidden(p.part)) << p.what << ", turned";

    // A board that fills the screen (a picture brought up close) hides whatever lies wholly
    // beyond it, though a part reaching past the screen's edges lies in no shadow whole; not
    // what comes before it or through it.
    f.clearOccluders();
    ASSERT_TRUE(f.addOccluder(box(-40, -25, -0.5f, 40, 25, 0.5f), at(40)));
    for (const auto& p : parts)
        EXPECT_EQ(p.part.low.z > 100, f.hidden(p.part)) << p.what << ", filling the screen";
    // A floor running from before the eye's feet to beyond it: hidden when what lies before it
    // is below the screen, not when some of that comes into the screen's lowest rows.
    EXPECT_TRUE(f.hidden(box(-100, -60, 5, 100, -50, 300))) << "a floor below the screen";
    EXPECT_FALSE(f.hidden(box(-100, -20, 5, 100, -15, 300))) << "a floor coming into sight";
    EXPECT_FALSE(f.hidden(box(-100, -60, 5, 100, -15, 300))) << "a step rising into sight";
    EXPECT_TRUE(f.hidden(box(-100, -60, -300, 100, -50, 300))) << "the floor behind the eye too";
    EXPECT_FALSE(f.hidden(box(20, -10, 5, 30, 10, 300))) << "a wall beside the eye, in sight";
    // Seen turned aside, the same board no longer fills the screen.
    FrontEnd aside = frontEnd(false);
    aside.setView(Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 15, 0, 0, 1));
    ASSERT_TRUE(aside.addOccluder(box(-40, -25, -0.5f, 40, 25, 0.5f), at(40)));
    EXPECT_FALSE(aside.hidden(box(-165, -10, 200, -150, 10, 210)))
        << "beyond it on the screen, beside its shadow, the board off to one side";
    EXPECT_TRUE(aside.hidden(box(20, -10, 200, 40, 10, 210))) << "in its shadow, off to one side";
    FrontEnd below = frontEnd(false);
    below.setView(Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 10, 0, 1));
    ASSERT_TRUE(below.addOccluder(box(-40, -25, -0.5f, 40, 25, 0.5f), at(40)));
    EXPECT_FALSE(below.hidden(box(-10, -102, 200, 10, -90, 210)))
        << "beyond it on the screen, below its shadow, the board above the eye";

    // Boxes that cannot serve.
    f.clearOccluders();
    EXPECT_FALSE(f.addOccluder(board, at(0))) << "the eye within it";
    EXPECT_FALSE(f.addOccluder(board, at(0.8f))) << "partly before the near plane";
    EXPECT_FALSE(f.addOccluder(box(-40, -25, 0, 40, 25, 0), at(40))) << "flat";
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(f.addOccluder(board, at(40.0f + static_cast<float>(i))));
    EXPECT_FALSE(f.addOccluder(board, at(50))) << "a fifth";

    // In the level's plan: the hidden part is not drawn; without occlusion culling it is.
    std::vector<MeshRange> ranges(2);
    ranges[0].count = ranges[1].count = 3;
    ranges[1].first = 3;
    ranges[0].bounds = parts[0].part;
    ranges[1].bounds = parts[3].part;
    const std::vector<unsigned> indices{0, 1, 2, 3, 4, 5};
    LevelPlan plan;
    plan.reserve(ranges.size(), indices.size());
    f.planLevel(ranges, indices, Matrix(1), 1, plan);
    EXPECT_EQ(std::vector<unsigned>({3, 4, 5}),
              std::vector<unsigned>(plan.frameIndices.begin(),
                                    plan.frameIndices.begin() + plan.frameCount));
    FrontEnd all = frontEnd(false);
    all.setOcclusionCulling(false);
    EXPECT_FALSE(all.addOccluder(board, at(40)));
    all.planLevel(ranges, indices, Matrix(1), 1, plan);
    EXPECT_EQ(6, plan.frameCount);
}
