/*
 * Holds the one recording that the recorders share, together with recorders for the dialog, the
 * sound card, the audio and the design. A test sets answers and hooks in the recording, runs the
 * engine, and then compares the list of calls. The factories note each creation, the objects note
 * what is called on them, and two of them also call back into the test: the dialog when it is
 * shown and the design on each update.
 */
#include "Recorders.h"

#include "audio/Audio.h"
#include "audio/SoundCard.h"
#include "design/Design.h"
#include "dialog/UserDialog.h"

#include <algorithm>

// Made on first use and kept until the program ends, so answers, hooks and calls carry over from
// one test to the next unless clear() is called.
Recording& recording() {
    static Recording r;
    return r;
}

// Compares whole entries, not beginnings: with a, b, c recorded, from("b") gives b, c. A call that
// was never made gives an empty list.
std::vector<std::string> Recording::from(const std::string& first) const {
    const auto at = std::find(calls.begin(), calls.end(), first);
    return {at, calls.end()};
}

namespace {

// Keeps the context only to hand it to the test's onDialog hook, which can then act on it as the
// player would.
class Dialog : public iUserDialog {
    iContext* const context;

public:
    explicit Dialog(iContext* c) : context(c) {}
    // Only show() and Delete() are the engine's business.
    void populate(DialogHandle) override {}
    void populateDisplays(DialogHandle) override {}
    void populateActions(DialogHandle) override {}
    void populateSounds(DialogHandle) override {}
    void populateControllers(DialogHandle) override {}
    void populateKeys(DialogHandle) override {}
    bool populateResolutions(DialogHandle) override { return true; }
    void populateTriggers(DialogHandle) override {}
    void showKey(DialogHandle) override {}
    void storeKey(DialogHandle) override {}
    void showSoundFile(DialogHandle) override {}
    void storeSoundFile(DialogHandle) override {}
    bool store(DialogHandle) override { return true; }
    // The order matters: a dialog that fails to open is noted but runs no hook and uses up no
    // answer. Otherwise the hook runs first, so it may still change the answer for this very show.
    bool show() override {
        note("dialog.show");
        if (recording().dialogOpenFails)
            return false;
        if (recording().onDialog)
            recording().onDialog(context);
        auto& answers = recording().dialogAnswers;
        // Queued answers are used up from the front, then dialogAnswer serves for good: with false
        // queued and dialogAnswer true, the first show returns false and later ones true.
        if (!answers.empty()) {
            const bool answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        }
        return recording().dialogAnswer;
    }
    void Delete() override {
        note("dialog.Delete");
        delete this;
    }
};

class SoundCard : public iSoundCard {
public:
    bool setup(WindowHandle) override { return succeeds("soundCard.setup"); }
    void update() override { note("soundCard.update"); }
    void reopen() override { note("soundCard.reopen"); }
    void release() override { note("soundCard.release"); }
    void Delete() override {
        note("soundCard.Delete");
        delete this;
    }
};

class Audio : public iAudio {
public:
    bool initialize(unsigned) override {
        note("audio.initialize");
        return true;
    }
    bool add(iSound*) override { return false; }
    void reset(unsigned) override { note("audio.reset"); }
    void restore(unsigned) override { note("audio.restore"); }
    void update(unsigned) override { note("audio.update"); }
    void render(unsigned) override { note("audio.render"); }
    void suspend() override { note("audio.suspend"); }
    bool remove(iSound*) override { return false; }
    void Delete() override {
        note("audio.Delete");
        delete this;
    }
};

class Design : public iDesign {
public:
    void initialize(unsigned) override { note("design.initialize"); }
    void reset(unsigned) override { note("design.reset"); }
    void restore(unsigned) override { note("design.restore"); }
    // The hook runs after the entry is noted, so it finds design.update as the last call unless an
    // onCall hook added more.
    void update(unsigned) override {
        note("design.update");
        if (recording().onFrame)
            recording().onFrame();
    }
    void Delete() override {
        note("design.Delete");
        delete this;
    }
};

} // namespace

// Lets a caller tell the two meanings of false from show() apart: a dialog that never opened, or a
// player who declined.
bool dialogFailedToOpen() {
    return recording().dialogOpenFails;
}

iUserDialog* CreateUserDialog(Instance, iContext* context, DisplayInterrogation) {
    note("create dialog");
    return new Dialog(context);
}
iSoundCard* CreateSoundCard(iContext*) {
    note("create soundCard");
    return new SoundCard();
}
iAudio* CreateAudio(iContext*) {
    note("create audio");
    return new Audio();
}
iDesign* CreateDesign(iContext*) {
    note("create design");
    return new Design();
}
