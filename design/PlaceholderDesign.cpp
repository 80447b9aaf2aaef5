// Stands in until the game lands.
#include "design/Design.h"

namespace {
class Design : public iDesign {
public:
    void initialize(unsigned) override {}
    void reset(unsigned) override {}
    void restore(unsigned) override {}
    void update(unsigned) override {}
    void Delete() override { delete this; }
};
} // namespace

iDesign* CreateDesign(iContext*) { return new Design(); }
