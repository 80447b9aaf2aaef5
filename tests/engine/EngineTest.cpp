/*
 * Runs the engine through Framework with recording components and a scripted window, then compares
 * the recorded calls with the expected order. A test sets the clock, the steps and the failures in
 * windowScript() and recording(), builds a Framework, which performs the whole start in its
 * constructor, and calls run() to play the steps. Both helpers are shared state, so they are reset
 * before each test and again between the cases of a table. Results are read from the recorded
 * calls, error.log and the exit code.
 */
#include "Recorders.h"
#include "RecordingWindow.h"

#include "engine/Engine.h"
#include "engine/Framework.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using Calls = std::vector<std::string>;

namespace {

// A missing error.log gives an empty list, since the first getline fails at once. The path is
// relative, so this reads the log in the working directory.
std::vector<std::string> logLines() {
    std::ifstream in("error.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Clears the shared recording, script and log before each test and offers helpers that cut or
// count the recorded calls.
class EngineTest : public ::testing::Test {
protected:
    // Tests that loop over a table of failures also call this by hand, because GoogleTest runs it
    // once per test and not once per case.
    void SetUp() override {
        recording().clear();
        windowScript() = {};
        std::remove("error.log");
    }
    // The calls between the first occurrence of first and the next occurrence of last, inclusive.
    static Calls between(const std::string& first, const std::string& last) {
        // If last does not follow, the whole rest of the recording is returned, so a check on the
        // result or on its back() fails instead of passing by accident. If first was not recorded,
        // the result is empty.
        const Calls tail = recording().from(first);
        Calls out;
        for (const auto& call : tail) {
            out.push_back(call);
            if (call == last)
                break;
        }
        return out;
    }
    // One frame in full: input is read before the design and the other parts update, and drawing
    // comes after the updates. Opaque parts are drawn before translucent ones, because blending
    // mixes with what is already in the picture, and the HUD goes on top.
    static Calls frameCalls() {
        return {"keyboard.update",       "mouse.update",         "joystick.update",
                "design.update",         "viewing.update",       "audio.update",
                "lighting.update",       "hud.update",           "display.beginDrawFrame",
                "scene.draw(opaque)",    "display.alphaBlendOn", "scene.draw(translucent)",
                "display.alphaBlendOff", "display.beginDrawHUD", "hud.draw",
                "display.endDrawFrame",  "soundCard.update",     "audio.render"};
    }
    // The exact reverse of the order of creation, so that a component is deleted before those
    // created ahead of it. A new component needs its place in both lists.
    static Calls destruction() {
        return {"design.Delete",   "hud.Delete",   "audio.Delete",     "lighting.Delete",
                "viewing.Delete",  "scene.Delete", "soundCard.Delete", "display.Delete",
                "joystick.Delete", "mouse.Delete", "keyboard.Delete",  "window.Delete",
                "dialog.Delete"};
    }
    static int count(const std::string& call) {
        const Calls& calls = recording().calls;
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    // display.beginDrawFrame occurs once in a frame, so counting it counts the frames.
    static int frameCount() {
        int n = 0;
        for (const auto& call : recording().calls)
            n += call == "display.beginDrawFrame";
        return n;
    }
};

TEST_F(EngineTest, BuildsSetsUpRunsAndTearsDownInItsOrder) {
    windowScript().clock = 1000;
    // The start takes 1000 as its time, so 1005 is just the 5 ms needed for one frame. The 7 in
    // the QUIT step is the exit code that run() must hand back.
    windowScript().steps = {{Step::IDLE, 1005}, {Step::QUIT, 0, 7}};
    int exitCode = -1;
    {
        // The inner block ends the framework's life before the checks, so the deletions are
        // already recorded when they are compared.
        Framework framework(nullptr, 1);
        exitCode = framework.run();
    }
    EXPECT_EQ(exitCode, 7);
    const Calls expected = {
        "create dialog", "create window", "create keyboard", "create mouse", "create joystick",
        "create display", "create soundCard", "create scene", "create viewing", "create lighting",
        "create audio", "create hud", "create design",
        // set-up
        "dialog.show", "display.configure", "window.setup", "mouse.setup", "joystick.setup",
        "keyboard.setup", "display.setup", "soundCard.setup", "design.initialize",
        "viewing.initialize", "hud.initialize", "audio.initialize", "window.activate"};
    Calls calls = recording().calls;
    // Guards the next line: with fewer calls than expected, begin() plus the expected size would
    // point past the end.
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + static_cast<long>(expected.size())), expected);

    EXPECT_EQ(between("keyboard.update", "audio.render"), frameCalls());
    EXPECT_EQ(frameCount(), 1);

    // from() runs to the end of the recording, so equality also shows that nothing is called after
    // dialog.Delete.
    EXPECT_EQ(recording().from("design.Delete"), destruction());
    EXPECT_EQ(EngineAddress(), nullptr);
}

// One row of a failure table: the call made to fail, the exact line it must leave in error.log,
// and whether the engine carries on to draw frames.
struct SetupFailure {
    const char* failing;
    const char* message;
    bool goesOn;
};

TEST_F(EngineTest, EachSetupFailureIsReportedAndStopsOrGoesOn) {
    const SetupFailure cases[] = {
        {"window.setup", "Engine::10 Failed to setup the Window Component", false},
        {"mouse.setup", "Engine::11 Failed to setup the Mouse Component", true},
        {"joystick.setup", "Engine::12 Failed to setup the Joystick Component", true},
        {"keyboard.setup", "Engine::13 Failed to setup the Keyboard Component", false},
        {"display.setup", "Engine::14 Failed to set up the GraphicsCard Component", false},
        {"soundCard.setup", "Engine::15 Failed to set up the Sound Card Component", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        // Without this, calls and log lines of the case before would be mixed into the counts of
        // this one.
        SetUp();
        recording().failing.insert(c.failing);
        windowScript().clock = 50;
        // 60 is 10 ms after the start at 50, enough for one frame if the engine runs. The script
        // then has no more steps, which ends run() with 0.
        windowScript().steps = {{Step::IDLE, 60}};
        // Declared inside the loop so that it is destroyed before the next case. While an engine
        // exists, CreateEngine hands back that same engine, and the next case would not get a
        // start of its own.
        Framework framework(nullptr, 1);
        // A start that stops tells whoever started the game that it did not run.
        EXPECT_EQ(framework.run(), c.goesOn ? 0 : 1);
        EXPECT_EQ(logLines(), std::vector<std::string>{c.message});
        EXPECT_EQ(frameCount(), c.goesOn ? 1 : 0);
        // design.initialize comes after the set-up of the devices, so its presence tells that the
        // start got past them.
        const bool initialized = !recording().from("design.initialize").empty();
        EXPECT_EQ(initialized, c.goesOn);
        // Shown even before the window exists, once, after its log line.
        EXPECT_EQ(count(std::string("box: ") + c.message), 1);
    }
}

// What fails from the start to its first frame comes in one box, after that frame and after the
// log lines, so that the player is not stopped box after box.
TEST_F(EngineTest, TheFailuresOfTheStartComeInOneBoxAfterItsFirstFrame) {
    recording().failing = {"mouse.setup", "joystick.setup"};
    windowScript().clock = 1000;
    // Two frames are drawn, at 1005 and 1010, so a box shown again after the second one would be
    // noticed.
    windowScript().steps = {{Step::IDLE, 1005}, {Step::IDLE, 1010}, {Step::QUIT, 0, 0}};
    {
        Framework framework(nullptr, 1);
        EXPECT_EQ(framework.run(), 0);
    }
    // The messages are joined by a line break in the order in which the set-ups failed.
    const std::string both = "Engine::11 Failed to setup the Mouse Component\n"
                             "Engine::12 Failed to setup the Joystick Component";
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"Engine::11 Failed to setup the Mouse Component",
                                        "Engine::12 Failed to setup the Joystick Component"}));
    Calls boxes;
    // rfind with position 0 can match only at the start of the text, so this picks the calls that
    // begin with "box".
    for (const std::string& call : recording().calls)
        if (call.rfind("box", 0) == 0)
            boxes.push_back(call);
    EXPECT_EQ(boxes, Calls{"box: " + both});
    // The recording from the end of the first frame on. As there is just one box in all, finding
    // it here also shows that none came earlier.
    const Calls afterFrame = recording().from("audio.render");
    EXPECT_NE(std::find(afterFrame.begin(), afterFrame.end(), "box: " + both), afterFrame.end())
        << "the box comes once the first frame is drawn";
}

