// The dialog's choices kept between runs: the file's text, and the dialog that writes it at "Go"
// and adopts it at the next start, on a machine that may have changed in between.
#include "DialogFixture.h"

#include "dialog/Settings.h"
#include "dialog/SettingsSeam.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exercises saved choices at two levels: the text itself through settingsText, readSettings and
// saveSettings, and the whole path in which a dialog is opened, Go writes the file and a later
// dialog reads it back. SettingsTest supplies a fresh config folder, a machine with two screens
// and two pads, and restart(), which replaces store and dialog so that the file is the link
// between one run and the next. The tests share one order: arrange file, machine, sound files and
// log, then restart(), then OpenDialog, because the dialog looks at all of them as it opens. The
// last tests break the save itself, by a killed process, a spoilt file system and a second writer.
constexpr const char* SETTINGS = "config/quorvel/settings";
constexpr int MOVE_RIGHT = 3; // an action by its index: the dialog's names may change

// A file that cannot be opened gives an empty string, not a failure, so a test that compares the
// result with known text also notices a missing file. Binary mode keeps the bytes exactly as they
// were written.
std::string fileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file,
// so the next line can already read it. Errors are not reported and missing folders are not
// created: the folder has to exist first.
void writeFile(const char* path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The last mode, adapter and controller are the ones chooseEverything() picks, so a test can take
// a choice away with a single pop_back(). Keep that order when adding entries.
Machine labMachine() {
    Machine m;
    m.adapters = {L"Screen A", L"Écran B"};
    m.modeCount = 2;
    m.formatCount = 1;
    // Screen A has one mode although modeCount is 2, so its second slot stays unwritten.
    // Machine::writeTo puts 640 x 480 of the second screen at (1 * 2 + 1) * 1 + 0 = 3.
    m.modes = {
        {0, 0, 0, L"1920 x 1080 X32"}, {1, 0, 0, L"800 x 600 X32"}, {1, 1, 0, L"640 x 480 X32"}};
    m.controllers = {L"Pad One", L"Pad Two"};
    m.buttons = {{0, 0, L"Button 0"}, {1, 0, L"Button 0"}, {1, 3, L"Button 3"}};
    return m;
}

// Each test starts with an empty config folder and no file in it. The dialog is pointed at
// SETTINGS before it is first opened, and a test that needs saved choices makes them with
// chooseEverything() or writes the text itself.
class SettingsTest : public DialogFixture {
protected:
    // The name sound 3 has before any dialog has opened. It is a copy, so it outlives the store it
    // came from, which restart() deletes.
    std::wstring defaultLocalLeft;

    void SetUp() override {
        DialogFixture::SetUp();
        std::filesystem::remove_all("config");
        std::filesystem::create_directories("config/quorvel");
        keepSettingsIn(SETTINGS);
        defaultLocalLeft = context->getString(SoundFiles, 3);
        machine = labMachine();
        // Has to come after DialogFixture::SetUp(), which removes the whole resources folder.
        makeSoundFiles({"a.wav", "b.wav", "c.wav"});
    }
    void TearDown() override {
        // The path set by keepSettingsIn() is not part of the fixture object and would outlast it,
        // so it is put back here before the next test runs.
        keepSettingsIn("");
        DialogFixture::TearDown();
        std::filesystem::remove_all("config");
    }
    // The game started again: a new store and a new dialog, with nothing remembered.
    void restart() {
        // The new store must exist before createDialog(), which hands the context member to the
        // dialog. The engine's enumeration reads that same member when it is called, so it fills
        // the new store without being set up again. The files on disk and machine are left as they
        // are.
        userDialog->Delete();
        context->Delete();
        context = CreateContext();
        userDialog = createDialog();
    }
    // One choice of every kind, then "Go".
    void chooseEverything() {
        // The order matters: picking a screen fills the resolutions and picking a pad fills its
        // buttons, so the dependent list comes second. In the same way an action or a sound is
        // selected first, and the key or file chosen next goes to it.
        OpenDialog dialog;
        dialog.choose(DISPLAY_LIST, L"Écran B");
        dialog.choose(RESOLUTION_LIST, L"640 x 480 X32");
        dialog.input.choose(ACTION_LIST, MOVE_RIGHT);
        dialog.choose(KEY_LIST, L"F");
        dialog.input.choose(ACTION_LIST, 0);
        dialog.choose(KEY_LIST, L"Space");
        dialog.input.choose(SOUND_LIST, 3);
        dialog.choose(SOUND_FILE_LIST, L"b.wav");
        dialog.choose(CONTROLLER_LIST, L"Pad Two");
        dialog.choose(TRIGGER_LIST, L"Button 3");
        dialog.input.toggle(REVERSE_BOX);
        // The starting value is checked before the box or slider is moved. Otherwise a default
        // that happened to equal the new choice would let the later tests pass without anything
        // having been saved.
        EXPECT_TRUE(dialog.model.isChecked(CAPTIONS_BOX)) << "captions are on at first";
        dialog.input.toggle(CAPTIONS_BOX);
        EXPECT_EQ(dialog.model.value(VOLUME_SLIDER), 100) << "full volume at first";
        dialog.input.slide(VOLUME_SLIDER, 40);
        EXPECT_EQ(dialog.model.value(SENSITIVITY_SLIDER), 100) << "today's speed at first";
        dialog.input.slide(SENSITIVITY_SLIDER, 150);
        dialog.input.toggle(INVERT_MOUSE_BOX);
        dialog.go();
        ASSERT_TRUE(dialog.model.ended);
    }
};

TEST_F(SettingsTest, EveryChoiceOfTheDialogIsThereAtTheNextStart) {
    chooseEverything();
    restart();
    OpenDialog dialog;
    // What the dialog shows, together with the bindings, sounds, captions and volume in the store,
    // is checked before Go. The screen, mode and controller numbers are checked after it.
    DialogModel& d = dialog.model;
    EXPECT_EQ(selectedText(d, DISPLAY_LIST), L"Écran B");
    EXPECT_EQ(selectedText(d, RESOLUTION_LIST), L"640 x 480 X32");
    // A binding is an index into the key names: F, chosen for MOVE_RIGHT, is 5, and Space, chosen
    // for action 0, is 48.
    EXPECT_EQ(context->binding(MOVE_RIGHT), 5);
    EXPECT_EQ(context->binding(0), 48);
    EXPECT_EQ(context->binding(1), 18) << "an action left alone keeps its key";
    EXPECT_EQ(std::wstring(context->getString(SoundFiles, 3)), L"b.wav");
    EXPECT_EQ(selectedText(d, CONTROLLER_LIST), L"Pad Two");
    EXPECT_EQ(selectedText(d, TRIGGER_LIST), L"Button 3");
    EXPECT_TRUE(d.isChecked(REVERSE_BOX));
    EXPECT_FALSE(d.isChecked(Z_AXIS_BOX));
    EXPECT_FALSE(d.isChecked(CAPTIONS_BOX));
    EXPECT_EQ(context->get(Captions), 0) << "taken from the file as the dialog opens";
    EXPECT_EQ(d.value(VOLUME_SLIDER), 40);
    EXPECT_EQ(d.value(SENSITIVITY_SLIDER), 150);
    EXPECT_TRUE(d.isChecked(INVERT_MOUSE_BOX));
    EXPECT_EQ(context->get(MasterVolume), 40) << "taken from the file as the dialog opens";
    dialog.go();
    ASSERT_TRUE(d.ended);
    EXPECT_EQ(context->get(Windowed), 0);
    // The file holds names and the store holds numbers, so these show that the names were found
    // again on the machine. The trigger is the button's own number: Button 3 is only the second
    // button listed for Pad Two, yet the store gets 3.
    EXPECT_EQ(context->get(Adapter), 1);
    EXPECT_EQ(context->get(Mode), 1);
    EXPECT_EQ(context->get(Controller), 1);
    EXPECT_EQ(context->get(Trigger), 3);
    EXPECT_EQ(context->get(ControllerFlags), 4);
    EXPECT_EQ(context->get(Captions), 0);
    EXPECT_EQ(context->get(MasterVolume), 40);
    EXPECT_EQ(context->get(MouseSensitivity), 150);
    EXPECT_EQ(context->get(InvertMouse), 1);
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SettingsTest, TheTextKeepsEveryKindOfValue) {
    Settings kept;
    kept.display = Settings::Display{L"Écran B ", L""}; // a name ending in a blank; no resolution
    // The name contains the separator itself, so the reader has to split the line at the first
    // equals sign and leave the second in the value.
    kept.controller = Settings::Controller{L"Pad = Two", L"Button 3", false, true};
    // Every fifth action has no key and the others step through the key table by seven: action 3
    // gets 21, action 4 NO_KEY, action 5 gets 35 as long as the table is that long. Unbound
    // actions thus have to survive the round trip too.
    for (int i = 0; i < ACTION_COUNT; ++i)
        kept.bindings.emplace_back(i % 5 == 4 ? NO_KEY : (i * 7) % KEY_COUNT);
    // These two keys are written with characters that could be taken for syntax. Binding 1 comes
    // out as "binding 1 = =", which must read back as key 78.
    kept.bindings[1] = 78; // "="
    kept.bindings[2] = 79; // "+"
    for (int s = 0; s < SOUND_COUNT; ++s)
        kept.soundFiles.emplace_back(L"sound " + std::to_wstring(s) + L" ü.wav");
    kept.captions = false;
    kept.otherLines = {"loudness = 11", "a newer line"};
    // Zero is a value of its own, different from a volume that was never set. Reading it back as
    // an empty optional would bring the default volume instead of silence.
    kept.volume = 0;
    kept.mouseSensitivity = 25;
    kept.invertMouse = true;
    const std::string text = settingsText(kept, *context);
    // The line breaks on both sides make the search match a whole line, so a longer value or a
    // longer name cannot satisfy it by accident.
    EXPECT_NE(text.find("\nbinding 1 = =\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ncaptions = no\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nvolume = 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nmouse sensitivity = 0.25\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ninvert mouse = yes\n"), std::string::npos) << text;

    std::vector<SettingsProblem> problems;
    std::wstring problem;
    const std::optional<Settings> read = readSettings(text, *context, problems, problem);
    ASSERT_TRUE(read) << narrow(problem.c_str());
    ASSERT_TRUE(read->display);
    EXPECT_EQ(read->display->display, kept.display->display);
    EXPECT_EQ(read->display->resolution, L"");
    ASSERT_TRUE(read->controller);
    EXPECT_EQ(read->controller->controller, kept.controller->controller);
    EXPECT_EQ(read->controller->trigger, kept.controller->trigger);
    EXPECT_FALSE(read->controller->reverseY);
    EXPECT_TRUE(read->controller->useZ);
    EXPECT_EQ(read->bindings, kept.bindings);
    EXPECT_EQ(read->soundFiles, kept.soundFiles);
    EXPECT_EQ(read->captions, std::optional<bool>(false));
    EXPECT_EQ(read->otherLines, kept.otherLines);
    EXPECT_EQ(problems.size(), 2u) << "the lines this game does not know are named";
    EXPECT_EQ(read->volume, std::optional<int>(0));
    EXPECT_EQ(read->mouseSensitivity, std::optional<int>(25));
    EXPECT_EQ(read->invertMouse, std::optional<bool>(true));

    // A file from before the captions and the player's options leaves them at their defaults.
    kept.captions.reset();
    kept.volume.reset();
    kept.mouseSensitivity.reset();
    kept.invertMouse.reset();
    // Resetting the optionals takes their lines out of the text, and reading must then leave them
    // empty instead of filling in a value, so that the dialog can tell "not chosen" from a choice.
    // The problems list is reused from the first reading and is not checked again.
    const std::optional<Settings> older =
        readSettings(settingsText(kept, *context), *context, problems, problem);
    ASSERT_TRUE(older) << narrow(problem.c_str());
    EXPECT_FALSE(older->captions);
    EXPECT_FALSE(older->volume);
    EXPECT_FALSE(older->mouseSensitivity);
    EXPECT_FALSE(older->invertMouse);
}

// The sensitivity is read in any of its spellings and written with as few decimals as it needs.
TEST_F(SettingsTest, TheMouseSensitivityKeepsItsHundredths) {
    // Each row goes both ways: "3.50" is read as 350 hundredths and written as "3.5", while "1" is
    // written as "1.0", since one decimal is always kept. 0.25 and 4.0 are the two ends of the
    // accepted range.
    const struct {
        const char* read;
        int hundredths;
        const char* written;
    } cases[] = {{"1.0", 100, "1.0"},  {"1", 100, "1.0"},    {"1.5", 150, "1.5"},
                 {"3.50", 350, "3.5"}, {"0.25", 25, "0.25"}, {"4.0", 400, "4.0"},
                 {"2.75", 275, "2.75"}};
    for (const auto& c : cases) {
        std::vector<SettingsProblem> problems;
        std::wstring problem;
        const std::optional<Settings> read =
            readSettings(std::string("quorvel settings 1\nmouse sensitivity = ") + c.read + "\n",
                         *context, problems, problem);
        ASSERT_TRUE(read) << c.read << ": " << narrow(problem.c_str());
        EXPECT_EQ(read->mouseSensitivity, std::optional<int>(c.hundredths)) << c.read;
        // The writer gets a Settings with nothing else set, so the text also shows that the other
        // choices may be absent.
        Settings written;
        written.mouseSensitivity = c.hundredths;
        const std::string text = settingsText(written, *context);
        EXPECT_NE(text.find(std::string("\nmouse sensitivity = ") + c.written + "\n"),
                  std::string::npos)
            << text;
    }
}

TEST_F(SettingsTest, AFileOfAnotherKindIsRefusedWholeWithTheReason) {
    // The third text has a perfectly good binding line under a header with another number. The
    // header alone decides, and nothing below it may be taken.
    for (const std::string& text : {std::string(), std::string("\x89PNG\r\n\x1a\n"),
                                    std::string("quorvel settings 2\nbinding 0 = W\n")}) {
        std::vector<SettingsProblem> problems;
        std::wstring problem;
        EXPECT_FALSE(readSettings(text, *context, problems, problem)) << text;
        EXPECT_EQ(problem, L"it is not a quorvel settings file") << text;
    }
}

TEST_F(SettingsTest, AFileOfAnotherKindGivesTheDefaultsAndOneLogLineAndStaysUntilGo) {
    // Space differs from the default of action 0, which is 22. If the line were taken in spite of
    // the header, the binding would be 48 and the check below would notice.
    const std::string foreign = "quorvel settings 2\nbinding 0 = Space\n";
    writeFile(SETTINGS, foreign);
    {
        OpenDialog dialog;
        EXPECT_EQ(context->binding(0), 22) << "nothing of a foreign file is taken";
        EXPECT_EQ(logLines(),
                  std::vector<std::wstring>{L"Settings::11 Ignored the settings in "
                                            L"config/quorvel/settings: it is not a quorvel "
                                            L"settings file: the dialog starts from its defaults"});
    } // cancelled
    EXPECT_EQ(fileText(SETTINGS), foreign);

    // This dialog opens on the same store, without a restart. The log is not cleared in between,
    // so the single line counted at the end shows that neither the second opening nor Go reported
    // the file again.
    OpenDialog dialog;
    dialog.go();
    ASSERT_TRUE(dialog.model.ended);
    std::vector<SettingsProblem> problems;
    std::wstring problem;
    EXPECT_TRUE(readSettings(fileText(SETTINGS), *context, problems, problem));
    EXPECT_EQ(logLines().size(), 1u);
}

// Finds a key's number in the store's own table, so that a test can name a key without fixing its
// position. The comparison is exact, including case, and -1 means that no key has the name.
int keyNamed(const iContext& context, const wchar_t* name) {
    for (int k = 0; k < context.get(KeyCount); ++k)
        if (std::wstring(context.getString(KeyNames, k)) == name)
            return k;
    return -1;
}

// Each kind of line the game cannot use, alone and among good lines, through the dialog and the
// file: the line's choice keeps its default and the line is named in one log line; the other
// choices are taken; Go writes them back and keeps the lines this game does not know.
TEST_F(SettingsTest, EachLineStandsAlone) {
    // A store no dialog ever touches, kept to the end of the test because the checks in the table
    // compare the tested store with its untouched bindings and sounds.
    iContext* const defaults = CreateContext();
    const struct {
        const char* kind;
        std::string line;
        std::wstring reason;
        bool kept; // a line of a name this game does not know survives Go
        // Tells whether the choice the line was meant for still has its default. A line with an
        // unknown name belongs to no choice, so its check has nothing to look at and returns true.
        std::function<bool(const DialogModel&, const iContext&)> atDefault;
    } cases[] = {
        {"a key spelt wrong", "binding 8 = Page Up",
         L"\"Page Up\" is not a key; that choice keeps its default", false,
         [&](const DialogModel&, const iContext& c) {
             // Comparing with the second store keeps the test valid when the default key of action
             // 8 is changed.
             return c.binding(8) == defaults->binding(8);
         }},
        {"no name = value", "binding 8 Y",
         L"it is not a setting (name = value); the line is kept as it is for the game that "
         L"wrote it",
         true,
         [&](const DialogModel&, const iContext& c) {
             return c.binding(8) == defaults->binding(8);
         }},
        {"neither yes nor no", "reverse y axis = maybe",
         L"\"maybe\" is neither yes nor no; that choice keeps its default", false,
         [](const DialogModel& d, const iContext&) { return !d.isChecked(REVERSE_BOX); }},
        {"a control character", "display = Écran B\x01",
         L"it holds a value no choice can have; that choice keeps its default", false,
         [](const DialogModel& d, const iContext&) {
             return selectedText(d, DISPLAY_LIST) == L"Run in a window";
         }},
        {"a value longer than any choice", "sound 3 = " + std::string(300, 'x'),
         L"it holds a value no choice can have; that choice keeps its default", false,
         [&](const DialogModel&, const iContext& c) {
             return std::wstring(c.getString(SoundFiles, 3)) == defaults->getString(SoundFiles, 3);
         }},
        {"a volume out of range", "volume = 101",
         L"\"101\" is no volume from 0 to 100; that choice keeps its default", false,
         [](const DialogModel& d, const iContext&) { return d.value(VOLUME_SLIDER) == 100; }},
        {"a sensitivity out of range", "mouse sensitivity = 1,5",
         L"\"1,5\" is no mouse sensitivity from 0.25 to 4; that choice keeps its default", false,
         [](const DialogModel& d, const iContext&) { return d.value(SENSITIVITY_SLIDER) == 100; }},
        {"a newer version's setting", "loudness = 11",
         L"\"loudness\" is not a setting of this game; the line is kept as it is for the game "
         L"that wrote it",
         true, [](const DialogModel&, const iContext&) { return true; }},
        {"a newer version's action", "binding 28 = W",
         L"\"binding 28\" is not a setting of this game; the line is kept as it is for the "
         L"game that wrote it",
         true, [](const DialogModel&, const iContext&) { return true; }},
    };
    const std::string header = "# written by hand\nquorvel settings 1\n";
    // Good lines stand on both sides of the tested one. Those before it show that a bad line does
    // not undo what was already read, those after it that reading goes on past it.
    const std::string before = "binding 0 = X\ncontroller = Pad Two\n";
    const std::string after = "use z axis = yes\ncaptions = no\n";
    for (const auto& c : cases)
        for (const bool alone : {true, false}) {
            SCOPED_TRACE(std::string(c.kind) + (alone ? ", alone" : ", among good lines"));
            writeFile(SETTINGS,
                      header + (alone ? "" : before) + c.line + "\n" + (alone ? "" : after));
            // The log has to be emptied in every round, since the checks below expect exactly one
            // line, and it must happen before the dialog opens and reports the file.
            std::filesystem::remove("error.log");
            restart();
            OpenDialog dialog;
            const DialogModel& d = dialog.model;
            const int number = alone ? 3 : 5;
            EXPECT_EQ(logLines(), std::vector<std::wstring>{
                                      L"Settings::12 Ignored line " + std::to_wstring(number) +
                                      L" of config/quorvel/settings: " + c.reason});
            EXPECT_TRUE(c.atDefault(d, *context));
            if (!alone) {
                EXPECT_EQ(context->binding(0), keyNamed(*context, L"X"));
                EXPECT_EQ(selectedText(d, CONTROLLER_LIST), L"Pad Two");
                EXPECT_TRUE(d.isChecked(Z_AXIS_BOX));
                EXPECT_EQ(context->get(Captions), 0);
            }
            dialog.go();
            ASSERT_TRUE(d.ended);
            const std::string written = fileText(SETTINGS);
            // Comparing with c.kept checks both directions. "loudness = 11" must still be in the
            // file after Go, while "volume = 101" must be gone, replaced by what the dialog really
            // uses.
            EXPECT_EQ(written.find(c.line + "\n") != std::string::npos, c.kept) << written;
            if (!alone) {
                for (const char* choice : {"\nbinding 0 = X\n", "\ncontroller = Pad Two\n",
                                           "\nuse z axis = yes\n", "\ncaptions = no\n"})
                    EXPECT_NE(written.find(choice), std::string::npos) << choice << written;
            }
            EXPECT_EQ(logLines().size(), 1u) << "Go reports nothing";
        }
    defaults->Delete();
}

TEST_F(SettingsTest, AChoiceThatNoLongerFitsFallsBackToItsDefaultAlone) {
    chooseEverything();
    const struct {
        const char* change;
        std::function<void(Machine&)> apply;
        // Which of the three saved groups should survive the change. In each row exactly one is
        // lost, which shows that the groups fall back independently of each other.
        bool displayKept, controllerKept, soundKept;
    } cases[] = {
        {"the display mode is gone", [](Machine& m) { m.modes.pop_back(); }, false, true, true},
        {"the display is gone", [](Machine& m) { m.adapters.pop_back(); }, false, true, true},
        {"the controller is unplugged", [](Machine& m) { m.controllers.pop_back(); }, true, false,
         true},
        {"the sound file is removed",
         [](Machine&) { std::filesystem::remove("resources/audio/b.wav"); }, true, true, false},
    };
    const std::string saved = fileText(SETTINGS);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        writeFile(SETTINGS, saved);
        // The last case deletes this file, and every case needs it present at the start. The sound
        // has to be restored before apply() runs, or the removal would be undone.
        makeSoundFiles({"b.wav"});
        machine = labMachine();
        c.apply(machine);
        restart();
        OpenDialog dialog;
        DialogModel& d = dialog.model;
        // A display and its resolution stand or fall together: with only the 640 x 480 mode gone,
        // the second screen is still there, yet the dialog goes back to the window. The controller
        // takes its Reverse Y box with it in the same way.
        EXPECT_EQ(selectedText(d, DISPLAY_LIST), c.displayKept ? L"Écran B" : L"Run in a window");
        EXPECT_EQ(selectedText(d, CONTROLLER_LIST),
                  c.controllerKept ? L"Pad Two" : L"No Controller");
        EXPECT_EQ(d.isChecked(REVERSE_BOX), c.controllerKept);
        EXPECT_EQ(std::wstring(context->getString(SoundFiles, 3)),
                  c.soundKept ? L"b.wav" : defaultLocalLeft);
        EXPECT_EQ(context->binding(MOVE_RIGHT), 5);
        // A well-formed value that this machine cannot offer is not an error in the file, so
        // nothing is logged, unlike the unusable lines of the test before.
        EXPECT_TRUE(logLines().empty());
    }
}

