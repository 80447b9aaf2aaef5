// The shapes' vertices, written into a real vertex list and read back as the device would get
// them: counts, corners, normals, winding, texture coordinates, and the odd grids and cylinders.
#include "graphics/Graphic.h"
#include "hud/Text.h"
#include "scene/ShapeGeometry.h"
#include "scene/Shapes.h"
#include "tests/scene/ErrorLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float PI = 3.14159265f;

// Fills a list of exactly the vertices the shape's graphic reserves and reads it back whole.
template <class Build> std::vector<Vertex> build(int type, int primitives, Build&& fill) {
    iVertexList* const list = CreateVertexList(VertexCountFor(type, primitives));
    fill(*list);
    std::vector<Vertex> v(static_cast<size_t>(list->getVertexCount()));
    list->populate(v.data());
    list->Delete();
    return v;
}

Vector at(const Vertex& v) {
    return Vector(v.x, v.y, v.z);
}
Vector minus(const Vector& a, const Vector& b) {
    return Vector(a.x - b.x, a.y - b.y, a.z - b.z);
}

TEST(Box, ThirtySixVerticesAboutTheCentreFacingOut) {
    errorlog::clear();
    Vector centre;
    const auto v = build(TRIANGLE_LIST, 12, [&](iVertexList& list) {
        centre = geometry::box(list, 0, 0, 0, 80, 50, 1);
    });
    ASSERT_EQ(v.size(), 36u);
    EXPECT_FLOAT_EQ(centre.x, 40);
    EXPECT_FLOAT_EQ(centre.y, 25);
    EXPECT_FLOAT_EQ(centre.z, 0.5f);
    for (size_t t = 0; t < 12; ++t) {
        SCOPED_TRACE(t);
        const Vertex* tri = &v[3 * t];
        const Vector n(tri[0].nx, tri[0].ny, tri[0].nz);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(std::fabs(tri[k].x), 40);
            EXPECT_FLOAT_EQ(std::fabs(tri[k].y), 25);
            EXPECT_FLOAT_EQ(std::fabs(tri[k].z), 0.5f);
            // Every corner lies on the face its normal names.
            EXPECT_GT(dot(at(tri[k]), n), 0);
        }
        // Clockwise seen from outside in this left-handed world: the edge cross product runs
        // along the outward normal.
        const Vector c = cross(minus(at(tri[1]), at(tri[0])), minus(at(tri[2]), at(tri[0])));
        EXPECT_GT(dot(c, n), 0);
    }
    // Quads carry the whole picture: (0,0) (0,1) (1,1) then (0,0) (1,1) (1,0).
    const float uv[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(v[k].tu, uv[k][0]);
        EXPECT_FLOAT_EQ(v[k].tv, uv[k][1]);
    }
    EXPECT_TRUE(errorlog::lines().empty());
}

TEST(Box, FrameSitsAtTheCentre) {
    iObject* const box = CreateBox(0, 0, 0, 80, 50, 1, Colour());
    EXPECT_FLOAT_EQ(box->position().x, 40);
    EXPECT_FLOAT_EQ(box->position().y, 25);
    EXPECT_FLOAT_EQ(box->position().z, 0.5f);
    box->Delete();
}