// A dialog that cannot open is no choice of the player's: the program ends with a failure code,
// unlike a Cancel.
TEST_F(EngineTest, ADialogThatCannotOpenEndsTheProgramWithAFailureCode) {
    recording().dialogOpenFails = true;
    // A step is left ready so that a loop that ran by mistake would have something to play.
    windowScript().steps = {{Step::IDLE, 100}};
    Framework framework(nullptr, 1);
    EXPECT_EQ(framework.run(), 1);
    EXPECT_TRUE(recording().from("window.setup").empty());
}

TEST_F(EngineTest, CancelledDialogAtStartEndsAtOnceAndStillDeletesEverything) {
    recording().dialogAnswer = false;
    windowScript().steps = {{Step::IDLE, 100}};
    {
        Framework framework(nullptr, 1);
        EXPECT_EQ(framework.run(), 0);
    }
    EXPECT_TRUE(recording().from("window.setup").empty());
    EXPECT_EQ(frameCount(), 0);
    EXPECT_EQ(windowScript().steps.size(), 1u) << "the loop must not run a single pass";
    // Straight from the cancelled dialog to the deletions, all of them, in their order.
    EXPECT_EQ(recording().from("dialog.show"), [] {
        Calls expected = {"dialog.show"};
        for (const auto& call : destruction())
            expected.push_back(call);
        return expected;
    }());
    EXPECT_EQ(EngineAddress(), nullptr);
}

