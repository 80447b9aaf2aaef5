#pragma once
// The dialog on screen: its own SDL window with an OpenGL context of its own, drawn with
// Dear ImGui in the template's layout, and the modal loop that runs while it is up.
#include "dialog/DialogInput.h"
#include "dialog/DialogModel.h"

#include <SDL.h>

#include <string>

// Whether an event is the dialog window's own; everything else goes to the game window's handler
// while the dialog is up.
bool isDialogEvent(const SDL_Event& event, Uint32 dialogWindowId);

class DialogView {
    DialogModel& dialog;
    DialogInput input;
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    bool imguiReady = false;
    bool videoStarted = false;

    // What was in force before the dialog came up, put back when it goes.
    SDL_Window* previousWindow = nullptr;
    SDL_GLContext previousContext = nullptr;
    int previousCursor = SDL_ENABLE;
    SDL_bool previousRelativeMouse = SDL_FALSE;
    std::string previousQuitHint;
    bool hadQuitHint = false;
    std::string previousClickHint;
    bool hadClickHint = false;
    std::wstring failureText;

    // Closes what was opened and keeps the library's reason; false.
    bool fail();

    // The first game pad, which Dear ImGui moves through the controls with; Start and B are ours.
    bool padStarted = false;
    SDL_GameController* pad = nullptr;
    bool startHeld = false, cancelHeld = false;
    int navFocused = NO_ID; // the control Dear ImGui's pad focus was on in the last frame

    void handle(const SDL_Event& event);
    void route(const SDL_Event& event);
    void draw();
    // Start is "Go" and B "Cancel", as Enter and Escape are on the keyboard (with a list open, both
    // close it); read before Dear ImGui's frame, while an open list is still known open.
    void padCommands();

public:
    explicit DialogView(DialogModel& dialog_) : dialog(dialog_), input(dialog_) {}
    ~DialogView() { close(); }
    DialogView(const DialogView&) = delete;
    DialogView& operator=(const DialogView&) = delete;

    // Opens the window and its context; false when there is no display for it.
    bool open();
    // Why open() failed, as the library says it.
    const std::wstring& failure() const { return failureText; }
    // The display list takes the focus, as the first tab stop does when a dialog opens.
    void focusFirst() { input.focusFirst(); }
    // The modal loop: until the dialog ends, its own events reach the dialog and everything else
    // the game window's handler.
    void run();
    void close();
};

// Dialog units to pixels.
constexpr float DIALOG_UNIT_X = 1.75f;
constexpr float DIALOG_UNIT_Y = 1.75f;
constexpr float DIALOG_OPACITY = 242.0f / 255.0f;
