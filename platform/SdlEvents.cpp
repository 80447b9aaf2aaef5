/*
 * Turns SDL events into the game's own and passes them to dispatchEvent. Two tables built at
 * compile time tie key indices to physical keys: one gives the scancode of each index, the other
 * is its inverse and serves the lookups. Engine messages travel through SDL's queue as user
 * events, packed by postEngineMessage and unpacked by translateEvent. Both get the type number
 * from engineEventType, so they agree on it whichever runs first.
 */
#include "platform/SdlEvents.h"

#include "core/Context.h"

#include <array>
#include <cstdint>

namespace {

// The physical key behind each key index, in the order of the KeyNames table.
constexpr std::array<SDL_Scancode, KEY_COUNT> keyScancodes = [] {
    // The order is fixed by the KeyNames table: letters at 0 to 25, digits at 26 to 35, function
    // keys at 36 to 47, the rest from 48.
    std::array<SDL_Scancode, KEY_COUNT> keys{};
    for (int i = 0; i < 26; ++i) // "A" to "Z"
        keys[static_cast<size_t>(i)] = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
    // SDL numbers the 0 key straight after 9, so i = 9 puts SDL_SCANCODE_0 at index 35.
    for (int i = 0; i < 10; ++i) // "1" to "9", then "0", as the keys run along the top row
        keys[static_cast<size_t>(26 + i)] = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i);
    for (int i = 0; i < 12; ++i) // "F1" to "F12"
        keys[static_cast<size_t>(36 + i)] = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i);
    const SDL_Scancode rest[] = {
        SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN,
        SDL_SCANCODE_PAGEUP, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
        SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4,
        SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8,
        SDL_SCANCODE_KP_9, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE,
        SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_BACKSLASH,
        SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH,
        SDL_SCANCODE_KP_MULTIPLY, // "*" is the keypad's
        SDL_SCANCODE_GRAVE,
        SDL_SCANCODE_MINUS, // "-" is the main keyboard's; keypad minus is not a game key
        // "_" has a key of its own only on Japanese keyboards: the "ro" key beside the right
        // shift, which SDL calls International 1. US and European keyboards have no such key.
        SDL_SCANCODE_INTERNATIONAL1, SDL_SCANCODE_EQUALS,
        SDL_SCANCODE_KP_PLUS, // "+" is the keypad's
    };
    // The 32 entries land on 48 to 79. Inserting one in the middle would shift the index of every
    // key after it.
    for (size_t i = 0; i < std::size(rest); ++i)
        keys[48 + i] = rest[i];
    return keys;
}();

constexpr std::array<signed char, SDL_NUM_SCANCODES> keyIndices = [] {
    std::array<signed char, SDL_NUM_SCANCODES> indices{};
    // 0 is the index of "A", so keys outside the table need -1 to be told apart from it.
    indices.fill(-1);
    for (size_t i = 0; i < keyScancodes.size(); ++i)
        indices[keyScancodes[i]] = static_cast<signed char>(i);
    return indices;
}();
// Stops the build if these entries move: W is letter 22, 0 is 26 + 9 = 35, Escape is the 18th of
// rest, 48 + 17 = 65.
static_assert(keyIndices[SDL_SCANCODE_W] == 22 && keyIndices[SDL_SCANCODE_0] == 35 &&
              keyIndices[SDL_SCANCODE_ESCAPE] == 65 && keyIndices[SDL_SCANCODE_KP_PLUS] == 79);

// Each SDL mask used here covers the left and the right key, so either one sets the game's single
// bit.
int modifiersOf(Uint16 mod) {
    int modifiers = 0;
    if (mod & KMOD_SHIFT)
        modifiers |= MODIFIER_SHIFT;
    if (mod & KMOD_CTRL)
        modifiers |= MODIFIER_CTRL;
    if (mod & KMOD_ALT)
        modifiers |= MODIFIER_ALT;
    if (mod & KMOD_GUI)
        modifiers |= MODIFIER_GUI;
    return modifiers;
}

MouseButton buttonOf(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return MouseButton::LEFT;
    case SDL_BUTTON_RIGHT:
        return MouseButton::RIGHT;
    case SDL_BUTTON_MIDDLE:
        return MouseButton::MIDDLE;
    case SDL_BUTTON_X1:
        return MouseButton::X1;
    default:
        return MouseButton::OTHER;
    }
}

GameEvent windowEvent(const SDL_WindowEvent& window) {
    GameEvent out;
    out.window = window.windowID;
    switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        out.kind = EventKind::WINDOW_CLOSE;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.kind = EventKind::FOCUS_GAINED;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.kind = EventKind::FOCUS_LOST;
        break;
    // SDL sends this for size changes made by the program as well as by the user;
    // SDL_WINDOWEVENT_RESIZED would miss the former.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.kind = EventKind::RESIZED;
        break;
    default:
        break;
    }
    return out;
}

