#pragma once
// A sound source placed in the world: a frame carrying one wave file from "resources\audio" and the
// small state machine that turns the game's toggles into starts and stops of its segment.
#include "core/Frame.h"

class iLabel;

enum SoundType {
    LOCAL_SOUND = 0,    // positioned in 3-D at the sound's own world position
    ATTACHED_SOUND = 1, // positioned in 3-D, following the frame given to attachTo
    AMBIENT_SOUND = 2,  // not positioned: plays on the shared ambient bus
};

class iSound : public Frame {
public:
    // A copy registered like a new sound: detached, off, and starting at the next render when
    // this one was on.
    virtual iSound* clone() const = 0;
    virtual const wchar_t* fileName() const = 0;
    // "resources\audio\" followed by the file name.
    virtual const wchar_t* fullPath() const = 0;
    virtual float coneAngle() const = 0;
    // The heads-up text that shows "+" while the sound plays and "o" when it stops; null for none.
    virtual void attachText(iLabel* text) = 0;
    // Only an ATTACHED_SOUND follows a frame; for the other types the call does nothing.
    virtual void attachTo(const iFrame* frame) = 0;
    // Stops the sound and gives up its loaded file; a null file does nothing.
    virtual void changeFile(const wchar_t* file) = 0;
    virtual void setToggleTime(unsigned now) = 0;
    // Asks for a start or a stop at the next render; false when within 500 ms of the last toggle.
    virtual bool toggle(unsigned now) = 0;
    // The world heading of the sound cone.
    virtual Vector direction() const = 0;
    // Pushes the world position and direction to the segment (local and attached sounds).
    virtual void update() = 0;
    // Carries out a pending start or stop.
    virtual void render(unsigned now) = 0;
    virtual void showState(bool on) = 0;
    // Stops the sound and remembers whether a continuous one has to start again.
    virtual void suspend() = 0;
    virtual void Delete() = 0;
};

// type is a SoundType; coneAngle the outside angle of the sound cone in degrees, 0 for none.
iSound* CreateSound(const wchar_t* file, int type, bool continuous, bool on, float coneAngle);