TEST_F(SettingsTest, AnInterruptedWriteLeavesTheOldFileWhole) {
    chooseEverything();
    const std::string old = fileText(SETTINGS);
    // The interrupted write can put at most 100 bytes into a file. An old file of more than 200
    // bytes makes sure that a write straight over it would show up as a difference.
    ASSERT_GT(old.size(), 200u);

    Settings changed;
    // With a name of 200 characters for each sound, the new text is certain to run past the
    // 100-byte limit.
    changed.soundFiles.assign(SOUND_COUNT, std::wstring(200, L'x'));
    // The limit and the signal's disposition are changed in a child, so the test's own process can
    // go on writing files normally.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The process is stopped by the system in the middle of writing its first 100 bytes.
        std::signal(SIGXFSZ, SIG_DFL);
        // Writing beyond RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. The
        // disposition is reset first because an ignored signal would be inherited through fork()
        // and the write would merely fail with an error.
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        saveSettings(SETTINGS, changed, *context);
        // Reached only when the save was not interrupted. _exit() leaves without running the exit
        // handlers or flushing the buffers copied from the parent, and the normal exit status then
        // fails the check on the signal below.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
        << "the write was not interrupted: status " << status;
    EXPECT_EQ(fileText(SETTINGS), old);

    restart();
    OpenDialog dialog;
    EXPECT_EQ(selectedText(dialog.model, DISPLAY_LIST), L"Écran B");
    EXPECT_EQ(std::wstring(context->getString(SoundFiles, 3)), L"b.wav");
}

