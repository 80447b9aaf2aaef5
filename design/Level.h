#pragma once
// The level the game is played in: the zones the rules watch, where the lights and the speakers
// stand and where the player starts. A second level is a second set of these. Coordinates are the
// mesh's own (y up, units of about a centimetre).
#include "core/Math.h"

#include <algorithm>

// An area of the floor; only x and z count and every bound belongs to it.
struct Zone {
    float x0, x1, z0, z1;
    bool contains(const Vector& p) const {
        return p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1;
    }
    // Whether the path from a to b touches the zone anywhere: a walk that is fast against the
    // frame rate can step over a zone shallower than one frame's step.
    bool meets(const Vector& a, const Vector& b) const {
        // The part of the path inside each pair of bounds narrows [t0, t1] (0 at a, 1 at b).
        float t0 = 0, t1 = 1;
        auto within = [&](float step, float room) { // step * t <= room
            if (step == 0)
                return room >= 0;
            const float t = room / step;
            if (step < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            return t0 <= t1;
        };
        const float dx = b.x - a.x, dz = b.z - a.z;
        return within(-dx, a.x - x0) && within(dx, x1 - a.x) && within(-dz, a.z - z0) &&
               within(dz, z1 - a.z);
    }
};

// A place in the level.
struct Place {
    float x, y, z;
    Vector vector() const { return {x, y, z}; }
};

namespace level {

// The level's mesh, beside the game's other data.
constexpr const wchar_t* MESH_FILE = L"ostrum_levelv8.X";

// Where the player starts.
constexpr Place START{-145, 90, -50};

// Standing here shows a room's puzzle or riddle.
constexpr Zone ZOMBIE_ZONE{137, 175, 48, 75};
constexpr Zone PYRAMID_ZONE{1119, 1176, 1854, 1877};
constexpr Zone RIDDLE_ZONE{158, 229, 950, 1008};
// Stepping into it with every puzzle solved ends the game.
constexpr Zone EXIT_ZONE{399, 478, -353, -329};

// The lights over the zombie, riddle and pyramid rooms, then over the exit.
constexpr Place LIGHT_HOMES[4] = {
    {205, 95, 69}, {241, 95, 1011}, {1185, 95, 1887}, {371, 95, -332}};
// The alarm's red lamp by the exit, and where the red wash comes from.
constexpr Place ALARM_LIGHT{510, 180, -336};
constexpr Place RED_LIGHT{175, 300, 75};

// Where the close-ups wait, out of sight above the floor (y is added to the design's hiding
// height), until the player examines something and they come before the player: the puzzle's
// board, its three discs, and the solved puzzle's and the riddle's plates.
constexpr Place BOARD_VIEW{-180, 0, -90};
constexpr Place DISCS_VIEW{-23, 0, 30};
constexpr Place PLATE_VIEW{-200, 0, -90};
// The close-ups face the player turned this far about the vertical, in degrees.
constexpr float VIEW_TURN_DEGREES = 120;

// The two speakers of the positioned sounds.
constexpr Place LEFT_SPEAKER{-143, 90, 551};
constexpr Place RIGHT_SPEAKER{1415, 90, 1286};

} // namespace level