// The game's name for a key of the layout (an SDL keycode).
GameKey gameKey(SDL_Keycode sdlKey) {
    // SDL's keycodes for these keys are their characters, so 'w' passes through as 0x77. The named
    // keys start at 0x100 and cannot collide with them.
    if (sdlKey >= ' ' && sdlKey <= '~')
        return static_cast<GameKey>(sdlKey);
    switch (sdlKey) {
    case SDLK_TAB:
        return KEY_TAB;
    case SDLK_ESCAPE:
        return KEY_ESCAPE;
    case SDLK_RETURN:
        return KEY_RETURN;
    case SDLK_KP_ENTER:
        return KEY_KEYPAD_ENTER;
    case SDLK_F1:
        return KEY_F1;
    case SDLK_UP:
        return KEY_UP;
    case SDLK_DOWN:
        return KEY_DOWN;
    case SDLK_LEFT:
        return KEY_LEFT;
    case SDLK_RIGHT:
        return KEY_RIGHT;
    case SDLK_HOME:
        return KEY_HOME;
    case SDLK_END:
        return KEY_END;
    case SDLK_PAGEUP:
        return KEY_PAGE_UP;
    case SDLK_PAGEDOWN:
        return KEY_PAGE_DOWN;
    default:
        return KEY_NONE;
    }
}

} // namespace

int keyIndex(int scancode) {
    // The scancode is used directly as an array index below, so values outside SDL's range must be
    // turned away first.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return -1;
    return keyIndices[static_cast<size_t>(scancode)];
}

GameEvent translateEvent(const SDL_Event& event) {
    GameEvent out;
    // The type is handed out at run time, so it cannot be a case label and is tested ahead of the
    // switch.
    if (event.type == engineEventType()) {
        out.kind = EventKind::ENGINE_MESSAGE;
        out.message = static_cast<EngineMessage>(event.user.code);
        // data1 holds the number itself, not an address; going through intptr_t on both sides
        // brings negative codes back intact.
        out.messageCode = static_cast<int>(reinterpret_cast<intptr_t>(event.user.data1));
        return out;
    }
    switch (event.type) {
    case SDL_QUIT:
        out.kind = EventKind::QUIT;
        break;
    case SDL_WINDOWEVENT:
        return windowEvent(event.window);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.kind = event.type == SDL_KEYDOWN ? EventKind::KEY_DOWN : EventKind::KEY_UP;
        out.window = event.key.windowID;
        // key follows the position and code the layout: on a French keyboard the key where US ones
        // have Q gives index 16 but code 'a'.
        out.key = keyIndex(event.key.keysym.scancode);
        out.code = gameKey(event.key.keysym.sym);
        out.modifiers = modifiersOf(event.key.keysym.mod);
        out.repeat = event.key.repeat != 0;
        break;
    // A touch screen's imitation of the mouse is not the mouse.
    case SDL_MOUSEMOTION:
        // Leaving before kind is set makes the event arrive as OTHER; the wheel and button cases
        // do the same.
        if (event.motion.which == SDL_TOUCH_MOUSEID)
            break;
        out.kind = EventKind::MOUSE_MOTION;
        out.window = event.motion.windowID;
        out.dx = event.motion.xrel;
        out.dy = event.motion.yrel;
        break;
    case SDL_MOUSEWHEEL:
        if (event.wheel.which == SDL_TOUCH_MOUSEID)
            break;
        out.kind = EventKind::MOUSE_WHEEL;
        out.window = event.wheel.windowID;
        // A flipped wheel reports the opposite sign, so y = 1 becomes -1 and dy keeps one meaning
        // for listeners.
        out.dy = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID)
            break;
        out.kind = event.type == SDL_MOUSEBUTTONDOWN ? EventKind::MOUSE_DOWN : EventKind::MOUSE_UP;
        out.window = event.button.windowID;
        out.button = buttonOf(event.button.button);
        break;
    default:
        break;
    }
    return out;
}

void WindowProcedure(const SDL_Event& event) {
    dispatchEvent(translateEvent(event));
}

Uint32 engineEventType() {
    // Each SDL_RegisterEvents call reserves a new number; the static makes the first one last for
    // the whole run.
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

void postEngineMessage(EngineMessage message, int code) {
    SDL_Event event{};
    event.type = engineEventType();
    event.user.code = message;
    event.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(code));
    // SDL copies the event into its queue, so the local one may go out of scope.
    SDL_PushEvent(&event);
}
