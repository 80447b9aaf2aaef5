#pragma once
// The sound output the sound card and the segments play through: one output device with a shared
// ambient bus, a listener, one 3-D voice per local sound, and clips decoded from wave files.
// Implemented on OpenAL Soft and libsndfile; nothing above this seam sees either library.
//
// Objects are counted references, as the output's users share some of them (the ambient bus is
// held by the sound card and by every ambient segment): addRef() takes one more, Release() gives
// one back and destroys the object with the last.
#include "core/Math.h"

#include <string>

class iSoundClip;

// Where a clip plays: the shared ambient bus, or a 3-D voice of its own. Calls marked deferred take
// effect at the output's next commit(); all others at once.
class iSoundPath {
public:
    virtual void addRef() = 0;
    virtual void Release() = 0;
    // Ambient bus: volume in hundredths of a decibel (0 full, -10000 silence) and playback
    // frequency in samples per second; 0 and the output rate by default.
    virtual void setVolume(int volume) = 0;
    virtual void setFrequency(unsigned frequency) = 0;
    virtual unsigned frequency() const = 0;
    // An inactive path plays nothing: every clip on it stops.
    virtual void activate(bool active) = 0;
    // 3-D voices only (an ambient bus ignores them); all deferred.
    virtual void setMinDistance(float distance) = 0;
    virtual void setConeOutsideVolume(int volume) = 0;
    // Whole degrees; false (and nothing changed) when an angle is negative or above 360.
    virtual bool setConeAngles(int inside, int outside) = 0;
    virtual void setPosition(const Vector& p) = 0;
    virtual void setConeOrientation(const Vector& d) = 0;
    virtual ~iSoundPath() = default;
};

// The one listener of every 3-D voice: the camera's ear. All deferred.
class iSoundListener {
public:
    virtual void addRef() = 0;
    virtual void Release() = 0;
    virtual void setDistanceFactor(float metresPerUnit) = 0;
    virtual void setPosition(const Vector& p) = 0;
    virtual void setOrientation(const Vector& front, const Vector& top) = 0;
    // The gain of the whole mix, 0 (silence) to 1 (full); at once, not deferred.
    virtual void setGain(float gain) = 0;
    virtual ~iSoundListener() = default;
};

// A wave file decoded into a playable buffer.
class iSoundClip {
public:
    virtual void addRef() = 0;
    virtual void Release() = 0;
    // true: the clip loops until stopped; false (the default): it plays once per start.
    virtual void setRepeats(bool forever) = 0;
    virtual ~iSoundClip() = default;
};

// Reads wave files (any common PCM or float layout, 1 to 8 channels) into clips.
class iSoundLoader {
public:
    virtual void addRef() = 0;
    virtual void Release() = 0;
    // null when the file is missing, unreadable or not a sound file, and then reason says which.
    virtual iSoundClip* load(const char* file, std::string& reason) = 0;
    virtual ~iSoundLoader() = default;
};

// The output device itself. World positions and directions are given in the game's left-handed
// coordinates; the output converts them.
class iSoundOutput {
public:
    virtual void addRef() = 0;
    virtual void Release() = 0;
    // Opens the default output device; false when there is none.
    virtual bool open() = 0;
    // Whether the open device is still there: false once it was taken away in play (a headset
    // unplugged), or when none is open.
    virtual bool connected() = 0;
    // Ambient buses mix non-positioned clips; 3-D paths have one voice each. null when not open
    // or when the output has no voice left.
    virtual iSoundPath* createAmbientPath() = 0;
    virtual iSoundPath* create3DPath() = 0;
    virtual iSoundListener* listener() = 0;
    // Starts the clip at once on the path, mixed with everything else that plays; false when the
    // output has no voice left for it.
    virtual bool play(iSoundClip* clip, iSoundPath* path) = 0;
    // Stops every playing instance of the clip.
    virtual void stop(iSoundClip* clip) = 0;
    virtual void stopAll() = 0;
    // Applies every deferred 3-D setting of paths and listener together.
    virtual void commit() = 0;
    // Stops everything and closes the device; objects still referenced become inert.
    virtual void closeDown() = 0;
    virtual ~iSoundOutput() = default;
};

iSoundOutput* CreateSoundOutput();
// A loader whose clips play on the given output.
iSoundLoader* CreateSoundLoader(iSoundOutput* output);
