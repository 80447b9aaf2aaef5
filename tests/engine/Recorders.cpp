#include "Recorders.h"

#include "audio/Audio.h"
#include "audio/SoundCard.h"
#include "design/Design.h"
#include "dialog/UserDialog.h"
#include "graphics/Display.h"
#include "hud/HUD.h"
#include "input/Joystick.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "scene/Lighting.h"
#include "scene/Scene.h"
#include "spatial/Viewing.h"

#include <algorithm>

Recording& recording() {
    static Recording r;
    return r;
}

std::vector<std::string> Recording::from(const std::string& first) const {
    const auto at = std::find(calls.begin(), calls.end(), first);
    return {at, calls.end()};
}

namespace {

void note(const std::string& call) {
    recording().calls.push_back(call);
    if (recording().onCall)
        recording().onCall();
}
bool succeeds(const std::string& call) {
    note(call);
    return !recording().failing.count(call);
}

class Dialog : public iUserDialog {
public:
    // Only show() and Delete() are the engine's business.
    void populate(DialogHandle) override {}
    void populateDisplays(DialogHandle) override {}
    void populateActions(DialogHandle) override {}
    void populateSounds(DialogHandle) override {}
    void populateControllers(DialogHandle) override {}
    void populateKeys(DialogHandle) override {}
    bool populateResolutions(DialogHandle) override { return true; }
    void populateTriggers(DialogHandle) override {}
    void showKey(DialogHandle) override {}
    void storeKey(DialogHandle) override {}
    void showSoundFile(DialogHandle) override {}
    void storeSoundFile(DialogHandle) override {}
    bool store(DialogHandle) override { return true; }
    bool show() override {
        note("dialog.show");
        auto& answers = recording().dialogAnswers;
        if (!answers.empty()) {
            const bool answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        }
        return recording().dialogAnswer;
    }
    void Delete() override {
        note("dialog.Delete");
        delete this;
    }
};

class Keyboard : public iKeyboard {
public:
    bool setup(WindowHandle) override { return succeeds("keyboard.setup"); }
    bool restore() override { return succeeds("keyboard.restore"); }
    void update() override { note("keyboard.update"); }
    void suspend() override { note("keyboard.suspend"); }
    void release() override { note("keyboard.release"); }
    void Delete() override {
        note("keyboard.Delete");
        delete this;
    }
};

class Mouse : public iMouse {
public:
    bool setup(WindowHandle) override { return succeeds("mouse.setup"); }
    bool restore() override { return succeeds("mouse.restore"); }
    void update() override { note("mouse.update"); }
    void suspend() override { note("mouse.suspend"); }
    void release() override { note("mouse.release"); }
    void Delete() override {
        note("mouse.Delete");
        delete this;
    }
};

class Joystick : public iJoystick {
public:
    bool interrogate(WindowHandle) override { return succeeds("joystick.interrogate"); }
    bool setup(WindowHandle) override { return succeeds("joystick.setup"); }
    bool restore() override { return succeeds("joystick.restore"); }
    void update() override { note("joystick.update"); }
    void suspend() override { note("joystick.suspend"); }
    void release() override { note("joystick.release"); }
    void Delete() override {
        note("joystick.Delete");
        delete this;
    }
};

class Display : public iDisplay {
public:
    bool interrogate(WindowHandle) override { return succeeds("display.interrogate"); }
    void configure() override { note("display.configure"); }
    bool setup(WindowHandle) override { return succeeds("display.setup"); }
    bool restore() override { return succeeds("display.restore"); }
    void beginDrawFrame() override { note("display.beginDrawFrame"); }
    void alphaBlendOn() override { note("display.alphaBlendOn"); }
    void alphaBlendOff() override { note("display.alphaBlendOff"); }
    void beginDrawHUD() override { note("display.beginDrawHUD"); }
    void endDrawFrame() override { note("display.endDrawFrame"); }
    void resize() override { note("display.resize"); }
    void suspend() override { note("display.suspend"); }
    void release() override { note("display.release"); }
    // Operations the engine does not call.
    int allocateLightSlot() override { return -1; }
    void releaseLightSlot(int) override {}
    iGraphicsDevice* getDevice() const override { return nullptr; }
    int getWidth() const override { return 0; }
    int getHeight() const override { return 0; }
    iSpriteBatch* getFontManager() const override { return nullptr; }
    bool saveFrame(const char*) override { return false; }
    bool readFrame(unsigned char*, int, int) override { return false; }
    void saveNextFrame(const char*) override {}
    void Delete() override {
        note("display.Delete");
        delete this;
    }
};

class SoundCard : public iSoundCard {
public:
    bool setup(WindowHandle) override { return succeeds("soundCard.setup"); }
    void update() override { note("soundCard.update"); }
    void release() override { note("soundCard.release"); }
    void Delete() override {
        note("soundCard.Delete");
        delete this;
    }
};

class Scene : public iScene {
public:
    bool addTexture(iTexture*) override { return false; }
    bool addObject(iObject*) override { return false; }
    void draw(bool opaque) override {
        note(opaque ? "scene.draw(opaque)" : "scene.draw(translucent)");
    }
    void suspend() override { note("scene.suspend"); }
    void release() override { note("scene.release"); }
    bool removeTexture(iTexture*) override { return false; }
    bool removeObject(iObject*) override { return false; }
    int objectCount() const override { return 0; }
    iObject* objectAt(int) const override { return nullptr; }
    int textureCount() const override { return 0; }
    iTexture* textureAt(int) const override { return nullptr; }
    void Delete() override {
        note("scene.Delete");
        delete this;
    }
};

class Viewing : public iViewing {
public:
    void initialize(unsigned) override { note("viewing.initialize"); }
    void reset(unsigned) override { note("viewing.reset"); }
    void restore(unsigned) override { note("viewing.restore"); }
    void update(unsigned) override { note("viewing.update"); }
    bool add(iCamera*) override { return false; }
    void refreshText() override {}
    bool remove(iCamera*) override { return false; }
    int cameraCount() const override { return 0; }
    iCamera* cameraAt(int) const override { return nullptr; }
    void Delete() override {
        note("viewing.Delete");
        delete this;
    }
};

class Lighting : public iLighting {
public:
    void restore(unsigned) override { note("lighting.restore"); }
    void update() override { note("lighting.update"); }
    void suspend() override { note("lighting.suspend"); }
    bool add(iLight*) override { return false; }
    bool remove(iLight*) override { return false; }
    int lightCount() const override { return 0; }
    iLight* lightAt(int) const override { return nullptr; }
    void Delete() override {
        note("lighting.Delete");
        delete this;
    }
};

class Audio : public iAudio {
public:
    bool initialize(unsigned) override {
        note("audio.initialize");
        return true;
    }
    bool add(iSound*) override { return false; }
    void reset(unsigned) override { note("audio.reset"); }
    void restore(unsigned) override { note("audio.restore"); }
    void update(unsigned) override { note("audio.update"); }
    void render(unsigned) override { note("audio.render"); }
    void suspend() override { note("audio.suspend"); }
    bool remove(iSound*) override { return false; }
    void Delete() override {
        note("audio.Delete");
        delete this;
    }
};

class HUD : public iHUD {
public:
    void initialize(unsigned) override { note("hud.initialize"); }
    void reset(unsigned) override { note("hud.reset"); }
    void restore(unsigned) override { note("hud.restore"); }
    void update(unsigned) override { note("hud.update"); }
    void draw() override { note("hud.draw"); }
    void suspend() override { note("hud.suspend"); }
    void release() override { note("hud.release"); }
    void setBackground(iTexture*) override {}
    bool add(iText*) override { return false; }
    bool remove(iText*) override { return false; }
    float getX() const override { return 0; }
    float getY() const override { return 0; }
    float getWidth() const override { return 0; }
    float getHeight() const override { return 0; }
    int textCount() const override { return 0; }
    iText* textAt(int) const override { return nullptr; }
    bool isVisible() const override { return false; }
    int getFps() const override { return 0; }
    void Delete() override {
        note("hud.Delete");
        delete this;
    }
};

class Design : public iDesign {
public:
    void initialize(unsigned) override { note("design.initialize"); }
    void reset(unsigned) override { note("design.reset"); }
    void restore(unsigned) override { note("design.restore"); }
    void update(unsigned) override {
        note("design.update");
        if (recording().onFrame)
            recording().onFrame();
    }
    void Delete() override {
        note("design.Delete");
        delete this;
    }
};

} // namespace

iUserDialog* CreateUserDialog(Instance, iContext*) {
    note("create dialog");
    return new Dialog();
}
iKeyboard* CreateKeyboard(Instance, iContext*) {
    note("create keyboard");
    return new Keyboard();
}
iMouse* CreateMouse(Instance, iContext*) {
    note("create mouse");
    return new Mouse();
}
iJoystick* CreateJoystick(Instance, iContext*) {
    note("create joystick");
    return new Joystick();
}
iDisplay* CreateDisplay(iContext*) {
    note("create display");
    return new Display();
}
iSoundCard* CreateSoundCard(iContext*) {
    note("create soundCard");
    return new SoundCard();
}
iScene* CreateScene(iContext*) {
    note("create scene");
    return new Scene();
}
iScene* SceneAddress() {
    return nullptr;
}
iViewing* CreateViewing(iContext*) {
    note("create viewing");
    return new Viewing();
}
iLighting* CreateLighting(iContext*) {
    note("create lighting");
    return new Lighting();
}
iAudio* CreateAudio(iContext*) {
    note("create audio");
    return new Audio();
}
iHUD* CreateHUD(iContext*) {
    note("create hud");
    return new HUD();
}
iDesign* CreateDesign(iContext*) {
    note("create design");
    return new Design();
}
