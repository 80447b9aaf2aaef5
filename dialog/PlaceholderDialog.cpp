// Stands in until the configuration dialog lands: a 1280 x 800 window with the defaults.
#include "dialog/UserDialog.h"

namespace {
class UserDialog : public iUserDialog {
    iContext* const context;

public:
    explicit UserDialog(iContext* context_) : context(context_) {}
    bool show() override {
        context->set(Windowed, 1);
        return true;
    }
    void Delete() override;
};
iUserDialog* dialogAddress = nullptr;
void UserDialog::Delete() {
    delete this;
    dialogAddress = nullptr;
}
} // namespace

iUserDialog* CreateUserDialog(Instance, iContext* context) {
    if (!dialogAddress)
        dialogAddress = new UserDialog(context);
    return dialogAddress;
}
