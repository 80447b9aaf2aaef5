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

iWindow* address = nullptr;

// Errors are shown on the window while it is open, as the real window does.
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

    WindowHandle setup() override {
        note("window.setup");
        open = !recording().failing.count("window.setup");
        return open ? reinterpret_cast<WindowHandle>(this) : nullptr;
    }
    bool processMessage(int& exitCode, bool& keepGoing) override {
        auto& steps = windowScript().steps;
        if (steps.empty()) {
            exitCode = 0;
            keepGoing = false;
            return true;
        }
        const Step step = steps.front();
        steps.pop_front();
        iEngine* const engine = EngineAddress();
        switch (step.kind) {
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
    // A box whose line is not in error.log yet is noted as such: the line must come first.
    void messageBox(const wchar_t* text) override {
        if (!open)
            return;
        std::ifstream log("error.log");
        std::string line, last;
        while (std::getline(log, line))
            last = line;
        note((last == narrow(text) ? "box: " : "box before its log line: ") + narrow(text));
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

iWindow* CreateAppWindow(Instance, int, iContext*) {
    if (address)
        return address;
    note("create window");
    return new RecordingWindow();
}
iWindow* WindowAddress() {
    return address;
}
unsigned now() {
    return windowScript().clock;
}
