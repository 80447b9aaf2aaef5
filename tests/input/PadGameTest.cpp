// The whole game with a game pad: the real engine, its dialog and its main loop, a virtual pad
// chosen in the dialog by a player from outside (xdotool), and a pilot on the game's own thread
// that steers with the sticks and presses the pad's buttons between frames, as a player would.
#include "platform/MessageBoxSeam.h"
#include "tests/dialog/DialogFrames.h"
#include "tools/pilot/VirtualPad.h"

#include "core/Context.h"
#include "dialog/UserDialog.h"
#include "engine/Engine.h"
#include "engine/Window.h"
#include "platform/Events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::wstring> boxes;
void recordBox(WindowHandle, const wchar_t*, const wchar_t* text) {
    boxes.push_back(text);
}

const Vector START{-145, 90, -50};
const Vector ZOMBIE_SPOT{156, 90, 62}; // the middle of the zombie room's examine zone

// Plays the game with the pad, one step after another, each ending in a state of the game.
class Pilot : public iEventSink {
public:
    enum Step { WAITING, WALKING, LOOKING, STEERING, EXAMINING, DONE };
    Step step = WAITING;
    std::string failure;
    Vector walkedFrom{}, walkedTo{}, headingBefore{}, headingAfter{};

    Pilot(iContext* context_, SDL_Joystick* pad_) : context(context_), pad(pad_) {
        addEventSink(this);
    }
    ~Pilot() { removeEventSink(this); }
    Pilot(const Pilot&) = delete;
    Pilot& operator=(const Pilot&) = delete;

    void onEvent(const GameEvent&) override {
        if (step == DONE)
            return;
        iEngine* const engine = EngineAddress();
        if (!engine || !engine->isActive())
            return;
        const Uint32 t = SDL_GetTicks();
        if (started == 0)
            started = t;
        if (t - started > 90000) {
            failure = "no progress past step " + std::to_string(step) + " at " + where();
            finish();
            return;
        }
        const Vector p = context->getVector(CameraPosition);
        const Vector h = context->getVector(CameraHeading);
        switch (step) {
        case WAITING: // the game runs from its start, the pad in the player's hands
            if (std::fabs(p.x - START.x) > 0.01f || std::fabs(p.z - START.z) > 0.01f)
                return;
            walkedFrom = p;
            sticks(0, -32768, 0, 0);
            step = WALKING;
            break;
        case WALKING: // the left stick pushed forward walks along the heading, +z
            if (p.z < walkedFrom.z + 60)
                return;
            sticks(0, 0, 0, 0);
            walkedTo = p;
            headingBefore = h;
            sticks(0, 0, 32767, 0);
            step = LOOKING;
            break;
        case LOOKING: // the right stick pushed right turns the view right, towards +x
            if (h.x < 0.5f)
                return;
            sticks(0, 0, 0, 0);
            headingAfter = h;
            step = STEERING;
            break;
        case STEERING: { // on to the zombie room, turning and walking with the sticks
            const Steering s = steerTowards(p.x, p.z, h.x, h.z, ZOMBIE_SPOT.x, ZOMBIE_SPOT.z);
            if (s.distance < 4) {
                sticks(0, 0, 0, 0);
                SDL_JoystickSetVirtualButton(pad, RAW_A, SDL_PRESSED);
                step = EXAMINING;
                break;
            }
            sticks(0, s.walk, s.turn, 0);
            break;
        }
        case EXAMINING: // the south button examines: the puzzle comes up and the view is held
            if (!context->cameraLocked())
                return;
            SDL_JoystickSetVirtualButton(pad, RAW_A, SDL_RELEASED);
            finish();
            break;
        case DONE:
            break;
        }
    }

private:
    iContext* const context;
    SDL_Joystick* const pad;
    Uint32 started = 0;