TEST(Cylinder, HundredSlicesMakeOneClosedStrip) {
    errorlog::clear();
    const float r = 17, h = 0.1f;
    EXPECT_EQ(geometry::cylinderTriangles(100), 400);
    const auto v =
        build(TRIANGLE_STRIP, 400, [&](iVertexList& list) { geometry::cylinder(list, r, h, 100); });
    ASSERT_EQ(v.size(), 402u);
    EXPECT_TRUE(errorlog::lines().empty()); // exactly full, nothing refused
    for (const Vertex& x : v)
        EXPECT_NEAR(std::hypot(x.x, x.z), r, 1e-3);
    // Bottom zig-zag: 0, s, -s, 2s ...
    const float s = 2 * PI / 100;
    EXPECT_NEAR(v[0].x, r, 1e-4);
    EXPECT_NEAR(std::atan2(v[1].z, v[1].x), s, 1e-4);
    EXPECT_NEAR(std::atan2(v[2].z, v[2].x), -s, 1e-4);
    for (int i = 0; i < 100; ++i) {
        EXPECT_FLOAT_EQ(v[i].y, 0);
        EXPECT_FLOAT_EQ(v[i].ny, -1);
    }
    // The side starts at about pi and closes where it began, outward normals, u from 0 to 1.
    const Vertex& first = v[100];
    EXPECT_NEAR(first.x, -r, 1e-3);
    EXPECT_NEAR(first.z, 0, 1e-3);
    EXPECT_NEAR(first.nx, -1, 1e-4);
    EXPECT_FLOAT_EQ(first.tv, 1);
    EXPECT_FLOAT_EQ(v[101].y, h);
    EXPECT_FLOAT_EQ(v[101].tv, 0);
    const Vertex& last = v[100 + 2 * 100 + 1];
    EXPECT_NEAR(last.x, first.x, 1e-3);
    EXPECT_NEAR(last.z, first.z, 1e-3);
    EXPECT_NEAR(last.tu, 1, 1e-4);
    // Top zig-zag from pi.
    for (int i = 302; i < 402; ++i) {
        EXPECT_FLOAT_EQ(v[i].y, h);
        EXPECT_FLOAT_EQ(v[i].ny, 1);
    }
    EXPECT_NEAR(v[302].x, -r, 1e-3);
}

TEST(Cylinder, FractionalSlicesLeaveTheSideOpen) {
    errorlog::clear();
    EXPECT_EQ(geometry::cylinderRuns(4.5f), 4);
    const auto v = build(TRIANGLE_STRIP, geometry::cylinderTriangles(4.5f),
                         [](iVertexList& list) { geometry::cylinder(list, 1, 2, 4.5f); });
    ASSERT_EQ(v.size(), 18u);
    EXPECT_TRUE(errorlog::lines().empty());
    const float s = 2 * PI / 4.5f;
    // Bottom: 0, s, -s, 2s; the side runs from 2s through five positions to 6s.
    EXPECT_NEAR(std::atan2(v[3].z, v[3].x), 2 * s, 1e-4);
    const Vertex& first = v[4];
    const Vertex& last = v[4 + 2 * 4 + 1];
    EXPECT_NEAR(std::cos(2 * s), first.x, 1e-4);
    EXPECT_NEAR(std::cos(6 * s), last.x, 1e-4);
    EXPECT_NEAR(std::sin(6 * s), last.z, 1e-4);
    EXPECT_GT(std::hypot(last.x - first.x, last.z - first.z), 0.5f); // not closed
    EXPECT_NEAR(last.tu, 4 / 4.5f, 1e-4);
}

struct GridCase {
    int min, max, lines;
    std::vector<int> positions; // where lines are drawn, in each direction
    int capacity;               // lines the graphic holds
};