TEST_F(EngineTest, FramesAreAtLeastFiveMillisecondsApartAcrossTheClockWrap) {
    // The time passed must be found by unsigned subtraction: 2 - 0xFFFFFFFD gives 5 across the
    // wrap. Comparing the clock with last + 5 would go wrong, as that sum wraps to 2 and
    // 0xFFFFFFFF would already seem late enough for a frame.
    windowScript().clock = 0xFFFFFFFDu; // set-up time: 3 ms before the wrap
    windowScript().steps = {
        {Step::IDLE, 0xFFFFFFFFu}, // +2: no frame
        {Step::IDLE, 1u},          // +4: no frame
        {Step::IDLE, 2u},          // +5: frame
        {Step::IDLE, 6u},          // +4 after it: no frame
        {Step::IDLE, 7u},          // +5: frame
    };
    Framework framework(nullptr, 1);
    framework.run();
    EXPECT_EQ(frameCount(), 2);
    // Between frames the loop sleeps for the rest of the interval instead of spinning.
    EXPECT_FALSE(recording().from("window.waitFor 3").empty());
    EXPECT_FALSE(recording().from("window.waitFor 1").empty());
}

TEST_F(EngineTest, SuspendAndRestoreFollowTheirOrderAndGateFrames) {
    windowScript().clock = 10;
    // The clock reaches 100 while suspended, long past the 5 ms, so only the suspension can hold
    // that frame back.
    windowScript().steps = {
        {Step::DEACTIVATE}, {Step::IDLE, 100}, {Step::ACTIVATE}, {Step::IDLE, 200}};
    Framework framework(nullptr, 1);
    framework.run();
    EXPECT_EQ(between("hud.suspend", "keyboard.suspend"),
              (Calls{"hud.suspend", "audio.suspend", "lighting.suspend", "scene.suspend",
                     "display.suspend", "joystick.suspend", "mouse.suspend", "keyboard.suspend"}));
    // While suspended the loop sleeps instead of drawing.
    EXPECT_EQ(between("keyboard.suspend", "window.wait").back(), "window.wait");
    // Not the suspend order reversed: input comes back first, then the display ahead of the parts
    // that follow it, and audio last.
    EXPECT_EQ(between("keyboard.restore", "audio.restore"),
              (Calls{"keyboard.restore", "mouse.restore", "joystick.restore", "display.restore",
                     "lighting.restore", "viewing.restore", "hud.restore", "design.restore",
                     "audio.restore"}));
    EXPECT_EQ(frameCount(), 1) << "only the frame after restoring";
}

