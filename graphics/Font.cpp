/*
 * Draws strings on the heads-up display through a device font made at the first draw rather than
 * at construction. That font stays until release(); suspend() and restore() only pass the loss and
 * reset of the device on to it. All texts share one failure record, so a face that cannot be made
 * is neither retried on the same device nor reported twice.
 */
#include "graphics/Font.h"

#include "core/Error.h"
#include "graphics/Display.h"

namespace {

constexpr const char* TYPEFACE = "Arial";
constexpr int CELL_HEIGHT = 15;
constexpr int NORMAL_WEIGHT = 400;

// Every text asks for the same face: one that cannot be made on a device is not asked for again
// on it (the texts are left out), and the player is told once, not at every text of every frame.
struct FontFailure {
    bool known = false;
    const iGraphicsDevice* device = nullptr;
    bool reported = false;
};
FontFailure& fontFailure() {
    static FontFailure failure;
    return failure;
}

class Font : public iFont {
    unsigned format;
    iDeviceFont* font = nullptr;

public:
    explicit Font(unsigned format_ = 0) : format(format_) {}
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font() override { release(); }

    iFont* clone() const override { return new Font(format); }

    bool restore() override { return font && font->onResetDevice(); }

    void draw(float left, float top, float right, float bottom, unsigned flags, const wchar_t* text,
              unsigned argb) override {
        const iDisplay* display = DisplayAddress();
        iGraphicsDevice* device = display ? display->getDevice() : nullptr;
        if (!font) {
            // The flags count only while there is no font: later draws keep this alignment until
            // release() lets the next draw set it anew.
            format = TextFormat(flags);
            FontFailure& failure = fontFailure();
            // A null device is recorded like a failing one, so the first real device after it
            // still gets its attempt.
            if (!failure.known || failure.device != device) {
                font = device ? device->createFont(TYPEFACE, CELL_HEIGHT, NORMAL_WEIGHT) : nullptr;
                if (!font) {
                    failure.known = true;
                    failure.device = device;
                    if (!failure.reported)
                        error(L"Font::10 Failed to create the font object");
                    failure.reported = true;
                }
            }
        }
        iSpriteBatch* sprite = display ? display->getFontManager() : nullptr;
        if (!sprite || !font || !text)
            return;
        const float w = static_cast<float>(display->getWidth());
        const float h = static_cast<float>(display->getHeight());
        // The casts drop the fraction: on a screen 1366 wide, left = 0.25 gives 341.5 and so pixel
        // 341.
        const PixelRect rect{static_cast<int>(w * left), static_cast<int>(h * top),
                             static_cast<int>(w * right), static_cast<int>(h * bottom)};
        font->drawText(sprite, text, rect, format, argb);
    }

    void suspend() override {
        if (font)
            font->onLostDevice();
    }
    void release() override {
        suspend();
        if (font)
            font->Delete();
        // Lets release() run again, as the destructor does, without touching the deleted font.
        font = nullptr;
    }
    void Delete() override { delete this; }
};

} // namespace

unsigned TextFormat(unsigned flags) {
    if (flags == TEXT_DEFAULT)
        flags = TEXT_LEFT | TEXT_TOP;
    // On each axis the first flag tested wins: TEXT_LEFT | TEXT_RIGHT gives FORMAT_LEFT alone.
    unsigned format = 0;
    if (flags & TEXT_LEFT)
        format |= FORMAT_LEFT;
    else if (flags & TEXT_RIGHT)
        format |= FORMAT_RIGHT;
    else if (flags & TEXT_CENTER)
        format |= FORMAT_CENTER;
    if (flags & TEXT_TOP)
        format |= FORMAT_TOP;
    else if (flags & TEXT_BOTTOM)
        format |= FORMAT_BOTTOM;
    else if (flags & TEXT_MIDDLE)
        format |= FORMAT_VCENTER;
    return format;
}

iFont* CreateFont() {
    return new Font();
}
