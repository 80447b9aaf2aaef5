// Plays the whole game with a virtual game pad inside the real game, from the dialog to the
// game-over picture, and takes screenshots of the room pictures and the endings on the way. The
// pilot acts between frames and waits for states, never for a guess at how long a frame takes, so
// it plays the same on an idle and on a busy machine. Screenshots are of the whole X screen.
// Usage (in the run directory, under an X display):
//   quorvel_pilot OUTDIR [--screen] [--gameover] [--pad]
//   --screen chooses the display's full screen in the dialog instead of a window; --gameover
//   stands at the start until the time runs out instead of escaping (an escape ends the game
//   before its time limit can); --pad plays the dialog with the pad too, instead of the mouse,
//   turns the volume down and ticks "Invert mouse" there, and photographs the pad's focus.
#include "tools/pilot/PadDialog.h"

#include "core/Context.h"
#include "core/Paths.h"
#include "dialog/UserDialog.h"
#include "engine/Engine.h"
#include "engine/Window.h"
#include "platform/Events.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string outDir;
iContext* context = nullptr;
SDL_Joystick* pad = nullptr;

void report(const std::string& text) {
    std::printf("[%7.1f s] %s\n", SDL_GetTicks() / 1000.0, text.c_str());
    std::fflush(stdout);
}

void sticks(int walk, int turn) {
    SDL_JoystickSetVirtualAxis(pad, RAW_LEFT_Y, static_cast<Sint16>(walk));
    SDL_JoystickSetVirtualAxis(pad, RAW_RIGHT_X, static_cast<Sint16>(turn));
}

// A step is called between frames until it says it is done.
using Step = std::function<bool()>;

Step goTo(float x, float z) {
    return [x, z] {
        const Vector p = context->getVector(CameraPosition);
        const Vector h = context->getVector(CameraHeading);
        const Steering s = steerTowards(p.x, p.z, h.x, h.z, x, z);
        // The exit's ending holds the camera as soon as the player is in its zone.
        if (s.distance < 3 || context->cameraLocked()) {
            sticks(0, 0);
            return true;
        }
        sticks(s.walk, s.turn);
        return false;
    };
}

// The pictures face along (0.866, 0, 0.5): 60 degrees from +z.
Step face(double degrees) {
    return [degrees] {
        const Vector h = context->getVector(CameraHeading);
        const int turn = turnTowards(h.x, h.z, degrees);
        sticks(0, turn);
        return turn == 0;
    };
}

// Tilts the view until the heading's height is y (negative looks down): the right stick's y,
// which looks down when pushed down.
Step lookTo(float y) {
    return [y] {
        const float off = y - context->getVector(CameraHeading).y;
        if (std::fabs(off) < 0.03f) {
            SDL_JoystickSetVirtualAxis(pad, RAW_RIGHT_Y, 0);
            return true;
        }
        const float k = std::fmax(0.06f, std::fmin(1.0f, std::fabs(off)));
        SDL_JoystickSetVirtualAxis(pad, RAW_RIGHT_Y,
                                   static_cast<Sint16>(off < 0 ? k * 32767 : -k * 32767));
        return false;
    };
}

// Holds a button until a frame has seen it, lets go until a frame has seen that, then waits out
// the game's gap between accepted presses.
Step press(int raw) {
    auto stage = std::make_shared<int>(0);
    auto since = std::make_shared<Uint32>(0);
    return [raw, stage, since] {
        switch (*stage) {
        case 0:
            SDL_JoystickSetVirtualButton(pad, raw, SDL_PRESSED);
            *stage = 1;
            return false;
        case 1:
            if (!context->buttonPressed(raw))
                return false;
            SDL_JoystickSetVirtualButton(pad, raw, SDL_RELEASED);
            *stage = 2;
            return false;
        case 2:
            if (context->buttonPressed(raw))
                return false;
            *since = SDL_GetTicks();
            *stage = 3;
            return false;
        default:
            if (SDL_GetTicks() - *since < 300)
                return false;
            *stage = 0;
            return true;
        }
    };
}

Step until(std::function<bool()> condition) {
    return condition;
}