TEST(Grid, LinesAtEachStepInBothDirections) {
    const GridCase cases[] = {
        {-10, 10, 3, {-10, 0, 10}, 8},
        {0, 10, 5, {0, 2, 4, 6, 8, 10}, 12},
        {0, 10, 4, {0, 3, 6, 9}, 10},                       // 10 / 3 truncates to 3
        {0, 10, 8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 22}, // more fit than asked for
        {0, 3, 10, {0, 1, 2, 3}, 22},                       // step 0 becomes one unit
        {5, 5, 4, {5}, 10},                                 // no extent: one point
        {10, -10, 3, {}, 8},                                // inverted: nothing
        {0, 10, 1, {}, 4},                                  // fewer than two lines
        {0, 10, 0, {}, 2},
        {0, 10, -3, {}, 2},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.lines);
        SCOPED_TRACE(c.max);
        errorlog::clear();
        const int capacity = geometry::gridCapacity(c.min, c.max, c.lines);
        EXPECT_EQ(capacity, c.capacity);
        const auto v = build(LINE_LIST, capacity, [&](iVertexList& list) {
            geometry::grid(list, c.min, 7, c.max, c.lines);
        });
        EXPECT_TRUE(errorlog::lines().empty());
        const size_t n = c.positions.size();
        for (size_t i = 0; i < n; ++i) {
            const Vertex* line = &v[4 * i];
            const float p = static_cast<float>(c.positions[i]);
            // Along x at z = p, then along z at x = p.
            EXPECT_FLOAT_EQ(line[0].x, static_cast<float>(c.min));
            EXPECT_FLOAT_EQ(line[1].x, static_cast<float>(c.max));
            EXPECT_FLOAT_EQ(line[0].z, p);
            EXPECT_FLOAT_EQ(line[1].z, p);
            EXPECT_FLOAT_EQ(line[2].x, p);
            EXPECT_FLOAT_EQ(line[3].x, p);
            EXPECT_FLOAT_EQ(line[2].z, static_cast<float>(c.min));
            EXPECT_FLOAT_EQ(line[3].z, static_cast<float>(c.max));
            for (int k = 0; k < 4; ++k) {
                EXPECT_FLOAT_EQ(line[k].y, 7);
                EXPECT_FLOAT_EQ(line[k].ny, 1);
            }
        }
        // The rest of the graphic stays at the zero vertex and draws nothing.
        for (size_t i = 4 * n; i < v.size(); ++i) {
            EXPECT_EQ(v[i].x, 0);
            EXPECT_EQ(v[i].y, 0);
            EXPECT_EQ(v[i].z, 0);
        }
    }
}

TEST(Shapes, AGridOfMoreLinesThanMemoryHoldsIsNotMade) {
    errorlog::clear();
    EXPECT_EQ(CreateGrid(0, 0, 2000000000, 2000000000, Colour()), nullptr);
    EXPECT_EQ(CreateGrid(-2000000000, 0, 2000000000, 100000000, Colour()), nullptr);
    // A large grid that fits is still made.
    iObject* large = CreateGrid(-1000, 0, 1000, 1001, Colour());
    EXPECT_NE(large, nullptr);
    if (large)
        large->Delete();
}

TEST(Shapes, OddArgumentsNeitherCrashNorHang) {
    // Each builds and goes again without a scene; only the registration is reported.
    errorlog::clear();
    iObject* shapes[] = {
        CreateGrid(0, 0, 10, 1, Colour()), CreateGrid(0, 0, 0, 2, Colour()),
        CreateGrid(0, 0, 10, 0, Colour()), CreateCylinder(1, 1, 0.5f, Colour()),
        CreateCylinder(1, 1, 0, Colour()), CreateBox(1, 1, 1, 1, 1, 1, Colour()),
    };
    for (iObject* s : shapes)
        s->Delete();
    for (const std::string& line : errorlog::lines())
        EXPECT_EQ(line.rfind("Object::", 0), 0u) << line;
}

// Only what a bound text is asked to do: show a new string.
class CountingText : public iText {
public:
    int sets = 0;
    iText* clone() const override { return nullptr; }
    void restore() override {}
    void set(const wchar_t*) override { ++sets; }
    float getLeft() const override { return 0; }
    float getTop() const override { return 0; }
    float getRight() const override { return 0; }
    float getBottom() const override { return 0; }
    const wchar_t* getText() const override { return nullptr; }
    void draw() override {}
    unsigned getFlags() const override { return 0; }
    void suspend() override {}
    void release() override {}
    void Delete() override {}
    unsigned changes() const override { return static_cast<unsigned>(sets); }
};

TEST(Shapes, EveryDrawRefreshesTheBoundTextsEvenWithoutADisplay) {
    errorlog::clear();
    iObject* box = CreateBox(0, 0, 0, 1, 1, 1, Colour(1, 0, 0));
    CountingText text;
    box->bindText(&text, positionText);
    box->drawShape(nullptr, DEFAULT_TEXTURE_FLAGS);
    box->drawShape(nullptr, DEFAULT_TEXTURE_FLAGS);
    EXPECT_EQ(text.sets, 2);
    EXPECT_EQ(errorlog::count("Graphic::10 Couldn't create the vertex buffer"), 2);
    box->Delete();
}

} // namespace
