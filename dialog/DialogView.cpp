#include "dialog/DialogView.h"

#include "core/Error.h"
#include "dialog/UserDialog.h"
#include "dialog/UserDialogSeam.h"
#include "platform/Fonts.h"
#include "platform/SdlEvents.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <vector>

namespace {

constexpr float FONT_SIZE = 14.0f; // pixels: the template's 8-point face on a 96-dpi screen
constexpr float CLOSED_LIST_HEIGHT = 12.0f; // dialog units a drop-down list takes when closed
constexpr Uint32 IDLE_REDRAW = 50;          // milliseconds between frames when nothing happens
constexpr Uint32 IDLE_SLEEP = 5;            // milliseconds to sleep when no event is waiting
// The focused control's frame, seen from a sofa as well as from the desk.
constexpr ImU32 FOCUS_COLOUR = IM_COL32(0, 84, 200, 255);
constexpr float FOCUS_THICKNESS = 2.5f;

DialogFrameObserver frameObserver = nullptr;
std::atomic<bool> showing{false};
std::atomic<bool> focused{false};

void rememberHint(const char* name, std::string& value, bool& had) {
    const char* const current = SDL_GetHint(name);
    had = current != nullptr;
    value = current ? current : "";
}

void restoreHint(const char* name, const std::string& value, bool had) {
    if (had)
        SDL_SetHint(name, value.c_str());
    else
        SDL_ResetHint(name);
}

struct PendingAction {
    enum Kind { CHOOSE, TOGGLE, PRESS, DROP_DOWN, CLOSE_UP, SLIDE, FOCUS } kind;
    int id;
    int index;
};

// Draws the slider, its value shown through format in the slider's own scale; gives the value the
// player moved it to, or its value as it was.
int slide(const DialogControl& slider, const char* format) {
    if (slider.scale == 1) {
        int value = slider.value;
        ImGui::SliderInt("##slider", &value, slider.low, slider.high, format,
                         ImGuiSliderFlags_AlwaysClamp);
        return value;
    }
    const float scale = static_cast<float>(slider.scale);
    float shown = static_cast<float>(slider.value) / scale;
    if (!ImGui::SliderFloat("##slider", &shown, static_cast<float>(slider.low) / scale,
                            static_cast<float>(slider.high) / scale, format,
                            ImGuiSliderFlags_AlwaysClamp))
        return slider.value;
    return static_cast<int>(std::lround(shown * scale));
}

} // namespace

DialogFrameObserver setDialogFrameObserver(DialogFrameObserver observer) {
    const DialogFrameObserver previous = frameObserver;
    frameObserver = observer;
    return previous;
}

bool dialogShowing() {
    return showing.load(std::memory_order_relaxed);
}

bool dialogFocused() {
    return focused.load(std::memory_order_relaxed);
}

