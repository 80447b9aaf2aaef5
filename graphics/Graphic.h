#pragma once
// The device half of a drawable object: its vertices, their vertex buffer and its material. It
// draws from data alone: the world matrix, the colour its material is made from, and a texture.
#include "core/Math.h"

class iDeviceTexture;

// Primitive types; the values are the device's own.
enum PrimitiveType : int {
    POINT_LIST = 1,
    LINE_LIST = 2,
    LINE_STRIP = 3,
    TRIANGLE_LIST = 4,
    TRIANGLE_STRIP = 5,
    TRIANGLE_FAN = 6,
};

// One vertex as the device reads it: position, normal, texture coordinates.
struct Vertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    float tu = 0, tv = 0;
};
static_assert(sizeof(Vertex) == 32, "the device reads 32-byte vertices");

// Position + normal + one set of texture coordinates.
constexpr unsigned VERTEX_FORMAT = 274;

class iVertexList {
public:
    virtual iVertexList* clone() const = 0;
    virtual void addQuad(Vector p1, Vector p2, Vector p3, Vector p4, Vector normal) = 0;
    virtual void addVertex(float x, float y, float z, float nx, float ny, float nz, float tu,
                           float tv) = 0;
    virtual int getVertexCount() const = 0;
    virtual int getVertexSize() const = 0;
    virtual unsigned getFormat() const = 0;
    virtual void populate(void* buffer) const = 0;
    virtual void Delete() = 0;
    virtual ~iVertexList() = default;
};

class iGraphic {
public:
    virtual iGraphic* clone() const = 0;
    virtual void addQuad(Vector p1, Vector p2, Vector p3, Vector p4, Vector normal) = 0;
    virtual void addVertex(float x, float y, float z, float nx, float ny, float nz, float tu,
                           float tv) = 0;
    // Makes the vertex buffer and the material for the colour.
    virtual bool setup(const Colour& colour) = 0;
    // texture may be null; it is drawn from file with the filter flags of DeviceTexture.h.
    virtual void draw(const Matrix& world, const Colour& colour, iDeviceTexture* texture,
                      const wchar_t* file, unsigned filter) = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iGraphic() = default;
};

iVertexList* CreateVertexList(int vertexCount);
iGraphic* CreateGraphic(int primitiveType, int primitiveCount);
// The number of vertices n primitives of the type take.
int VertexCountFor(int primitiveType, int primitiveCount);
