#pragma once
// The camera and the flashlight of the tests that draw a level: a view from an eye along a
// heading (the world's y up, as the game's camera), a perspective of the game's kind (depth 0..1
// of w), and a white spot of the flashlight's cone.
#include "core/Math.h"
#include "graphics/Platform.h"

#include <cmath>

inline Matrix lookFrom(Vector eye, Vector heading) {
    const Vector z = normal(heading);
    const Vector xAxis = normal(cross({0, 1, 0}, z));
    const Vector y = cross(z, xAxis);
    return Matrix(xAxis.x, y.x, z.x, 0, xAxis.y, y.y, z.y, 0, xAxis.z, y.z, z.z, 0,
                  -dot(xAxis, eye), -dot(y, eye), -dot(z, eye), 1);
}

inline Matrix perspective(float fieldOfView, int width, int height, float zn, float zf) {
    const float ys = 1.0f / std::tan(fieldOfView / 2);
    const float xs = ys * static_cast<float>(height) / static_cast<float>(width);
    const float q = zf / (zf - zn);
    return Matrix(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -q * zn, 0);
}

// Inner cone 20 degrees, outer 40, no falloff; range and attenuation are the caller's.
inline DeviceLightRecord torch(Vector position, Vector heading) {
    DeviceLightRecord l;
    l.type = LIGHT_SPOT;
    l.diffuse = l.specular = {1, 1, 1, 1};
    l.position = position;
    l.direction = heading;
    l.theta = 20 * 3.14159265f / 180;
    l.phi = 40 * 3.14159265f / 180;
    l.falloff = 1;
    return l;
}
