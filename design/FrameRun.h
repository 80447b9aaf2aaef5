#pragma once
// The game's parts and one frame of the game in the engine's order: the engine, the bench and the
// tests all compose the game and run their frames through here, so the order is written once.
#include <functional>

class iContext;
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

// The game's coordinators, and with devices the display and the sound card, made, started and
// deleted in the one order. The window, the input devices and the dialog stay with their owner,
// which makes the window first. Each Create keeps its process-wide pointer as before.
struct GameParts : FrameParts {
    using DesignMaker = std::function<iDesign*(iContext*)>;
    // Made in order: display and sound card (with devices), scene, viewing, lighting, audio, HUD
    // and last the design (the game's own unless another is made).
    static GameParts make(iContext* context, bool devices, const DesignMaker& makeDesign = {});
    // After the devices' set-up: the design, and with devices the view, the HUD and the sounds.
    void initialize(unsigned t) const;
    // After a reconfiguration.
    void reset(unsigned t) const;
    // After the focus came back.
    void restore(unsigned t) const;
    // In the reverse of the making, the design first; sounds or a sound card already deleted
    // and left null are passed over.
    void Delete();
};
