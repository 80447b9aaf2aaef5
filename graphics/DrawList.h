#pragma once
// The renderer's front end: what a draw or the whole level comes to on this frame, decided
// without touching OpenGL. It keeps the device's lights and view, leaves out what cannot be seen,
// picks the lights that reach each part and cuts the flashlight's rectangle out of the screen,
// and writes the outcome as a plain list of draw commands that the back end only executes.
#include "graphics/Platform.h"

#include <cstddef>
#include <vector>

// The device's light indices.
constexpr int DEVICE_LIGHTS = 8;

// A box in world space that holds everything a draw covers.
struct Bounds {
    Vector low, high;
    bool valid = false;
    void add(const Vector& p);
    Bounds transformed(const Matrix& m) const;
    // One of the eight corners, by three bits: high on x, on y, on z.
    Vector corner(int bits) const {
        return {bits & 1 ? high.x : low.x, bits & 2 ? high.y : low.y, bits & 4 ? high.z : low.z};
    }
};

// The box of 32-byte vertices (position first).
Bounds vertexBounds(const float* vertices, size_t count);

// True when the 32-byte vertices, as a triangle list, are a closed box: twelve triangles at the
// corners of their bounds, two to each face, covering it, all wound the same way about the box.
// Such a box drawn opaque hides what lies behind it whichever way the device culls.
bool closedBox(const float* vertices, size_t count);

// One draw as the back end executes it.
struct DrawCommand {
    int first = 0, count = 0; // vertices of the stream, or indices of the level's order
    unsigned lights = 0;      // bit i: device light i lights it
    int material = -1;        // the level material it is drawn with; -1: the one set already
    bool scissor = false;     // drawn only within rect
    int rect[4] = {};         // x0, y0, x1, y1 from the bottom left, ends exclusive
};

// A part of the level: faces of one material within one cell, as a range of indices.
struct MeshRange {
    int first = 0, count = 0;
    Bounds bounds; // before the world transform
    unsigned material = 0;
};

// A flat convex face of the level, its three or four corners in order around it: drawn opaque,
// it hides from the eye whatever lies wholly behind it, where the device draws it from the eye's
// side.
struct Wall {
    Vector corner[4];
    int corners = 3;
    unsigned material = 0;
};

// The level's faces of at least minimumArea: each triangle, or the four-sided face that a
// triangle and the next one make when they share an edge, lie in one plane, are wound alike and
// are convex together (a square is stored as two such triangles). vertices: 32-byte vertices,
// position first; indices: three to a triangle; materials: one to a triangle.
std::vector<Wall> levelWalls(const std::vector<float>& vertices,
                             const std::vector<unsigned>& indices,
                             const std::vector<unsigned>& materials, float minimumArea);

// The level as one frame draws it. Sized at load (reserve), so planning a frame allocates
// nothing: the indices in the frame's order and the commands that draw them.
struct LevelPlan {
    struct Visible {
        unsigned range, lights, group;
        float distance;
    };
    // Ranges of one material that meet the same lights (the flashlight aside), drawn as one;
    // those the flashlight reaches come first.
    struct Group {
        unsigned material, lights;
        int first, count, lit;
        int nextLit, nextUnlit; // while filling
    };
    std::vector<Visible> visible;
    std::vector<Group> groups;
    std::vector<unsigned> frameIndices; // the first frameCount are this frame's
    int frameCount = 0;
    std::vector<DrawCommand> commands;
    // The level's walls (set at load), and those chosen this frame to leave out the parts they
    // hide: each with the plane it lies in, its normal towards the eye.
    std::vector<Wall> walls;
    static constexpr size_t MOST_SCREENS = 8; // each part is tested against each of them
    struct Screen {
        Vector corner[4];
        int corners;
        Vector normal;
        float offset; // the plane: dot(normal, p) == offset
        float area;   // of its picture on the screen, in the -1..1 square's units
    };
    std::vector<Screen> screens;
    void reserve(size_t ranges, size_t indices);
};

