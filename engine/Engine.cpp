#include "engine/Engine.h"

#include "audio/Audio.h"
#include "audio/SoundCard.h"
#include "core/Error.h"
#include "design/Design.h"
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
    iDesign* design = nullptr;
    iScene* scene = nullptr;
    iViewing* viewing = nullptr;
    iLighting* lighting = nullptr;
    iHUD* hud = nullptr;
    iAudio* audio = nullptr;
    iKeyboard* keyboard = nullptr;
    iMouse* mouse = nullptr;
    iJoystick* joystick = nullptr;
    iDisplay* display = nullptr;
    iSoundCard* soundCard = nullptr;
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
    display = CreateDisplay(context);
    soundCard = CreateSoundCard(context);
    scene = CreateScene(context);
    viewing = CreateViewing(context);
    lighting = CreateLighting(context);
    audio = CreateAudio(context);
    hud = CreateHUD(context);
    design = CreateDesign(context);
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
    display->configure();
    hwnd = window->setup();
    if (!hwnd)
        return failStart(L"Engine::10 Failed to setup the Window Component");
    if (!mouse->setup(hwnd))
        error(L"Engine::11 Failed to setup the Mouse Component");
    if (!joystick->setup(hwnd))
        error(L"Engine::12 Failed to setup the Joystick Component");
    if (!keyboard->setup(hwnd))
        return failStart(L"Engine::13 Failed to setup the Keyboard Component");
    if (!display->setup(hwnd))
        return failStart(L"Engine::14 Failed to set up the GraphicsCard Component");
    if (!soundCard->setup(hwnd))
        return failStart(L"Engine::15 Failed to set up the Sound Card Component");
    const unsigned t = now();
    lastUpdate = t;
    design->initialize(t);
    viewing->initialize(t);
    hud->initialize(t);
    audio->initialize(t);
    devicesReady = true;
    active = true;
    window->activate();
}

bool Engine::interrogate(WindowHandle dialogWindow) {
    display->interrogate(dialogWindow);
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
    runFrame({design, viewing, audio, lighting, hud, display, scene, soundCard}, t);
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
    display->restore();
    const unsigned t = now();
    lastUpdate = t;
    lighting->restore(t);
    viewing->restore(t);
    hud->restore(t);
    design->restore(t);
    audio->restore(t);
    active = true;
}

void Engine::suspend() {
    hud->suspend();
    audio->suspend();
    lighting->suspend();
    scene->suspend();
    display->suspend();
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
    hud->release();
    scene->release();
    display->release();
    window->release();
    released = true;
    devicesReady = false;
    active = false;
    display->configure();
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
    if (!display->setup(hwnd)) {
        // The new window stays, with F1 and Escape, but no frame runs until a reconfiguration
        // succeeds.
        error(L"Engine::84 Failed to reset the GraphicsCard Component");
        endMoment();
        return;
    }
    devicesReady = true;
    // The sound card is set up once, but a device lost in play is replaced by the current one.
    soundCard->reopen();
    const unsigned t = now();
    lastUpdate = t;
    design->reset(t);
    viewing->reset(t);
    hud->reset(t);
    audio->reset(t);
    active = true;
    window->activate();
}

void Engine::resize() {
    display->resize();
}

void Engine::switchFullScreen() {
    // Only the window's mode changes: the device, the level and the game's state all stay.
    if (!active || !devicesReady)
        return;
    if (!display->switchFullScreen())
        logError(L"Engine::90 Could not switch between full screen and a window");
    window->resize();
    display->resize();
}

Engine::~Engine() {
    endMoment(); // a game ended before its first frame still says what failed
    design->Delete();
    hud->Delete();
    audio->Delete();
    lighting->Delete();
    viewing->Delete();
    scene->Delete();
    soundCard->Delete();
    display->Delete();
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
