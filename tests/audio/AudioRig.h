#pragma once
// What the audio tests share: OpenAL Soft writing its mix to "out.wav" in the working directory,
// small wave files written with libsndfile into "resources/audio", a rig of context, sound card and
// coordinator driven frame by frame, and the error log read back.
#include "audio/Audio.h"
#include "audio/Sound.h"
#include "audio/SoundCard.h"
#include "engine/Context.h"
#include <string>
#include <vector>

// Writes the OpenAL configuration with the given drivers line (and more lines of its general
// section) and points ALSOFT_CONF at it. Must run before the first OpenAL call of the process.
void configureOpenAL(const char* drivers, const char* general = "");

// A tone of the given length and pitch in "resources/audio/<name>", in a libsndfile format
// (SF_FORMAT_WAV | SF_FORMAT_PCM_16 and so on).
void writeTone(const char* name, double seconds, double hertz = 440, int channels = 1,
               int format = 0x010002, int rate = 22050);
void writeBytes(const char* name, const std::string& bytes);
std::string readBytes(const char* name);

// The lines of "error.log"; clearErrors() empties it.
std::vector<std::string> errors();
void clearErrors();
int countErrors(const std::string& line);

struct Rig {
    iContext* context;
    iSoundCard* card;
    iAudio* audio;
    unsigned clock = 10000; // the engine's clock as the rig's frames pass it on
    bool ready = false;

    Rig();
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // One engine frame of the audio side at the rig's clock, which then advances by step ms.
    void frame(unsigned step = 10);
    // Frames in real time for the given milliseconds (the wave output runs in real time).
    void play(int milliseconds);
    // Milliseconds since the output opened.
    double elapsed() const;
    // Milliseconds of sound the device has mixed so far; negative when it cannot tell.
    double mixedMs() const;
    void camera(Vector position, Vector heading, Vector up = Vector(0, 1, 0));
    // Closes the output so that "out.wav" is complete; the rig is unusable afterwards.
    void close();

private:
    double opened;
};

// The stereo mix written by the output, as frames of (left, right).
// Times are wall-clock milliseconds since the output opened; the writer's own latency is taken out
// by lining the first sound in the file up with the moment it was started.
struct Mix {
    std::vector<float> left, right;
    int rate = 0;
    double shift = 0; // file time minus wall time, in ms
    // Root mean square of a channel between two times in milliseconds.
    double rms(bool rightChannel, double fromMs, double toMs) const;
};
// onset: when the first sound of the run was started.
Mix readMix(double onset);
