/*
 * Keeps a drawable object's vertices in main memory and copies them into a device vertex buffer
 * when one is needed. The vertex list gets its size once, from the primitive type and count, is
 * filled through addQuad and addVertex, and goes to the device whole in setup; draw calls setup
 * itself while there is no buffer. suspend gives up the buffer but keeps the list, so a later draw
 * can rebuild it. Vertices added after setup reach the device only when the buffer is made again.
 */
#include "graphics/Graphic.h"

#include "core/Error.h"
#include "graphics/DeviceTexture.h"
#include "graphics/Display.h"

#include <cstring>
#include <new>

namespace {

class VertexList : public iVertexList {
    int capacity = 0;
    int count = 0;
    Vertex* vertices = nullptr;

public:
    explicit VertexList(int vertexCount) {
        if (vertexCount > 0) {
            // Memory that cannot be had leaves the list without an array, which adding reports.
            vertices = new (std::nothrow) Vertex[static_cast<size_t>(vertexCount)]();
            // Set even when the allocation failed, so that adding reports the missing array rather
            // than a full list.
            capacity = vertexCount;
        } else {
            error(L"VertexList::01 Invalid number of vertices");
        }
    }
    // Copies all slots and the fill position, so a clone of a half-filled list can be filled
    // further. A source without an array gives a copy without one.
    VertexList(const VertexList& source) : capacity(source.capacity), count(source.count) {
        if (source.vertices) {
            vertices = new (std::nothrow) Vertex[static_cast<size_t>(capacity)];
        }
        if (vertices) {
            std::memcpy(vertices, source.vertices, sizeof(Vertex) * static_cast<size_t>(capacity));
        }
    }
    VertexList& operator=(const VertexList&) = delete;
    ~VertexList() override { delete[] vertices; }

    iVertexList* clone() const override { return new VertexList(*this); }

    // Splits the quad into the triangles p1 p2 p3 and p1 p3 p4, which share one normal. It adds
    // all six vertices or none: with capacity 10 and 6 already stored, 6 + 6 > 10 is refused and
    // the count stays 6.
    void addQuad(Vector p1, Vector p2, Vector p3, Vector p4, Vector n) override {
        if (count + 6 > capacity) {
            error(L"VertexList::10 Vertex list memory is full");
        } else if (!vertices) {
            error(L"VertexList::11 Vertex memory not allocated");
        } else {
            auto put = [&](const Vector& p, float tu, float tv) {
                vertices[count++] = {p.x, p.y, p.z, n.x, n.y, n.z, tu, tv};
            };
            put(p1, 0, 0);
            put(p2, 0, 1);
            put(p3, 1, 1);
            put(p1, 0, 0);
            put(p3, 1, 1);
            put(p4, 1, 0);
        }
    }

    void addVertex(float x, float y, float z, float nx, float ny, float nz, float tu,
                   float tv) override {
        if (count >= capacity)
            error(L"VertexList::10 Vertex list memory is full");
        else if (!vertices)
            error(L"VertexList::11 Vertex memory not allocated");
        else
            vertices[count++] = {x, y, z, nx, ny, nz, tu, tv};
    }

    // The capacity, not the number added so far: the buffer is sized from it and populate copies
    // as many. Slots never filled go along as zeros.
    int getVertexCount() const override { return capacity; }
    int getVertexSize() const override { return static_cast<int>(sizeof(Vertex)); }
    unsigned getFormat() const override { return VERTEX_FORMAT; }
    // The buffer must have room for the full capacity, 32 bytes a vertex: 6 vertices take 192
    // bytes.
    void populate(void* buffer) const override {
        if (buffer && vertices)
            std::memcpy(buffer, vertices, sizeof(Vertex) * static_cast<size_t>(capacity));
    }
    void Delete() override { delete this; }
};

class Graphic : public iGraphic {
    iVertexList* vertexList;
    int primitiveType;
    int primitiveCount;
    int vertexSize = 0;
    int bufferSize = 0;
    // Null until setup succeeds and again after suspend; draw takes null as the sign to call
    // setup.
    iVertexBuffer* vertexBuffer = nullptr;
    DeviceMaterial material;

public:
    // A type outside the enum is drawn as points, which agrees with VertexCountFor's default of
    // one vertex per primitive: type 9 with count 5 gives 5 points.
    Graphic(int type, int count)
        : vertexList(CreateVertexList(VertexCountFor(type, count))),
          primitiveType(type >= POINT_LIST && type <= TRIANGLE_FAN ? type : POINT_LIST),
          primitiveCount(count) {}
    // The clone gets its own vertices but no buffer or material; its first draw makes both through
    // setup. Sharing the buffer would have two owners delete it.
    Graphic(const Graphic& source)
        : vertexList(source.vertexList->clone()), primitiveType(source.primitiveType),
          primitiveCount(source.primitiveCount), vertexSize(source.vertexSize),
          bufferSize(source.bufferSize) {}
    Graphic& operator=(const Graphic&) = delete;
    ~Graphic() override {
        suspend();
        vertexList->Delete();
    }