bool DialogView::open() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail();
    videoStarted = true;
    // Without game controllers the dialog is still played with the keyboard and the mouse.
    padStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    previousWindow = SDL_GL_GetCurrentWindow();
    previousContext = SDL_GL_GetCurrentContext();

    // Closing the dialog is a Cancel, never the end of the program, even when it is the only
    // window there is.
    rememberHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, previousQuitHint, hadQuitHint);
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");

    window = SDL_CreateWindow(
        narrow(dialog.caption.c_str()).c_str(), static_cast<int>(dialog.x * DIALOG_UNIT_X),
        static_cast<int>(dialog.y * DIALOG_UNIT_Y), static_cast<int>(dialog.width * DIALOG_UNIT_X),
        static_cast<int>(dialog.height * DIALOG_UNIT_Y),
        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (!window)
        return fail();

    // The context settings are shared with the game's display: ask for ours, then put theirs back.
    int major = 0, minor = 0, profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    glContext = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    if (!glContext || SDL_GL_MakeCurrent(window, glContext) != 0)
        return fail();

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // nothing of the dialog is saved
    io.LogFilename = nullptr;
    // A pad player moves between the controls with the directional pad or the left stick and
    // acts with A; B closes an open list.
    if (padStarted)
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    const std::string font = fontFile("Arial");
    std::error_code failure;
    if (!font.empty() && std::filesystem::is_regular_file(font, failure))
        io.Fonts->AddFontFromFileTTF(font.c_str(), FONT_SIZE);
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowRounding = 0;
    style.WindowBorderSize = 0;
    style.FrameRounding = 0;
    style.FrameBorderSize = 1;
    style.FramePadding = ImVec2(4, 2);
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1.0f);
    style.Colors[ImGuiCol_FrameBg] = ImVec4(1, 1, 1, 1);
    style.Colors[ImGuiCol_NavHighlight] = ImGui::ColorConvertU32ToFloat4(FOCUS_COLOUR);

    // The platform half sets a hint of its own for the whole program; it is put back on closing.
    rememberHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, previousClickHint, hadClickHint);
    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    if (!ImGui_ImplOpenGL3_Init("#version 150")) {
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        restoreHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, previousClickHint, hadClickHint);
        return fail();
    }
    imguiReady = true;

    // The game hides the pointer and may hold it for mouse look; the player needs it here.
    previousCursor = SDL_ShowCursor(SDL_QUERY);
    previousRelativeMouse = SDL_GetRelativeMouseMode();
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);

    SDL_ShowWindow(window);
    SDL_SetWindowOpacity(window, DIALOG_OPACITY);
    SDL_RaiseWindow(window);
    dialog.window = window;
    showing = true;
    return true;
}

bool DialogView::fail() {
    const char* const reason = SDL_GetError();
    failureText = fromUtf8(reason && reason[0] ? reason : "no reason given");
    close();
    return false;
}

void DialogView::close() {
    showing = false;
    focused = false;
    if (imguiReady) {
        SDL_GL_MakeCurrent(window, glContext);
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        imguiReady = false;
        restoreHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, previousClickHint, hadClickHint);
        SDL_ShowCursor(previousCursor);
        SDL_SetRelativeMouseMode(previousRelativeMouse);
    }
    if (pad) {
        SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    if (padStarted) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        padStarted = false;
    }
    if (glContext) {
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
        dialog.window = nullptr;
    }
    if (!videoStarted)
        return;
    // The game's display draws on the context that was current before.
    if (previousWindow && previousContext)
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    restoreHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, previousQuitHint, hadQuitHint);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoStarted = false;
}

// Polls with short sleeps rather than SDL's event waits: those can send their wake-up message to a
// window that was destroyed meanwhile (the game window of a reconfiguration, an earlier dialog),
// which X answers with an error that ends the process.
void DialogView::run() {
    draw();
    Uint32 lastDraw = SDL_GetTicks();
    while (!dialog.ended) {
        SDL_Event event;
        bool handled = false;
        while (!dialog.ended && SDL_PollEvent(&event)) {
            route(event);
            handled = true;
        }
        if (dialog.ended)
            break;
        if (handled || SDL_GetTicks() - lastDraw >= IDLE_REDRAW) {
            draw();
            lastDraw = SDL_GetTicks();
        } else {
            SDL_Delay(IDLE_SLEEP);
        }
    }
}

void DialogView::route(const SDL_Event& event) {
    if (event.type == engineEventType() && event.user.code == MESSAGE_QUIT) {
        // The game is ending: the dialog goes as if cancelled and the quit goes on to the main
        // loop, which ends the game.
        SDL_Event quit = event;
        SDL_PushEvent(&quit);
        DialogProcedure(&dialog, DialogMessage::COMMAND, CANCEL_BUTTON, Notification::CLICKED);
        return;
    }
    if (isDialogEvent(event, SDL_GetWindowID(window)))
        handle(event);
    else
        WindowProcedure(event);
}

