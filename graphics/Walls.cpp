// The level's walls as occluders: found once at load, the few that cover most of the screen
// chosen each frame, and the parts wholly behind one of them left out of the frame. A software
// rasteriser pays for every pixel a hidden part covers (the depth test turns it away, but only
// after rasterising it); the level's rooms, seen through their walls, cover the screen about
// twice over.
#include "graphics/DrawList.h"

#include <algorithm>
#include <cmath>

namespace {

Vector minus(const Vector& a, const Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector plus(const Vector& a, const Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// Twice the area of the face with these corners, along its winding's normal.
Vector turning(const Vector* corner, int corners) {
    Vector sum;
    for (int i = 1; i + 1 < corners; ++i)
        sum = plus(sum, cross(minus(corner[i], corner[0]), minus(corner[i + 1], corner[0])));
    return sum;
}

Vector turning(const Wall& w) {
    return turning(w.corner, w.corners);
}

// A triangle and the next one as one convex face in one plane, wound as the first; false when
// they are not.
bool joined(const Wall& a, const Wall& b, Wall& out) {
    auto same = [](const Vector& p, const Vector& q) {
        return p.x == q.x && p.y == q.y && p.z == q.z;
    };
    for (int i = 0; i < 3; ++i) {
        const Vector& from = a.corner[i];
        const Vector& to = a.corner[(i + 1) % 3];
        // Wound alike, the shared edge runs the other way in the second triangle.
        for (int j = 0; j < 3; ++j) {
            if (!same(b.corner[j], to) || !same(b.corner[(j + 1) % 3], from))
                continue;
            out.corners = 4;
            out.material = a.material;
            out.corner[0] = to;
            out.corner[1] = a.corner[(i + 2) % 3];
            out.corner[2] = from;
            out.corner[3] = b.corner[(j + 2) % 3];
            const Vector na = turning(a), nb = turning(b);
            const float la = length(na), lb = length(nb);
            if (!(la > 0 && lb > 0) || dot(na, nb) < 0.99999f * la * lb)
                return false;
            // Convex: every corner turns the same way as the whole.
            for (int k = 0; k < 4; ++k) {
                const Vector e0 = minus(out.corner[(k + 1) % 4], out.corner[k]);
                const Vector e1 = minus(out.corner[(k + 2) % 4], out.corner[(k + 1) % 4]);
                if (!(dot(cross(e0, e1), na) > 0))
                    return false;
            }
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<Wall> levelWalls(const std::vector<float>& vertices,
                             const std::vector<unsigned>& indices,
                             const std::vector<unsigned>& materials, float minimumArea) {
    const size_t triangles = std::min(indices.size() / 3, materials.size());
    auto triangle = [&](size_t t, Wall& w) {
        w.corners = 3;
        w.material = materials[t];
        for (int k = 0; k < 3; ++k) {
            const size_t v = indices[t * 3 + static_cast<size_t>(k)];
            if (v * 8 + 2 >= vertices.size())
                return false;
            w.corner[k] = {vertices[v * 8], vertices[v * 8 + 1], vertices[v * 8 + 2]};
        }
        return true;
    };
    std::vector<Wall> walls;
    for (size_t t = 0; t < triangles; ++t) {
        Wall w, next, quad;
        if (!triangle(t, w))
            continue;
        if (t + 1 < triangles && triangle(t + 1, next) && next.material == w.material &&
            joined(w, next, quad)) {
            w = quad;
            ++t;
        }
        if (length(turning(w)) / 2 >= minimumArea)
            walls.push_back(w);
    }
    return walls;
}

void FrontEnd::chooseWalls(const Matrix& world, unsigned count, LevelPlan& plan) const {
    const Vector& e = eye();
    const float(*m)[4] = viewProjection().m;
    for (const Wall& wall : plan.walls) {
        if (wall.material >= count || wall.corners < 3)
            continue;
        LevelPlan::Screen s;
        s.corners = wall.corners;
        float x[4], y[4];
        bool seen = true;
        for (int k = 0; k < wall.corners && seen; ++k) {
            const Vector p = wall.corner[k] * world;
            s.corner[k] = p;
            const float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
            const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
            // Wholly beyond the near plane: no part of it is clipped away before the eye.
            seen = z > 0 && w > 0;
            if (seen) {
                x[k] = (p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0]) / w;
                y[k] = (p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1]) / w;
            }
        }
        if (!seen)
            continue;
        // Its winding on the screen (y up) says whether the device draws it from here: culling
        // counter-clockwise faces keeps the clockwise ones, whose area comes out negative.
        float area = 0;
        for (int k = 0; k < s.corners; ++k) {
            const int n = (k + 1) % s.corners;
            area += x[k] * y[n] - x[n] * y[k];
        }
        area /= 2;
        if ((cullMode == CULL_CCW && area > 0) || (cullMode == CULL_CW && area < 0))
            continue;
        s.area = std::fabs(area);
        float low[2] = {x[0], y[0]}, high[2] = {x[0], y[0]};
        for (int k = 1; k < s.corners; ++k) {
            low[0] = std::min(low[0], x[k]);
            low[1] = std::min(low[1], y[k]);
            high[0] = std::max(high[0], x[k]);
            high[1] = std::max(high[1], y[k]);
        }
        if (s.area < 1e-3f || high[0] < -1 || low[0] > 1 || high[1] < -1 || low[1] > 1)
            continue;
        const Vector turn = turning(s.corner, s.corners);
        const float size = length(turn);
        if (!(size > 0))
            continue;
        s.normal = (1 / size) * turn;
        s.offset = dot(s.normal, s.corner[0]);
        // The normal towards the eye, the corners turning about it.
        if (dot(s.normal, e) < s.offset) {
            s.normal = -s.normal;
            s.offset = -s.offset;
            std::reverse(s.corner, s.corner + s.corners);
        }
        if (!(dot(s.normal, e) - s.offset > 1e-3f))
            continue;
        if (plan.screens.size() < LevelPlan::MOST_SCREENS) {
            plan.screens.push_back(s);
        } else {
            auto least =
                std::min_element(plan.screens.begin(), plan.screens.end(),
                                 [](const LevelPlan::Screen& a, const LevelPlan::Screen& b) {
                                     return a.area < b.area;
                                 });
            if (least->area < s.area)
                *least = s;
        }
    }
}

bool FrontEnd::behindWall(const Bounds& b, const LevelPlan& plan) const {
    if (!b.valid)
        return false;
    // Well behind the plane and well within the edges: the depth buffer and the rasteriser's
    // edges then agree with the sums.
    constexpr float BEHIND = 0.5f, WITHIN = 0.5f;
    const Vector& e = eye();
    for (const LevelPlan::Screen& s : plan.screens) {
        const float eyeSide = dot(s.normal, e) - s.offset;
        // Every corner behind the plane and on a ray through the face: the rays through a convex
        // face form a convex cone, so the part's box, the corners' hull, is hidden too.
        bool all = true;
        for (int corner = 0; corner < 8 && all; ++corner) {
            const Vector p{corner & 1 ? b.high.x : b.low.x, corner & 2 ? b.high.y : b.low.y,
                           corner & 4 ? b.high.z : b.low.z};
            const float side = dot(s.normal, p) - s.offset;
            if (!(side < -BEHIND)) {
                all = false;
                break;
            }
            const float t = eyeSide / (eyeSide - side);
            const Vector h = plus(e, t * minus(p, e));
            for (int k = 0; k < s.corners && all; ++k) {
                const Vector& from = s.corner[k];
                const Vector edge = minus(s.corner[(k + 1) % s.corners], from);
                all = dot(cross(edge, minus(h, from)), s.normal) > WITHIN * length(edge);
            }
        }
        if (all)
            return true;
    }
    return false;
}
