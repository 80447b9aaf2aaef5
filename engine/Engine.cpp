#include "engine/Engine.h"

#include "audio/Audio.h"
#include "audio/SoundCard.h"
#include "core/Error.h"
#include "design/FrameRun.h"
#include "dialog/UserDialog.h"
#include "engine/Window.h"
#include "graphics/Display.h"
#include "hud/HUD.h"
#include "input/Joystick.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "scene/Lighting.h"
#include "scene/Scene.h"
#include "spatial/Viewing.h"

namespace {

constexpr unsigned FRAME_INTERVAL = 5; // milliseconds: at most 200 frames a second
constexpr int FAILED_EXIT = 1; // the program's end when its start fails or a reconfiguration has
                               // no window: a launcher or script sees that the game did not run

class Engine : public iEngine {
    bool active = false;
    unsigned lastUpdate = 0;
    WindowHandle hwnd = nullptr;
    iUserDialog* userDialog = nullptr;
    iWindow* window = nullptr;
    iKeyboard* keyboard = nullptr;
    iMouse* mouse = nullptr;
    iJoystick* joystick = nullptr;
    // The display, the sound card, the coordinators and the design.
    GameParts parts;
    // A restore takes back only what a suspend (or a reconfiguration) gave up: a second focus
    // gain in a row must not rebuild what lit lights and acquired devices still hold.
    bool released = true;
    // Window and graphics card are set up: false after a reconfiguration that failed to make
    // them, until one succeeds, so that activation cannot run frames without a device.
    bool devicesReady = false;
    // Non-zero: the loop ends with this exit code (the window is gone for good).
    int failure = 0;
    // The reports of a start or a Go are held until its first frame has run, so that what fails
    // in that moment (a device, the sound files, the pictures) comes to the player in one box.
    bool momentHeld = false;

