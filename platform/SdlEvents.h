#pragma once
// For the platform's own files only (the game window's, the input devices', the dialog's): SDL's
// events turned into the game's, in this one place.
#include "platform/Events.h"

#include <SDL.h>

// The game's event for an SDL event.
GameEvent translateEvent(const SDL_Event& event);
// Translates the event and dispatches it (dispatchEvent).
void WindowProcedure(const SDL_Event& event);
// SDL's event type of the engine's own messages; registered at the first call.
Uint32 engineEventType();

// The key index (0 to 79, the order of the KeyNames table) of a physical key code (an SDL
// scancode), or -1 for a key the game does not use.
int keyIndex(int scancode);
