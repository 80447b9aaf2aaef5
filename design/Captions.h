#pragma once
// What the screen says about time and sound: the time left on the information panel, and the
// captions of the sounds that carry meaning. Plain logic on numbers and places, so that it is
// tested without a window or a sound card.
#include "core/Math.h"
#include "core/SoundFiles.h"

#include <cstddef>

// Whole seconds are rounded up, so that "0:00" comes exactly with the time limit.
unsigned shownSeconds(unsigned millisecondsLeft);
// "Time left: 7:42" into out (size characters, terminator included).
void timeLeftText(unsigned millisecondsLeft, wchar_t* out, size_t size);

constexpr unsigned TIME_LEFT_WHITE = 0xFFFFFFFF;
constexpr unsigned TIME_LEFT_RED = 0xFFFF2020;
// Red in the last minute.
constexpr unsigned URGENT_SECONDS = 60;
unsigned timeLeftColour(unsigned millisecondsLeft);

// Where a sound is heard from, against the way the player faces (a quarter circle each).
enum class Side { AHEAD, RIGHT, BEHIND, LEFT };
Side sideOf(const Vector& heading, const Vector& eye, const Vector& source);
const wchar_t* sideName(Side side);

// A placed sound gets its caption only this near: farther off the level's walls and its falloff
// leave it faint.
constexpr float NEAR_SOUND = 160;

// What a wave file of the game sounds like, for its caption; null for one without (the ambience,
// a file of the player's own). The broadcast is captioned by its words instead.
const wchar_t* soundDescription(const wchar_t* file);
constexpr const wchar_t* BROADCAST_FILE = sounds::BROADCAST;

// One sound as the game has it at this frame.
struct Heard {
    const wchar_t* file = nullptr;
    bool on = false;
    bool placed = false; // heard from a place in the level (else everywhere alike)
    Vector at;
    unsigned played = 0; // milliseconds since it last started from its beginning
};

struct Hearing {
    bool enabled = true; // the player's "Captions" choice
    Vector eye, heading;
    static constexpr int MOST = 8;
    Heard sounds[MOST];
    int count = 0;
};

// The caption lines for what is heard, one per sound in the order given, into out (size
// characters, terminator included); an empty string when nothing is captioned. A placed sound is
// captioned only within NEAR_SOUND, with the side it is heard from: "[flesh tearing, left]".
void captionText(const Hearing& hearing, wchar_t* out, size_t size);

// The broadcast's line spoken at that time into the sound, or null between lines.
const char* broadcastLine(unsigned played);