TEST_F(EngineTest, ResetRebuildsWindowAndDevicesButNotTheSoundCard) {
    windowScript().clock = 10;
    windowScript().steps = {{Step::RECONFIGURE}, {Step::IDLE, 100}};
    Framework framework(nullptr, 1);
    // The start already ran in the constructor, so the recording now holds just what run() causes.
    // Clearing only the calls leaves the other settings of the recording alone.
    recording().calls.clear();
    framework.run();
    // Everything is suspended before the dialog opens, and releasing begins only once it is
    // accepted. The window is released last and set up again before the devices. The sound card is
    // reopened and gets no new setup.
    const Calls expected = {
        "hud.suspend", "audio.suspend", "lighting.suspend", "scene.suspend", "display.suspend",
        "joystick.suspend", "mouse.suspend", "keyboard.suspend",
        // reset
        "dialog.show", "hud.release", "scene.release", "display.release", "window.release",
        "display.configure", "window.setup", "mouse.setup", "joystick.setup", "keyboard.setup",
        "display.setup", "soundCard.reopen", "design.reset", "viewing.reset", "hud.reset",
        "audio.reset", "window.activate"};
    Calls calls = recording().calls;
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + static_cast<long>(expected.size())), expected);
    // The script has no ACTIVATE step, so the frame at 100 shows that the reset alone is enough to
    // resume.
    EXPECT_EQ(frameCount(), 1) << "a successful reset makes the engine active again";
}

TEST_F(EngineTest, CancelledReconfigurationChangesNothingAndStaysSuspended) {
    windowScript().clock = 10;
    windowScript().steps = {{Step::RECONFIGURE}, {Step::IDLE, 100}, {Step::IDLE, 200}};
    {
        Framework framework(nullptr, 1);
        recording().calls.clear();
        // Set after the start, so that the first dialog is accepted and only the one for the
        // reconfiguration is cancelled.
        recording().dialogAnswer = false;
        framework.run();
    }
    const Calls afterDialog = recording().from("dialog.show");
    ASSERT_FALSE(afterDialog.empty());
    // Skips dialog.show itself. The two waits answer the two IDLE steps, and the deletions follow
    // directly: no release or setup comes between, so the old window and devices were kept.
    EXPECT_EQ(Calls(afterDialog.begin() + 1, afterDialog.end()),
              (Calls{"window.wait", "window.wait", "design.Delete", "hud.Delete", "audio.Delete",
                     "lighting.Delete", "viewing.Delete", "scene.Delete", "soundCard.Delete",
                     "display.Delete", "joystick.Delete", "mouse.Delete", "keyboard.Delete",
                     "window.Delete", "dialog.Delete"}));
}

