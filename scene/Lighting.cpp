#include "scene/Lighting.h"

#include "core/Slots.h"
#include "scene/Light.h"

namespace {

iLighting* address = nullptr;

class Lighting : public iLighting {
    iContext* const context; // kept for the lights' sake; the coordinator itself reads nothing
    Slots<iLight, MAX_LIGHTS> lights;

public:
    explicit Lighting(iContext* c) : context(c) { address = this; }
    ~Lighting() override {
        lights.each([this](iLight* light) {
            lights.remove(light);
            light->Delete();
        });
        if (address == this)
            address = nullptr;
    }
    Lighting(const Lighting&) = delete;
    Lighting& operator=(const Lighting&) = delete;

    bool add(iLight* light) override { return light && lights.add(light); }
    bool remove(iLight* light) override { return lights.remove(light); }

    // No toggle is accepted in the first moments after the application comes back.
    void restore(unsigned now) override {
        lights.each([now](iLight* light) { light->setToggleTime(now); });
    }
    void update() override {
        lights.each([](iLight* light) { light->update(); });
    }
    void suspend() override {
        lights.each([](iLight* light) { light->suspend(); });
    }
    int lightCount() const { return lights.count(); }
    iLight* lightAt(int slot) const {
        return slot >= 0 && slot < lights.count() ? lights[slot] : nullptr;
    }
    void Delete() override { delete this; }
};

} // namespace

// Declared for the tests in the probe header, which the game does not include.
int lightCount(const iLighting* lighting) {
    const auto* real = dynamic_cast<const Lighting*>(lighting);
    return real ? real->lightCount() : 0;
}
iLight* lightAt(const iLighting* lighting, int slot) {
    const auto* real = dynamic_cast<const Lighting*>(lighting);
    return real ? real->lightAt(slot) : nullptr;
}

iLighting* CreateLighting(iContext* context) {
    return new Lighting(context);
}
iLighting* LightingAddress() {
    return address;
}
