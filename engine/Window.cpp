#include "engine/Window.h"

#include "core/Error.h"
#include "engine/Engine.h"
#include "platform/MessageBox.h"
#include "platform/SdlEvents.h"

#include <SDL.h>

#include <algorithm>

namespace {

iWindow* windowAddress = nullptr;

// An error is shown over the game window while it is open.
void reportOnWindow(const wchar_t* text) {
    if (windowAddress)
        windowAddress->messageBox(text);
}

void handleGameWindowEvent(const GameEvent& event);

class Window : public iWindow {
    iContext* const context;
    Instance const instance;
    WindowHandle hwnd = nullptr;
    int show;
    int width = CLIENT_WIDTH;
    int height = CLIENT_HEIGHT;
    Uint32 style = 0;

public:
    Window(Instance instance_, int show_, iContext* context_)
        : context(context_), instance(instance_), show(show_) {
        windowAddress = this;
        setErrorReporter(reportOnWindow);
        setWindowHandler(handleGameWindowEvent);
        // The X11 class of the game window, as a desktop sees it.
        SDL_setenv("SDL_VIDEO_X11_WMCLASS", "quorvel", 0);
        SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
        engineEventType();
    }
    ~Window() override {
        if (hwnd)
            SDL_DestroyWindow(hwnd);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
        setWindowHandler(nullptr);
        setErrorReporter(nullptr);
        windowAddress = nullptr;
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowHandle handle() const { return hwnd; }

    WindowHandle setup() override {
        int outerWidth = 0, outerHeight = 0;
        const bool windowed = context->get(Windowed) != 0;
        if (windowed) {
            style = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
            outerWidth = width;
            outerHeight = height;
        } else {
            style = SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_ALWAYS_ON_TOP;
            outerWidth = context->get(Width);
            outerHeight = context->get(Height);
        }
        // Full screen opens on the chosen adapter's display; the display sets the chosen mode.
        const int at =
            windowed ? 0 : static_cast<int>(SDL_WINDOWPOS_UNDEFINED_DISPLAY(context->get(Adapter)));
        hwnd = SDL_CreateWindow(narrow(WINDOW_CAPTION).c_str(), at, at, std::max(outerWidth, 1),
                                std::max(outerHeight, 1), style | SDL_WINDOW_HIDDEN);
        if (!hwnd) {
            error(L"Window::10 Failed to create application window");
            return nullptr;
        }
        if (windowed) {
            // The client area is 1280 x 800; the outer size adds what the window manager draws.
            int top = 0, left = 0, bottom = 0, right = 0;
            SDL_GetWindowBordersSize(hwnd, &top, &left, &bottom, &right);
            outerWidth = width + left + right;
            outerHeight = height + top + bottom;
        }
        context->set(WindowWidth, std::max(outerWidth, 1));
        context->set(WindowHeight, std::max(outerHeight, 1));
        SDL_ShowWindow(hwnd);
        SDL_ShowCursor(SDL_DISABLE);
        (void)show;
        (void)instance;
        return hwnd;
    }

    bool processMessage(int& exitCode, bool& keepGoing) override {
        SDL_Event event;
        if (!SDL_PollEvent(&event))
            return false;
        const GameEvent game = translateEvent(event);
        if (game.kind == EventKind::ENGINE_MESSAGE && game.message == MESSAGE_QUIT) {
            exitCode = game.messageCode;
            keepGoing = false;
            return true;
        }
        dispatchEvent(game);
        return true;
    }

    // Plain sleeps rather than SDL's event waits: SDL's X11 backend hands focus changes out only
    // at a later pump (a wait with no end could sleep through the activation it waits for), and
    // its wake-up machinery can address a window that a reconfiguration has just destroyed.
    void wait() override { SDL_Delay(10); }

    void waitFor(unsigned milliseconds) override { SDL_Delay(milliseconds); }

    void resize() override {
        if (!hwnd)
            return;
        int clientWidth = 0, clientHeight = 0;
        SDL_GetWindowSize(hwnd, &clientWidth, &clientHeight);
        int top = 0, left = 0, bottom = 0, right = 0;
        if (context->get(Windowed) != 0)
            SDL_GetWindowBordersSize(hwnd, &top, &left, &bottom, &right);
        context->set(WindowWidth, std::max(clientWidth + left + right, 1));
        context->set(WindowHeight, std::max(clientHeight + top + bottom, 1));
    }

    void activate() override {
        if (hwnd)
            postEngineMessage(MESSAGE_ACTIVATE, 1);
    }

    // Without a window (before the first, or when none could be made) the box stands alone: a
    // failure is never only in the log.
    void messageBox(const wchar_t* text) override { showErrorBox(hwnd, L"Error", text); }

    void release() override {
        if (!hwnd)
            return;
        SDL_DestroyWindow(hwnd);
        show = SHOW;
        hwnd = nullptr;
    }

    void Delete() override { delete this; }

    // Events of windows that are gone (a window released by a reconfiguration) or of the
    // dialog's own window are not the game window's business.
    bool isGameWindowEvent(const GameEvent& event) const {
        return hwnd && event.window == SDL_GetWindowID(hwnd);
    }
};

Window* gameWindow() {
    return static_cast<Window*>(windowAddress);
}

void handleGameWindowEvent(const GameEvent& event) {
    iEngine* const engine = EngineAddress();
    Window* const window = gameWindow();

    switch (event.kind) {
    case EventKind::ENGINE_MESSAGE:
        switch (event.message) {
        case MESSAGE_CLOSE:
            postEngineMessage(MESSAGE_QUIT, 0);
            break;
        case MESSAGE_ACTIVATE:
            if (engine) {
                if (event.messageCode != 0)
                    engine->restore();
                else
                    engine->suspend();
            }
            break;
        case MESSAGE_RESET:
            if (engine)
                engine->reset();
            break;
        default:
            break;
        }
        break;
    case EventKind::QUIT:
        postEngineMessage(MESSAGE_QUIT, 0);
        break;
    case EventKind::WINDOW_CLOSE:
        if (window && window->isGameWindowEvent(event))
            postEngineMessage(MESSAGE_QUIT, 0);
        break;
    case EventKind::FOCUS_GAINED:
        if (engine && window && window->isGameWindowEvent(event))
            engine->restore();
        break;
    case EventKind::FOCUS_LOST:
        if (engine && window && window->isGameWindowEvent(event))
            engine->suspend();
        break;
    case EventKind::RESIZED:
        if (engine && window && window->isGameWindowEvent(event) && engine->isActive()) {
            window->resize();
            engine->resize();
        }
        break;
    case EventKind::KEY_DOWN:
        if (!window || !window->isGameWindowEvent(event) || event.repeat)
            break;
        if (event.code == KEY_ESCAPE) {
            postEngineMessage(MESSAGE_CLOSE, 0);
        } else if ((event.code == KEY_RETURN || event.code == KEY_KEYPAD_ENTER) &&
                   (event.modifiers & MODIFIER_ALT) && engine) {
            engine->switchFullScreen();
        } else if (event.code == KEY_F1) {
            postEngineMessage(MESSAGE_ACTIVATE, 0);
            postEngineMessage(MESSAGE_RESET, 0);
        }
        break;
    default:
        break;
    }
}

} // namespace

iWindow* CreateAppWindow(Instance instance, int show, iContext* context) {
    if (windowAddress)
        return windowAddress;
    return new Window(instance, show, context);
}

iWindow* WindowAddress() {
    return windowAddress;
}

unsigned now() {
    return SDL_GetTicks();
}
