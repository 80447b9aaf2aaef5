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
constexpr int NO_WINDOW_EXIT = 1;      // the program's end when a reconfiguration has no window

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

    void setup();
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

void Engine::setup() {
    if (!userDialog->show())
        return;
    display->configure();
    hwnd = window->setup();
    if (!hwnd) {
        error(L"Engine::10 Failed to setup the Window Component");
        return;
    }
    if (!mouse->setup(hwnd))
        error(L"Engine::11 Failed to setup the Mouse Component");
    if (!joystick->setup(hwnd))
        error(L"Engine::12 Failed to setup the Joystick Component");
    if (!keyboard->setup(hwnd)) {
        error(L"Engine::13 Failed to setup the Keyboard Component");
        return;
    }
    if (!display->setup(hwnd)) {
        error(L"Engine::14 Failed to set up the GraphicsCard Component");
        return;
    }
    if (!soundCard->setup(hwnd)) {
        error(L"Engine::15 Failed to set up the Sound Card Component");
        return;
    }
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
}

void Engine::restore() {
    if (!released || !devicesReady)
        return;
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
        error(L"Engine::80 Failed to setup the Window Component");
        failure = NO_WINDOW_EXIT;
        return;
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
        return;
    }
    devicesReady = true;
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
