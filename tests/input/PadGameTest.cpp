// The whole game with a game pad: the real engine, its dialog and its main loop, a virtual pad
// chosen in the dialog by a player from outside (xdotool), and a pilot on the game's own thread
// that steers with the sticks and presses the pad's buttons between frames, as a player would.
#include "platform/MessageBoxSeam.h"
#include "tests/dialog/DialogFrames.h"
#include "tools/pilot/PadDialog.h"

#include "core/Context.h"
#include "core/Paths.h"
#include "dialog/UserDialog.h"
#include "engine/Engine.h"
#include "engine/Window.h"
#include "platform/Events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
            // Strictly past the mark the test holds it to: a turn may land on it exactly.
            if (h.x <= 0.5f)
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

const std::string DIALOG = "'^Group Members: Varrow$'";

// Whether the settings file the last Go wrote holds the line.
bool kept(const std::string& wanted) {
    std::ifstream in(settingsFile());
    for (std::string line; std::getline(in, line);)
        if (line == wanted)
            return true;
    return false;
}

// Waits until the dialog is up with the keyboard focus, which SDL needs before it reads a pad at
// all. xdotool gives up with an X error when a window it looks at is destroyed under it, as the
// last test's game window may still be, so it is asked again until it finds the dialog.
void awaitDialog() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::system(("timeout 60 xdotool search --sync --onlyvisible --name " + DIALOG +
                        " windowfocus --sync >/dev/null 2>&1")
                           .c_str()) != 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the dialog never came up with the focus";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The real game from its dialog to its end, with a virtual pad plugged in before it starts.
class PadGame : public ::testing::Test {
protected:
    int index = -1;
    SDL_Joystick* pad = nullptr; // the test's own hands on the pad
    iContext* context = nullptr;

