#pragma once
// The game window's events in the game's own words, and how they reach the input devices, the
// configuration dialog and the game window's handler. Only the platform's own files see SDL's
// events; they translate each one once, in platform/SdlEvents.cpp.

// What happened. Events the game has no use for arrive as OTHER.
enum class EventKind : int {
    OTHER,
    QUIT,           // the desktop asked the program to end
    WINDOW_CLOSE,   // the player closed a window
    FOCUS_GAINED,   // a window got the keyboard focus
    FOCUS_LOST,     // a window lost it
    RESIZED,        // a window's client area changed size
    KEY_DOWN,       // a key went down (or repeats: see repeat)
    KEY_UP,         // a key came up
    MOUSE_MOTION,   // the mouse moved by (dx, dy)
    MOUSE_DOWN,     // a mouse button went down
    MOUSE_UP,       // a mouse button came up
    MOUSE_WHEEL,    // the wheel turned by dy notches, away from the player positive
    ENGINE_MESSAGE, // one of the engine's own messages (postEngineMessage)
};

// A key by what the keyboard's layout makes of it, for the keys the game window and the dialog
// answer to: a printable key is its character (' ' to '~', letters in lower case), the others
// are named here. Any other key is KEY_NONE.
enum GameKey : int {
    KEY_NONE = 0,
    KEY_SPACE = ' ',
    KEY_TAB = 0x100,
    KEY_ESCAPE,
    KEY_RETURN,
    KEY_KEYPAD_ENTER,
    KEY_F1,
    KEY_UP,
    KEY_DOWN,
    KEY_LEFT,
    KEY_RIGHT,
    KEY_HOME,
    KEY_END,
    KEY_PAGE_UP,
    KEY_PAGE_DOWN,
};

// The modifier keys held with a key, as bits.
enum KeyModifier : int {
    MODIFIER_SHIFT = 1,
    MODIFIER_CTRL = 2,
    MODIFIER_ALT = 4,
    MODIFIER_GUI = 8,
};

enum class MouseButton : int { OTHER, LEFT, RIGHT, MIDDLE, X1 };

// The engine's own messages, posted through the game window's queue.
enum EngineMessage : int {
    MESSAGE_QUIT = 0,     // code: the exit code
    MESSAGE_CLOSE = 1,    // close the game window and end the game
    MESSAGE_ACTIVATE = 2, // code: 1 activated, 0 deactivated
    MESSAGE_RESET = 3,    // reconfigure
};

struct GameEvent {
    EventKind kind = EventKind::OTHER;
    unsigned window = 0; // the platform's id of the window it happened in; 0 for none
    // Keys: the game's key index of the physical key (the order of the KeyNames table; -1 for a
    // key the game does not use), the key as the layout names it, the modifiers held, and whether
    // it is the keyboard's own repeat of a key held down.
    int key = -1;
    GameKey code = KEY_NONE;
    int modifiers = 0;
    bool repeat = false;
    // Mouse: motion in pixels, or wheel notches in dy; the button pressed or released.
    int dx = 0;
    int dy = 0;
    MouseButton button = MouseButton::OTHER;
    // Engine messages.
    EngineMessage message = MESSAGE_QUIT;
    int messageCode = 0;
};

// A device that listens to the game window's events (the keyboard's buffer, the mouse's motion).
class iEventSink {
public:
    virtual void onEvent(const GameEvent& event) = 0;

protected:
    ~iEventSink() = default;
};

void addEventSink(iEventSink* sink);
void removeEventSink(iEventSink* sink);

// Hands the event to every sink, then to the game window's own handler when one is installed.
// The dialog's modal loop passes on the events meant for the game window through here, so that
// nothing is lost while the dialog is up.
void dispatchEvent(const GameEvent& event);
// The game window installs its handler while it exists; returns the one it replaces.
using EventHandler = void (*)(const GameEvent& event);
EventHandler setWindowHandler(EventHandler handler);

void postEngineMessage(EngineMessage message, int code);
