#pragma once
// The player's eye: turns with the mouse, walks with the four movement actions and publishes its
// position, heading and up vectors in the Context every frame.
#include "core/Context.h"
#include "core/Frame.h"

class iCamera : public Frame {
public:
    // delta: milliseconds since the previous update.
    virtual void update(int delta) = 0;
    // The frame that carries the camera (normally an object's attachCamera); null detaches.
    virtual void attachTo(iFrame* parent) = 0;
    virtual void Delete() = 0;
};

iCamera* CreateCamera(iContext* context);
