#pragma once
// Handles the engine passes around. The game window is an SDL window; the instance handle and the
// show command are kept so that the components are created as the engine's design expects.
struct SDL_Window;
using WindowHandle = SDL_Window*;
using Instance = void*;
constexpr int SHOW_NORMAL = 1;
constexpr int SHOW = 5; // the show command after a window was released