void DialogView::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            DialogProcedure(&dialog, DialogMessage::COMMAND, CANCEL_BUTTON, Notification::CLICKED);
            return;
        }
        ImGui_ImplSDL2_ProcessEvent(&event);
        return;
    case SDL_KEYDOWN: {
        const GameEvent key = translateEvent(event);
        input.key(key.code, key.modifiers);
        return;
    }
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
        return; // the keyboard is the dialog's, not Dear ImGui's
    default:
        ImGui_ImplSDL2_ProcessEvent(&event);
        return;
    }
}

void DialogView::padCommands() {
    if (!padStarted)
        return;
    if (pad && !SDL_GameControllerGetAttached(pad)) {
        SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    // The pad Dear ImGui's back end reads: the first device, when it is a game controller.
    if (!pad && SDL_NumJoysticks() > 0 && SDL_IsGameController(0))
        pad = SDL_GameControllerOpen(0);
    const bool start = pad && SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_START);
    const bool cancel = pad && SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_B);
    const bool startPressed = start && !startHeld;
    const bool cancelPressed = cancel && !cancelHeld;
    startHeld = start;
    cancelHeld = cancel;
    if (startPressed)
        input.key(KEY_RETURN, 0);
    // B first lets go of a slider the pad is moving: Dear ImGui hears it there, not the dialog.
    if (cancelPressed && !dialog.ended && !ImGui::IsAnyItemActive())
        input.key(KEY_ESCAPE, 0);
}

