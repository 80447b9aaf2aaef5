#pragma once
#include "engine/Context.h"

class iAudio {
public:
    virtual void initialize(unsigned now) = 0;
    virtual void reset(unsigned now) = 0;
    virtual void restore(unsigned now) = 0;
    virtual void update(unsigned now) = 0;
    virtual void render(unsigned now) = 0;
    virtual void suspend() = 0;
    virtual void Delete() = 0;
    virtual ~iAudio() = default;
};

iAudio* CreateAudio(iContext* context);
