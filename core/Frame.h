#pragma once
// The placement every item in the world shares: one matrix relative to its parent (or the world).
#include "core/Math.h"

class iFrame {
public:
    virtual void translate(float x, float y, float z) = 0;
    virtual void scale(float sx, float sy, float sz) = 0;
    virtual void rotateX(float a) = 0;
    virtual void rotateY(float a) = 0;
    virtual void rotateZ(float a) = 0;
    virtual Vector position() const = 0;
    virtual Matrix rotation() const = 0;
    virtual Vector orientation(char c) const = 0;
    virtual void transformBy(const iFrame& other) = 0;
    virtual Matrix world() const = 0;
    virtual void setMatrix(const Matrix& m) = 0;
    virtual ~iFrame() = default;
};

class Frame : public iFrame {
protected:
    Matrix matrix{1};

public:
    Frame() = default;
    Frame(const Frame&) = default;
    Frame& operator=(const Frame&) = default;

    void translate(float x, float y, float z) override;
    void scale(float sx, float sy, float sz) override;
    void rotateX(float a) override;
    void rotateY(float a) override;
    void rotateZ(float a) override;
    Vector position() const override;
    Matrix rotation() const override;
    Vector orientation(char c) const override;
    void transformBy(const iFrame& other) override;
    Matrix world() const override;
    void setMatrix(const Matrix& m) override;
};

// Text forms for the heads-up display; a null frame leaves the buffer as it was.
wchar_t* positionText(wchar_t* buffer, const iFrame* frame);
wchar_t* axisText(wchar_t* buffer, const iFrame* frame, char c);
wchar_t* xAxisText(wchar_t* buffer, const iFrame* frame);
wchar_t* yAxisText(wchar_t* buffer, const iFrame* frame);
wchar_t* zAxisText(wchar_t* buffer, const iFrame* frame);
