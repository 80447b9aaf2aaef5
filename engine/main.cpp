#include "engine/Framework.h"

int main() {
    Framework framework(nullptr, SHOW_NORMAL);
    return framework.run();
}