// The boxes of the dialog with the last line of the error log as it was when each came up: a
// report's line is on disk before its box.
struct BoxAfterLog {
    std::wstring text;
    std::wstring lastLogLine;
};
// The presenter has no access to the test object, so its records land here. They must be cleared
// before each case that counts them.
std::vector<BoxAfterLog> boxesAfterLog;
// Reads the log from disk at the moment the box is shown, which is what makes the order of the two
// visible. With an unexpected caption the assertion returns before anything is recorded.
void recordBoxAfterLog(WindowHandle, const wchar_t* caption, const wchar_t* text) {
    ASSERT_EQ(std::wstring(caption), L"Dialog Error");
    std::wstring last;
    std::ifstream log("error.log");
    for (std::string line; std::getline(log, line);)
        last = fromUtf8(line);
    boxesAfterLog.push_back({text, last});
}

// A file system of its own at folder, in a mount namespace of this process's own (as root, or in
// a user namespace of its own where the system allows one); false when neither can be made.
bool mountOwnFileSystem(const char* folder, const char* options) {
    // Done once for the process, since the namespace cannot be left again: later calls reuse the
    // result, and later tests run inside it as well.
    static const bool isolated = [] {
        if (unshare(CLONE_NEWNS) != 0) {
            // The ids must be read before unshare(): inside a new user namespace they have no
            // mapping yet, and getuid() would no longer give the real one.
            const std::string uid = std::to_string(getuid());
            const std::string gid = std::to_string(getgid());
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return false;
            // Without privileges the kernel accepts a gid_map only after setgroups has been
            // denied, so this line comes first. The maps then make the present user root inside
            // the namespace: for uid 1000 the text is "0 1000 1", one id long.
            writeFile("/proc/self/setgroups", "deny");
            writeFile("/proc/self/uid_map", "0 " + uid + " 1");
            writeFile("/proc/self/gid_map", "0 " + gid + " 1");
        }
        // Makes every mount private, so that what is mounted from here on does not spread back to
        // the system outside.
        return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return isolated && mount("quorvel-test", folder, "tmpfs", 0, options) == 0;
}

// The settings folder on a file system that cannot take the file: the dialog says which file and
// why, after the log line, and the game goes on with the choices just made; the old file stays.
TEST_F(SettingsTest, ASaveThatFailsIsToldAndTheGameGoesOn) {
    chooseEverything();
    // Read before the mount, which hides the folder's contents. The text is then written into each
    // new file system as its old file.
    const std::string old = fileText(SETTINGS);
    const struct {
        const char* what;
        std::function<void()> spoil; // with the old file in place
        const wchar_t* reason;
    } cases[] = {
        {"a full disk",
         [] {
             // Fills the space that the old file leaves. The file system holds 16k, so at most
             // four pages of 4096 bytes fit. Flushing after each page matters, because a buffered
             // write would seem to succeed after the disk is full.
             std::ofstream filler("config/filler", std::ios::binary);
             const std::string page(4096, 'x');
             while (filler.write(page.data(), page.size()) && filler.flush()) {
             }
         },
         L"No space left on device"},
        {"a folder that cannot be written",
         [] {
             // Remounting changes the existing file system in place, so the old file stays
             // readable while new files are refused.
             ASSERT_EQ(mount(nullptr, "config", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
                 << std::strerror(errno);
         },
         L"Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the right to mount, the test is skipped instead of failing, as the conditions it
        // needs cannot be made.
        if (!mountOwnFileSystem("config", "size=16k"))
            GTEST_SKIP() << "no file system of the test's own: " << std::strerror(errno);
        // Gone with the case, whatever it finds: the next test has the folder as it was.
        const struct Unmount {
            ~Unmount() { umount2("config", MNT_DETACH); }
        } unmount;
        std::filesystem::create_directories("config/quorvel");
        writeFile(SETTINGS, old);
        c.spoil();
        std::filesystem::remove("error.log");
        boxesAfterLog.clear();
        setMessageBoxPresenter(recordBoxAfterLog);
        restart();
        {
            OpenDialog dialog;
            dialog.input.choose(ACTION_LIST, MOVE_RIGHT);
            dialog.choose(KEY_LIST, L"G");
            dialog.go();
            EXPECT_TRUE(dialog.model.ended) << "the game goes on";
        }
        // The new key is in the store although it never reached the disk, while the file checked
        // below still has the old text.
        EXPECT_EQ(context->binding(MOVE_RIGHT), keyNamed(*context, L"G"));
        const std::wstring message =
            std::wstring(L"Settings::20 Could not save the settings to config/quorvel/settings: ") +
            c.reason;
        EXPECT_EQ(logLines(), std::vector<std::wstring>{message});
        ASSERT_EQ(boxesAfterLog.size(), 1u);
        EXPECT_EQ(boxesAfterLog[0].text, message);
        EXPECT_EQ(boxesAfterLog[0].lastLogLine, message) << "the log line comes before the box";
        EXPECT_EQ(fileText(SETTINGS), old);
        // The one entry is the settings file itself. The filler of the full disk lies a folder
        // higher, in config, and is not counted.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("config/quorvel"),
                                std::filesystem::directory_iterator()),
                  1)
            << "no temporary file is left";
    }
}

// Two games pressing Go at the same moment: the second writes while the first has its file open.
// Each writes a file of its own, and the file left is one of the two, whole.
Settings* secondGame = nullptr;
// The write hook is a lambda without captures, so it finds the second game's data through these
// globals. Both point at objects of the running test and are used only while its save is under
// way.
const iContext* secondContext = nullptr;
std::wstring secondResult;
TEST_F(SettingsTest, TwoGamesSavingAtOnceLeaveOneWholeFile) {
    Settings first, second;
    first.captions = false;
    second.captions = true;
    second.bindings.assign(ACTION_COUNT, 5);
    second.soundFiles.assign(SOUND_COUNT, std::wstring(L"second.wav"));
    // If both games wrote to one file, the first, finishing last with the shorter text, could
    // leave the end of the longer one behind it. The lengths make such a mixture visible.
    ASSERT_LT(settingsText(first, *context).size(), settingsText(second, *context).size());
    secondGame = &second;
    secondContext = context;
    // A marker that fails the check below if the hook was never called.
    secondResult = L"not saved";
    setSettingsWriteHook([] {
        // The hook removes itself first, because the save it makes would otherwise call it again
        // without end.
        setSettingsWriteHook(nullptr);
        secondResult = saveSettings(SETTINGS, *secondGame, *secondContext);
    });
    // The second save runs to its end inside this one, while the first game's file is open. The
    // first therefore renames last, and its text is the one expected in the file.
    const std::wstring firstResult = saveSettings(SETTINGS, first, *context);
    setSettingsWriteHook(nullptr);
    EXPECT_EQ(firstResult, L"");
    EXPECT_EQ(secondResult, L"");
    EXPECT_EQ(fileText(SETTINGS), settingsText(first, *context)) << "the last one renamed, whole";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("config/quorvel"),
                            std::filesystem::directory_iterator()),
              1);
}

