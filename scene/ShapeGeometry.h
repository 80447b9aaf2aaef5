#pragma once
// The vertices of the shapes, written into anything with addQuad and addVertex (a Graphic or a
// VertexList), so the geometry can be checked without a device.
#include "core/Math.h"

#include <algorithm>
#include <cmath>

namespace geometry {

// Box: twelve triangles (36 vertices) about the centre, which is returned; the caller puts the
// frame there.
template <class Sink>
Vector box(Sink& sink, float x0, float y0, float z0, float x1, float y1, float z1) {
    const Vector c((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
    const float a0 = x0 - c.x, a1 = x1 - c.x;
    const float b0 = y0 - c.y, b1 = y1 - c.y;
    const float d0 = z0 - c.z, d1 = z1 - c.z;
    const Vector p0(a0, b0, d0), p1(a0, b1, d0), p2(a1, b1, d0), p3(a1, b0, d0);
    const Vector p4(a0, b0, d1), p5(a0, b1, d1), p6(a1, b1, d1), p7(a1, b0, d1);
    sink.addQuad(p0, p1, p2, p3, Vector(0, 0, -1));
    sink.addQuad(p3, p2, p6, p7, Vector(1, 0, 0));
    sink.addQuad(p7, p6, p5, p4, Vector(0, 0, 1));
    sink.addQuad(p5, p1, p0, p4, Vector(-1, 0, 0));
    sink.addQuad(p0, p3, p7, p4, Vector(0, -1, 0));
    sink.addQuad(p1, p5, p6, p2, Vector(0, 1, 0));
    return c;
}

// Segments of each run of a cylinder: the whole part of slices, never below zero.
inline int cylinderRuns(float slices) {
    return slices >= 1 ? static_cast<int>(std::min(slices, 1e6f)) : 0;
}
// Triangles of the one strip a cylinder is drawn as.
inline int cylinderTriangles(float slices) {
    return 4 * cylinderRuns(slices);
}

// Cylinder: one triangle strip of 4n + 2 vertices in three runs, bottom disc zig-zag, side, top
// disc zig-zag, so the whole solid is a single draw.
template <class Sink> void cylinder(Sink& sink, float r, float height, float slices) {
    const int n = cylinderRuns(slices);
    const float step = 6.2831853f / slices;

    float sign = -1, base = 0;
    for (int i = 0; i < n; ++i) {
        const float t = sign * base;
        const float c = std::cos(t), s = std::sin(t);
        sink.addVertex(r * c, 0, r * s, 0, -1, 0, -(0.5f * c + 0.5f), 0.5f * s + 0.5f);
        if (sign > 0) {
            sign = -1;
        } else {
            sign = 1;
            base += step;
        }
    }

    float t = base, u = 0;
    for (int i = 0; i <= n; ++i) {
        const Vector p(r * std::cos(t), 0, r * std::sin(t));
        const Vector m = normal(p);
        sink.addVertex(p.x, 0, p.z, m.x, m.y, m.z, u, 1);
        sink.addVertex(p.x, height, p.z, m.x, m.y, m.z, u, 0);
        t += step;
        u += 1 / slices;
    }

    sign = 1;
    base = 3.1415927f;
    for (int i = 0; i < n; ++i) {
        const float a = sign * base;
        const float c = std::cos(a), s = std::sin(a);
        sink.addVertex(r * c, height, r * s, 0, 1, 0, 0.5f * c + 0.5f, 0.5f * s + 0.5f);
        if (sign > 0) {
            sign = -1;
            base += step;
        } else {
            sign = 1;
        }
    }
}

// Spacing of the grid's lines. Fewer than two lines make no grid (0); a spacing that would
// truncate to zero becomes one unit, so the walk always ends.
inline int gridStep(int min, int max, int lines) {
    if (lines < 2)
        return 0;
    const long long step = (static_cast<long long>(max) - min) / (lines - 1);
    return static_cast<int>(std::clamp(step, 1LL, 1LL << 30));
}
// Lines in each direction the grid actually draws.
inline int gridLinesEachWay(int min, int max, int lines) {
    const int step = gridStep(min, max, lines);
    if (step == 0 || max < min)
        return 0;
    return static_cast<int>((static_cast<long long>(max) - min) / step + 1);
}
// Lines the grid's graphic holds: two more than asked for, or all the lines drawn when the
// spacing truncated so far that more fit.
inline int gridCapacity(int min, int max, int lines) {
    const long long asked = 2LL * std::max(lines, 0) + 2;
    const long long drawn = 2LL * gridLinesEachWay(min, max, lines);
    return static_cast<int>(std::min<long long>(std::max(asked, drawn), 1 << 28));
}

// Grid: for each line position v, the line along x at z = v and the line along z at x = v.
template <class Sink> void grid(Sink& sink, int min, int y, int max, int lines) {
    const int step = gridStep(min, max, lines);
    if (step == 0)
        return;
    const float fy = static_cast<float>(y), lo = static_cast<float>(min),
                hi = static_cast<float>(max);
    for (long long v = min; v <= max; v += step) {
        const float fv = static_cast<float>(v);
        sink.addVertex(lo, fy, fv, 0, 1, 0, 0, 0);
        sink.addVertex(hi, fy, fv, 0, 1, 0, 0, 0);
        sink.addVertex(fv, fy, lo, 0, 1, 0, 0, 0);
        sink.addVertex(fv, fy, hi, 0, 1, 0, 0, 0);
    }
}

} // namespace geometry
