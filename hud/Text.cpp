/*
 * Implements the texts of the heads-up display: each keeps a string, a colour and a clamped box,
 * and draws them through a font of its own. Construction enters the text in the HUD's table, so
 * the HUD has to exist first, and destruction takes it out again. When the HUD calls draw, the box
 * is turned into screen fractions through the rectangle the HUD has at that moment. A change count
 * tells the HUD when a picture holding the text is out of date.
 */
#include "hud/Text.h"

#include "core/Error.h"
#include "graphics/Font.h"
#include "hud/HUD.h"

#include <string>

namespace {

// Brings an edge into [0.01, 0.99]: the 0 that the frame-rate text passes for its left edge
// becomes 0.01.
float clampEdge(float v) {
    if (v < 0.01f)
        return 0.01f;
    if (v > 0.99f)
        return 0.99f;
    return v;
}

// Room every text keeps from the start, so texts that change while playing (the frame rate each
// second) reuse their storage instead of reaching for the heap mid-frame.
constexpr size_t TEXT_ROOM = 64;

class Text : public iText {
    iFont* font = nullptr;
    std::wstring string;
    // Tells no string from an empty one: getText gives null for the first and an empty string for
    // the second.
    bool hasString = false;
    float left, top, right, bottom;
    unsigned flags;
    bool screen = false;
    unsigned colour = 0xFFFFFFFF;
    // The HUD compares this for inequality only, so a copy can start again at 0.
    unsigned changeCount = 0;

    void registerWithHUD() {
        iHUD* const hud = HUDAddress();
        if (!hud)
            error(L"Text::00 Couldn't access the HUD Coordinator");
        else if (!hud->add(this))
            error(L"Text::01 Couldn't add the text to the HUD Coordinator");
    }

    // The HUD rectangle, or the whole screen for a screen text or when there is no HUD (such a
    // text is never drawn).
    void rectangle(float& x, float& y, float& w, float& h) const {
        const iHUD* const hud = HUDAddress();
        if (hud && !screen) {
            x = hud->getX();
            y = hud->getY();
            w = hud->getWidth();
            h = hud->getHeight();
        } else {
            x = y = 0;
            w = h = 1;
        }
    }

public:
    Text(float l, float t, float r, float b, unsigned f, const wchar_t* text, bool onScreen_)
        : left(l), top(t), right(r), bottom(b), flags(f), screen(onScreen_) {
        string.reserve(TEXT_ROOM);
        registerWithHUD();
        font = CreateFont();
        left = clampEdge(left);
        top = clampEdge(top);
        right = clampEdge(right);
        bottom = clampEdge(bottom);
        if (text)
            set(text);
    }
    Text(const Text& source)
        : string(source.string), hasString(source.hasString), left(source.left), top(source.top),
          right(source.right), bottom(source.bottom), flags(source.flags), screen(source.screen),
          colour(source.colour) {
        // Copying a string need not carry over its spare capacity, so the room is asked for again.
        string.reserve(TEXT_ROOM);
        registerWithHUD();
        // Each text deletes its font, so the copy needs one of its own.
        font = source.font ? source.font->clone() : nullptr;
    }
    ~Text() override {
        if (font)
            font->Delete();
        // When the HUD's destructor deletes the text, it has already emptied the slot but not yet
        // cleared its address, so this removal finds nothing to take out.
        if (iHUD* const hud = HUDAddress())
            hud->remove(this);
        else
            error(L"Text::90 Couldn't access the HUD Coordinator");
    }
    Text& operator=(const Text&) = delete;

    iText* clone() const override { return new Text(*this); }
    bool onScreen() const override { return screen; }
    void setColour(unsigned argb) override {
        if (argb != colour)
            ++changeCount;
        colour = argb;
    }
    unsigned changes() const override { return changeCount; }
    unsigned getColour() const override { return colour; }
    void restore() override {
        if (font)
            font->restore();
    }
    void set(const wchar_t* text) override {
        // Texts are set every frame whether or not they say something new.
        if (hasString == (text != nullptr) && (!text || string == text))
            return;
        // Going from no string to an empty one counts as a change too, since hasString differs.
        ++changeCount;
        hasString = text != nullptr;
        string = text ? text : L"";
    }
    float getLeft() const override {
        float x, y, w, h;
        rectangle(x, y, w, h);
        // With the HUD at x 0.01 and 0.43 wide, a left of 0.5 gives 0.01 + 0.43 * 0.5 = 0.225.
        return x + w * left;
    }
    float getTop() const override {
        float x, y, w, h;
        rectangle(x, y, w, h);
        return y + h * top;
    }
    float getRight() const override {
        float x, y, w, h;
        rectangle(x, y, w, h);
        return x + w * right;
    }
    float getBottom() const override {
        float x, y, w, h;
        rectangle(x, y, w, h);
        return y + h * bottom;
    }
    const wchar_t* getText() const override { return hasString ? string.c_str() : nullptr; }
    void draw() override {
        if (font)
            font->draw(getLeft(), getTop(), getRight(), getBottom(), getFlags(), getText(),
                       getColour());
    }
    unsigned getFlags() const override { return flags; }
    void suspend() override {
        if (font)
            font->suspend();
    }
    void release() override {
        if (font)
            font->release();
    }
    void Delete() override { delete this; }
};

} // namespace

iText* CreateText(float left, float top, float right, float bottom, unsigned flags,
                  const wchar_t* text) {
    return new Text(left, top, right, bottom, flags, text, false);
}

// The final true makes rectangle() answer with the unit square, so the clamped edges are used as
// screen fractions unchanged.
iText* CreateScreenText(float left, float top, float right, float bottom, unsigned flags,
                        const wchar_t* text) {
    return new Text(left, top, right, bottom, flags, text, true);
}
