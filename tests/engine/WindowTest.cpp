// The real game window on SDL under an X server, driven by real X input through xdotool.
// gtest comes before the X11 headers, whose macros (None) would break it.
#include <gtest/gtest.h>

#include "Recorders.h"
#include "platform/MessageBoxSeam.h"

#include "core/Error.h"
#include "engine/Engine.h"
#include "engine/Framework.h"
#include "engine/Window.h"
#include "platform/Events.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

unsigned long xWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) ? info.info.x11.window : 0;
}

// The scripts still running: a script that outlives its test (the test ended early) would type
// its keys into whatever game window the display shows next, another test's.
std::vector<pid_t>& scripts() {
    static std::vector<pid_t> running;
    return running;
}

// Runs a shell script in the background, in a process group of its own; the game loop keeps
// running meanwhile.
void inBackground(const std::string& script) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setpgid(0, 0);
        const std::string command = "(" + script + ") >/dev/null 2>&1";
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid);
    scripts().push_back(pid);
}

// A key the X server still holds down is pressed again in the next window that takes the focus
// (SDL matches its key states to the server's then): a stopped script, or a game that quit on the
// press before the release was read, must not leave Escape or F1 down for the next test.
void stopScripts() {
    for (const pid_t pid : scripts()) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    scripts().clear();
    std::system("xdotool keyup Escape keyup F1 >/dev/null 2>&1");
}

bool isGameWindow(SDL_Window* window) {
    return window && std::string(SDL_GetWindowTitle(window)).rfind("quorvel (", 0) == 0;
}
// Whether the last focus event the game's procedure was given was a game window gaining the
// keyboard. SDL's own idea of the focus runs ahead of the events still queued for the game: a key
// sent when only SDL had seen the focus come back may be read after a queued loss of focus, and
// go to no window.
bool focusEventSaysGame = false;
// Whether SDL has given the keyboard to a game window (a reconfiguration replaces the window), and
// the game has been told.
bool gameFocused() {
    return focusEventSaysGame && isGameWindow(SDL_GetKeyboardFocus());
}
// Whether another window of ours has the keyboard and the game has been told it has not. A new
// game window may never get the keyboard before another takes it, so this is a state, not a loss
// of focus waited for.
bool focusAway() {
    SDL_Window* const focus = SDL_GetKeyboardFocus();
    return !focusEventSaysGame && focus && !isGameWindow(focus);
}

std::string key(const std::string& name) {
    return "timeout 20 xdotool key " + name;
}
std::string focus(SDL_Window* window) {
    return "timeout 20 xdotool windowfocus --sync " + std::to_string(xWindow(window));
}
const std::string FOCUS_GAME =
    "timeout 20 xdotool search --onlyvisible --name '^quorvel [(]' windowfocus --sync";

// A player at the keyboard, outside the game: each step's script starts once the engine has made
// the step's calls (counted from the previous step on) and, where the step says so, SDL has given
// the keyboard to the game window, or to another window of ours (an engine left inactive makes no
// call to wait for). The calls and window events are looked at as they come, so no step waits a
// fixed time for the game to get somewhere.
enum Focus { ANY_FOCUS, GAME_FOCUS, FOCUS_AWAY };
struct Step {
    std::vector<std::string> calls;
    Focus focus;
    std::string script;
};
class Player;
Player* player = nullptr; // the run's player, told of the window's events
class Player {
    std::vector<Step> steps;
    size_t next = 0;    // the step waited for
    size_t matched = 0; // of its calls
    size_t seen = 0;    // recorded calls looked at

