#pragma once
// A text of the heads-up display: a string in a box given in fractions of the HUD rectangle,
// drawn through its own Font. Every text registers with the HUD, which owns and draws it.

// The alignment flags (TEXT_LEFT ... TEXT_MIDDLE, TEXT_DEFAULT) live with the device font, which
// applies them: horizontally the first of left, right, centre that is set wins; vertically the
// first of top, bottom, middle.
#include "core/Label.h"
#include "graphics/Font.h"

class iText : public iLabel {
public:
    virtual iText* clone() const = 0;
    virtual void restore() = 0;
    // Stores a copy of the string; null clears it (a text without a string draws nothing).
    void set(const wchar_t* text) override = 0;
    // The box in fractions of the screen, read through the HUD rectangle at every call.
    virtual float getLeft() const = 0;
    virtual float getTop() const = 0;
    virtual float getRight() const = 0;
    virtual float getBottom() const = 0;
    virtual const wchar_t* getText() const = 0;
    virtual void draw() = 0;
    virtual unsigned getFlags() const = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    // A screen text is placed on the whole screen and stays up while the panel is hidden.
    virtual bool onScreen() const { return false; }
    // The colour the text is drawn in, 0xAARRGGBB: white until set (a warning turns it red).
    virtual void setColour(unsigned argb) { (void)argb; }
    virtual unsigned getColour() const { return 0xFFFFFFFF; }
    // How many times its string or colour has changed: the HUD keeps the panel's picture while
    // no text in it changes.
    virtual unsigned changes() const = 0;
    virtual ~iText() = default;
};

// Edges are fractions of the HUD rectangle, each kept within [0.01, 0.99]; text may be null.
iText* CreateText(float left, float top, float right, float bottom, unsigned flags,
                  const wchar_t* text);

// A message to the player (a hint, a caption): edges are fractions of the whole screen, kept
// within [0.01, 0.99], and the text is drawn whether or not the panel is shown.
iText* CreateScreenText(float left, float top, float right, float bottom, unsigned flags,
                        const wchar_t* text);
