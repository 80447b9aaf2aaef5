#pragma once
#include "engine/Context.h"

class iLighting {
public:
    virtual void restore(unsigned now) = 0;
    virtual void update() = 0;
    virtual void suspend() = 0;
    virtual void Delete() = 0;
    virtual ~iLighting() = default;
};

iLighting* CreateLighting(iContext* context);
