#include "hud/HUD.h"

#include "core/Error.h"
#include "core/Slots.h"
#include "hud/Text.h"

#include "graphics/DeviceTexture.h"
#include "graphics/Display.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

iHUD* address = nullptr;

// A panel text that changed within this long is drawn over the panel's picture each frame
// rather than in it: the frame rate and the clock change every second, the position at every
// step, and each would otherwise make the picture over again and again. A new text is taken
// into the picture at once.
constexpr unsigned LIVE_MS = 2500;

class HUD : public iHUD {
    iContext* const context;
    Slots<iText, MAX_TEXTS> texts;
    iText* fpsText = nullptr;
    unsigned lastUpdate = 0;
    unsigned lastToggle = 0;
    bool toggleHeld = false; // the toggle key was down at the last update
    unsigned lastFpsTime = 0;
    int frames = 0;
    int fps = 0;
    bool visible = true;
    float x = 0.01f, y = 0.01f, width = 0.43f, height = 0.43f;
    iDeviceTexture* background = nullptr;
    std::wstring backgroundFile;

    // The panel's picture: the background and the texts that stay the same, drawn once into a
    // layer of the display's sprite batch and shown from there. What each slot held when last
    // looked at, since when, and whether the layer holds it.
    const iText* seenText[MAX_TEXTS] = {};
    unsigned seenChanges[MAX_TEXTS] = {};
    unsigned changedAt[MAX_TEXTS] = {};
    bool inLayer[MAX_TEXTS] = {};
    bool layerBuilt = false;
    PixelRect layerRect;

    void forgetLayer() { layerBuilt = false; }

    void noteChanges() {
        for (int i = 0; i < MAX_TEXTS; ++i) {
            const iText* const text = i < texts.count() ? texts[i] : nullptr;
            const unsigned changes = text ? text->changes() : 0;
            // A text new to the panel goes into its picture at once (most are set once and
            // stay: the story, the keys); one that changes is drawn over it until it has stayed
            // the same for LIVE_MS.
            if (text != seenText[i]) {
                changedAt[i] = lastUpdate - LIVE_MS;
            } else if (changes != seenChanges[i]) {
                changedAt[i] = lastUpdate;
            }
            seenText[i] = text;
            seenChanges[i] = changes;
        }
    }
    bool belongsInLayer(int i) const {
        const iText* const text = i < texts.count() ? texts[i] : nullptr;
        return text && !text->onScreen() && lastUpdate - changedAt[i] >= LIVE_MS;
    }

    // The pixels the background and the layer's texts can touch, as the sprite batch and the
    // fonts place them.
    PixelRect panelRect(const iDisplay& display, const bool (&held)[MAX_TEXTS]) const {
        const float w = static_cast<float>(display.getWidth());
        const float h = static_cast<float>(display.getHeight());
        PixelRect r{static_cast<int>(std::floor(w * x)), static_cast<int>(std::floor(h * y)),
                    static_cast<int>(std::ceil(w * x)) + static_cast<int>(w * width) + 1,
                    static_cast<int>(std::ceil(h * y)) + static_cast<int>(h * height) + 1};
        for (int i = 0; i < texts.count(); ++i)
            if (held[i] && texts[i]) {
                const iText& t = *texts[i];
                r.left = std::min(r.left, static_cast<int>(w * t.getLeft()));
                r.top = std::min(r.top, static_cast<int>(h * t.getTop()));
                r.right = std::max(r.right, static_cast<int>(w * t.getRight()) + 1);
                r.bottom = std::max(r.bottom, static_cast<int>(h * t.getBottom()) + 1);
            }
        return r;
    }

    bool layerCurrent(const PixelRect& rect) const {
        if (!layerBuilt || rect.left != layerRect.left || rect.top != layerRect.top ||
            rect.right != layerRect.right || rect.bottom != layerRect.bottom)
            return false;
        for (int i = 0; i < MAX_TEXTS; ++i)
            if (inLayer[i] != belongsInLayer(i))
                return false;
        return true;
    }

    void drawBackground() {
        if (background)
            background->draw(backgroundFile.c_str(), x, y, width, height, HUD_BACKGROUND_ALPHA);
    }

    // The panel through its layer; false when the batch keeps none (then nothing is drawn).
    bool drawThroughLayer() {
        const iDisplay* const display = DisplayAddress();
        iSpriteBatch* const batch = display ? display->getFontManager() : nullptr;
        if (!batch)
            return false;
        noteChanges();
        bool holds[MAX_TEXTS];
        for (int i = 0; i < MAX_TEXTS; ++i)
            holds[i] = belongsInLayer(i);
        const PixelRect rect = panelRect(*display, holds);
        if (!layerCurrent(rect) || !batch->drawLayer()) {
            layerBuilt = false;
            if (!batch->beginLayer(rect))
                return false;
            drawBackground();
            for (int i = 0; i < texts.count(); ++i)
                if (holds[i])
                    texts[i]->draw();
            batch->endLayer();
            std::copy(holds, holds + MAX_TEXTS, inLayer);
            layerRect = rect;
            layerBuilt = true;
            if (!batch->drawLayer())
                return false;
        }
        for (int i = 0; i < texts.count(); ++i)
            if (texts[i] && !inLayer[i])
                texts[i]->draw();
        return true;
    }

public:
    explicit HUD(iContext* c) : context(c) {
        fitRectangle(x, y, width, height);
        address = this;
    }
    ~HUD() override {
        texts.each([](iText* text) { text->suspend(); });
        // Each text is taken out before it goes, so a text held twice is deleted once.
        texts.each([this](iText* text) {
            texts.remove(text);
            text->Delete();
        });
        if (background)
            background->Delete();
        if (address == this)
            address = nullptr;
    }
    HUD(const HUD&) = delete;
    HUD& operator=(const HUD&) = delete;

