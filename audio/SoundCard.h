#pragma once
// The audio output: the device, one shared ambient bus, the listener of the local sounds and the
// loader of wave files. Publishes the ambient frequency and the volume range in the context and,
// once per frame, applies frequency and volume and moves the listener to the camera.
#include "core/Context.h"
#include "core/Handles.h"

class iSoundOutput;
class iSoundLoader;
class iSoundPath;

class iSoundCard {
public:
    virtual bool setup(WindowHandle hwnd) = 0;
    virtual void update() = 0;
    // After a reconfiguration: a device lost in play is given up and the current default device
    // opened in its place.
    virtual void reopen() = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iSoundCard() = default;
};

iSoundCard* CreateSoundCard(iContext* context);

// The gain of the whole mix for the player's volume in percent: linear, so that 50 is half the
// amplitude of 100; outside 0 to 100 it is held to the nearer end.
float masterGain(int percent);

// What the segments play on, through the process-wide sound card; null while there is no card or
// it is not set up.
iSoundOutput* soundCardPerformance();
iSoundLoader* soundCardLoader();
iSoundPath* soundCardAmbientPath();
// How many times the sound card has opened a device: the sounds' loaded files belong to the
// device of the opening they were loaded on.
unsigned soundCardOpenings();
