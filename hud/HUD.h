#pragma once
// The heads-up display: up to 50 texts drawn over the 3-D picture at the end of every frame, a
// faint background bitmap behind them, a frame-rate counter, and a key that shows or hides it all.
#include "core/Context.h"

class iText;

constexpr int MAX_TEXTS = 50;
constexpr int HUD_TOGGLE_ACTION = 4;        // "F" by default
constexpr int HUD_TOGGLE_INTERVAL = 500;    // milliseconds between accepted toggles
constexpr unsigned HUD_FPS_INTERVAL = 1000; // milliseconds per frame-rate measurement
constexpr unsigned char HUD_BACKGROUND_ALPHA = 32;
constexpr const wchar_t* HUD_BACKGROUND = L"hudBackground.bmp";

class iHUD {
public:
    virtual void initialize(unsigned now) = 0;
    // A picture by name under the textures directory, drawn faintly behind the texts; null: none.
    virtual void setBackground(const wchar_t* name) = 0;
    virtual bool add(iText* text) = 0;
    virtual void reset(unsigned now) = 0;
    virtual void restore(unsigned now) = 0;
    virtual void update(unsigned now) = 0;
    virtual float getX() const = 0;
    virtual float getY() const = 0;
    virtual float getWidth() const = 0;
    virtual float getHeight() const = 0;
    virtual void draw() = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual bool remove(iText* text) = 0;
    virtual void Delete() = 0;
    virtual ~iHUD() = default;
};

iHUD* CreateHUD(iContext* context);
// The HUD of the process, or null; texts register through it and read its rectangle from it.
iHUD* HUDAddress();

// Keeps the HUD rectangle (fractions of the screen) on the screen and at least 0.2 in size.
void fitRectangle(float& x, float& y, float& width, float& height);
