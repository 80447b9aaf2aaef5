// The dialog's choices kept between runs: the file's text, and the dialog that writes it at "Go"
// and adopts it at the next start, on a machine that may have changed in between.
#include "DialogFixture.h"

#include "dialog/Settings.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* SETTINGS = "config/quorvel/settings";
constexpr int MOVE_RIGHT = 3; // an action by its index: the dialog's names may change

std::string fileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const char* path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

Machine labMachine() {
    Machine m;
    m.adapters = {L"Screen A", L"Écran B"};
    m.modeCount = 2;
    m.formatCount = 1;
    m.modes = {
        {0, 0, 0, L"1920 x 1080 X32"}, {1, 0, 0, L"800 x 600 X32"}, {1, 1, 0, L"640 x 480 X32"}};
    m.controllers = {L"Pad One", L"Pad Two"};
    m.buttons = {{0, 0, L"Button 0"}, {1, 0, L"Button 0"}, {1, 3, L"Button 3"}};
    return m;
}

class SettingsTest : public DialogFixture {
protected:
    std::wstring defaultLocalLeft;

    void SetUp() override {
        DialogFixture::SetUp();
        std::filesystem::remove_all("config");
        std::filesystem::create_directories("config/quorvel");
        keepSettingsIn(SETTINGS);
        defaultLocalLeft = context->getString(SoundFiles, 3);
        machine = labMachine();
        makeSoundFiles({"a.wav", "b.wav", "c.wav"});
    }
    void TearDown() override {
        keepSettingsIn("");
        DialogFixture::TearDown();
        std::filesystem::remove_all("config");
    }
    // The game started again: a new store and a new dialog, with nothing remembered.
    void restart() {
        userDialog->Delete();
        context->Delete();
        context = CreateContext();
        userDialog = createDialog();
    }
    // One choice of every kind, then "Go".
    void chooseEverything() {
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
    DialogModel& d = dialog.model;
    EXPECT_EQ(selectedText(d, DISPLAY_LIST), L"Écran B");
    EXPECT_EQ(selectedText(d, RESOLUTION_LIST), L"640 x 480 X32");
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
    kept.controller = Settings::Controller{L"Pad = Two", L"Button 3", false, true};
    for (int i = 0; i < ACTION_COUNT; ++i)
        kept.bindings.emplace_back(i % 5 == 4 ? NO_KEY : (i * 7) % KEY_COUNT);
    kept.bindings[1] = 78; // "="
    kept.bindings[2] = 79; // "+"
    for (int s = 0; s < SOUND_COUNT; ++s)
        kept.soundFiles.emplace_back(L"sound " + std::to_wstring(s) + L" ü.wav");
    kept.captions = false;
    kept.volume = 0;
    kept.mouseSensitivity = 25;
    kept.invertMouse = true;
    const std::string text = settingsText(kept, *context);
    EXPECT_NE(text.find("\nbinding 1 = =\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ncaptions = no\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nvolume = 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nmouse sensitivity = 0.25\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ninvert mouse = yes\n"), std::string::npos) << text;

    std::wstring problem;
    const std::optional<Settings> read = readSettings(text, *context, problem);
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
    EXPECT_EQ(read->volume, std::optional<int>(0));
    EXPECT_EQ(read->mouseSensitivity, std::optional<int>(25));
    EXPECT_EQ(read->invertMouse, std::optional<bool>(true));

    // A file from before the captions and the player's options leaves them at their defaults.
    kept.captions.reset();
    kept.volume.reset();
    kept.mouseSensitivity.reset();
    kept.invertMouse.reset();
    const std::optional<Settings> older =
        readSettings(settingsText(kept, *context), *context, problem);
    ASSERT_TRUE(older) << narrow(problem.c_str());
    EXPECT_FALSE(older->captions);
    EXPECT_FALSE(older->volume);
    EXPECT_FALSE(older->mouseSensitivity);
    EXPECT_FALSE(older->invertMouse);
}

// The sensitivity is read in any of its spellings and written with as few decimals as it needs.
TEST_F(SettingsTest, TheMouseSensitivityKeepsItsHundredths) {
    const struct {
        const char* read;
        int hundredths;
        const char* written;
    } cases[] = {{"1.0", 100, "1.0"},  {"1", 100, "1.0"},    {"1.5", 150, "1.5"},
                 {"3.50", 350, "3.5"}, {"0.25", 25, "0.25"}, {"4.0", 400, "4.0"},
                 {"2.75", 275, "2.75"}};
    for (const auto& c : cases) {
        std::wstring problem;
        const std::optional<Settings> read =
            readSettings(std::string("quorvel settings 1\nmouse sensitivity = ") + c.read + "\n",
                         *context, problem);
        ASSERT_TRUE(read) << c.read << ": " << narrow(problem.c_str());
        EXPECT_EQ(read->mouseSensitivity, std::optional<int>(c.hundredths)) << c.read;
        Settings written;
        written.mouseSensitivity = c.hundredths;
        const std::string text = settingsText(written, *context);
        EXPECT_NE(text.find(std::string("\nmouse sensitivity = ") + c.written + "\n"),
                  std::string::npos)
            << text;
    }
}

TEST_F(SettingsTest, DamagedOrForeignTextsAreRefusedWithTheReason) {
    const std::string header = "quorvel settings 1\n";
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"", "not a quorvel settings file"},
        {"\x89PNG\r\n\x1a\n", "not a quorvel settings file"},
        {"quorvel settings 2\nbinding 0 = W\n", "not a quorvel settings file"},
        {header + "binding 0 W\n", "line 2 is not a setting"},
        {header + "loudness = 11\n", "line 2: \"loudness\" is not a setting"},
        {header + "volume = 101\n", "\"101\" is no volume from 0 to 100"},
        {header + "volume = -1\n", "is no volume"},
        {header + "volume = 50 %\n", "is no volume"},
        {header + "mouse sensitivity = 5\n", "\"5\" is no mouse sensitivity from 0.25 to 4"},
        {header + "mouse sensitivity = 0.1\n", "is no mouse sensitivity"},
        {header + "mouse sensitivity = 1.\n", "is no mouse sensitivity"},
        {header + "mouse sensitivity = 1,5\n", "is no mouse sensitivity"},
        {header + "mouse sensitivity = 4.01\n", "is no mouse sensitivity"},
        {header + "invert mouse = on\n", "\"on\" is neither yes nor no"},
        {header + "binding 28 = W\n", "\"binding 28\" is not a setting"},
        {header + "binding 0 = Hyper\n", "\"Hyper\" is not a key"},
        {header + "use z axis = maybe\n", "neither yes nor no"},
        {header + "captions = on\n", "\"on\" is neither yes nor no"},
        {header + "display = a\x01"
                  "b\n",
         "holds a value no choice can have"},
        {header + "trigger = " + std::string(300, 'x') + "\n", "holds a value"},
    };
    for (const auto& c : cases) {
        std::wstring problem;
        EXPECT_FALSE(readSettings(c.text, *context, problem)) << c.text;
        EXPECT_NE(narrow(problem.c_str()).find(c.reason), std::string::npos)
            << c.text << " -> " << narrow(problem.c_str());
    }
}