// A controller that is not plugged in at a start stays the choice, with its trigger and options,
// until the player picks another; it is used again as soon as a dialog finds it.
TEST_F(SettingsTest, AnUnpluggedControllerStaysChosenUntilThePlayerPicksAnother) {
    chooseEverything(); // Pad Two, Button 3, y reversed
    Machine unplugged = labMachine();
    unplugged.controllers = {L"Pad One"};
    // The three lines are searched as one block, so the pad, its trigger and its reversed axis
    // must all have been kept, next to each other and in this order.
    const auto expectPadTwo = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::string text = fileText(SETTINGS);
        EXPECT_NE(text.find("\ncontroller = Pad Two\ntrigger = Button 3\nreverse y axis = yes\n"),
                  std::string::npos)
            << text;
    };
    // The first round starts the game again before the pad is back in the list, the second opens
    // another dialog on the same store. The second round begins with the file the first one left,
    // which still names Pad Two.
    for (const bool sameGame : {false, true}) {
        SCOPED_TRACE(sameGame ? "plugged in before F1" : "plugged in before the next start");
        machine = unplugged;
        restart();
        {
            OpenDialog dialog;
            EXPECT_EQ(selectedText(dialog.model, CONTROLLER_LIST), L"No Controller");
            dialog.go();
            ASSERT_TRUE(dialog.model.ended);
        }
        // The store gets the state without a controller, not the flags of the missing pad, which
        // would be 4 for Reverse Y. The file and the store deliberately differ here.
        EXPECT_EQ(context->get(ControllerFlags), 1) << "the game runs without it meanwhile";
        expectPadTwo("after a Go without it");
        machine = labMachine();
        if (!sameGame)
            restart();
        OpenDialog dialog;
        EXPECT_EQ(selectedText(dialog.model, CONTROLLER_LIST), L"Pad Two");
        EXPECT_EQ(selectedText(dialog.model, TRIGGER_LIST), L"Button 3");
        EXPECT_TRUE(dialog.model.isChecked(REVERSE_BOX));
        dialog.go();
        EXPECT_EQ(context->get(Controller), 1);
        EXPECT_EQ(context->get(Trigger), 3);
        EXPECT_EQ(context->get(ControllerFlags), 4);
        expectPadTwo("after a Go with it");
    }
    // Without it, the player picks another and then none: that choice is kept.
    machine = unplugged;
    restart();
    OpenDialog dialog;
    // The list already shows No Controller when the dialog opens, which alone does not replace the
    // saved pad, as the rounds above show. Picking Pad One first makes the return to No Controller
    // a choice of the player's own.
    dialog.choose(CONTROLLER_LIST, L"Pad One");
    dialog.choose(CONTROLLER_LIST, L"No Controller");
    dialog.go();
    EXPECT_NE(fileText(SETTINGS).find("\ncontroller = No Controller\n"), std::string::npos);
}

} // namespace
