#pragma once
// The device half of a heads-up-display text: a device font that draws a string in a box.

// Alignment of a text in its box; 0 counts as TEXT_LEFT + TEXT_TOP.
enum TextFlag : unsigned {
    TEXT_DEFAULT = 0,
    TEXT_LEFT = 1,
    TEXT_RIGHT = 2,
    TEXT_CENTER = 4,
    TEXT_TOP = 8,
    TEXT_BOTTOM = 16,
    TEXT_MIDDLE = 32,
};

class iFont {
public:
    virtual iFont* clone() const = 0;
    virtual bool restore() = 0;
    // The box's edges are fractions of the screen; the first draw fixes the alignment (flags).
    // The colour is 0xAARRGGBB.
    virtual void draw(float left, float top, float right, float bottom, unsigned flags,
                      const wchar_t* text, unsigned argb = 0xFFFFFFFF) = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iFont() = default;
};

iFont* CreateFont();
// The device font's drawing format for a text's alignment flags.
unsigned TextFormat(unsigned flags);
