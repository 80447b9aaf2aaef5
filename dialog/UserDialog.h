#pragma once
#include "engine/Context.h"
#include "engine/Handles.h"

class iUserDialog {
public:
    virtual bool show() = 0; // false: the player cancelled
    virtual void Delete() = 0;
    virtual ~iUserDialog() = default;
};

iUserDialog* CreateUserDialog(Instance instance, iContext* context);
