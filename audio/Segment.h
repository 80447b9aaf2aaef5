#pragma once
// The playable side of one sound: its wave file loaded into a clip, the path it plays on and, for a
// local sound, the 3-D voice that takes the sound's position. Loads at the first start.
class iSound;

class iSegment {
public:
    // A new empty segment: the copy loads its own file at its first play.
    virtual iSegment* clone() const = 0;
    virtual bool load(iSound* sound, bool ambient, bool continuous) = 0;
    virtual void update(iSound* sound) = 0;
    virtual void play(iSound* sound, bool ambient, bool continuous) = 0;
    virtual void markStopped(iSound* sound) = 0;
    virtual void stop(iSound* sound) = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iSegment() = default;
};

iSegment* CreateSegment();
// A reconfiguration gives every sound that failed one more try, reported again if it fails.
void forgetSoundFailures();
