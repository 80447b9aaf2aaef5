#include "graphics/DrawList.h"
#include "graphics/ScreenStrips.h"

#include <algorithm>
#include <cmath>

void Bounds::add(const Vector& p) {
    if (!valid) {
        low = high = p;
        valid = true;
        return;
    }
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
}

Bounds Bounds::transformed(const Matrix& m) const {
    Bounds out;
    if (!valid)
        return out;
    for (int c = 0; c < 8; ++c)
        out.add(corner(c) * m);
    return out;
}

Bounds vertexBounds(const float* vertices, size_t count) {
    Bounds b;
    for (size_t i = 0; i < count; ++i)
        b.add({vertices[i * 8], vertices[i * 8 + 1], vertices[i * 8 + 2]});
    return b;
}

bool closedBox(const float* vertices, size_t count) {
    if (count != 36)
        return false;
    const Bounds b = vertexBounds(vertices, count);
    const float low[3] = {b.low.x, b.low.y, b.low.z}, high[3] = {b.high.x, b.high.y, b.high.z};
    for (int k = 0; k < 3; ++k)
        if (!(high[k] > low[k]))
            return false;
    // Each corner by three bits: high on x, on y, on z.
    auto corner = [&](size_t vertex, int& bits) {
        bits = 0;
        for (int k = 0; k < 3; ++k) {
            const float v = vertices[vertex * 8 + static_cast<size_t>(k)];
            if (v == high[k])
                bits |= 1 << k;
            else if (v != low[k])
                return false;
        }
        return true;
    };
    int faceTriangles[6][2][3];
    int perFace[6] = {};
    int firstWinding = 0;
    for (size_t t = 0; t < 12; ++t) {
        int c[3];
        for (size_t i = 0; i < 3; ++i)
            if (!corner(t * 3 + i, c[i]))
                return false;
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2])
            return false;
        // Three corners of one face share exactly one bit among them.
        const int same = ~(c[0] ^ c[1]) & ~(c[0] ^ c[2]) & 7;
        if (same == 0 || (same & (same - 1)) != 0)
            return false;
        const int axis = same == 1 ? 0 : same == 2 ? 1 : 2;
        const int side = (c[0] >> axis) & 1;
        const int face = axis * 2 + side;
        if (perFace[face] == 2)
            return false;
        // All wound the same way about the box: whichever way the device culls, each ray through
        // the box then crosses one face it draws.
        const float* const p0 = vertices + t * 24;
        const float* const p1 = p0 + 8;
        const float* const p2 = p0 + 16;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const float across = (p1[u] - p0[u]) * (p2[v] - p0[v]) - (p1[v] - p0[v]) * (p2[u] - p0[u]);
        const int winding = (across > 0) == (side == 1) ? 1 : -1;
        if (t == 0)
            firstWinding = winding;
        else if (winding != firstWinding)
            return false;
        std::copy(c, c + 3, faceTriangles[face][perFace[face]++]);
    }
    for (int face = 0; face < 6; ++face) {
        // Two triangles covering the face meet on a diagonal: they share two corners that differ
        // on both of the face's own axes.
        const int* const a = faceTriangles[face][0];
        const int* const other = faceTriangles[face][1];
        int shared[3], n = 0;
        for (int i = 0; i < 3; ++i)
            if (std::find(other, other + 3, a[i]) != other + 3)
                shared[n++] = a[i];
        const int axis = face / 2;
        if (n != 2 || ((shared[0] ^ shared[1]) & ~(1 << axis) & 7) != (7 & ~(1 << axis)))
            return false;
    }
    return true;
}

