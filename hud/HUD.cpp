#include "hud/HUD.h"

#include "core/Error.h"
#include "core/Slots.h"
#include "hud/Text.h"

#include "graphics/DeviceTexture.h"
#include <string>

namespace {

iHUD* address = nullptr;

class HUD : public iHUD {
    iContext* const context;
    Slots<iText, MAX_TEXTS> texts;
    iText* fpsText = nullptr;
    unsigned lastUpdate = 0;
    unsigned lastToggle = 0;
    unsigned lastFpsTime = 0;
    int frames = 0;
    int fps = 0;
    bool visible = true;
    float x = 0.01f, y = 0.01f, width = 0.43f, height = 0.43f;
    iDeviceTexture* background = nullptr;
    std::wstring backgroundFile;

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
    }
    bool add(iText* text) override { return text && texts.add(text); }
    bool remove(iText* text) override {
        if (text && text == fpsText)
            fpsText = nullptr;
        return texts.remove(text);
    }

    void reset(unsigned now) override {
        lastUpdate = lastFpsTime = now;
        frames = fps = 0;
    }
    void restore(unsigned now) override {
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
        if (context && context->pressed(HUD_TOGGLE_ACTION) &&
            static_cast<int>(now - lastToggle) > HUD_TOGGLE_INTERVAL) {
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
        if (background)
            background->draw(backgroundFile.c_str(), x, y, width, height, HUD_BACKGROUND_ALPHA);
        texts.each([](iText* text) { text->draw(); });
    }
    void suspend() override {
        texts.each([](iText* text) { text->suspend(); });
        if (background)
            background->suspend();
    }
    void release() override {
        texts.each([](iText* text) { text->release(); });
        if (background)
            background->release();
    }

    int textCount() const override { return texts.count(); }
    iText* textAt(int slot) const override {
        return slot >= 0 && slot < texts.count() ? texts[slot] : nullptr;
    }
    bool isVisible() const override { return visible; }
    int getFps() const override { return fps; }
    void Delete() override { delete this; }
};

} // namespace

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
