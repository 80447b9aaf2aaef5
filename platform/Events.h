#pragma once
// How the game window's events reach the input devices and the configuration dialog.
#include <SDL.h>

// A device that listens to the game window's events (the keyboard's buffer, the mouse's motion).
class iEventSink {
public:
    virtual void onEvent(const SDL_Event& event) = 0;

protected:
    ~iEventSink() = default;
};

void addEventSink(iEventSink* sink);
void removeEventSink(iEventSink* sink);

// Hands the event to every sink, then to the game window's own handler when one is installed.
// The dialog's modal loop passes on the events meant for the game window through here, so that
// nothing is lost while the dialog is up.
void WindowProcedure(const SDL_Event& event);
// The game window installs its handler while it exists; returns the one it replaces.
using EventHandler = void (*)(const SDL_Event& event);
EventHandler setWindowHandler(EventHandler handler);

// The engine's own messages, posted through SDL's queue.
enum EngineMessage : int {
    MESSAGE_QUIT = 0,     // code: the exit code
    MESSAGE_CLOSE = 1,    // close the game window and end the game
    MESSAGE_ACTIVATE = 2, // code: 1 activated, 0 deactivated
    MESSAGE_RESET = 3,    // reconfigure
};
Uint32 engineEventType();
void postEngineMessage(EngineMessage message, int code);
