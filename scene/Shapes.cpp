/*
 * Builds boxes, cylinders and grids as scene objects that differ only in how their vertices are
 * made. Each constructor sizes a graphic for its primitives, then has the geometry functions fill
 * it once. From then on the shared base draws, suspends, releases and copies that graphic, and the
 * Object base handles registration with the scene.
 */
#include "scene/Shapes.h"

#include "graphics/Graphic.h"
#include "scene/ShapeGeometry.h"
#include "scene/Texture.h"

namespace {

// What the three shapes share: one owned Graphic that holds the vertices and draws them.
class Shape : public Object {
protected:
    iGraphic* graphic = nullptr;

    Shape(const Colour& colour, int primitiveType, int primitiveCount) : Object(colour) {
        graphic = CreateGraphic(primitiveType, primitiveCount);
    }
    // The copy clones the finished graphic, so the derived copy constructors never run the
    // geometry again.
    Shape(const Shape& source) : Object(source) {
        graphic = source.graphic ? source.graphic->clone() : nullptr;
    }

public:
    ~Shape() override {
        if (graphic)
            graphic->Delete();
    }
    Shape& operator=(const Shape&) = delete;

    void suspend() override {
        if (graphic)
            graphic->suspend();
    }
    void release() override {
        if (graphic)
            graphic->release();
    }
    void drawShape(iTexture* texture, unsigned flags) override {
        if (!graphic)
            return;
        // The frame's current world matrix places the vertices, so moving a shape never rebuilds
        // them. Without a texture, both the device half and the path go as null.
        graphic->draw(world(), colour(), texture ? texture->onDevice() : nullptr,
                      texture ? texture->file() : nullptr, flags);
        // The texts bound to the object show where it was drawn this frame.
        refreshTexts();
    }
};

class Box : public Shape {
public:
    Box(float x0, float y0, float z0, float x1, float y1, float z1, const Colour& colour)
        : Shape(colour, TRIANGLE_LIST, 12) {
        // The vertices are stored relative to the centre: x from 2 to 6 gives a centre of 4 and
        // vertices at -2 and 2. The fallback computes the same centre, so the frame is placed
        // alike without a graphic.
        const Vector c = graphic ? geometry::box(*graphic, x0, y0, z0, x1, y1, z1)
                                 : Vector((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
        translate(c.x, c.y, c.z);
    }
    Box(const Box&) = default;
    iObject* clone() const override { return new Box(*this); }
};

class Cylinder : public Shape {
public:
    Cylinder(float radius, float height, float slices, const Colour& colour)
        : Shape(colour, TRIANGLE_STRIP, geometry::cylinderTriangles(slices)) {
        // The strip of 4n + 2 vertices matches the 4n triangles reserved above: 20 slices make 82
        // vertices and 80 triangles.
        if (graphic)
            geometry::cylinder(*graphic, radius, height, slices);
    }
    Cylinder(const Cylinder&) = default;
    iObject* clone() const override { return new Cylinder(*this); }
};

class Grid : public Shape {
public:
    Grid(int min, int y, int max, int lines, const Colour& colour)
        : Shape(colour, LINE_LIST, geometry::gridCapacity(min, max, lines)) {
        if (graphic)
            geometry::grid(*graphic, min, y, max, lines);
    }
    Grid(const Grid&) = default;
    iObject* clone() const override { return new Grid(*this); }
};

} // namespace

iObject* CreateBox(float x0, float y0, float z0, float x1, float y1, float z1,
                   const Colour& colour) {
    return new Box(x0, y0, z0, x1, y1, z1, colour);
}

iObject* CreateCylinder(float radius, float height, float slices, const Colour& colour) {
    return new Cylinder(radius, height, slices, colour);
}

iObject* CreateGrid(int min, int y, int max, int lines, const Colour& colour) {
    // Every vertex is made at creation: a grid of more lines than any screen can show would take
    // gigabytes, which the game treats as memory run out.
    constexpr long long MAX_GRID_VERTICES = 1LL << 22;
    // Two vertices per line, so a capacity of 2,097,152 lines is the largest that passes. Callers
    // must expect null beyond it.
    if (2LL * geometry::gridCapacity(min, max, lines) > MAX_GRID_VERTICES)
        return nullptr;
    return new Grid(min, y, max, lines, colour);
}
