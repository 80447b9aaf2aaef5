#pragma once
// One frame of the game in the engine's order: the engine, the bench and the tests all run their
// frames through here, so the order is written once.
#include <functional>

class iDesign;
class iViewing;
class iAudio;
class iLighting;
class iHUD;
class iDisplay;
class iScene;
class iSoundCard;

// What a frame drives. A part left null is skipped: a test without sound, a rig that draws
// without moving the game on.
struct FrameParts {
    iDesign* design = nullptr;
    iViewing* viewing = nullptr;
    iAudio* audio = nullptr;
    iLighting* lighting = nullptr;
    iHUD* hud = nullptr;
    iDisplay* display = nullptr;
    iScene* scene = nullptr;
    iSoundCard* soundCard = nullptr;
};

// Moves the game on to t: the design, the view, the sounds' places, the lights, the HUD.
void updateFrame(const FrameParts& parts, unsigned t);

// Draws the scene's opaque shapes, then its translucent ones blended over them, then the HUD when
// withHud; beforePresent runs after the last drawing and before the frame is shown.
void drawFrame(const FrameParts& parts, bool withHud = true,
               const std::function<void()>& beforePresent = {});

// A whole frame: updateFrame, drawFrame, then the sound card and the mix of the sounds at t.
void runFrame(const FrameParts& parts, unsigned t);
