/*
 * Replaces the application window, its message queue and the clock with ones driven by a script.
 * Each processMessage() takes one step from the front of the queue and turns it into a quit, a
 * clock change, calls on the engine or a function of the test. While the window exists it is also
 * the error reporter, and it checks each box against the end of error.log. The script is shared
 * and outlives the window, so leftover steps and the clock remain for the next test.
 */
#include "RecordingWindow.h"

#include "Recorders.h"

#include "core/Error.h"
#include "engine/Engine.h"
#include "engine/Window.h"

#include <fstream>
#include <string>

WindowScript& windowScript() {
    static WindowScript script;
    return script;
}

namespace {

// Set by the constructor and cleared by the destructor, so at most one window is meant to exist at
// a time.
iWindow* address = nullptr;

// Errors are shown by the window, in a box of its own when it has none open, as the real window
// does.
void reportOnWindow(const wchar_t* text) {
    if (address)
        address->messageBox(text);
}

class RecordingWindow : public iWindow {
    bool open = false;

public:
    RecordingWindow() {
        address = this;
        setErrorReporter(reportOnWindow);
    }
    ~RecordingWindow() override {
        setErrorReporter(nullptr);
        address = nullptr;
    }
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    // The handle is the object's own address, good only as a value that is not null. It must not
    // be passed to anything that expects a real window.
    WindowHandle setup() override {
        note("window.setup");
        open = !recording().failing.count("window.setup");
        return open ? reinterpret_cast<WindowHandle>(this) : nullptr;
    }
    bool processMessage(int& exitCode, bool& keepGoing) override {
        auto& steps = windowScript().steps;
        // An exhausted script ends the loop with code 0, so a test that forgets its quit step does
        // not hang.
        if (steps.empty()) {
            exitCode = 0;
            keepGoing = false;
            return true;
        }
        // Copied and removed before it is carried out, because a RUN step may itself change the
        // queue.
        const Step step = steps.front();
        steps.pop_front();
        iEngine* const engine = EngineAddress();
        switch (step.kind) {
        // The only step that returns false, meaning no message was waiting. The clock is set
        // first, so the frame that follows already sees the new time.
        case Step::IDLE:
            windowScript().clock = step.clock;
            return false;
        case Step::QUIT:
            exitCode = step.code;
            keepGoing = false;
            return true;
        case Step::DEACTIVATE:
            engine->suspend();
            return true;
        case Step::ACTIVATE:
            engine->restore();
            return true;
        // Suspends before the reset and does not restore: a script that wants the engine active
        // again adds an ACTIVATE step.
        case Step::RECONFIGURE:
            engine->suspend();
            engine->reset();
            return true;
        case Step::RUN:
            step.run();
            return true;
        }
        return true;
    }
    void wait() override { note("window.wait"); }
    void waitFor(unsigned milliseconds) override {
        note("window.waitFor " + std::to_string(milliseconds));
    }
    void resize() override { note("window.resize"); }
    void activate() override { note("window.activate"); }
    // A box whose lines are not the last lines of error.log yet is noted as such: the lines must
    // come first. A box needs no window.
    void messageBox(const wchar_t* text) override {
        std::ifstream log("error.log");
        std::string logged, line;
        while (std::getline(log, line))
            logged += line + '\n';
        // The added newline makes the last line compare as a complete one, and a box of several
        // lines must match them all in order. With "a\nb\n" logged, a box saying "b" passes and
        // one saying "a" does not.
        const std::string shown = narrow(text) + '\n';
        const bool lineFirst =
            logged.size() >= shown.size() &&
            logged.compare(logged.size() - shown.size(), shown.size(), shown) == 0;
        note((lineFirst ? "box: " : "box before its log line: ") + narrow(text));
    }
    void release() override {
        note("window.release");
        open = false;
    }
    void Delete() override {
        note("window.Delete");
        delete this;
    }
};

} // namespace

// A second call while a window exists returns that window and notes nothing, so "create window"
// counts the windows really made.
iWindow* CreateAppWindow(Instance, int, iContext*) {
    if (address)
        return address;
    note("create window");
    return new RecordingWindow();
}
iWindow* WindowAddress() {
    return address;
}
// Time stands still between IDLE steps unless the test sets the clock itself, which makes the
// times the engine sees repeatable.
unsigned now() {
    return windowScript().clock;
}
