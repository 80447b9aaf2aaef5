#pragma once
// A box as a triangle list of 32-byte vertices (position, a normal towards -z, no texture
// coordinates): each face two triangles meeting on a diagonal, opposite faces going round in
// opposite directions so that all are wound alike about the box; or, not consistent, every face
// going round the same way in the box's own axes.
#include "core/Math.h"

#include <vector>

inline std::vector<float> boxVertices(Vector low, Vector high, bool consistent = true) {
    std::vector<float> v;
    auto put = [&](int bits) {
        v.insert(v.end(), {bits & 1 ? high.x : low.x, bits & 2 ? high.y : low.y,
                           bits & 4 ? high.z : low.z, 0, 0, -1, 0, 0});
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const int a = 1 << ((axis + 1) % 3), b = 1 << ((axis + 2) % 3), s = side << axis;
            const int q[4] = {s, s | a, s | a | b, s | b};
            const bool turn = side == 1 || !consistent;
            for (int i : {0, 1, 2, 0, 2, 3})
                put(q[turn ? (4 - i) % 4 : i]);
        }
    return v;
}
