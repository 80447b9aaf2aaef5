// Stands in until the cameras land.
#include "spatial/Viewing.h"

namespace {
// Each step has an empty body and keeps no state; Delete requires an instance made with new.
class Viewing : public iViewing {
public:
    void initialize(unsigned) override {}
    void reset(unsigned) override {}
    void restore(unsigned) override {}
    void update(unsigned) override {}
    void Delete() override { delete this; }
};
} // namespace

iViewing* CreateViewing(iContext*) { return new Viewing(); }
