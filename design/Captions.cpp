/*
 * Turns the time left and the state of the sounds into text for the screen. The clock's digits and
 * its colour share one rounding, so they change at the same moment. captionText walks the sounds
 * in order, takes words from the broadcast's timed lines or a fixed description, adds the side for
 * a placed sound, and appends each result to the caller's buffer. Nothing is kept between calls.
 */
#include "design/Captions.h"

#include "core/SoundFiles.h"
#include "design/Broadcast.h"

#include <cmath>
#include <cwchar>

unsigned shownSeconds(unsigned millisecondsLeft) {
    // The remainder is tested instead of adding 999 first, which could overflow: 60000 gives 60,
    // 60001 gives 61.
    return millisecondsLeft / 1000 + (millisecondsLeft % 1000 != 0 ? 1 : 0);
}

void timeLeftText(unsigned millisecondsLeft, wchar_t* out, size_t size) {
    const unsigned seconds = shownSeconds(millisecondsLeft);
    std::swprintf(out, size, L"Time left: %u:%02u", seconds / 60, seconds % 60);
}

unsigned timeLeftColour(unsigned millisecondsLeft) {
    return shownSeconds(millisecondsLeft) <= URGENT_SECONDS ? TIME_LEFT_RED : TIME_LEFT_WHITE;
}

Side sideOf(const Vector& heading, const Vector& eye, const Vector& source) {
    const float dx = source.x - eye.x, dz = source.z - eye.z;
    // The world is left-handed: facing +z, +x is to the right.
    const float ahead = heading.x * dx + heading.z * dz;
    // Both sums scale with the heading's length, so comparing them needs no normalising. On a tie
    // ahead or behind wins, and a source at the eye itself counts as ahead.
    const float right = heading.z * dx - heading.x * dz;
    if (std::fabs(right) <= ahead)
        return Side::AHEAD;
    if (std::fabs(right) <= -ahead)
        return Side::BEHIND;
    return right > 0 ? Side::RIGHT : Side::LEFT;
}

const wchar_t* sideName(Side side) {
    switch (side) {
    case Side::AHEAD:
        return L"ahead";
    case Side::RIGHT:
        return L"right";
    case Side::BEHIND:
        return L"behind";
    case Side::LEFT:
        return L"left";
    }
    return L"";
}

const char* broadcastLine(unsigned played) {
    // The end is exclusive: at 4100 the second line shows, not the first.
    for (const broadcast::Line& line : broadcast::LINES)
        if (played >= line.start && played < line.end)
            return line.text;
    return nullptr;
}

const wchar_t* soundDescription(const wchar_t* file) {
    static const struct {
        const wchar_t* file;
        const wchar_t* description;
    } sounds[] = {
        {sounds::TEARING, L"flesh tearing"},
        {sounds::MOANS, L"zombie moaning"},
        {sounds::GAME_OVER, L"game over: a low boom and a dark chord"},
    };
    for (const auto& sound : sounds)
        if (file && std::wcscmp(file, sound.file) == 0)
            return sound.description;
    return nullptr;
}

void captionText(const Hearing& hearing, wchar_t* out, size_t size) {
    if (size == 0)
        return;
    out[0] = L'\0';
    size_t used = 0;
    // Each line after the first goes below the one before; a line that does not fit is left out.
    const auto add = [&](const wchar_t* format, const auto&... values) {
        // One place is kept for the line break, which replaces the old terminator only once the
        // new line has fitted.
        const size_t from = used + (used > 0 ? 1 : 0);
        if (from >= size)
            return;
        const int n = std::swprintf(out + from, size - from, format, values...);
        // A line that does not fit gives a negative count in ISO C, and the length it would have
        // had in MinGW's C library on Windows.
        if (n < 0 || from + static_cast<size_t>(n) >= size) {
            // A first line that failed may have left part of itself at out[0]; a later, shorter
            // line can still be added.
            out[used] = L'\0';
            return;
        }
        if (used > 0)
            out[used] = L'\n';
        used = from + static_cast<size_t>(n);
    };
    for (int i = 0; hearing.enabled && i < hearing.count && i < Hearing::MOST; ++i) {
        const Heard& sound = hearing.sounds[i];
        if (!sound.on || !sound.file)
            continue;
        if (std::wcscmp(sound.file, BROADCAST_FILE) == 0) {
            if (const char* const line = broadcastLine(sound.played))
                add(L"%s", line);
            continue;
        }
        const wchar_t* const description = soundDescription(sound.file);
        if (!description)
            continue;
        if (!sound.placed) {
            add(L"[%ls]", description);
            continue;
        }
        const float dx = sound.at.x - hearing.eye.x, dy = sound.at.y - hearing.eye.y,
                    dz = sound.at.z - hearing.eye.z;
        // Height counts towards the distance, though not towards the side.
        if (dx * dx + dy * dy + dz * dz <= NEAR_SOUND * NEAR_SOUND)
            add(L"[%ls, %ls]", description,
                sideName(sideOf(hearing.heading, hearing.eye, sound.at)));
    }
}
