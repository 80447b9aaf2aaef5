#pragma once
// A game pad made of an SDL virtual joystick whose raw numbering is deliberately not SDL's
// standard order, with a game-controller mapping that puts each control in its place: a
// controller read raw would press the wrong buttons and walk with the wrong stick.
#include <SDL.h>

#include <string>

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
    RAW_BUTTONS = 9,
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
                                "dpleft:b8,leftx:a2,lefty:a3,rightx:a0,righty:a1";
    if (SDL_GameControllerAddMapping(mapping.c_str()) < 0)
        return -1;
    return SDL_IsGameController(index) ? index : -1;
}
