#pragma once
// The Lighting coordinator: owns the lights and drives their per-frame step, device loss and
// shutdown.
#include "core/Context.h"

class iLight;

constexpr int MAX_LIGHTS = 8;

class iLighting {
public:
    virtual bool add(iLight* light) = 0;
    virtual void restore(unsigned now) = 0;
    virtual void update() = 0;
    virtual void suspend() = 0;
    virtual bool remove(iLight* light) = 0;
    virtual void Delete() = 0;
    // Read-only view of the slot table (count includes holes; a hole reads null).
    virtual ~iLighting() = default;
};

iLighting* CreateLighting(iContext* context);
// The Lighting coordinator of the process, or null; lights register through it.
iLighting* LightingAddress();