    void SetUp() override {
        setenv("ALSOFT_CONF", SILENT_CONF, 1);
        if (const char* const config = std::getenv("XDG_CONFIG_HOME"))
            std::filesystem::remove_all(config); // no choices kept from an earlier run
        boxes.clear();
        setMessageBoxPresenter(recordBox);
        // The video subsystem is held for the whole run, as the game's dialog and windows come
        // and go: a GL driver unloaded in between leaves its caches unattributable to the leak
        // checker.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        index = attachVirtualPad("Test Pad");
        ASSERT_GE(index, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(index);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        context = CreateContext();
        keepSettingsIn(settingsFile());
    }
    void TearDown() override {
        for (const std::wstring& box : boxes)
            ADD_FAILURE() << "a box came up: " << std::string(box.begin(), box.end());
        if (context)
            context->Delete();
        if (pad)
            SDL_JoystickClose(pad);
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        setMessageBoxPresenter(nullptr);
        keepSettingsIn("");
    }

    // Runs the engine to its end while player answers the dialog from a thread of its own; a
    // tick keeps events coming, so that a pilot acts between frames whenever one comes by.
    int play(const std::function<void()>& player) {
        EventTicker ticker;
        // The engine opens its dialog as it is made: the player must be there before it.
        std::thread dialogPlayer(player);
        iEngine* const engine = CreateEngine(nullptr, SHOW_NORMAL, context);
        dialogPlayer.join();
        const int code = engine->run();
        ticker.stop();
        engine->Delete();
        return code;
    }

    // The dialog with the pad alone: the buttons pressed in turn, then Start for Go; the game,
    // once it runs, is ended at once.
    void passDialogWithPad(std::initializer_list<int> buttons) {
        SDL_Joystick* const hands = pad;
        bool passed = false;
        const int code = play([hands, buttons, &passed] {
            awaitDialog();
            passed = awaitDialogFrames() && tapInDialog(hands, buttons) &&
                     endDialogWith(hands, RAW_START);
            postEngineMessage(MESSAGE_QUIT, 0);
        });
        EXPECT_TRUE(passed) << "the dialog stopped drawing or stayed up";
        EXPECT_EQ(code, 0);
    }
};

TEST_F(PadGame, AStickWalksAStickLooksAndAButtonExaminesTheZombieRoom) {
    // The player chooses the pad in the dialog (its list holds "No Controller", then the pad) and
    // presses Go; clicks at the template's places in dialog units.
    const auto at = [](float x, float y) {
        return std::to_string(static_cast<int>(x * 1.75f)) + " " +
               std::to_string(static_cast<int>(y * 1.75f));
    };
    const std::vector<std::string> clicks = {at(100, 140), at(100, 160.5f), at(65, 212)};
    Pilot pilot(context, pad);
    const int code = play([clicks] {
        awaitDialog();
        // Each click waits for the frames that lay out what the one before opened; the last one,
        // Go, closes the dialog, so nothing is drawn after it.
        for (const std::string& place : clicks) {
            dialogDraws();
            std::system(("xdotool search --onlyvisible --name " + DIALOG +
                         " mousemove --window %1 " + place + " click 1")
                            .c_str());
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pilot.failure, "");
    EXPECT_EQ(pilot.step, Pilot::DONE);
    EXPECT_EQ(context->get(Controller), 0) << "the pad was chosen in the dialog";
    EXPECT_NEAR(pilot.walkedTo.x, START.x, 0.5f) << "walked straight ahead";
    EXPECT_GT(pilot.walkedTo.z, START.z + 59);
    EXPECT_GT(pilot.headingAfter.x, 0.5f) << "turned right";
    EXPECT_NEAR(pilot.headingBefore.x, 0, 0.01f);
}

// Alt+Enter in play, there and back: the game window goes full screen and comes back as a
// 1280 x 800 window, while the player stays where he stood, looking where he looked.
class ScreenSwitcher : public iEventSink {
public:
    enum Step { WAITING, TO_FULL, TO_WINDOW, DONE } step = WAITING;
    std::string failure;
    bool wasFullScreen = false;
    int windowWidth = 0, windowHeight = 0;
    unsigned framesAfter = 0;

    explicit ScreenSwitcher(iContext* context_) : context(context_) { addEventSink(this); }
    ~ScreenSwitcher() { removeEventSink(this); }
    ScreenSwitcher(const ScreenSwitcher&) = delete;
    ScreenSwitcher& operator=(const ScreenSwitcher&) = delete;

    void onEvent(const GameEvent&) override {
        iEngine* const engine = EngineAddress();
        if (step == DONE || !engine || !engine->isActive())
            return;
        SDL_Window* const window = SDL_GL_GetCurrentWindow();
        const Uint32 t = SDL_GetTicks();
        if (started == 0)
            started = t;
        if (t - started > 60000) {
            failure = "no progress past step " + std::to_string(step);
            finish();
            return;
        }
        const Vector p = context->getVector(CameraPosition);
        const Vector h = context->getVector(CameraHeading);
        const bool full = window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
        switch (step) {
        case WAITING:
            if (std::fabs(p.x - START.x) > 0.01f || std::fabs(p.z - START.z) > 0.01f || full)
                return;
            place = p;
            heading = h;
            altEnter();
            step = TO_FULL;
            break;
        case TO_FULL:
            if (!full)
                return;
            wasFullScreen = true;
            altEnter();
            step = TO_WINDOW;
            break;
        case TO_WINDOW:
            if (full)
                return;
            SDL_GetWindowSize(window, &windowWidth, &windowHeight);
            if (windowWidth != 1280 || windowHeight != 800)
                return;
            // The game goes on drawing, from where it was.
            if (++framesAfter < 20)
                return;
            if (std::fabs(p.x - place.x) + std::fabs(p.z - place.z) > 0.01f ||
                std::fabs(h.x - heading.x) + std::fabs(h.z - heading.z) > 0.001f)
                failure = "the player moved with the switch";
            finish();
            break;
        case DONE:
            break;
        }
    }

private:
    iContext* const context;
    Uint32 started = 0;
    Vector place{}, heading{};

    static void altEnter() { std::system("xdotool key alt+Return"); }
    void finish() {
        step = DONE;
        postEngineMessage(MESSAGE_QUIT, 0);
    }
};

// Alt+Enter in play, after a Go clicked at its place in the template.
TEST_F(PadGame, AltEnterSwitchesTheScreenAndKeepsThePlayerWhereHeWas) {
    ScreenSwitcher switcher(context);
    const int code = play([] {
        awaitDialog();
        dialogDraws();
        std::system(("xdotool search --onlyvisible --name " + DIALOG + " mousemove --window %1 " +
                     std::to_string(static_cast<int>(65 * 1.75f)) + " " +
                     std::to_string(static_cast<int>(212 * 1.75f)) + " click 1")
                        .c_str());
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(switcher.failure, "");
    EXPECT_EQ(switcher.step, ScreenSwitcher::DONE);
    EXPECT_TRUE(switcher.wasFullScreen) << "Alt+Enter went full screen";
}

// The dialog from the pad alone: the directional pad goes from the display list right to the
// volume, which A takes hold of, left turns down and B lets go of (without cancelling the dialog);
// then down past the mouse's sensitivity to "Invert mouse", which A ticks; Start is Go. The choices
// hold in the game and are kept in the settings file.
TEST_F(PadGame, ThePadAlonePassesTheDialog) {
    passDialogWithPad(
        {RAW_DPAD_RIGHT, RAW_A, RAW_DPAD_LEFT, RAW_B, RAW_DPAD_DOWN, RAW_DPAD_DOWN, RAW_A});
    EXPECT_EQ(context->get(InvertMouse), 1) << "ticked with the pad's A";
    EXPECT_TRUE(kept("invert mouse = yes"));
    // The stick's repeat may step more than once on a slow frame.
    const int volume = context->get(MasterVolume);
    EXPECT_LT(volume, 100) << "turned down with the pad";
    EXPECT_GT(volume, 80);
    EXPECT_TRUE(kept("volume = " + std::to_string(volume)));
}

// A key re-bound from the pad: down the right-hand column to the key list and left to the action
// list; "Walk back" chosen there, then the key two below its own (S) from the key list, each list
// opened and closed with A. The game takes the key and keeps it.
TEST_F(PadGame, TheActionsKeyIsChosenFromThePad) {
    passDialogWithPad({RAW_DPAD_DOWN, RAW_DPAD_DOWN, RAW_DPAD_DOWN, RAW_DPAD_LEFT, RAW_A,
                       RAW_DPAD_DOWN, RAW_A, RAW_DPAD_RIGHT, RAW_A, RAW_DPAD_DOWN, RAW_DPAD_DOWN,
                       RAW_A});
    EXPECT_STREQ(context->getString(KeyNames, context->binding(1)), L"U");
    EXPECT_STREQ(context->getString(KeyNames, context->binding(0)), L"W")
        << "the other actions keep their keys";
    EXPECT_TRUE(kept("binding 1 = U"));
}

} // namespace