    void setup();
    void beginMoment();
    void endMoment();
    // A start that cannot go on: its reports shown, the program to end with a failure.
    void failStart(const wchar_t* message);
    void frame(unsigned t);

public:
    Engine(Instance instance, int show, iContext* context);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool interrogate(WindowHandle hwnd) override;
    void reset() override;
    void restore() override;
    int run() override;
    void resize() override;
    void switchFullScreen() override;
    bool isActive() override { return active; }
    void suspend() override;
    void Delete() override;
};

Engine::Engine(Instance instance, int show, iContext* context) {
    setEngineAddress(this);
    userDialog = CreateUserDialog(instance, context,
                                  [this](WindowHandle dialog) { return interrogate(dialog); });
    window = CreateAppWindow(instance, show, context);
    keyboard = CreateKeyboard(instance, context);
    mouse = CreateMouse(instance, context);
    joystick = CreateJoystick(instance, context);
    parts = GameParts::make(context, true);
    lastUpdate = 0;
    active = false;
    hwnd = nullptr;
    setup();
}

void Engine::beginMoment() {
    if (!momentHeld)
        holdReports();
    momentHeld = true;
}

void Engine::endMoment() {
    if (momentHeld)
        releaseReports();
    momentHeld = false;
}

void Engine::failStart(const wchar_t* message) {
    error(message);
    endMoment();
    failure = FAILED_EXIT;
}

void Engine::setup() {
    if (!userDialog->show()) {
        // A Cancel is the player's own end; a dialog that could not open is a start that failed.
        if (dialogFailedToOpen())
            failure = FAILED_EXIT;
        return;
    }
    beginMoment();
    parts.display->configure();
    hwnd = window->setup();
    if (!hwnd)
        return failStart(L"Engine::10 Failed to setup the Window Component");
    if (!mouse->setup(hwnd))
        error(L"Engine::11 Failed to setup the Mouse Component");
    if (!joystick->setup(hwnd))
        error(L"Engine::12 Failed to setup the Joystick Component");
    if (!keyboard->setup(hwnd))
        return failStart(L"Engine::13 Failed to setup the Keyboard Component");
    if (!parts.display->setup(hwnd))
        return failStart(L"Engine::14 Failed to set up the GraphicsCard Component");
    if (!parts.soundCard->setup(hwnd))
        return failStart(L"Engine::15 Failed to set up the Sound Card Component");
    const unsigned t = now();
    lastUpdate = t;
    parts.initialize(t);
    devicesReady = true;
    active = true;
    window->activate();
}

bool Engine::interrogate(WindowHandle dialogWindow) {
    parts.display->interrogate(dialogWindow);
    return joystick->interrogate(dialogWindow);
}

int Engine::run() {
    if (failure)
        return failure;
    int exitCode = 0;
    bool keepGoing = active;
    while (keepGoing) {
        if (failure)
            return failure;
        if (window->processMessage(exitCode, keepGoing))
            continue;
        if (!active) {
            window->wait();
            continue;
        }
        const unsigned t = now();
        const unsigned elapsed = t - lastUpdate; // unsigned: the clock's wrap does not stall us
        if (elapsed < FRAME_INTERVAL) {
            window->waitFor(FRAME_INTERVAL - elapsed);
            continue;
        }
        lastUpdate = t;
        frame(t);
    }
    return exitCode;
}

void Engine::frame(unsigned t) {
    keyboard->update();
    mouse->update();
    joystick->update();
    runFrame(parts, t);
    endMoment();
}

void Engine::restore() {
    if (!devicesReady)
        return;
    if (!released) {
        // The engine's own activation can come before the window manager gives the focus (late
        // after a mode change): the input devices could not be acquired then, and this later
        // gain of the focus is the one that can.
        keyboard->restore();
        mouse->restore();
        joystick->restore();
        return;
    }
    released = false;
    keyboard->restore();
    mouse->restore();
    joystick->restore();
    parts.display->restore();
    const unsigned t = now();
    lastUpdate = t;
    parts.restore(t);
    active = true;
}

void Engine::suspend() {
    parts.hud->suspend();
    parts.audio->suspend();
    parts.lighting->suspend();
    parts.scene->suspend();
    parts.display->suspend();
    joystick->suspend();
    mouse->suspend();
    keyboard->suspend();
    released = true;
    active = false;
}

void Engine::reset() {
    if (!userDialog->show())
        return;
    beginMoment();
    parts.hud->release();
    parts.scene->release();
    parts.display->release();
    window->release();
    released = true;
    devicesReady = false;
    active = false;
    parts.display->configure();
    hwnd = window->setup();
    if (!hwnd) {
        // Nothing is left to take a key or a close: end the program instead of waiting for ever.
        return failStart(L"Engine::80 Failed to setup the Window Component");
    }
    if (!mouse->setup(hwnd))
        error(L"Engine::81 Failed to reset the Mouse Component");
    if (!joystick->setup(hwnd))
        error(L"Engine::82 Failed to reset the Joystick Component");
    if (!keyboard->setup(hwnd))
        error(L"Engine::83 Failed to reset the Keyboard Component");
    if (!parts.display->setup(hwnd)) {
        // The new window stays, with F1 and Escape, but no frame runs until a reconfiguration
        // succeeds.
        error(L"Engine::84 Failed to reset the GraphicsCard Component");
        endMoment();
        return;
    }
    devicesReady = true;
    // The sound card is set up once, but a device lost in play is replaced by the current one.
    parts.soundCard->reopen();
    const unsigned t = now();
    lastUpdate = t;
    parts.reset(t);
    active = true;
    window->activate();
}

void Engine::resize() {
    parts.display->resize();
}

void Engine::switchFullScreen() {
    // Only the window's mode changes: the device, the level and the game's state all stay.
    if (!active || !devicesReady)
        return;
    if (!parts.display->switchFullScreen())
        logError(L"Engine::90 Could not switch between full screen and a window");
    window->resize();
    parts.display->resize();
}

Engine::~Engine() {
    endMoment(); // a game ended before its first frame still says what failed
    parts.Delete();
    joystick->Delete();
    mouse->Delete();
    keyboard->Delete();
    window->Delete();
    userDialog->Delete();
}

void Engine::Delete() {
    delete this;
    setEngineAddress(nullptr);
}

} // namespace

iEngine* CreateEngine(Instance instance, int show, iContext* context) {
    if (iEngine* const existing = EngineAddress())
        return existing;
    return new Engine(instance, show, context);
}