bool inverse3(const Matrix& m, float out[3][3]) {
    const float(*a)[4] = m.m;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    if (std::fabs(det) < 1e-20f)
        return false;
    const float s = 1.0f / det;
    out[0][0] = c00 * s;
    out[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * s;
    out[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * s;
    out[1][0] = c01 * s;
    out[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * s;
    out[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * s;
    out[2][0] = c02 * s;
    out[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * s;
    out[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * s;
    return true;
}

void LevelPlan::reserve(size_t ranges, size_t indices) {
    visible.reserve(ranges);
    groups.reserve(ranges);
    frameIndices.resize(indices);
    // At most six commands a group (the flashlight's rectangle, four strips around it, the rest),
    // and at most one group a range.
    commands.reserve(ranges * 6);
    screens.reserve(MOST_SCREENS);
}

// ---------------------------------------------------------------------------------------------
bool FrontEnd::setLight(int index, const DeviceLightRecord& light) {
    if (index < 0 || index >= DEVICE_LIGHTS || light.type < LIGHT_POINT ||
        light.type > LIGHT_DIRECTIONAL)
        return false;
    // A light that does not shine anywhere is refused, as the device would.
    if (light.type != LIGHT_DIRECTIONAL && light.range < 0)
        return false;
    lights[index] = light;
    return true;
}

bool FrontEnd::getLight(int index, DeviceLightRecord& light) const {
    if (index < 0 || index >= DEVICE_LIGHTS || lights[index].type == 0)
        return false;
    light = lights[index];
    return true;
}

bool FrontEnd::lightEnable(int index, bool on) {
    if (index < 0 || index >= DEVICE_LIGHTS)
        return false;
    if (on && lights[index].type == 0) {
        // Enabling an index never described gives it the device's default white light.
        lights[index].type = LIGHT_DIRECTIONAL;
        lights[index].diffuse = {1, 1, 1, 0};
        lights[index].direction = {0, 0, 1};
    }
    lightOn[index] = on;
    return true;
}

void FrontEnd::setView(const Matrix& m) {
    view = m;
    dirty = true;
}

void FrontEnd::setProjection(const Matrix& m) {
    projection = m;
    dirty = true;
}

void FrontEnd::setViewport(int width, int height) {
    viewportWidth = width;
    viewportHeight = height;
}

void FrontEnd::refresh() const {
    if (!dirty)
        return;
    combined = view * projection;
    // The eye is where the view matrix puts the origin of the camera.
    float r[3][3];
    eyePosition = {};
    if (inverse3(view, r)) {
        const Vector t{view.m[3][0], view.m[3][1], view.m[3][2]};
        eyePosition = {-(t.x * r[0][0] + t.y * r[1][0] + t.z * r[2][0]),
                       -(t.x * r[0][1] + t.y * r[1][1] + t.z * r[2][1]),
                       -(t.x * r[0][2] + t.y * r[1][2] + t.z * r[2][2])};
    }
    dirty = false;
}

const Matrix& FrontEnd::viewProjection() const {
    refresh();
    return combined;
}

const Vector& FrontEnd::eye() const {
    refresh();
    return eyePosition;
}

bool FrontEnd::reaches(const DeviceLightRecord& l, const Bounds& b) const {
    if (l.type == LIGHT_DIRECTIONAL || !b.valid)
        return true;
    // The nearest point of the box to the light must be within the light's range.
    const Vector p = l.position;
    const Vector nearest{std::clamp(p.x, b.low.x, b.high.x), std::clamp(p.y, b.low.y, b.high.y),
                         std::clamp(p.z, b.low.z, b.high.z)};
    const Vector gap{nearest.x - p.x, nearest.y - p.y, nearest.z - p.z};
    if (length(gap) > l.range)
        return false;
    if (l.type != LIGHT_SPOT)
        return true;
    // A spot light reaches the box when the box's enclosing sphere meets its outer cone.
    const Vector centre{(b.low.x + b.high.x) / 2, (b.low.y + b.high.y) / 2,
                        (b.low.z + b.high.z) / 2};
    const Vector half{(b.high.x - b.low.x) / 2, (b.high.y - b.low.y) / 2, (b.high.z - b.low.z) / 2};
    const float radius = length(half);
    const Vector toCentre{centre.x - p.x, centre.y - p.y, centre.z - p.z};
    const float distance = length(toCentre);
    const float heading = length(l.direction);
    if (distance <= radius || heading == 0)
        return true;
    const float cosine = std::clamp(dot(toCentre, l.direction) / (distance * heading), -1.0f, 1.0f);
    const float angle = std::acos(cosine) - std::asin(std::min(1.0f, radius / distance));
    return angle <= l.phi / 2 + 1e-3f;
}

unsigned FrontEnd::lightsReaching(const Bounds* bounds) const {
    unsigned mask = 0;
    for (int i = 0; i < DEVICE_LIGHTS; ++i)
        if (lightOn[i] && lights[i].type >= LIGHT_POINT && lights[i].type <= LIGHT_DIRECTIONAL &&
            (!bounds || !lightCulling || reaches(lights[i], *bounds)))
            mask |= 1u << i;
    return mask;
}

bool FrontEnd::mayBeSeen(const Bounds& b) const {
    if (!b.valid)
        return true;
    // Clip space of row vectors: x, y within -w..w, z within 0..w. For each plane, the corner
    // of the box farthest inside it decides.
    const float(*m)[4] = viewProjection().m;
    auto column = [m](int j, int i) { return m[i][j]; };
    auto outside = [&](float sx, float sy, float sz, float sw) {
        // The plane is sx * x + sy * y + sz * z + sw * w >= 0 on clip coordinates.
        float coefficient[4];
        for (int i = 0; i < 4; ++i)
            coefficient[i] =
                sx * column(0, i) + sy * column(1, i) + sz * column(2, i) + sw * column(3, i);
        float best = coefficient[3];
        best += coefficient[0] * (coefficient[0] > 0 ? b.high.x : b.low.x);
        best += coefficient[1] * (coefficient[1] > 0 ? b.high.y : b.low.y);
        best += coefficient[2] * (coefficient[2] > 0 ? b.high.z : b.low.z);
        return best < 0;
    };
    return !(outside(1, 0, 0, 1) || outside(-1, 0, 0, 1) || outside(0, 1, 0, 1) ||
             outside(0, -1, 0, 1) || outside(0, 0, 1, 0) || outside(0, 0, -1, 1));
}

float FrontEnd::distanceTo(const Bounds& b) const {
    const Vector& e = eye();
    if (!b.valid)
        return 0;
    const Vector nearest{std::clamp(e.x, b.low.x, b.high.x), std::clamp(e.y, b.low.y, b.high.y),
                         std::clamp(e.z, b.low.z, b.high.z)};
    return length(Vector{nearest.x - e.x, nearest.y - e.y, nearest.z - e.z});
}

bool FrontEnd::eyeSpot(int& light, int rect[4]) const {
    const Vector& e = eye();
    // The light may stand off the eye by this much; the rectangle grows by a margin that
    // covers the angle so made at the near plane and the sampling of the cone's rim.
    constexpr float AT_EYE = 0.01f;
    constexpr int MARGIN = 16;
    constexpr int RIM = 64;
    if (viewportWidth <= 0 || viewportHeight <= 0)
        return false;
    for (int i = 0; i < DEVICE_LIGHTS; ++i) {
        const DeviceLightRecord& l = lights[i];
        const Vector off{l.position.x - e.x, l.position.y - e.y, l.position.z - e.z};
        const float heading = length(l.direction);
        if (!lightOn[i] || l.type != LIGHT_SPOT || length(off) > AT_EYE || heading == 0 ||
            !(l.phi / 2 < 1.4f))
            continue;
        const Vector a{l.direction.x / heading, l.direction.y / heading, l.direction.z / heading};
        const Vector helper = std::fabs(a.y) < 0.9f ? Vector{0, 1, 0} : Vector{1, 0, 0};
        Vector u = cross(helper, a);
        const float ul = length(u);
        u = {u.x / ul, u.y / ul, u.z / ul};
        const Vector v = cross(a, u);
        const float c = std::cos(l.phi / 2), s = std::sin(l.phi / 2);
        const float(*m)[4] = combined.m;
        float low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
        bool bounded = true;
        for (int k = 0; k < RIM && bounded; ++k) {
            const float angle = 6.2831853f * static_cast<float>(k) / RIM;
            const float cu = s * std::cos(angle), cv = s * std::sin(angle);
            const float d[3] = {c * a.x + cu * u.x + cv * v.x, c * a.y + cu * u.y + cv * v.y,
                                c * a.z + cu * u.z + cv * v.z};
            // A direction from the eye lands where (d, 0) lands: the eye itself has x = y = w = 0.
            float clip[4];
            for (int j = 0; j < 4; ++j)
                clip[j] = d[0] * m[0][j] + d[1] * m[1][j] + d[2] * m[2][j];
            // The rim reaching beside or behind the eye has no bounded picture on the screen.
            if (!(clip[3] > 1e-3f))
                bounded = false;
            for (int j = 0; j < 2 && bounded; ++j) {
                low[j] = std::min(low[j], clip[j] / clip[3]);
                high[j] = std::max(high[j], clip[j] / clip[3]);
            }
        }
        if (!bounded)
            return false;
        const float size[2] = {static_cast<float>(viewportWidth),
                               static_cast<float>(viewportHeight)};
        for (int j = 0; j < 2; ++j) {
            const float from = std::floor((low[j] + 1) / 2 * size[j]) - MARGIN;
            const float to = std::ceil((high[j] + 1) / 2 * size[j]) + MARGIN;
            rect[j] = static_cast<int>(std::clamp(from, 0.0f, size[j]));
            rect[j + 2] = static_cast<int>(std::clamp(to, 0.0f, size[j]));
        }
        if (rect[0] == 0 && rect[1] == 0 && rect[2] == viewportWidth && rect[3] == viewportHeight)
            return false;
        light = i;
        return true;
    }
    return false;
}

namespace {

Vector toSpace(const Vector& p, const Vector& origin, const float m[3][3]) {
    const Vector d{p.x - origin.x, p.y - origin.y, p.z - origin.z};
    return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
            d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
            d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
}

// Whether the ray from the start through the point, beyond the start, meets the box.
bool rayMeets(const Vector& start, const Vector& through, const Vector& low, const Vector& high) {
    const float s[3] = {start.x, start.y, start.z};
    const float d[3] = {through.x - start.x, through.y - start.y, through.z - start.z};
    const float lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
    float enter = -1e30f, leave = 1e30f;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < 1e-12f) {
            if (s[k] < lo[k] || s[k] > hi[k])
                return false;
            continue;
        }
        const float a = (lo[k] - s[k]) / d[k], b = (hi[k] - s[k]) / d[k];
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
    }
    return enter < leave && leave > 0;
}

} // namespace

bool FrontEnd::addOccluder(const Bounds& box, const Matrix& world) {
    if (!occlusionCulling || occluderCount >= MAX_OCCLUDERS || !box.valid)
        return false;
    const Vector size{box.high.x - box.low.x, box.high.y - box.low.y, box.high.z - box.low.z};
    if (!(size.x > 0 && size.y > 0 && size.z > 0))
        return false;
    Occluder o;
    if (!inverse3(world, o.toBox))
        return false;
    o.origin = {world.m[3][0], world.m[3][1], world.m[3][2]};
    const Vector& e = eye();
    o.eye = toSpace(e, o.origin, o.toBox);
    if (o.eye.x >= box.low.x && o.eye.x <= box.high.x && o.eye.y >= box.low.y &&
        o.eye.y <= box.high.y && o.eye.z >= box.low.z && o.eye.z <= box.high.z)
        return false;
    const Bounds placed = box.transformed(world);
    const float(*m)[4] = viewProjection().m;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector p = box.corner(corner) * world;
        // Depth runs 0..w from the near plane: every corner beyond it, so nothing is clipped.
        const float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
        const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
        if (!(z > 0 && w > 0))
            return false;
    }
    const Vector centre{(placed.low.x + placed.high.x) / 2, (placed.low.y + placed.high.y) / 2,
                        (placed.low.z + placed.high.z) / 2};
    const Vector toCentre{centre.x - e.x, centre.y - e.y, centre.z - e.z};
    const float distance = length(toCentre);
    if (!(distance > 0))
        return false;
    o.axis = {toCentre.x / distance, toCentre.y / distance, toCentre.z / distance};
    o.farthest = -1e30f;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector p = box.corner(corner) * world;
        o.farthest = std::max(o.farthest, dot(Vector{p.x - e.x, p.y - e.y, p.z - e.z}, o.axis));
    }
    // Rays that only graze the box's edges are not trusted to meet its drawn pixels.
    const float shrink = 1e-3f;
    o.low = {box.low.x + size.x * shrink, box.low.y + size.y * shrink, box.low.z + size.z * shrink};
    o.high = {box.high.x - size.x * shrink, box.high.y - size.y * shrink,
              box.high.z - size.z * shrink};
    o.fillsScreen = fillsScreen(o);
    occluders[occluderCount++] = o;
    return true;
}

bool FrontEnd::fillsScreen(const Occluder& o) const {
    // Only a projection of the usual kind, w the view's own depth, is read back into rays.
    const float(*p)[4] = projection.m;
    if (p[0][1] != 0 || p[0][3] != 0 || p[1][0] != 0 || p[1][3] != 0 || p[2][3] != 1 ||
        p[3][0] != 0 || p[3][1] != 0 || p[3][3] != 0 || p[0][0] == 0 || p[1][1] == 0)
        return false;
    float r[3][3];
    if (!inverse3(view, r))
        return false;
    const Vector& e = eye();
    // The rays through the screen are those between its four corner rays, and the rays that
    // meet a convex box form a convex cone: the corners decide for the whole screen.
    for (int corner = 0; corner < 4; ++corner) {
        const float sx = corner & 1 ? 1.0f : -1.0f, sy = corner & 2 ? 1.0f : -1.0f;
        const Vector d{(sx - p[2][0]) / p[0][0], (sy - p[2][1]) / p[1][1], 1};
        const Vector through{e.x + d.x * r[0][0] + d.y * r[1][0] + d.z * r[2][0],
                             e.y + d.x * r[0][1] + d.y * r[1][1] + d.z * r[2][1],
                             e.z + d.x * r[0][2] + d.y * r[1][2] + d.z * r[2][2]};
        if (!rayMeets(o.eye, toSpace(through, o.origin, o.toBox), o.low, o.high))
            return false;
    }
    return true;
}

bool FrontEnd::hidden(const Bounds& b) const {
    if (!b.valid)
        return false;
    const Vector& e = eye();
    for (int i = 0; i < occluderCount; ++i) {
        const Occluder& o = occluders[i];
        // Every corner beyond the whole box along the axis and on a ray that meets the box: the
        // corners' hull (the part's box) is then too, as the rays that meet a convex box form a
        // convex cone; along each such ray the box's faces, front or back, come first. A box
        // that fills the screen meets every ray a pixel is drawn on, so beyond it is enough: a
        // part reaching past the screen's edges, which no shadow holds whole, is hidden too.
        const float beyond = o.farthest * 1.01f + 0.01f;
        bool all = true;
        for (int corner = 0; corner < 8 && all; ++corner) {
            const Vector p = b.corner(corner);
            const float along = dot(Vector{p.x - e.x, p.y - e.y, p.z - e.z}, o.axis);
            all = along > beyond &&
                  (o.fillsScreen || rayMeets(o.eye, toSpace(p, o.origin, o.toBox), o.low, o.high));
        }
        // A part reaching from beyond such a box back past it (the floor and walls around the
        // player who holds up a picture) is hidden too when its piece before the box lies off
        // the screen.
        if (all || (o.fillsScreen && offScreenBefore(b, o.axis, beyond)))
            return true;
    }
    return false;
}

bool FrontEnd::offScreenBefore(const Bounds& b, const Vector& axis, float limit) const {
    const Vector& e = eye();
    Vector corners[8];
    float along[8];
    for (int c = 0; c < 8; ++c) {
        corners[c] = b.corner(c);
        along[c] = dot(Vector{corners[c].x - e.x, corners[c].y - e.y, corners[c].z - e.z}, axis);
    }
    // The piece is the box cut by the plane: its corners before the plane and the points where
    // the box's edges cross it. Convex, so it is off the screen when all of those lie outside one
    // of the planes that bound the screen and its depth.
    Vector piece[8 + 12];
    int n = 0;
    for (int c = 0; c < 8; ++c) {
        if (along[c] <= limit)
            piece[n++] = corners[c];
        for (int bit = 1; bit < 8; bit <<= 1) {
            const int d = c | bit;
            if (d == c || (along[c] <= limit) == (along[d] <= limit))
                continue;
            const float t = (limit - along[c]) / (along[d] - along[c]);
            piece[n++] = {corners[c].x + (corners[d].x - corners[c].x) * t,
                          corners[c].y + (corners[d].y - corners[c].y) * t,
                          corners[c].z + (corners[d].z - corners[c].z) * t};
        }
    }
    const float(*m)[4] = viewProjection().m;
    // Clip space of row vectors: inside when x and y lie within -w..w and z within 0..w.
    unsigned outsideAll = 0x3F;
    for (int i = 0; i < n && outsideAll; ++i) {
        const Vector& p = piece[i];
        float clip[4];
        for (int j = 0; j < 4; ++j)
            clip[j] = p.x * m[0][j] + p.y * m[1][j] + p.z * m[2][j] + m[3][j];
        const float x = clip[0], y = clip[1], z = clip[2], w = clip[3];
        const unsigned outside = (x < -w ? 1u : 0u) | (x > w ? 2u : 0u) | (y < -w ? 4u : 0u) |
                                 (y > w ? 8u : 0u) | (z < 0 ? 16u : 0u) | (z > w ? 32u : 0u);
        outsideAll &= outside;
    }
    return n == 0 || outsideAll != 0;
}

// ---------------------------------------------------------------------------------------------
void FrontEnd::planStream(const Bounds& bounds, int first, int count,
                          std::vector<DrawCommand>& out) const {
    // Nothing of it can reach the screen: the software rasteriser would still transform it.
    if (!mayBeSeen(bounds))
        return;
    const unsigned lightMask = lightsReaching(&bounds);
    // As for the level: the flashlight is shaded only inside the rectangle its cone can light,
    // the rest of the screen is drawn without it (it adds nothing there). Scissored pieces
    // rather than a depth trick, so blended objects come out the same too.
    int spot = -1, rect[4] = {};
    if (!eyeSpot(spot, rect) || !(lightMask & (1u << spot))) {
        out.push_back({first, count, lightMask, -1, false, {}});
        return;
    }
    auto scissored = [&](unsigned lights, const int r[4]) {
        out.push_back({first, count, lights, -1, true, {r[0], r[1], r[2], r[3]}});
    };
    if (rect[0] < rect[2] && rect[1] < rect[3])
        scissored(lightMask, rect);
    int strips[4][4];
    const int n = stripsAround(rect, viewportWidth, viewportHeight, strips);
    for (int i = 0; i < n; ++i)
        scissored(lightMask & ~(1u << spot), strips[i]);
}

void FrontEnd::planSubset(const std::vector<MeshRange>& ranges, const Matrix& world,
                          std::vector<DrawCommand>& out) const {
    for (const MeshRange& range : ranges) {
        const Bounds bounds = range.bounds.transformed(world);
        out.push_back({range.first, range.count, lightsReaching(&bounds), -1, false, {}});
    }
}

void FrontEnd::planLevel(const std::vector<MeshRange>& ranges, const std::vector<unsigned>& indices,
                         const Matrix& world, unsigned count, LevelPlan& plan) const {
    using Visible = LevelPlan::Visible;
    using Group = LevelPlan::Group;
    plan.commands.clear();
    plan.frameCount = 0;
    // Each part of the level that can be seen, with the lights that reach it.
    std::vector<Visible>& visible = plan.visible;
    visible.clear();
    plan.screens.clear();
    if (occlusionCulling && !plan.walls.empty())
        chooseWalls(world, count, plan);
    for (unsigned r = 0; r < ranges.size(); ++r) {
        const MeshRange& range = ranges[r];
        if (range.material >= count)
            continue;
        const Bounds bounds = range.bounds.transformed(world);
        if (!mayBeSeen(bounds) || (occluderCount > 0 && hidden(bounds)) ||
            (!plan.screens.empty() && behindWall(bounds, plan)))
            continue;
        visible.push_back({r, lightsReaching(&bounds), 0, distanceTo(bounds)});
    }
    // Nearest first, so that the depth test spares the shading of what is hidden behind.
    std::sort(visible.begin(), visible.end(), [](const Visible& a, const Visible& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.range < b.range);
    });
    // The flashlight's cone covers about a third of the screen; elsewhere it adds nothing, and a
    // software rasteriser shades every light of a draw on every pixel. So the parts it reaches
    // are drawn within the cone's rectangle with it and in the strips around the rectangle
    // without it, each pixel once; the rest of their group is drawn everywhere without it.
    int spot = -1, rect[4] = {};
    const bool split = eyeSpot(spot, rect);
    const unsigned spotBit = split ? 1u << spot : 0u;
    const bool spotOnScreen = split && rect[0] < rect[2] && rect[1] < rect[3];
    // One draw for each material and set of lights, in the order of its nearest part. A light
    // left out of a draw reaches none of its parts, so it would have added nothing there.
    std::vector<Group>& groups = plan.groups;
    groups.clear();
    for (Visible& v : visible) {
        const unsigned material = ranges[v.range].material;
        const unsigned lights = v.lights & ~spotBit;
        unsigned g = 0;
        while (g < groups.size() && (groups[g].material != material || groups[g].lights != lights))
            ++g;
        if (g == groups.size())
            groups.push_back({material, lights, 0, 0, 0, 0, 0});
        v.group = g;
        groups[g].count += ranges[v.range].count;
        if (v.lights & spotBit)
            groups[g].lit += ranges[v.range].count;
    }
    int next = 0;
    for (Group& g : groups) {
        g.first = next;
        g.nextLit = next;
        g.nextUnlit = next + g.lit;
        next += g.count;
    }
    for (const Visible& v : visible) {
        Group& g = groups[v.group];
        const MeshRange& range = ranges[v.range];
        int& at = v.lights & spotBit ? g.nextLit : g.nextUnlit;
        std::copy_n(indices.begin() + range.first, range.count, plan.frameIndices.begin() + at);
        at += range.count;
    }
    plan.frameCount = next;
    int strips[4][4];
    const int stripCount =
        spotOnScreen ? stripsAround(rect, viewportWidth, viewportHeight, strips) : 0;
    for (const Group& g : groups) {
        const int material = static_cast<int>(g.material);
        if (g.lit == 0 || !spotOnScreen) {
            plan.commands.push_back({g.first, g.count, g.lights, material, false, {}});
            continue;
        }
        plan.commands.push_back({g.first,
                                 g.lit,
                                 g.lights | spotBit,
                                 material,
                                 true,
                                 {rect[0], rect[1], rect[2], rect[3]}});
        for (int i = 0; i < stripCount; ++i)
            plan.commands.push_back({g.first,
                                     g.lit,
                                     g.lights,
                                     material,
                                     true,
                                     {strips[i][0], strips[i][1], strips[i][2], strips[i][3]}});
        if (g.count > g.lit)
            plan.commands.push_back(
                {g.first + g.lit, g.count - g.lit, g.lights, material, false, {}});
    }
}
