// The coordinators and the graphics card as recorders, apart from the devices and the game, so
// that a test may run the engine with the real ones instead.
#include "Recorders.h"

#include "graphics/Display.h"
#include "hud/HUD.h"
#include "scene/Lighting.h"
#include "scene/Scene.h"
#include "spatial/Viewing.h"

namespace {

// Stands in for the graphics card. The calls made through succeeds() fail when a test puts their
// name into the recording's failing set, for example "display.setup"; the others are only noted.
// The names are what tests compare, so changing one here means changing it in the tests too.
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
    // Does not consult the failing set, so the switch succeeds whatever a test puts there.
    bool switchFullScreen() override {
        note("display.switchFullScreen");
        return true;
    }
    void suspend() override { note("display.suspend"); }
    void release() override { note("display.release"); }
    // Operations the engine does not call.
    int allocateLightSlot() override { return -1; }
    void releaseLightSlot(int) override {}
    iGraphicsDevice* getDevice() const override { return nullptr; }
    int getWidth() const override { return 0; }
    int getHeight() const override { return 0; }
    iSpriteBatch* getFontManager() const override { return nullptr; }
    // The object ends its own life, so it must come from new, as CreateDisplay() makes it, and
    // must not be used after this call.
    void Delete() override {
        note("display.Delete");
        delete this;
    }
};

// Keeps no textures or objects: adding and removing answer false and leave no entry, so the
// recorded calls hold just the drawing and the life cycle.
class Scene : public iScene {
public:
    bool addTexture(iTexture*) override { return false; }
    bool addObject(iObject*) override { return false; }
    // The two passes get names of their own, so a test can check which came first and what ran
    // between them.
    void draw(bool opaque) override {
        note(opaque ? "scene.draw(opaque)" : "scene.draw(translucent)");
    }
    void suspend() override { note("scene.suspend"); }
    void release() override { note("scene.release"); }
    bool removeTexture(iTexture*) override { return false; }
    bool removeObject(iObject*) override { return false; }
    void Delete() override {
        note("scene.Delete");
        delete this;
    }
};

// The unsigned argument is dropped and does not appear in the entry. Tests can compare the order
// of the calls, but not the values passed with them.
class Viewing : public iViewing {
public:
    void initialize(unsigned) override { note("viewing.initialize"); }
    void reset(unsigned) override { note("viewing.reset"); }
    void restore(unsigned) override { note("viewing.restore"); }
    void update(unsigned) override { note("viewing.update"); }
    bool add(iCamera*) override { return false; }
    void refreshText() override {}
    bool remove(iCamera*) override { return false; }
    void Delete() override {
        note("viewing.Delete");
        delete this;
    }
};

// None of these calls can be made to fail, since each entry goes through note() and not
// succeeds().
class Lighting : public iLighting {
public:
    void restore(unsigned) override { note("lighting.restore"); }
    void update() override { note("lighting.update"); }
    void suspend() override { note("lighting.suspend"); }
    bool add(iLight*) override { return false; }
    bool remove(iLight*) override { return false; }
    void Delete() override {
        note("lighting.Delete");
        delete this;
    }
};

// Reports position and size as zero and notes nothing for these queries, so reading them does not
// disturb the order under test.
class HUD : public iHUD {
public:
    void initialize(unsigned) override { note("hud.initialize"); }
    void reset(unsigned) override { note("hud.reset"); }
    void restore(unsigned) override { note("hud.restore"); }
    void update(unsigned) override { note("hud.update"); }
    void draw() override { note("hud.draw"); }
    void suspend() override { note("hud.suspend"); }
    void release() override { note("hud.release"); }
    void setBackground(const wchar_t*) override {}
    bool add(iText*) override { return false; }
    bool remove(iText*) override { return false; }
    float getX() const override { return 0; }
    float getY() const override { return 0; }
    float getWidth() const override { return 0; }
    float getHeight() const override { return 0; }
    void Delete() override {
        note("hud.Delete");
        delete this;
    }
};

} // namespace

// Has the name and parameters of the real factory, so a program can link only one of the two. The
// creation is noted before the object exists, which puts it ahead of every call on that object.
// Each call makes a new one, which lives until its Delete().
iDisplay* CreateDisplay(iContext*) {
    note("create display");
    return new Display();
}
iScene* CreateScene(iContext*) {
    note("create scene");
    return new Scene();
}
// Answers null even after CreateScene(), because the recorder's address is not kept anywhere. Code
// that runs with these recorders must not rely on finding the scene this way.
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
iHUD* CreateHUD(iContext*) {
    note("create hud");
    return new HUD();
}