Step after(Uint32 milliseconds) {
    auto start = std::make_shared<Uint32>(0);
    return [milliseconds, start] {
        if (*start == 0)
            *start = SDL_GetTicks();
        if (SDL_GetTicks() - *start < milliseconds)
            return false;
        *start = 0;
        return true;
    };
}

Step shot(const std::string& name) {
    return [name] {
        const std::string command = "import -window root '" + outDir + "/" + name + ".png'";
        report("shot " + name);
        if (std::system(command.c_str()) != 0)
            report("the screenshot failed: " + command);
        return true;
    };
}

Step note(const std::string& text) {
    return [text] {
        report(text);
        return true;
    };
}

// The dialog with the pad alone, the focus photographed on the way: the screen chosen from the
// display list (when asked for), the volume taken hold of with A, turned down and let go with B,
// "Invert mouse" ticked, the pad chosen from the controller list, Go with Start.
bool playDialogWithPad(bool screen) {
    if (!awaitDialogFrames())
        return false;
    // The display list has the focus first; its first item is the screen.
    if (screen && !tapInDialog(pad, {RAW_A, RAW_DPAD_UP, RAW_A}))
        return false;
    if (!tapInDialog(pad, {RAW_DPAD_RIGHT, RAW_A, RAW_DPAD_LEFT, RAW_DPAD_LEFT, RAW_DPAD_LEFT}))
        return false;
    shot("00-dialog-pad-volume")();
    if (!tapInDialog(pad, {RAW_B, RAW_DPAD_DOWN, RAW_DPAD_DOWN, RAW_A}))
        return false;
    shot("00-dialog-pad-invert")();
    if (!tapInDialog(pad, {RAW_DPAD_DOWN, RAW_DPAD_LEFT, RAW_DPAD_DOWN, RAW_DPAD_DOWN, RAW_A,
                           RAW_DPAD_DOWN}))
        return false;
    shot("00-dialog-pad-controller")();
    return tapInDialog(pad, {RAW_A}) && endDialogWith(pad, RAW_START);
}

class Pilot : public iEventSink {
    std::vector<Step> steps;
    size_t next = 0;
    Uint32 stepStarted = 0;

public:
    bool done = false;
    std::string failure;

    explicit Pilot(std::vector<Step> steps_) : steps(std::move(steps_)) { addEventSink(this); }
    ~Pilot() { removeEventSink(this); }
    Pilot(const Pilot&) = delete;
    Pilot& operator=(const Pilot&) = delete;

    void onEvent(const GameEvent&) override {
        iEngine* const engine = EngineAddress();
        if (done || !engine || !engine->isActive())
            return;
        const Uint32 t = SDL_GetTicks();
        if (stepStarted == 0)
            stepStarted = t;
        if (t - stepStarted > 600000) {
            const Vector p = context->getVector(CameraPosition);
            failure = "step " + std::to_string(next) + " did not finish, at (" +
                      std::to_string(p.x) + ", " + std::to_string(p.z) + ")";
            finish();
            return;
        }
        while (next < steps.size() && steps[next]()) {
            ++next;
            stepStarted = SDL_GetTicks();
        }
        if (next == steps.size())
            finish();
    }
    void finish() {
        done = true;
        sticks(0, 0);
        postEngineMessage(MESSAGE_QUIT, 0);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvel_pilot OUTDIR [--screen] [--gameover] [--pad]\n");
        return 2;
    }
    outDir = argv[1];
    bool screen = false, gameover = false, padDialog = false;
    for (int i = 2; i < argc; ++i) {
        screen = screen || std::strcmp(argv[i], "--screen") == 0;
        gameover = gameover || std::strcmp(argv[i], "--gameover") == 0;
        padDialog = padDialog || std::strcmp(argv[i], "--pad") == 0;
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return 1;
    const int index = attachVirtualPad("Pilot Pad");
    pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!pad) {
        std::fprintf(stderr, "no virtual pad: %s\n", SDL_GetError());
        return 1;
    }

