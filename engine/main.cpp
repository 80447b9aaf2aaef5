#include "core/Paths.h"
#include "dialog/UserDialog.h"
#include "engine/Framework.h"

int main() {
    // The game keeps the dialog's choices for the next start; the components alone keep nothing.
    keepSettingsIn(settingsFile());
    Framework framework(nullptr, SHOW_NORMAL);
    return framework.run();
}
