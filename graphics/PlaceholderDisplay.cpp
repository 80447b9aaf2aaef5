// Stands in until the graphics device lands.
#include "graphics/Display.h"

namespace {
// Draws nothing: each call that returns a result reports success, and only configure passes
// anything to the context.
class Display : public iDisplay {
    iContext* const context;

public:
    explicit Display(iContext* context_) : context(context_) {}
    bool interrogate(WindowHandle) override { return true; }
    void configure() override {
        // Fixed size, whatever the window's; resize leaves it alone.
        context->set(Width, 1280);
        context->set(Height, 800);
    }
    bool setup(WindowHandle) override { return true; }
    bool restore() override { return true; }
    void beginDrawFrame() override {}
    void alphaBlendOn() override {}
    void alphaBlendOff() override {}
    void beginDrawHUD() override {}
    void endDrawFrame() override {}
    void resize() override {}
    void suspend() override {}
    void release() override {}
    // Valid only because CreateDisplay uses new; nothing may touch the object afterwards.
    void Delete() override { delete this; }
};
} // namespace

// The caller must end the result with Delete(); context is borrowed and must still exist when
// configure runs.
iDisplay* CreateDisplay(iContext* context) { return new Display(context); }