void DialogView::draw() {
    SDL_GL_MakeCurrent(window, glContext);
    padCommands();
    if (dialog.ended)
        return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The back end opens the first pad anew at every frame and never closes it: one close a frame
    // leaves the pad held only by us, and closing the dialog lets it go.
    if (ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad)
        if (SDL_GameController* const theirs =
                SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(0)))
            SDL_GameControllerClose(theirs);
    ImGui::NewFrame();

    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);

    // The model changes only after the frame, so that the lists being drawn stay as they are.
    std::vector<PendingAction> pending;
    const bool closeOpenList = input.takeCloseRequest();
    ImDrawList* const drawList = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetWindowPos();

    int index = 0;
    for (const DialogControl& control : dialog.controls) {
        ImGui::PushID(index++);
        const ImVec2 at(control.x * DIALOG_UNIT_X, control.y * DIALOG_UNIT_Y);
        const ImVec2 size(control.width * DIALOG_UNIT_X, control.height * DIALOG_UNIT_Y);
        ImGui::SetCursorPos(at);
        const std::string text = narrow(control.text.c_str());
        const bool disabled = control.tabStop() && !control.enabled;
        if (disabled)
            ImGui::BeginDisabled();
        switch (control.kind) {
        case ControlKind::STATIC:
            ImGui::PushClipRect(ImVec2(origin.x + at.x, origin.y + at.y),
                                ImVec2(origin.x + at.x + size.x, origin.y + at.y + size.y + 4),
                                true);
            ImGui::TextUnformatted(text.c_str());
            ImGui::PopClipRect();
            break;
        case ControlKind::DROP_DOWN_LIST: {
            ImGui::SetNextItemWidth(size.x);
            const wchar_t* const selected = dialog.itemText(control.id, control.selection);
            const std::string preview = selected ? narrow(selected) : std::string();
            const float dropHeight = std::max((control.height - CLOSED_LIST_HEIGHT) * DIALOG_UNIT_Y,
                                              ImGui::GetTextLineHeightWithSpacing() * 3);
            ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, dropHeight));
            if (ImGui::BeginCombo("##list", preview.c_str())) {
                if (input.openList() != control.id)
                    pending.push_back({PendingAction::DROP_DOWN, control.id, 0});
                if (closeOpenList && input.openList() == control.id)
                    ImGui::CloseCurrentPopup();
                for (int k = 0; k < static_cast<int>(control.items.size()); ++k) {
                    ImGui::PushID(k);
                    const bool isSelected = k == control.selection;
                    const std::string item =
                        narrow(control.items[static_cast<size_t>(k)].text.c_str());
                    if (ImGui::Selectable(item.c_str(), isSelected))
                        pending.push_back({PendingAction::CHOOSE, control.id, k});
                    if (isSelected && ImGui::IsWindowAppearing()) {
                        ImGui::SetScrollHereY();
                        ImGui::SetItemDefaultFocus(); // the pad starts from the chosen item
                    }
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            } else if (input.openList() == control.id) {
                pending.push_back({PendingAction::CLOSE_UP, control.id, 0});
            }
            break;
        }
        case ControlKind::CHECK_BOX: {
            bool checked = control.checked;
            if (ImGui::Checkbox(text.c_str(), &checked))
                pending.push_back({PendingAction::TOGGLE, control.id, 0});
            break;
        }
        case ControlKind::SLIDER: {
            ImGui::SetNextItemWidth(size.x);
            if (const int value = slide(control, text.c_str()); value != control.value)
                pending.push_back({PendingAction::SLIDE, control.id, value});
            break;
        }
        case ControlKind::DEFAULT_BUTTON:
        case ControlKind::BUTTON:
            // The default button wears the heavier frame, as Enter presses it.
            ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize,
                                control.kind == ControlKind::DEFAULT_BUTTON ? 2.0f : 1.0f);
            if (ImGui::Button(text.c_str(), size))
                pending.push_back({PendingAction::PRESS, control.id, 0});
            ImGui::PopStyleVar();
            break;
        }
        if (disabled)
            ImGui::EndDisabled();
        // The pad's focus is the dialog's: the control it moves to is the one marked, and the
        // lists hear of it as of a Tab.
        if (control.id != NO_ID && ImGui::IsItemFocused() && control.id != navFocused) {
            navFocused = control.id;
            pending.push_back({PendingAction::FOCUS, control.id, 0});
        }
        if (control.id != NO_ID && control.id == input.focused()) {
            const ImVec2 low = ImGui::GetItemRectMin();
            const ImVec2 high = ImGui::GetItemRectMax();
            drawList->AddRect(ImVec2(low.x - 2, low.y - 2), ImVec2(high.x + 2, high.y + 2),
                              FOCUS_COLOUR, 0, 0, FOCUS_THICKNESS);
        }
        ImGui::PopID();
    }
    ImGui::End();
    ImGui::Render();

    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.94f, 0.94f, 0.94f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(window);
    focused = SDL_GetKeyboardFocus() == window;
    if (frameObserver)
        frameObserver();

    for (const PendingAction& action : pending) {
        switch (action.kind) {
        case PendingAction::CHOOSE:
            input.choose(action.id, action.index);
            break;
        case PendingAction::TOGGLE:
            input.toggle(action.id);
            break;
        case PendingAction::PRESS:
            input.press(action.id);
            break;
        case PendingAction::DROP_DOWN:
            input.dropDown(action.id);
            break;
        case PendingAction::CLOSE_UP:
            input.closeUp(action.id);
            break;
        case PendingAction::SLIDE:
            input.slide(action.id, action.index);
            break;
        case PendingAction::FOCUS:
            input.focus(action.id);
            break;
        }
        if (dialog.ended)
            break;
    }
}

bool isDialogEvent(const SDL_Event& event, Uint32 dialogWindowId) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        return event.window.windowID == dialogWindowId;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return event.key.windowID == dialogWindowId;
    case SDL_TEXTEDITING:
        return event.edit.windowID == dialogWindowId;
    case SDL_TEXTEDITING_EXT:
        return event.editExt.windowID == dialogWindowId;
    case SDL_TEXTINPUT:
        return event.text.windowID == dialogWindowId;
    case SDL_MOUSEMOTION:
        return event.motion.windowID == dialogWindowId;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event.button.windowID == dialogWindowId;
    case SDL_MOUSEWHEEL:
        return event.wheel.windowID == dialogWindowId;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE:
        return event.drop.windowID == dialogWindowId;
    default:
        return false;
    }
}
