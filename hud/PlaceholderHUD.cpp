// Stands in until the heads-up display lands.
#include "hud/HUD.h"

namespace {
class HUD : public iHUD {
public:
    void initialize(unsigned) override {}
    void reset(unsigned) override {}
    void restore(unsigned) override {}
    void update(unsigned) override {}
    void draw() override {}
    void suspend() override {}
    void release() override {}
    // Frees the object itself, so it must come from new, as in CreateHUD, and must not be touched
    // afterwards.
    void Delete() override { delete this; }
};
} // namespace

iHUD* CreateHUD(iContext*) { return new HUD(); }
