#pragma once
#include "engine/Context.h"

class iHUD {
public:
    virtual void initialize(unsigned now) = 0;
    virtual void reset(unsigned now) = 0;
    virtual void restore(unsigned now) = 0;
    virtual void update(unsigned now) = 0;
    virtual void draw() = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iHUD() = default;
};

iHUD* CreateHUD(iContext* context);