    iGraphic* clone() const override { return new Graphic(*this); }
    void addQuad(Vector p1, Vector p2, Vector p3, Vector p4, Vector normal) override {
        vertexList->addQuad(p1, p2, p3, p4, normal);
    }
    void addVertex(float x, float y, float z, float nx, float ny, float nz, float tu,
                   float tv) override {
        vertexList->addVertex(x, y, z, nx, ny, nz, tu, tv);
    }

    bool setup(const Colour& c) override {
        material = DeviceMaterial{};
        material.diffuse = c;
        // Ambient is 70 percent of the colour with the alpha unchanged: a red of 0.5 gives 0.35.
        material.ambient = {0.7f * c.r, 0.7f * c.g, 0.7f * c.b, c.a};
        material.specular = {1, 1, 1, c.a};
        material.emissive = {0, 0, 0, 0};
        material.power = 100;
        vertexSize = vertexList->getVertexSize();
        bufferSize = vertexList->getVertexCount() * vertexSize;
        const iDisplay* display = DisplayAddress();
        iGraphicsDevice* device = display ? display->getDevice() : nullptr;
        if (device)
            device->setVertexFormat(vertexList->getFormat());
        vertexBuffer = device ? device->createVertexBuffer(bufferSize) : nullptr;
        // No display, no device and a refused buffer all end here. The pointer stays null, so the
        // next draw tries again.
        if (!vertexBuffer) {
            error(L"Graphic::10 Couldn't create the vertex buffer");
            return false;
        }
        if (void* data = vertexBuffer->lock())
            vertexList->populate(data);
        vertexBuffer->unlock();
        return true;
    }

    void draw(const Matrix& world, const Colour& colour, iDeviceTexture* texture,
              const wchar_t* file, unsigned filter) override {
        // The colour counts only here: while a buffer exists, draw uses the material that setup
        // stored.
        if (!vertexBuffer)
            setup(colour);
        const iDisplay* display = DisplayAddress();
        iGraphicsDevice* device = display ? display->getDevice() : nullptr;
        if (vertexBuffer && device) {
            device->setTransform(TRANSFORM_WORLD, world);
            device->setVertexFormat(vertexList->getFormat());
            device->setStreamSource(vertexBuffer, vertexSize);
            device->setMaterial(material);
            if (texture)
                texture->attach(file, 0, filter);
            device->drawPrimitive(primitiveType, 0, primitiveCount);
            if (texture)
                texture->detach(0);
        }
        // The device keeps its world matrix between calls, so it is put back to stop later drawing
        // from inheriting this object's placement.
        if (device)
            device->setTransform(TRANSFORM_WORLD, Matrix(1));
    }

    // Can be called repeatedly, as the null pointer marks the buffer as gone; the destructor
    // relies on this.
    void suspend() override {
        if (vertexBuffer)
            vertexBuffer->Delete();
        vertexBuffer = nullptr;
    }
    void release() override { suspend(); }
    void Delete() override { delete this; }
};

} // namespace

// Strips and fans share vertices between neighbours: 4 triangles take 12 vertices as a list, 6 as
// a strip and 5 as a fan.
int VertexCountFor(int type, int n) {
    switch (type) {
    case LINE_LIST:
        return 2 * n;
    case LINE_STRIP:
    case TRIANGLE_FAN:
        return n + 1;
    case TRIANGLE_LIST:
        return 3 * n;
    case TRIANGLE_STRIP:
        return n + 2;
    default:
        return n;
    }
}

iVertexList* CreateVertexList(int vertexCount) {
    return new VertexList(vertexCount);
}
iGraphic* CreateGraphic(int primitiveType, int primitiveCount) {
    return new Graphic(primitiveType, primitiveCount);
}