TEST_F(EngineTest, ResetFailuresAreReportedAndOnlyTheDisplayOrWindowStopsIt) {
    // Unlike at the start, a keyboard that fails here does not stop the engine.
    const SetupFailure cases[] = {
        {"window.setup", "Engine::80 Failed to setup the Window Component", false},
        {"mouse.setup", "Engine::81 Failed to reset the Mouse Component", true},
        {"joystick.setup", "Engine::82 Failed to reset the Joystick Component", true},
        {"keyboard.setup", "Engine::83 Failed to reset the Keyboard Component", true},
        {"display.setup", "Engine::84 Failed to reset the GraphicsCard Component", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        SetUp();
        windowScript().clock = 10;
        windowScript().steps = {{Step::RECONFIGURE}, {Step::IDLE, 100}};
        Framework framework(nullptr, 1);
        recording().calls.clear();
        // Added after the constructor, so the start succeeds and the failure strikes during the
        // reset.
        recording().failing.insert(c.failing);
        framework.run();
        EXPECT_EQ(logLines(), std::vector<std::string>{c.message});
        EXPECT_EQ(!recording().from("design.reset").empty(), c.goesOn);
        EXPECT_EQ(frameCount(), c.goesOn ? 1 : 0);
    }
}

// A restore takes back only what a suspend gave up: a second focus gain in a row only acquires
// the input devices again (the first may have come before the window had the focus).
TEST_F(EngineTest, RestoreWithoutASuspendBeforeItOnlyAcquiresTheInputAgain) {
    windowScript().clock = 10;
    windowScript().steps = {{Step::ACTIVATE},   {Step::ACTIVATE}, {Step::IDLE, 100},
                            {Step::DEACTIVATE}, {Step::ACTIVATE}, {Step::ACTIVATE},
                            {Step::IDLE, 200}};
    Framework framework(nullptr, 1);
    framework.run();
    // There are four activations in two pairs. Only one of each pair takes these components back,
    // which makes 2, while the input devices below are acquired all 4 times.
    for (const char* call : {"display.restore", "lighting.restore", "viewing.restore",
                             "hud.restore", "design.restore", "audio.restore"}) {
        EXPECT_EQ(count(call), 2) << call;
    }
    for (const char* call : {"keyboard.restore", "mouse.restore", "joystick.restore"})
        EXPECT_EQ(count(call), 4) << call;
    EXPECT_EQ(frameCount(), 2);
}

// After the graphics card fails at a reconfiguration, the new window stays but nothing draws,
// even when it is activated, until a reconfiguration succeeds.
TEST_F(EngineTest, AFailedGraphicsCardAtResetWaitsForTheNextReconfiguration) {
    windowScript().clock = 10;
    windowScript().steps = {
        Step([] { recording().failing.insert("display.setup"); }),
        {Step::RECONFIGURE},
        {Step::ACTIVATE},
        {Step::IDLE, 100},
        {Step::DEACTIVATE},
        {Step::ACTIVATE},
        {Step::IDLE, 200},
        Step([] { recording().failing.clear(); }),
        {Step::RECONFIGURE},
        {Step::ACTIVATE},
        {Step::IDLE, 300},
        {Step::QUIT, 0, 0},
    };
    Framework framework(nullptr, 1);
    recording().calls.clear();
    EXPECT_EQ(framework.run(), 0);
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"Engine::84 Failed to reset the GraphicsCard Component"});
    // The calls were cleared after the start, so the first display.setup is the one that failed.
    // The stretch up to the next dialog.show covers two activations and the IDLE steps at 100 and
    // 200.
    const Calls afterFailure = recording().from("display.setup");
    const Calls untilSecondReset(
        afterFailure.begin(), std::find(afterFailure.begin(), afterFailure.end(), "dialog.show"));
    for (const auto& call : untilSecondReset) {
        EXPECT_NE(call, "design.update") << "no frame without a graphics card";
        // Looks for the ending in each name, so that no component at all, input devices included,
        // may be restored in this stretch.
        EXPECT_EQ(call.find(".restore"), std::string::npos) << call;
    }
    // The first reconfiguration stopped before it reached the design, so the one reset belongs to
    // the second. Likewise the single frame is the one at 300.
    EXPECT_EQ(count("design.reset"), 1);
    EXPECT_EQ(count("display.restore"), 1) << "restored after the successful reconfiguration";
    EXPECT_EQ(frameCount(), 1);
}

// Without a window after a reconfiguration nothing could end the game: it ends at once, with a
// code that tells it failed.
TEST_F(EngineTest, NoWindowAtResetEndsTheProgramWithAFailureCode) {
    windowScript().clock = 10;
    windowScript().steps = {Step([] { recording().failing.insert("window.setup"); }),
                            {Step::RECONFIGURE},
                            {Step::ACTIVATE},
                            {Step::IDLE, 100},
                            {Step::IDLE, 200}};
    Framework framework(nullptr, 1);
    EXPECT_NE(framework.run(), 0);
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"Engine::80 Failed to setup the Window Component"});
    // Five steps were given and two are used up, the function and RECONFIGURE. ACTIVATE and both
    // IDLE steps remain unplayed.
    EXPECT_EQ(windowScript().steps.size(), 3u) << "the loop ends at its next pass";
    EXPECT_EQ(frameCount(), 0);
}

TEST_F(EngineTest, CreateEngineTwiceGivesTheFirstEngine) {
    windowScript().steps = {};
    Framework framework(nullptr, 1);
    iEngine* const first = EngineAddress();
    // Without this check, two null pointers would also count as the same engine.
    ASSERT_NE(first, nullptr);
    // The second call creates nothing, so there is nothing more to delete here: the engine still
    // goes away with the framework.
    EXPECT_EQ(CreateEngine(nullptr, 1, nullptr), first);
}

} // namespace
