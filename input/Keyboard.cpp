#include "input/Keyboard.h"

#include "core/Error.h"
#include "input/AcquiredDevice.h"

#include <SDL_scancode.h>

#include <array>

namespace {

// The physical key behind each key index, in the order of the KeyNames table.
constexpr std::array<SDL_Scancode, KEY_COUNT> keyScancodes = [] {
    std::array<SDL_Scancode, KEY_COUNT> keys{};
    for (int i = 0; i < 26; ++i) // "A" to "Z"
        keys[static_cast<size_t>(i)] = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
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
    for (size_t i = 0; i < std::size(rest); ++i)
        keys[48 + i] = rest[i];
    return keys;
}();

constexpr std::array<signed char, SDL_NUM_SCANCODES> keyIndices = [] {
    std::array<signed char, SDL_NUM_SCANCODES> indices{};
    indices.fill(-1);
    for (size_t i = 0; i < keyScancodes.size(); ++i)
        indices[keyScancodes[i]] = static_cast<signed char>(i);
    return indices;
}();
static_assert(keyIndices[SDL_SCANCODE_W] == 22 && keyIndices[SDL_SCANCODE_0] == 35 &&
              keyIndices[SDL_SCANCODE_ESCAPE] == 65 && keyIndices[SDL_SCANCODE_KP_PLUS] == 79);

class Keyboard : public iKeyboard {
    iContext* const context;
    AcquiredDevice<iBufferedDevice> input{
        NEEDS_EVENTS, L"Keyboard::00 Failed to obtain an Interface to Direct Input"};

public:
    explicit Keyboard(iContext* context_) : context(context_) {}

    bool setup(WindowHandle hwnd) override {
        release();
        if (!input.directInput)
            return false;
        input.device = input.directInput->createKeyboard();
        if (!input.device) {
            error(L"Keyboard::10 Failed to obtain an Interface to system keyboard");
            return false;
        }
        if (!input.prepare(hwnd, L"Keyboard::11 Failed to set the data format for keyboard",
                           L"Keyboard::12 Failed to set the cooperative level for keyboard") ||
            !input.check(input.device->setBufferSize(KEYBOARD_BUFFER),
                         L"Keyboard::13 Failed to set size of keyboard buffer"))
            return false;
        // A keyboard that cannot be acquired now (the window is in the background) is acquired
        // by the next restore.
        if (succeeded(input.device->acquire()))
            update();
        return true;
    }

    bool restore() override {
        return input.restore(L"Keyboard::70 Failed to re-acquire the keyboard");
    }

    // A key's state changes only with its own events: it stays down from its press to its
    // release, across frames; several events in one frame leave the last one's state.
    void update() override {
        InputEvent events[KEYBOARD_BUFFER];
        int count = 0;
        if (!input.device || !readEvents(input.device, events, KEYBOARD_BUFFER, count))
            return;
        for (int i = 0; i < count; ++i) {
            const int key = keyIndex(events[i].offset);
            if (key >= 0)
                context->setState(KeyStates, key, (events[i].data & PRESSED_BIT) ? 1 : 0);
        }
    }

    void suspend() override { input.suspend(); }
    void release() override { input.release(); }

    void Delete() override { delete this; }
};

} // namespace

int keyIndex(int scancode) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return -1;
    return keyIndices[static_cast<size_t>(scancode)];
}

iKeyboard* CreateKeyboard(Instance, iContext* context) {
    return new Keyboard(context);
}
