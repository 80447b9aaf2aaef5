#pragma once
// The coordinator of every live sound: a table of 20 slots, the engine's per-frame and lifecycle
// calls passed on to each sound, and the overall volume.
#include "core/Context.h"

class iSound;

class iAudio {
public:
    virtual bool initialize(unsigned now) = 0;
    virtual bool add(iSound* sound) = 0;
    virtual void reset(unsigned now) = 0;
    virtual void restore(unsigned now) = 0;
    virtual void update(unsigned now) = 0;
    virtual void render(unsigned now) = 0;
    virtual void suspend() = 0;
    virtual bool remove(iSound* sound) = 0;
    virtual void Delete() = 0;
    virtual ~iAudio() = default;
};

constexpr int MAX_SOUNDS = 20;

iAudio* CreateAudio(iContext* context);
// The coordinator sounds register with; null while there is none.
iAudio* AudioAddress();
// Steps the overall volume by steps two-hundredths of its range, kept within the range.
void adjustVolume(iAudio* audio, int steps);
