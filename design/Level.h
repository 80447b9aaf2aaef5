#pragma once
// The level the game is played in, as one value: where the player starts, the rooms (each of a
// kind, with its zone, its light and what it shows), the lamps and the speakers. The game plays
// whichever level it is given; the asset generator draws the same level's mesh marks and plates
// from it, so a riddle's question and its accepted answer come from one row. Coordinates are the
// mesh's own (y up, units of about a centimetre).
#include "core/Math.h"

#include <algorithm>
#include <span>
#include <string>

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

// One riddle of a wall: the question's lines as the plate shows them (unused lines null), the
// four choices the number keys stand for, and the number (1 to 4) of the right one.
struct Riddle {
    const char* question[4];
    const char* choices[4];
    int answer;
};

enum class RoomKind {
    // Three turning discs cut from one picture; solved when all three stand upright.
    DISC_PUZZLE,
    // Riddles asked one after the other; solved when each has had its answer.
    RIDDLE_WALL,
    // Stepped into with every other room solved, it ends the game.
    EXIT,
};

// A room of the level. Standing in its zone examines it (the exit: stepping in); its light stands
// over it. A disc puzzle's discs carry its pictures (outer first) and `solved` is the whole
// picture; a riddle wall asks `riddles` in order, each on its own plate, and shows `solved` after
// the last.
struct RoomDescription {
    RoomKind kind;
    Zone zone;
    Place light;
    const wchar_t* discs[3] = {};
    const wchar_t* solved = nullptr;
    std::span<const Riddle> riddles = {};
};

// A lamp that only stands and shines: a point light of the colour (red, green, blue from 0 to 1),
// lit from the start.
struct Lamp {
    Place at;
    float red, green, blue;
    float range;
};

struct LevelDescription {
    // The level's mesh, beside the game's other data.
    const wchar_t* mesh;
    // Where the player starts.
    Place start;
    std::span<const RoomDescription> rooms;
    // The alarm's red lamp by the exit, and where the red wash comes from.
    Place alarmLight, redLight;
    // The two speakers of the positioned sounds.
    Place leftSpeaker, rightSpeaker;
    // Lamps besides the rooms' lights and the alarm's.
    std::span<const Lamp> lamps = {};
};

namespace level {

inline constexpr Riddle RIDDLES[] = {
    {{"WHAT HAS KEYS", "BUT CANNOT OPEN", "A SINGLE LOCK?"},
     {"A JAILER", "A PIANO", "A MAP", "A SAFE"},
     2},
    {{"THE MORE YOU TAKE,", "THE MORE YOU LEAVE", "BEHIND. WHAT ARE", "THEY?"},
     {"FOOTSTEPS", "SAMPLES", "NOTES", "BREATHS"},
     1},
    {{"WHAT HAS HANDS AND", "A FACE, BUT CANNOT", "HOLD ANYTHING?"},
     {"A ZOMBIE", "A MIRROR", "A CLOCK", "A GLOVE"},
     3},
};

inline constexpr RoomDescription ROOMS[] = {
    {.kind = RoomKind::DISC_PUZZLE,
     .zone = {137, 175, 48, 75},
     .light = {205, 95, 69},
     .discs = {L"zombie_1.bmp", L"zombie_2.bmp", L"zombie_3.bmp"},
     .solved = L"solved_1.bmp"},
    {.kind = RoomKind::RIDDLE_WALL,
     .zone = {158, 229, 950, 1008},
     .light = {241, 95, 1011},
     .solved = L"riddleu.bmp",
     .riddles = RIDDLES},
    {.kind = RoomKind::DISC_PUZZLE,
     .zone = {1119, 1176, 1854, 1877},
     .light = {1185, 95, 1887},
     .discs = {L"pyramid.bmp", L"pyramid_2.bmp", L"pyramid_3.bmp"},
     .solved = L"solution2.bmp"},
    {.kind = RoomKind::EXIT, .zone = {399, 478, -353, -329}, .light = {371, 95, -332}},
};

// The level the game ships with.
inline constexpr LevelDescription LEVEL{
    .mesh = L"ostrum_levelv8.X",
    .start = {-145, 90, -50},
    .rooms = ROOMS,
    .alarmLight = {510, 180, -336},
    .redLight = {175, 300, 75},
    .leftSpeaker = {-143, 90, 551},
    .rightSpeaker = {1415, 90, 1286},
};

// Where the close-ups wait, out of sight above the floor (y is added to the design's hiding
// height), until the player examines something and they come before the player: the puzzle's
// board, its three discs, and the solved puzzle's and the riddle's plates. They belong to the
// game's way of showing, not to a level.
constexpr Place BOARD_VIEW{-180, 0, -90};
constexpr Place DISCS_VIEW{-23, 0, 30};
constexpr Place PLATE_VIEW{-200, 0, -90};
// The close-ups face the player turned this far about the vertical, in degrees.
constexpr float VIEW_TURN_DEGREES = 120;

} // namespace level

// The plate of riddle `number` (from 1) of a wall, under the textures directory: "riddle1.bmp".
// The asset generator writes it under this name and the game loads it by it.
inline std::wstring riddlePlateFile(int number) {
    return L"riddle" + std::to_wstring(number) + L".bmp";
}
