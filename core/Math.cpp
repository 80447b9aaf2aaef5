/*
 * Builds and combines the matrices and vectors that place things in the world. A vector is a row
 * on the left of a matrix, so a * b applies a first and then b. The member functions multiply the
 * matrix on its right, in place, and return it for chaining; turns and scales go through rotate,
 * which holds the translation still.
 */
#include "core/Math.h"

#include <cmath>

Matrix::Matrix(float d) {
    m[0][0] = m[1][1] = m[2][2] = d;
    m[3][3] = 1;
}

Matrix::Matrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
               float m13, float m20, float m21, float m22, float m23, float m30, float m31,
               float m32, float m33)
    : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}

Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Summing in double keeps rounding low when long chains of products build a placement.
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a.m[i][k]) * b.m[k][j];
            r.m[i][j] = static_cast<float>(sum);
        }
    return r;
}

Matrix& Matrix::operator*=(const Matrix& n) {
    return *this = *this * n;
}

// Multiplying on the right moves along the parent's axes, however the frame is turned: with
// m[3][3] at 1, the offset is simply added to row 3.
Matrix& Matrix::translate(float x, float y, float z) {
    Matrix t(1);
    t.m[3][0] = x;
    t.m[3][1] = y;
    t.m[3][2] = z * zDirection;
    return *this *= t;
}

Matrix& Matrix::rotate(const Matrix& r) {
    const float tx = m[3][0], ty = m[3][1], tz = m[3][2];
    // Left in place, the translation would be turned too: a frame at (5, 0, 0) given a quarter
    // turn about z would land at (0, 5, 0).
    m[3][0] = m[3][1] = m[3][2] = 0;
    *this *= r;
    m[3][0] = tx;
    m[3][1] = ty;
    m[3][2] = tz;
    return *this;
}

Matrix& Matrix::scale(float sx, float sy, float sz) {
    // The factors stretch along the parent's axes, not the frame's own, so scaling before or after
    // a turn gives different results unless all three are equal.
    return rotate(scaling(sx, sy, sz));
}

Matrix& Matrix::rotateX(float a) {
    const float c = std::cos(a * zDirection), s = std::sin(a * zDirection);
    return rotate(Matrix(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1));
}

Matrix& Matrix::rotateY(float a) {
    const float c = std::cos(a * zDirection), s = std::sin(a * zDirection);
    return rotate(Matrix(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1));
}

Matrix& Matrix::rotateZ(float a) {
    const float c = std::cos(a * zDirection), s = std::sin(a * zDirection);
    return rotate(Matrix(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
}

Vector operator*(float s, const Vector& v) {
    return {s * v.x, s * v.y, s * v.z};
}
Vector operator-(const Vector& v) {
    return {-v.x, -v.y, -v.z};
}

float dot(const Vector& a, const Vector& b) {
    return static_cast<float>(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                              static_cast<double>(a.z) * b.z);
}

Vector cross(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float length(const Vector& v) {
    return std::sqrt(dot(v, v));
}

Vector normal(const Vector& v) {
    const float l = length(v);
    // A zero vector comes back unchanged, which avoids dividing by zero; callers cannot count on
    // unit length then.
    if (l == 0)
        return v;
    return {v.x / l, v.y / l, v.z / l};
}

// Takes v as a point, so row 3 is added; a direction needs a matrix without translation, as axis
// arranges.
Vector operator*(const Vector& v, const Matrix& m) {
    Vector r;
    float* const out[3] = {&r.x, &r.y, &r.z};
    for (int c = 0; c < 3; ++c)
        *out[c] = static_cast<float>(static_cast<double>(v.x) * m.m[0][c] +
                                     static_cast<double>(v.y) * m.m[1][c] +
                                     static_cast<double>(v.z) * m.m[2][c] + m.m[3][c]);
    return r;
}

Vector& operator*=(Vector& v, const Matrix& m) {
    return v = v * m;
}

Matrix scaling(float sx, float sy, float sz) {
    return Matrix(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
}

// The axis may have any length but zero, since it is normalised here.
Matrix rotation(const Vector& axisVector, float angle) {
    const float a = angle * zDirection;
    const float c = std::cos(a), s = std::sin(a), t = 1 - c;
    const Vector n = normal(axisVector);
    const float x = n.x, y = n.y, z = n.z;
    return Matrix(t * x * x + c, t * x * y + z * s, t * x * z - y * s, 0, //
                  t * x * y - z * s, t * y * y + c, t * y * z + x * s, 0, //
                  t * x * z + y * s, t * y * z - x * s, t * z * z + c, 0, //
                  0, 0, 0, 1);
}

// The camera's axes become the columns, and the last row brings p to the origin: with p (0, 0,
// -5), h (0, 0, 1) and u (0, 1, 0), the world's origin lands at z = 5. h and u must not be
// parallel, or their cross product is zero and x and y vanish.
Matrix view(const Vector& p, const Vector& h, const Vector& u) {
    const Vector z = normal(h);
    const Vector x = normal(cross(u, z));
    const Vector y = cross(z, x);
    return Matrix(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -dot(x, p), -dot(y, p),
                  -dot(z, p), 1);
}

float degToRad(float d) {
    return static_cast<float>(d * 0.0174532925);
}

// Drops only the translation and the last column; any scale stays in, so axis returns a vector of
// length 2 for a frame scaled by 2.
Matrix rotationPart(const Matrix& m) {
    Matrix r = m;
    r.m[0][3] = r.m[1][3] = r.m[2][3] = 0;
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0;
    r.m[3][3] = 1;
    return r;
}

Vector translationOf(const Matrix& m) {
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

Vector axis(const Matrix& m, char c) {
    // Stays zero for a letter other than x, y or z.
    Vector v;
    if (c == 'x')
        v = {1, 0, 0};
    else if (c == 'y')
        v = {0, 1, 0};
    else if (c == 'z')
        v = {0, 0, 1};
    else
        return v;
    return v * rotationPart(m);
}
