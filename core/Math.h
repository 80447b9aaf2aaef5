#pragma once
// Row vectors, left-handed world, translation in row 3, angles in radians.

constexpr float zDirection = 1.0f; // the sign of the world's z axis: +z runs from near to far

struct Vector {
    float x = 0, y = 0, z = 0;
    Vector() = default;
    Vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
};

struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
    Colour() = default;
    Colour(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
};

struct Matrix {
    float m[4][4] = {}; // a default matrix is all zeros, not the identity

    Matrix() = default;
    explicit Matrix(float d); // diag(d, d, d, 1)
    Matrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
           float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);

    Matrix& operator*=(const Matrix& n);
    Matrix& translate(float x, float y, float z);
    Matrix& scale(float sx, float sy, float sz);
    Matrix& rotateX(float a);
    Matrix& rotateY(float a);
    Matrix& rotateZ(float a);
    Matrix& rotate(const Matrix& r); // turns about the frame's own origin, keeping the translation
};

Vector operator*(float s, const Vector& v);
Vector operator-(const Vector& v);
float dot(const Vector& a, const Vector& b);
Vector cross(const Vector& a, const Vector& b);
float length(const Vector& v);
Vector normal(const Vector& v);
Vector operator*(const Vector& v, const Matrix& m);
Vector& operator*=(Vector& v, const Matrix& m);
Matrix operator*(const Matrix& a, const Matrix& b);

Matrix scaling(float sx, float sy, float sz);
Matrix rotation(const Vector& axis, float angle);
Matrix view(const Vector& p, const Vector& h, const Vector& u);
float degToRad(float d);
Matrix rotationPart(const Matrix& m);
Vector translationOf(const Matrix& m);
Vector axis(const Matrix& m, char c);