    bool focusReady(Focus focus) const {
        return focus == ANY_FOCUS || (focus == GAME_FOCUS && gameFocused()) ||
               (focus == FOCUS_AWAY && focusAway());
    }
    void advance() {
        const auto& calls = recording().calls;
        while (next < steps.size()) {
            const Step& step = steps[next];
            if (matched == step.calls.size() && focusReady(step.focus)) {
                inBackground(step.script);
                ++next;
                matched = 0;
                continue;
            }
            if (seen >= calls.size())
                return;
            // Calls made while a step waits for the focus are passed over.
            if (matched < step.calls.size() && calls[seen] == step.calls[matched])
                ++matched;
            ++seen;
        }
    }

public:
    explicit Player(std::vector<Step> steps_) : steps(std::move(steps_)) {
        recording().onCall = [this] { advance(); };
        player = this;
    }
    ~Player() {
        recording().onCall = nullptr;
        player = nullptr;
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    // A window event may be what a waiting step needs.
    void onEvent() { advance(); }
    std::string progress() const {
        return std::to_string(next) + " of " + std::to_string(steps.size()) + " steps started";
    }
};
// The first step of every run: the game runs its frames and has the keyboard.
const std::vector<std::string> FRAME = {"design.update"};

int count(const std::string& call) {
    const auto& calls = recording().calls;
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// Ends a run that went wrong instead of hanging the test: by the clock, not by frames, since a
// run that went wrong may be one that stays suspended. Generous: the machine may be busy.
constexpr unsigned RUN_DEADLINE = 40000;
SDL_TimerID deadline = 0;
void quitAfter(unsigned milliseconds) {
    deadline = SDL_AddTimer(
        milliseconds,
        [](Uint32, void*) -> Uint32 {
            postEngineMessage(MESSAGE_QUIT, 99);
            return 0;
        },
        nullptr);
}

// What reached the game window's procedure, to tell what ended a run that went wrong.
struct EventLog : iEventSink {
    std::string seen;
    void onEvent(const GameEvent& e) override {
        if (e.kind == EventKind::KEY_DOWN || e.kind == EventKind::KEY_UP)
            seen += std::string(e.kind == EventKind::KEY_DOWN ? "down:" : "up:") +
                    std::to_string(e.key) + "@" + std::to_string(e.window) + " ";
        else if (e.kind == EventKind::ENGINE_MESSAGE)
            seen +=
                "message" + std::to_string(e.message) + "/" + std::to_string(e.messageCode) + " ";
        else if (e.kind != EventKind::MOUSE_MOTION)
            seen += "kind" + std::to_string(static_cast<int>(e.kind)) + "@" +
                    std::to_string(e.window) + " ";
        if (e.kind == EventKind::FOCUS_LOST)
            focusEventSaysGame = false;
        if (e.kind == EventKind::FOCUS_GAINED)
            focusEventSaysGame = isGameWindow(SDL_GetWindowFromID(e.window));
        if (player)
            player->onEvent();
    }
};
EventLog eventLog;

struct WindowTest : ::testing::Test {
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
        recording().clear();
        eventLog.seen.clear();
        focusEventSaysGame = false;
        addEventSink(&eventLog);
    }
    void TearDown() override {
        removeEventSink(&eventLog);
        stopScripts();
        SDL_RemoveTimer(deadline); // a late quit would end the next test's run
        deadline = 0;
        if (HasFailure()) {
            std::string calls;
            // Everything but the frames' own calls, one "frame" for each frame.
            for (const std::string& call : recording().calls)
                if (call == "design.update")
                    calls += "frame ";
                else if (call.find(".update") == std::string::npos &&
                         call.find(".draw") == std::string::npos &&
                         call.find("Draw") == std::string::npos &&
                         call.find("alphaBlend") == std::string::npos && call != "audio.render")
                    calls += call + " ";
            ADD_FAILURE() << "what the engine did: " << calls << "\nevents: " << eventLog.seen;
        }
    }
};

TEST_F(WindowTest, OpensWithItsCaptionAndSizesInAWindowAndFullScreen) {
    iContext* const context = CreateContext();
    iWindow* const window = CreateAppWindow(nullptr, 1, context);
    EXPECT_EQ(CreateAppWindow(nullptr, 1, context), window);
    context->set(Windowed, 1);
    for (int round = 0; round < 2; ++round) {
        SDL_Window* const handle = window->setup();
        ASSERT_NE(handle, nullptr);
        EXPECT_STREQ(SDL_GetWindowTitle(handle),
                     "quorvel (Controller - Z Axis Near to Far, Team name: Lanthorn)");
        int w = 0, h = 0, x = -1, y = -1;
        SDL_GetWindowSize(handle, &w, &h);
        SDL_GetWindowPosition(handle, &x, &y);
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, 800);
        int top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowBordersSize(handle, &top, &left, &bottom, &right);
        EXPECT_EQ(context->get(WindowWidth), 1280 + left + right);
        EXPECT_EQ(context->get(WindowHeight), 800 + top + bottom);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
        window->release(); // a reconfiguration: the next window has the same sizes
    }
    context->set(Windowed, 0);
    context->set(Width, 1920);
    context->set(Height, 1080);
    SDL_Window* const handle = window->setup();
    ASSERT_NE(handle, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(handle, &w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_NE(SDL_GetWindowFlags(handle) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(context->get(WindowWidth), 1920);
    EXPECT_EQ(context->get(WindowHeight), 1080);
    window->Delete();
    EXPECT_EQ(WindowAddress(), nullptr);
    context->Delete();
}

TEST_F(WindowTest, EscapeEndsTheGameWithZero) {
    Framework framework(nullptr, 1);
    quitAfter(RUN_DEADLINE);
    Player player({{FRAME, GAME_FOCUS, key("Escape")}});
    EXPECT_EQ(framework.run(), 0) << player.progress();
    EXPECT_GT(count("design.update"), 0);
}

TEST_F(WindowTest, LosingFocusSuspendsAndRegainingItRestores) {
    SDL_Window* const other = SDL_CreateWindow("other", 0, 0, 100, 100, 0);
    ASSERT_NE(other, nullptr);
    Framework framework(nullptr, 1);
    quitAfter(RUN_DEADLINE);
    Player player({{FRAME, GAME_FOCUS, focus(other)},
                   {{"keyboard.suspend"}, ANY_FOCUS, FOCUS_GAME},
                   {{"keyboard.restore", "design.update"}, GAME_FOCUS, key("Escape")}});
    EXPECT_EQ(framework.run(), 0) << player.progress();
    SDL_DestroyWindow(other);

    // Frames run, focus leaves: suspended without frames until the focus returns.
    const auto& calls = recording().calls;
    const auto firstFrame = std::find(calls.begin(), calls.end(), "design.update");
    const auto suspended = std::find(firstFrame, calls.end(), "keyboard.suspend");
    const auto restored = std::find(suspended, calls.end(), "keyboard.restore");
    ASSERT_NE(firstFrame, calls.end());
    ASSERT_NE(suspended, calls.end()) << "losing the focus suspends the engine";
    ASSERT_NE(restored, calls.end()) << "regaining it restores the engine";
    EXPECT_EQ(std::find(suspended, restored, "design.update"), restored);
    EXPECT_NE(std::find(restored, calls.end(), "design.update"), calls.end());
}

TEST_F(WindowTest, F1SuspendsThenReconfiguresInANewWindow) {
    recording().dialogAnswers = {true, true};
    Framework framework(nullptr, 1);
    quitAfter(RUN_DEADLINE);
    Player player({{FRAME, GAME_FOCUS, key("F1")},
                   {{"design.reset", "design.update"}, GAME_FOCUS, key("Escape")}});
    EXPECT_EQ(framework.run(), 0) << player.progress();
    const auto afterF1 = recording().from("hud.suspend");
    ASSERT_FALSE(afterF1.empty());
    const auto dialog = std::find(afterF1.begin(), afterF1.end(), "dialog.show");
    ASSERT_NE(dialog, afterF1.end()) << "the dialog follows the suspension";
    EXPECT_EQ(*(dialog - 1), "keyboard.suspend");
    EXPECT_EQ(count("design.reset"), 1);
    EXPECT_GE(count("display.release"), 1);
    EXPECT_EQ(count("dialog.show"), 2);
}

TEST_F(WindowTest, F1WithACancelledDialogStaysSuspendedUntilActivated) {
    SDL_Window* const other = SDL_CreateWindow("other", 0, 0, 100, 100, 0);
    ASSERT_NE(other, nullptr);
    recording().dialogAnswers = {true, false};
    Framework framework(nullptr, 1);
    quitAfter(RUN_DEADLINE);
    // Cancelled, the dialog leaves the game window with the focus: activating it takes the focus
    // away and back.
    Player player({{FRAME, GAME_FOCUS, key("F1")},
                   {{"dialog.show"}, ANY_FOCUS, focus(other)},
                   {{}, FOCUS_AWAY, FOCUS_GAME},
                   {{"keyboard.restore", "design.update"}, GAME_FOCUS, key("Escape")}});
    EXPECT_EQ(framework.run(), 0) << player.progress();
    SDL_DestroyWindow(other);

    EXPECT_EQ(count("dialog.show"), 2);
    EXPECT_EQ(count("design.reset"), 0) << "a cancelled dialog changes nothing";
    EXPECT_EQ(count("display.release"), 0);
    // From the cancelled dialog until the window is activated again, no frame runs.
    const auto afterCancel = recording().from("dialog.show");
    const auto second = std::find(afterCancel.begin() + 1, afterCancel.end(), "dialog.show");
    ASSERT_NE(second, afterCancel.end());
    const auto restored = std::find(second, afterCancel.end(), "keyboard.restore");
    ASSERT_NE(restored, afterCancel.end()) << "activating the window restores the engine";
    EXPECT_EQ(std::find(second, restored, "design.update"), restored);
    EXPECT_NE(std::find(restored, afterCancel.end(), "design.update"), afterCancel.end());
}

// After the graphics card fails at a reconfiguration the new window takes no frame, not even when
// it gains the focus, yet F1 still reconfigures and Escape still ends the game.
TEST_F(WindowTest, AfterAFailedGraphicsCardF1AndEscapeStillWork) {
    SDL_Window* const other = SDL_CreateWindow("other", 0, 0, 100, 100, 0);
    ASSERT_NE(other, nullptr);
    std::vector<std::string> boxes;
    static std::vector<std::string>* shown = nullptr;
    shown = &boxes;
    const MessageBoxPresenter previous = setMessageBoxPresenter(
        [](WindowHandle, const wchar_t*, const wchar_t* text) { shown->push_back(narrow(text)); });
    int shows = 0;
    // The second dialog's choice has no graphics card; the third's has one again.
    recording().onDialog = [&shows](iContext*) {
        if (++shows == 2)
            recording().failing.insert("display.setup");
        else
            recording().failing.clear();
    };
    Framework framework(nullptr, 1);
    quitAfter(RUN_DEADLINE);
    // F1 into the failing choice; then the focus leaves and comes back (which must not wake the
    // engine) and F1 again into a working one; Escape once its frames run.
    Player player({{FRAME, GAME_FOCUS, key("F1")},
                   {{"dialog.show", "display.setup"}, ANY_FOCUS, focus(other)},
                   {{}, FOCUS_AWAY, FOCUS_GAME},
                   {{}, GAME_FOCUS, key("F1")},
                   {{"dialog.show", "display.setup", "design.update"}, GAME_FOCUS, key("Escape")}});
    EXPECT_EQ(framework.run(), 0) << "Escape, not the deadline; " << player.progress();
    setMessageBoxPresenter(previous);
    SDL_DestroyWindow(other);

    EXPECT_EQ(boxes,
              std::vector<std::string>{"Engine::84 Failed to reset the GraphicsCard Component"});
    EXPECT_EQ(count("dialog.show"), 3);
    const auto& calls = recording().calls;
    const auto initial = std::find(calls.begin(), calls.end(), "display.setup");
    ASSERT_NE(initial, calls.end());
    const auto failing = std::find(initial + 1, calls.end(), "display.setup");
    ASSERT_NE(failing, calls.end());
    const auto third = std::find(failing + 1, calls.end(), "dialog.show");
    ASSERT_NE(third, calls.end()) << "F1 reconfigures after the failure";
    EXPECT_EQ(std::find(failing, third, "design.update"), third)
        << "no frame without a graphics card, focus or not";
    EXPECT_NE(std::find(third, calls.end(), "design.update"), calls.end())
        << "frames again after a reconfiguration that works";
}

} // namespace
