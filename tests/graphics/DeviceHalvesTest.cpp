// The device halves' own bookkeeping, without a device: vertex lists, alignment formats,
// texture paths and what happens when there is no display.
#include "Items.h"

#include "graphics/Display.h"
#include "graphics/Font.h"
#include "graphics/Graphic.h"
#include "scene/Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

namespace {

// Sized by the count the list was created for, not by how many vertices were added, so populate
// also hands over the unfilled ones.
std::vector<Vertex> contents(const iVertexList* list) {
    std::vector<Vertex> v(static_cast<size_t>(list->getVertexCount()));
    list->populate(v.data());
    return v;
}

TEST(VertexList, ReservesVerticesForEachPrimitiveType) {
    const struct {
        int type, count, vertices;
    } cases[] = {{TRIANGLE_LIST, 12, 36}, {TRIANGLE_STRIP, 10, 12}, {LINE_LIST, 5, 10},  {7, 5, 5},
                 {POINT_LIST, 3, 3},      {LINE_STRIP, 4, 5},       {TRIANGLE_FAN, 4, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(VertexCountFor(c.type, c.count), c.vertices) << c.type;
}

TEST(VertexList, QuadIsTwoTrianglesWithFixedTextureCorners) {
    errorlog::clear();
    iVertexList* list = CreateVertexList(6);
    list->addQuad({0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, -1});
    const auto v = contents(list);
    // The corners go in as 1, 2, 3 and then 1, 3, 4. The columns are x, y, z, tu, tv; z is not
    // compared below.
    const float expected[6][5] = {{0, 0, 0, 0, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1},
                                  {0, 0, 0, 0, 0}, {1, 1, 0, 1, 1}, {1, 0, 0, 1, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]);
        EXPECT_EQ(v[i].y, expected[i][1]);
        EXPECT_EQ(v[i].tu, expected[i][3]);
        EXPECT_EQ(v[i].tv, expected[i][4]);
        EXPECT_EQ(v[i].nz, -1.0f);
    }
    // A second quad does not fit and leaves the list as it was.
    list->addQuad({5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {0, 1, 0});
    EXPECT_EQ(errorlog::count("VertexList::10 Vertex list memory is full"), 1);
    // v was taken before the refused quad. Comparing bytes suits a vertex of eight floats without
    // padding.
    EXPECT_EQ(std::memcmp(contents(list).data(), v.data(), sizeof(Vertex) * 6), 0);
    iVertexList* copy = list->clone();
    EXPECT_EQ(std::memcmp(contents(copy).data(), v.data(), sizeof(Vertex) * 6), 0);
    copy->Delete();
    list->Delete();
}

TEST(VertexList, FiveVerticesTakeNoQuadButFiveSingleVertices) {
    errorlog::clear();
    iVertexList* list = CreateVertexList(5);
    // A quad needs six vertices and five are free: it must be refused whole, storing none, or the
    // five single vertices would not all fit afterwards. It and the sixth single vertex make the
    // two log entries.
    list->addQuad({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 1, 0});
    for (int i = 0; i < 5; ++i)
        list->addVertex(float(i), 0, 0, 0, 1, 0, 0, 0);
    list->addVertex(9, 9, 9, 0, 1, 0, 0, 0);
    EXPECT_EQ(errorlog::count("VertexList::10 Vertex list memory is full"), 2);
    const auto v = contents(list);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v[i].x, float(i));
    EXPECT_EQ(list->getVertexSize(), 32);
    EXPECT_EQ(list->getFormat(), 274u);
    list->Delete();
}

TEST(VertexList, UnfilledVerticesAreCopiedAsZeros) {
    iVertexList* list = CreateVertexList(4);
    list->addVertex(1, 2, 3, 4, 5, 6, 7, 8);
    const auto v = contents(list);
    EXPECT_EQ(v[0].tv, 8.0f);
    // Vertices 1 and 2 are matched with the last one, which is then spot-checked for zeros in its
    // first and last fields.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(std::memcmp(&v[i], &v[3], sizeof(Vertex)), 0);
    EXPECT_EQ(v[3].x, 0.0f);
    EXPECT_EQ(v[3].tv, 0.0f);
    list->Delete();
}

TEST(VertexList, EmptyListRefusesEverything) {
    errorlog::clear();
    iVertexList* list = CreateVertexList(0);
    // The error is logged, but a list still comes back: it must answer calls and be deleted.
    EXPECT_EQ(errorlog::count("VertexList::01 Invalid number of vertices"), 1);
    list->addVertex(0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(errorlog::count("VertexList::10 Vertex list memory is full"), 1);
    EXPECT_EQ(list->getVertexCount(), 0);
    list->Delete();
}

TEST(Graphic, WithoutDisplayReportsTheBuffer) {
    errorlog::clear();
    // The expected errors depend on there being no display, so one left over by another test stops
    // this test here.
    ASSERT_EQ(DisplayAddress(), nullptr);
    iGraphic* graphic = CreateGraphic(TRIANGLE_LIST, 1);
    TestObject object({1, 0, 0, 1});
    drawShape(graphic, object, nullptr, 18);
    // Each draw tries again and reports again, unlike the font below, hence two entries.
    drawShape(graphic, object, nullptr, 18);
    EXPECT_EQ(errorlog::count("Graphic::10 Couldn't create the vertex buffer"), 2);
    graphic->Delete();
}

TEST(Font, AlignmentFlagsTakeTheFirstOfEachGroup) {
    const struct {
        // Left goes before right and right before centre; top before bottom and bottom before
        // middle. With no flags the text sits at the top left.
        unsigned flags, format;
    } cases[] = {
        {0, FORMAT_LEFT | FORMAT_TOP},
        {TEXT_RIGHT, FORMAT_RIGHT | FORMAT_TOP},
        {TEXT_CENTER | TEXT_BOTTOM, FORMAT_CENTER | FORMAT_BOTTOM},
        {TEXT_LEFT | TEXT_RIGHT, FORMAT_LEFT},
        {TEXT_RIGHT | TEXT_CENTER | TEXT_MIDDLE, FORMAT_RIGHT | FORMAT_VCENTER},
        {TEXT_TOP | TEXT_BOTTOM, FORMAT_TOP},
        {TEXT_BOTTOM | TEXT_MIDDLE, FORMAT_BOTTOM},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFormat(c.flags), c.format) << c.flags;
}

TEST(Font, WithoutDisplayReportsOnceAndRestoreIsFalse) {
    errorlog::clear();
    iFont* font = CreateFont();
    EXPECT_FALSE(font->restore());
    TestText text{0.1f, 0.1f, 0.5f, 0.5f, 0, nullptr};
    drawText(font, text);
    drawText(font, text);
    iFont* other = CreateFont();
    drawText(other, text);
    // Three draws on two fonts give one entry, so having reported is remembered across fonts
    // rather than in each.
    EXPECT_EQ(errorlog::count("Font::10 Failed to create the font object"), 1) << "said once";
    other->Delete();
    font->Delete();
}

TEST(Texture, PathIsUnderTheTexturesDirectoryAndNothingIsRead) {
    errorlog::clear();
    iTexture* texture = CreateTexture(L"riddle1.bmp");
    EXPECT_STREQ(texture->file(), L"resources\\textures\\riddle1.bmp");
    // Without a scene coordinator the texture says so and works on.
    EXPECT_EQ(errorlog::count("Texture 00: Couldn't access the Scene Coordinator"), 1);
    EXPECT_EQ(errorlog::countPrefix("DeviceTexture"), 0);
    iTexture* copy = Clone(texture);
    // The count is cumulative since clear(): one from creating, one from cloning.
    EXPECT_EQ(errorlog::count("Texture 00: Couldn't access the Scene Coordinator"), 2);
    texture->Delete();
    EXPECT_EQ(errorlog::count("Texture 90:: Couldn't access the Scene Coordinator"), 1);
    // The original is already deleted, so the copy's path must not depend on it.
    EXPECT_STREQ(copy->file(), L"resources\\textures\\riddle1.bmp");
    copy->Delete();
}

} // namespace
