/*
 * Composes the game's parts and drives them through one frame: state moves on to t first, then the
 * picture is drawn from it, then sound is output. The frame functions test each pointer and skip a
 * null part, whereas the lifecycle methods call the design and the view unchecked and take a null
 * display to mean running without devices.
 */
#include "design/FrameRun.h"

#include "audio/Audio.h"
#include "audio/SoundCard.h"
#include "core/Error.h"
#include "design/Design.h"
#include "graphics/Display.h"
#include "hud/HUD.h"
#include "scene/Lighting.h"
#include "scene/Scene.h"
#include "spatial/Viewing.h"

void updateFrame(const FrameParts& parts, unsigned t) {
    if (parts.design)
        parts.design->update(t);
    if (parts.viewing)
        parts.viewing->update(t);
    if (parts.audio)
        parts.audio->update(t);
    if (parts.lighting)
        parts.lighting->update();
    if (parts.hud)
        parts.hud->update(t);
}

void drawFrame(const FrameParts& parts, bool withHud, const std::function<void()>& beforePresent) {
    iDisplay* const display = parts.display;
    // Without a display, beforePresent does not run either.
    if (!display)
        return;
    display->beginDrawFrame();
    if (parts.scene) {
        parts.scene->draw(true);
        // Blending is on for the translucent pass only, so the HUD drawing starts with it off
        // again.
        display->alphaBlendOn();
        parts.scene->draw(false);
        display->alphaBlendOff();
    }
    display->beginDrawHUD();
    if (withHud && parts.hud)
        parts.hud->draw();
    // Calling an empty std::function would throw, and the default argument is empty.
    if (beforePresent)
        beforePresent();
    display->endDrawFrame();
}

void runFrame(const FrameParts& parts, unsigned t) {
    // What fails in one frame (sound files, pictures) comes to the player in one box.
    holdReports();
    updateFrame(parts, t);
    drawFrame(parts);
    if (parts.soundCard)
        parts.soundCard->update();
    // Audio is called twice a frame: update before the drawing, render after the sound card's
    // update.
    if (parts.audio)
        parts.audio->render(t);
    releaseReports();
}

GameParts GameParts::make(iContext* context, bool devices, const DesignMaker& makeDesign) {
    GameParts parts;
    if (devices) {
        parts.display = CreateDisplay(context);
        parts.soundCard = CreateSoundCard(context);
    }
    parts.scene = CreateScene(context);
    parts.viewing = CreateViewing(context);
    parts.lighting = CreateLighting(context);
    parts.audio = CreateAudio(context);
    parts.hud = CreateHUD(context);
    // An empty makeDesign falls back to CreateDesign.
    parts.design = makeDesign ? makeDesign(context) : CreateDesign(context);
    return parts;
}

void GameParts::initialize(unsigned t) const {
    design->initialize(t);
    // Without a display only the design is initialized, though reset and restore still reach the
    // view.
    if (!display)
        return;
    viewing->initialize(t);
    hud->initialize(t);
    audio->initialize(t);
}

void GameParts::reset(unsigned t) const {
    design->reset(t);
    viewing->reset(t);
    if (!display)
        return;
    hud->reset(t);
    audio->reset(t);
}

void GameParts::restore(unsigned t) const {
    if (display)
        lighting->restore(t);
    viewing->restore(t);
    if (display)
        hud->restore(t);
    design->restore(t);
    if (display)
        audio->restore(t);
}

// Leaves every pointer null, so runFrame then does no part's work, but a second call would go
// through a null design.
void GameParts::Delete() {
    design->Delete();
    hud->Delete();
    if (audio)
        audio->Delete();
    lighting->Delete();
    viewing->Delete();
    scene->Delete();
    if (soundCard)
        soundCard->Delete();
    if (display)
        display->Delete();
    *this = GameParts();
}