    void initialize(unsigned now) override {
        lastUpdate = lastToggle = lastFpsTime = now;
        setBackground(HUD_BACKGROUND);
        fpsText = CreateText(0, 0, 0.9f, 0.1f, TEXT_RIGHT, nullptr);
    }
    void setBackground(const wchar_t* name) override {
        if (background)
            background->Delete();
        background = name ? CreateDeviceTexture() : nullptr;
        backgroundFile = TexturePath(name);
        forgetLayer();
    }
    bool add(iText* text) override { return text && texts.add(text); }
    bool remove(iText* text) override {
        if (text && text == fpsText)
            fpsText = nullptr;
        // A text made later may come to the same address in the same slot.
        for (int i = 0; i < texts.count(); ++i)
            if (texts[i] == text)
                seenText[i] = nullptr;
        return texts.remove(text);
    }

    void reset(unsigned now) override {
        lastUpdate = lastFpsTime = now;
        frames = fps = 0;
    }
    void restore(unsigned now) override {
        forgetLayer();
        texts.each([](iText* text) { text->restore(); });
        lastUpdate = lastFpsTime = now;
        frames = 0;
    }

    void update(unsigned now) override {
        lastUpdate = now;
        const unsigned elapsed = now - lastFpsTime;
        if (elapsed > HUD_FPS_INTERVAL) {
            fps = static_cast<int>(static_cast<unsigned>(frames) * 1000u / elapsed);
            frames = 0;
            lastFpsTime = now;
            if (fpsText) {
                wchar_t buffer[32] = {};
                fpsText->set(countText(buffer, fps, L" fps"));
            }
        } else {
            ++frames;
        }
        // Each press acts once: a held key does not toggle again when the interval is over.
        const bool down = context && context->pressed(HUD_TOGGLE_ACTION);
        const bool fresh = down && !toggleHeld;
        toggleHeld = down;
        if (fresh && static_cast<int>(now - lastToggle) > HUD_TOGGLE_INTERVAL) {
            visible = !visible;
            lastToggle = now;
        }
    }

    float getX() const override { return x; }
    float getY() const override { return y; }
    float getWidth() const override { return width; }
    float getHeight() const override { return height; }

    void draw() override {
        // Hiding the panel leaves the messages to the player on the screen.
        if (!visible) {
            texts.each([](iText* text) {
                if (text->onScreen())
                    text->draw();
            });
            return;
        }
        if (drawThroughLayer())
            return;
        layerBuilt = false;
        drawBackground();
        texts.each([](iText* text) { text->draw(); });
    }
    void suspend() override {
        forgetLayer();
        texts.each([](iText* text) { text->suspend(); });
        if (background)
            background->suspend();
    }
    void release() override {
        forgetLayer();
        texts.each([](iText* text) { text->release(); });
        if (background)
            background->release();
    }

    int textCount() const { return texts.count(); }
    iText* textAt(int slot) const {
        return slot >= 0 && slot < texts.count() ? texts[slot] : nullptr;
    }
    bool isVisible() const { return visible; }
    int getFps() const { return fps; }
    void Delete() override { delete this; }
};

} // namespace

// Declared for the tests in the probe header, which the game does not include.
int textCount(const iHUD* hud) {
    const auto* real = dynamic_cast<const HUD*>(hud);
    return real ? real->textCount() : 0;
}
iText* textAt(const iHUD* hud, int slot) {
    const auto* real = dynamic_cast<const HUD*>(hud);
    return real ? real->textAt(slot) : nullptr;
}
bool hudVisible(const iHUD* hud) {
    const auto* real = dynamic_cast<const HUD*>(hud);
    return real && real->isVisible();
}
int hudFps(const iHUD* hud) {
    const auto* real = dynamic_cast<const HUD*>(hud);
    return real ? real->getFps() : 0;
}

iHUD* CreateHUD(iContext* context) {
    return new HUD(context);
}
iHUD* HUDAddress() {
    return address;
}

void fitRectangle(float& x, float& y, float& width, float& height) {
    const float lo = 0.01f, hi = 0.99f, least = 0.2f;
    auto clampEdge = [&](float& v) {
        if (v < lo)
            v = lo;
        else if (v > hi)
            v = hi;
    };
    auto fitSize = [&](float& origin, float& size) {
        if (size < least)
            size = least;
        else if (origin + size > hi) {
            if (size < hi)
                origin = hi - size;
            else
                size = hi - origin;
        }
    };
    clampEdge(x);
    clampEdge(y);
    fitSize(x, width);
    fitSize(y, height);
}