class FrontEnd {
public:
    bool setLight(int index, const DeviceLightRecord& light);
    bool getLight(int index, DeviceLightRecord& light) const;
    const DeviceLightRecord& light(int index) const { return lights[index]; }
    bool lightEnable(int index, bool on);
    bool lightEnabled(int index) const { return lightOn[index]; }
    void setLightCulling(bool on) { lightCulling = on; }
    bool cullsLights() const { return lightCulling; }
    // A closed box drawn opaque before the level (a board, a plate brought up before the player):
    // a part of the level wholly in its shadow, as seen from the eye, cannot be seen, and is left
    // out rather than shaded by nothing but the depth test. Kept until the next clear. False when
    // it cannot serve: too many this frame, a flat or singular box, part of it before the near
    // plane (clipped away there), or the eye within it.
    bool addOccluder(const Bounds& box, const Matrix& world);
    void clearOccluders() { occluderCount = 0; }
    void setOcclusionCulling(bool on) { occlusionCulling = on; }
    // The faces the device draws (a CullMode): which walls of the level hide what is behind.
    void setCullMode(int mode) { cullMode = mode; }
    bool cullsOccluded() const { return occlusionCulling; }
    // True when an occluder hides every point of the world box that could be on the screen.
    bool hidden(const Bounds& bounds) const;
    void setView(const Matrix& m);
    void setProjection(const Matrix& m);
    void setViewport(int width, int height);
    const Matrix& viewProjection() const;
    const Vector& eye() const;

    // The enabled lights that reach the given world box (null: anywhere).
    unsigned lightsReaching(const Bounds* bounds) const;
    // False when no point of the world box can be on screen.
    bool mayBeSeen(const Bounds& bounds) const;
    // The distance from the eye to the nearest point of the world box.
    float distanceTo(const Bounds& bounds) const;
    // A spot light at the eye (the player's flashlight) can only light the pixels whose view
    // ray lies within its cone: a fixed part of the screen at any depth. Gives that light and
    // the window rectangle holding that part (x0, y0, x1, y1 from the bottom left; empty when
    // it is off the screen); false when there is no such light or its part is the whole screen.
    bool eyeSpot(int& light, int rect[4]) const;

    // The commands for vertices first .. first + count of a stream whose world box is given;
    // none when it cannot be seen. Appends to out.
    void planStream(const Bounds& bounds, int first, int count,
                    std::vector<DrawCommand>& out) const;
    // The commands for each range of the subset, drawn in the world transform, as they come.
    void planSubset(const std::vector<MeshRange>& ranges, const Matrix& world,
                    std::vector<DrawCommand>& out) const;
    // The level's ranges of materials below count that can be seen, nearest first, merged by
    // material and lights, the flashlight's parts in its rectangle apart. With occlusion culling
    // on, a part wholly hidden behind one of the plan's walls is left out.
    void planLevel(const std::vector<MeshRange>& ranges, const std::vector<unsigned>& indices,
                   const Matrix& world, unsigned count, LevelPlan& plan) const;

private:
    bool reaches(const DeviceLightRecord& light, const Bounds& bounds) const;
    // The walls that hide most of the screen this frame, added to plan.screens, which planLevel
    // empties first.
    void chooseWalls(const Matrix& world, unsigned count, LevelPlan& plan) const;
    bool behindWall(const Bounds& bounds, const LevelPlan& plan) const;
    void refresh() const;

    DeviceLightRecord lights[DEVICE_LIGHTS];
    bool lightOn[DEVICE_LIGHTS] = {};
    bool lightCulling = true;
    struct Occluder {
        Vector low, high; // the box in its own space, shrunk a little
        Vector eye;       // the eye in the box's space
        Vector origin;    // the box's world transform: translation and inverse of the rest
        float toBox[3][3];
        Vector axis;              // from the eye towards the box's centre, unit length
        float farthest;           // the box's farthest extent along the axis from the eye
        bool fillsScreen = false; // every ray from the eye through the screen meets it
    };
    bool fillsScreen(const Occluder& o) const;
    // True when every point of the world box whose distance along the axis from the eye is at
    // most the limit lies off the screen (or before the near plane, or past the far one).
    bool offScreenBefore(const Bounds& b, const Vector& axis, float limit) const;
    static constexpr int MAX_OCCLUDERS = 4;
    Occluder occluders[MAX_OCCLUDERS];
    int occluderCount = 0;
    bool occlusionCulling = true;
    int cullMode = CULL_NONE;
    Matrix view{1}, projection{1};
    int viewportWidth = 0, viewportHeight = 0;
    // Worked out from view and projection at first need after either changes.
    mutable bool dirty = true;
    mutable Matrix combined{1};
    mutable Vector eyePosition;
};

// Inverse of the upper 3 x 3 of a row-vector matrix; false when singular.
bool inverse3(const Matrix& m, float out[3][3]);
