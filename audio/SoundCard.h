#pragma once
#include "engine/Context.h"
#include "engine/Handles.h"

class iSoundCard {
public:
    virtual bool setup(WindowHandle hwnd) = 0;
    virtual void update() = 0;
    virtual void Delete() = 0;
    virtual ~iSoundCard() = default;
};

iSoundCard* CreateSoundCard(iContext* context);
