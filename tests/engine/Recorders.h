#pragma once
// Components that record every call the engine makes of them, so the engine's orders can be
// checked without devices.
#include <functional>
#include <set>
#include <string>
#include <vector>

class iContext;

struct Recording {
    std::vector<std::string> calls;
    bool dialogAnswer = true;                // what show() returns
    bool dialogOpenFails = false;            // show() cannot open the dialog (and returns false)
    std::set<std::string> failing;           // "keyboard.setup", "window.setup", ...
    std::function<void()> onFrame;           // runs in every design update
    std::function<void()> onCall;            // runs after every call is recorded
    std::vector<bool> dialogAnswers;         // answers for the next shows, before dialogAnswer
    std::function<void(iContext*)> onDialog; // runs in every show, as the player's choices
    // Every recorder's call goes through here, so that a test may act on it as it is made.
    void note(const std::string& call) {
        calls.push_back(call);
        if (onCall)
            onCall();
    }
    void clear() {
        calls.clear();
        dialogAnswer = true;
        dialogOpenFails = false;
        failing.clear();
        onFrame = nullptr;
        onCall = nullptr;
        dialogAnswers.clear();
        onDialog = nullptr;
    }
    // The calls recorded since the first one that starts with prefix.
    std::vector<std::string> from(const std::string& first) const;
};

Recording& recording();

// What every recorder does with a call: note it, and answer whether it succeeds.
inline void note(const std::string& call) {
    recording().note(call);
}
inline bool succeeds(const std::string& call) {
    note(call);
    return !recording().failing.count(call);
}