    void sticks(int leftX, int leftY, int rightX, int rightY) {
        SDL_JoystickSetVirtualAxis(pad, RAW_LEFT_X, static_cast<Sint16>(leftX));
        SDL_JoystickSetVirtualAxis(pad, RAW_LEFT_Y, static_cast<Sint16>(leftY));
        SDL_JoystickSetVirtualAxis(pad, RAW_RIGHT_X, static_cast<Sint16>(rightX));
        SDL_JoystickSetVirtualAxis(pad, RAW_RIGHT_Y, static_cast<Sint16>(rightY));
    }
    std::string where() const {
        const Vector p = context->getVector(CameraPosition);
        return "(" + std::to_string(p.x) + ", " + std::to_string(p.z) + ")";
    }
    void finish() {
        if (step != DONE && failure.empty() && step != EXAMINING)
            failure = "finished early";
        step = DONE;
        postEngineMessage(MESSAGE_QUIT, 0);
    }
};

TEST(PadGame, AStickWalksAStickLooksAndAButtonExaminesTheZombieRoom) {
    setenv("ALSOFT_CONF", SILENT_CONF, 1);
    if (const char* const config = std::getenv("XDG_CONFIG_HOME"))
        std::filesystem::remove_all(config); // no choices kept from an earlier run
    setMessageBoxPresenter(recordBox);
    // The video subsystem is held for the whole run, as the game's dialog and windows come and
    // go: a GL driver unloaded in between leaves its caches unattributable to the leak checker.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int index = attachVirtualPad("Test Pad");
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* const pad = SDL_JoystickOpen(index); // the test's own hands on it
    ASSERT_NE(pad, nullptr) << SDL_GetError();

    // The player chooses the pad in the dialog (its list holds "No Controller", then the pad) and
    // presses Go; clicks at the template's places in dialog units.
    const auto at = [](float x, float y) {
        return std::to_string(static_cast<int>(x * 1.75f)) + " " +
               std::to_string(static_cast<int>(y * 1.75f));
    };
    const std::string dialog = "'^Group Members: Varrow$'";
    const std::vector<std::string> clicks = {at(100, 140), at(100, 160.5f), at(65, 212)};
    std::thread dialogPlayer([dialog, clicks] {
        std::system(("timeout 60 xdotool search --sync --onlyvisible --name " + dialog +
                     " windowfocus --sync >/dev/null")
                        .c_str());
        // Each click waits for the frames that lay out what the one before opened; the last one,
        // Go, closes the dialog, so nothing is drawn after it.
        for (const std::string& place : clicks) {
            dialogDraws();
            std::system(("xdotool search --onlyvisible --name " + dialog +
                         " mousemove --window %1 " + place + " click 1")
                            .c_str());
        }
    });

    // The pilot acts between frames, whenever an event comes by: a tick keeps them coming.
    std::atomic<bool> ticking{true};
    const Uint32 tick = SDL_RegisterEvents(1);
    std::thread ticker([&] {
        while (ticking) {
            SDL_Event event{};
            event.type = tick;
            SDL_PushEvent(&event);
            SDL_Delay(10);
        }
    });

    iContext* const context = CreateContext();
    Pilot pilot(context, pad);
    iEngine* const engine = CreateEngine(nullptr, SHOW_NORMAL, context);
    dialogPlayer.join();
    const int code = engine->run();
    ticking = false;
    ticker.join();
    engine->Delete();

    EXPECT_EQ(code, 0);
    EXPECT_EQ(pilot.failure, "");
    EXPECT_EQ(pilot.step, Pilot::DONE);
    EXPECT_EQ(context->get(Controller), 0) << "the pad was chosen in the dialog";
    EXPECT_NEAR(pilot.walkedTo.x, START.x, 0.5f) << "walked straight ahead";
    EXPECT_GT(pilot.walkedTo.z, START.z + 59);
    EXPECT_GT(pilot.headingAfter.x, 0.5f) << "turned right";
    EXPECT_NEAR(pilot.headingBefore.x, 0, 0.01f);
    for (const std::wstring& box : boxes)
        ADD_FAILURE() << "a box came up: " << std::string(box.begin(), box.end());
    context->Delete();
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    setMessageBoxPresenter(nullptr);
}

} // namespace
