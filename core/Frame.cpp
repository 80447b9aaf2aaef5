#include "core/Frame.h"

#include "core/Error.h"

void Frame::translate(float x, float y, float z) {
    matrix.translate(x, y, z);
}
void Frame::scale(float sx, float sy, float sz) {
    matrix.scale(sx, sy, sz);
}
void Frame::rotateX(float a) {
    matrix.rotateX(a);
}
void Frame::rotateY(float a) {
    matrix.rotateY(a);
}
void Frame::rotateZ(float a) {
    matrix.rotateZ(a);
}
Vector Frame::position() const {
    return translationOf(matrix);
}
Matrix Frame::rotation() const {
    return rotationPart(matrix);
}
Vector Frame::orientation(char c) const {
    return axis(matrix, c);
}

// Composes the whole placement, so that an offset from a turned parent turns with it: turning the
// axes alone and adding the parent's position would leave a child off to the side of where it
// was drawn while attached.
void Frame::transformBy(const iFrame& other) {
    matrix *= other.world();
}

Matrix Frame::world() const {
    Matrix w = matrix;
    w.m[3][2] *= zDirection;
    w.m[3][3] = 1;
    return w;
}

void Frame::setMatrix(const Matrix& m) {
    matrix = m;
}

wchar_t* positionText(wchar_t* buffer, const iFrame* frame) {
    if (!frame)
        return buffer;
    const Vector p = frame->position();
    return tripleText(buffer, static_cast<int>(p.x), static_cast<int>(p.y),
                      static_cast<int>(p.z * zDirection));
}

wchar_t* axisText(wchar_t* buffer, const iFrame* frame, char c) {
    if (!frame)
        return buffer;
    const Vector d = frame->orientation(c);
    return tripleText(buffer, static_cast<int>(100 * d.x), static_cast<int>(100 * d.y),
                      static_cast<int>(100 * d.z));
}

wchar_t* xAxisText(wchar_t* buffer, const iFrame* frame) {
    return axisText(buffer, frame, 'x');
}
wchar_t* yAxisText(wchar_t* buffer, const iFrame* frame) {
    return axisText(buffer, frame, 'y');
}
wchar_t* zAxisText(wchar_t* buffer, const iFrame* frame) {
    return axisText(buffer, frame, 'z');
}
