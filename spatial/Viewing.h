#pragma once
// The Viewing coordinator: holds the cameras, updates the current one with the time that has
// passed, and keeps the heads-up-display text that shows the current camera's position.
#include "core/Context.h"

class iCamera;

class iViewing {
public:
    virtual bool add(iCamera* camera) = 0;
    virtual void initialize(unsigned now) = 0;
    virtual void reset(unsigned now) = 0;
    virtual void restore(unsigned now) = 0;
    virtual void update(unsigned now) = 0;
    virtual void refreshText() = 0;
    virtual bool remove(iCamera* camera) = 0;
    virtual void Delete() = 0;
    virtual ~iViewing() = default;
};

constexpr int MAX_CAMERAS = 8;

iViewing* CreateViewing(iContext* context);
// The Viewing coordinator of the process, or null; cameras register through it.
iViewing* ViewingAddress();
