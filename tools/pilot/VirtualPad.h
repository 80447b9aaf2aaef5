#pragma once
// A game pad made of an SDL virtual joystick whose raw numbering is deliberately not SDL's
// standard order, with a game-controller mapping that puts each control in its place: a
// controller read raw would press the wrong buttons and walk with the wrong stick.
#include <SDL.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

// Raw axes and buttons of the pad, as its mapping places them.
enum VirtualPadRaw : int {
    RAW_RIGHT_X = 0,
    RAW_RIGHT_Y = 1,
    RAW_LEFT_X = 2,
    RAW_LEFT_Y = 3,
    RAW_AXES = 4,
    RAW_Y = 0, // north
    RAW_X = 1, // west
    RAW_B = 2, // east
    RAW_A = 3, // south
    RAW_BACK = 4,
    RAW_DPAD_UP = 5,
    RAW_DPAD_RIGHT = 6,
    RAW_DPAD_DOWN = 7,
    RAW_DPAD_LEFT = 8,
    RAW_START = 9,
    RAW_BUTTONS = 10,
};

// Attaches the pad and gives it its mapping; returns the device index, negative on failure.
inline int attachVirtualPad(const char* name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = RAW_AXES;
    desc.nbuttons = RAW_BUTTONS;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        return index;
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    // Mappings name a kind of controller without the name checksum SDL keeps in bytes 2 and 3.
    std::string kind = guid;
    kind.replace(4, 4, "0000");
    const std::string mapping = kind + "," + name +
                                ",a:b3,b:b2,x:b1,y:b0,back:b4,dpup:b5,dpright:b6,dpdown:b7,"
                                "dpleft:b8,start:b9,leftx:a2,lefty:a3,rightx:a0,righty:a1";
    if (SDL_GameControllerAddMapping(mapping.c_str()) < 0)
        return -1;
    return SDL_IsGameController(index) ? index : -1;
}

// Stick deflections, in raw travel, that take a player at p looking along h towards (x, z): turn
// first, then walk. Both are gentle enough that even a slow frame (a stick acts for the whole
// frame) does not overshoot: the turn per frame stays below the angle off, the step below the
// distance left, down to frames of about a second.
struct Steering {
    int walk; // left stick y: negative walks forward
    int turn; // right stick x: positive turns right
    float distance;
};
inline int turnFor(double degreesOff) {
    if (std::fabs(degreesOff) < 1)
        return 0;
    // At least 6 % deflection, beyond the dead zone; full deflection turns 120 degrees a second.
    const double k = std::fmax(0.06, std::fmin(1, std::fabs(degreesOff) / 150));
    return static_cast<int>(std::copysign(k, degreesOff) * 32767);
}
inline double degreesOff(double hx, double hz, double wanted) {
    return std::remainder(wanted - std::atan2(hx, hz), 2 * M_PI) * 180 / M_PI;
}
inline Steering steerTowards(float px, float pz, float hx, float hz, float x, float z) {
    const float dx = x - px, dz = z - pz;
    const float distance = std::sqrt(dx * dx + dz * dz);
    const double off = degreesOff(hx, hz, std::atan2(dx, dz));
    // Full deflection walks 250 units a second.
    const double speed = std::fabs(off) > 10 ? 0 : std::fmax(0.06, std::fmin(1, distance / 300));
    return {static_cast<int>(-speed * 32767), turnFor(off), distance};
}
// Right stick x that turns a player looking along h to the heading angle (degrees from +z towards
// +x); 0 once within a degree.
inline int turnTowards(float hx, float hz, double degrees) {
    return turnFor(degreesOff(hx, hz, degrees * M_PI / 180));
}

// Pushes an event of its own kind every 10 ms until stopped, so that the game's loop, waiting
// for events between frames, comes by often enough for a pilot to act between frames.
class EventTicker {
    std::atomic<bool> ticking{true};
    std::thread thread;

public:
    EventTicker()
        : thread([this, tick = SDL_RegisterEvents(1)] {
              while (ticking) {
                  SDL_Event event{};
                  event.type = tick;
                  SDL_PushEvent(&event);
                  SDL_Delay(10);
              }
          }) {}
    EventTicker(const EventTicker&) = delete;
    EventTicker& operator=(const EventTicker&) = delete;
    ~EventTicker() { stop(); }
    void stop() {
        ticking = false;
        if (thread.joinable())
            thread.join();
    }
};