TEST_F(SettingsTest, ADamagedFileGivesTheDefaultsAndOneLogLineAndStaysUntilGo) {
    const std::string damaged = "quorvel settings 1\nbinding 0 = Space\nbinding 3 = Hyper\n";
    writeFile(SETTINGS, damaged);
    {
        OpenDialog dialog;
        EXPECT_EQ(selectedText(dialog.model, DISPLAY_LIST), L"Run in a window");
        EXPECT_EQ(context->binding(0), 22) << "nothing of a damaged file is taken";
        const std::vector<std::wstring> log = logLines();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind(L"Settings::11 Ignored the settings in config/quorvel/settings: "
                               L"line 3: \"Hyper\" is not a key",
                               0),
                  0u)
            << narrow(log[0].c_str());
    } // cancelled
    EXPECT_EQ(fileText(SETTINGS), damaged);

    OpenDialog dialog;
    dialog.go();
    ASSERT_TRUE(dialog.model.ended);
    std::wstring problem;
    EXPECT_TRUE(readSettings(fileText(SETTINGS), *context, problem)) << narrow(problem.c_str());
    EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(SettingsTest, AChoiceThatNoLongerFitsFallsBackToItsDefaultAlone) {
    chooseEverything();
    const struct {
        const char* change;
        std::function<void(Machine&)> apply;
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
        makeSoundFiles({"b.wav"});
        machine = labMachine();
        c.apply(machine);
        restart();
        OpenDialog dialog;
        DialogModel& d = dialog.model;
        EXPECT_EQ(selectedText(d, DISPLAY_LIST), c.displayKept ? L"Écran B" : L"Run in a window");
        EXPECT_EQ(selectedText(d, CONTROLLER_LIST),
                  c.controllerKept ? L"Pad Two" : L"No Controller");
        EXPECT_EQ(d.isChecked(REVERSE_BOX), c.controllerKept);
        EXPECT_EQ(std::wstring(context->getString(SoundFiles, 3)),
                  c.soundKept ? L"b.wav" : defaultLocalLeft);
        EXPECT_EQ(context->binding(MOVE_RIGHT), 5);
        EXPECT_TRUE(logLines().empty());
    }
}

TEST_F(SettingsTest, AnInterruptedWriteLeavesTheOldFileWhole) {
    chooseEverything();
    const std::string old = fileText(SETTINGS);
    ASSERT_GT(old.size(), 200u);

    Settings changed;
    changed.soundFiles.assign(SOUND_COUNT, std::wstring(200, L'x'));
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The process is stopped by the system in the middle of writing its first 100 bytes.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        saveSettings(SETTINGS, changed, *context);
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

} // namespace