    // The dialog: the screen (when asked for), the pad, Go; places in dialog units.
    const auto at = [](float x, float y) {
        return std::to_string(static_cast<int>(x * 1.75f)) + " " +
               std::to_string(static_cast<int>(y * 1.75f));
    };
    // xdotool gives up with an X error when a window it looks at is destroyed under it (the
    // display's probe windows come and go as the game starts), so it is asked again.
    const std::string await =
        "tries=0; until timeout 120 xdotool search --sync --onlyvisible --name "
        "'^Group Members: Varrow$' windowfocus --sync >/dev/null 2>&1; do "
        "tries=$((tries + 1)); [ $tries -lt 100 ] || exit 1; sleep 0.1; done";
    const std::string click = " && sleep 0.5 && xdotool mousemove --window $W ";
    std::string player =
        await + " && sleep 1 && W=$(xdotool search --onlyvisible --name '^Group Members: Varrow$')";
    if (screen)
        player += click + at(100, 20) + " click 1" + click + at(100, 30.5f) + " click 1";
    player += click + at(100, 140) + " click 1" + click + at(100, 160.5f) + " click 1" + click +
              at(65, 212) + " click 1";
    std::thread dialogPlayer([player, await, padDialog, screen] {
        if (padDialog ? !(std::system(await.c_str()) == 0 && playDialogWithPad(screen))
                      : std::system(player.c_str()) != 0)
            report("the dialog was not played to its end");
    });

    EventTicker ticker;

    // As the game does, so that what the dialog chose is kept where the game keeps it.
    keepSettingsIn(settingsFile());
    context = CreateContext();
    const auto locked = [](bool on) {
        return until([on] { return context->cameraLocked() == on; });
    };
    auto started = std::make_shared<Uint32>(0);
    const double pictures = 60; // degrees from +z: the way the pictures face
    std::vector<Step> steps = {
        until([started] {
            const Vector p = context->getVector(CameraPosition);
            *started = SDL_GetTicks();
            return p.x == -145 && p.z == -50;
        }),
        note("the game runs"), after(1500), shot("01-start"),
        // The zombie room: examine, solve, leave.
        goTo(156, 61), face(pictures), lookTo(-0.97f), shot("02-zombie-spot"), lookTo(0),
        press(RAW_A), locked(true), after(1500), shot("03-zombie-puzzle"), press(RAW_Y),
        press(RAW_X), press(RAW_Y), press(RAW_X), press(RAW_X), after(1500),
        shot("04-zombie-solved"), press(RAW_A), locked(false),
        // The riddle room: the answers 2, 1 and 3 on the directional pad.
        goTo(105, 150), goTo(105, 900), goTo(193, 979), face(pictures), press(RAW_A), locked(true),
        after(1500), shot("05-riddle1"), press(RAW_DPAD_RIGHT), press(RAW_DPAD_UP),
        press(RAW_DPAD_DOWN), after(1500), shot("06-riddles-solved"), press(RAW_A), locked(false),
        // The pyramid room.
        goTo(110, 1100), goTo(110, 1850), goTo(1050, 1850), goTo(1147, 1865), face(pictures),
        // Each puzzle keeps its own selected disc: the pyramid's starts at the first again.
        press(RAW_A), locked(true), after(1500), shot("07-pyramid-puzzle"), press(RAW_Y),
        press(RAW_X), press(RAW_X), after(1500), shot("08-pyramid-solved"), press(RAW_A),
        locked(false),
        // Out through the exit; the endings.
        goTo(1090, 1800), goTo(1090, 1270), goTo(1470, 1270), goTo(1470, -150), goTo(438, -150),
        goTo(438, -341), locked(true), after(1500), shot("09-end"), after(11000),
        shot("10-days-later")};
    if (gameover)
        steps = {steps[0], until([started] { return SDL_GetTicks() - *started > 503000; }),
                 after(1500), shot("11-gameover")};
    Pilot pilot(std::move(steps));
    iEngine* const engine = CreateEngine(nullptr, SHOW_NORMAL, context);
    dialogPlayer.join();
    engine->run();
    ticker.stop();
    engine->Delete();
    context->Delete();
    if (!pilot.failure.empty())
        report("FAIL: " + pilot.failure);
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return pilot.done && pilot.failure.empty() ? 0 : 1;
}
