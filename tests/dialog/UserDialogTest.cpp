// The dialog's logic on its model, driven as the player drives it: through the keyboard handling
// and the pointer's choices, which reach the dialog procedure as the view reports them.
#include "DialogFixture.h"

#include "core/Error.h"
#include "dialog/DialogInput.h"
#include "dialog/DialogView.h"
#include "dialog/UserDialogSeam.h"

#include <algorithm>
#include <string>

namespace {

// The mode rows read adapter, mode, format, text. They stand out of order on purpose for the
// listing: mode 2 of Screen B comes before mode 0, so a dialog that merely copied the rows would
// show the wrong sequence. The two counts bound the indices, modes 0 to 2 and formats 0 to 1, and
// must grow if a row goes beyond them.
Machine twoScreens() {
    Machine m;
    m.adapters = {L"Screen A", L"Screen B"};
    m.modeCount = 3;
    m.formatCount = 2;
    m.modes = {
        {0, 0, 0, L"1920 x 1080 X32"},
        // Screen B: a hole at mode 1 of format 0, two modes of format 1.
        {1, 2, 0, L"800 x 600 X32"},
        {1, 0, 0, L"640 x 480 X32"},
        {1, 1, 1, L"1024 x 768 16"},
        {1, 0, 1, L"640 x 480 16"},
    };
    return m;
}

// The button rows read controller, button, text. Pad Two has buttons 2 and 5, so a position in its
// trigger list (0 or 1) can't be mistaken for the button index that belongs in the store.
Machine twoControllers() {
    Machine m;
    m.controllers = {L"Pad One", L"Pad Two"};
    m.buttons = {
        {0, 0, L"Button 0"}, {0, 1, L"Button 1"}, {1, 2, L"Button 2"}, {1, 5, L"Button 5"}};
    return m;
}

using UserDialogTest = DialogFixture;

// Follows one dialog from its opening through the first focus to Go, on a machine with neither
// adapters nor controllers. The order matters: Go is still disabled after opening, and the first
// focus is what enables it.
TEST_F(UserDialogTest, FirstStartWithoutControllerRunsInAWindow) {
    makeSoundFiles({"background.wav"});
    // Values a previous choice could have left, to see that "Go" writes every one of them.
    context->set(Adapter, 3);
    context->set(Mode, 4);
    context->set(Format, 5);
    context->set(Controller, 6);
    context->set(Trigger, 7);
    context->set(ControllerFlags, 6);

    // With false the dialog opens without its first focus, so the state before it can be checked;
    // focusFirst() below then supplies it. The tests that use the default argument find Go already
    // enabled.
    OpenDialog dialog(false);
    DialogModel& d = dialog.model;
    EXPECT_EQ(engine.interrogations, 1);
    EXPECT_EQ(itemTexts(d, DISPLAY_LIST), std::vector<std::wstring>{L"Run in a window"});
    // The item data, not the position, identifies a display: an adapter carries its index, and -1
    // marks the window entry.
    EXPECT_EQ(itemData(d, DISPLAY_LIST), std::vector<int>{-1});
    EXPECT_EQ(d.selection(DISPLAY_LIST), 0);
    EXPECT_FALSE(d.isEnabled(RESOLUTION_LIST));
    EXPECT_FALSE(d.isEnabled(GO_BUTTON)) << "Go waits for the display list's first focus";
    EXPECT_EQ(itemTexts(d, CONTROLLER_LIST), std::vector<std::wstring>{L"No Controller"});
    EXPECT_EQ(d.selection(CONTROLLER_LIST), 0);
    EXPECT_FALSE(d.isEnabled(TRIGGER_LIST));
    EXPECT_FALSE(d.isEnabled(REVERSE_BOX));
    EXPECT_FALSE(d.isEnabled(Z_AXIS_BOX));
    EXPECT_TRUE(d.isEnabled(CAPTIONS_BOX));
    EXPECT_TRUE(d.isChecked(CAPTIONS_BOX)) << "captions are on unless the player says otherwise";
    // Each action is named by what it does; those that do nothing are not offered.
    EXPECT_EQ(itemTexts(d, ACTION_LIST),
              (std::vector<std::wstring>{
                  L"Walk forward", L"Walk back", L"Step left", L"Step right", L"Information panel",
                  L"Flashlight", L"Turn the selected disc", L"Select the next disc", L"Examine",
                  L"Answer 1", L"Answer 2", L"Answer 3", L"Answer 4"}));
    // The data of an action is the key bound to it, not its action number. Letters count from A as
    // 0, so W is 22, S is 18 and A is 0; the digits 1 to 4 are 26 to 29.
    EXPECT_EQ(itemData(d, ACTION_LIST),
              (std::vector<int>{22, 18, 0, 3, 5, 16, 19, 24, 17, 26, 27, 28, 29}));
    EXPECT_EQ(d.count(KEY_LIST), KEY_COUNT);
    EXPECT_TRUE(d.isEnabled(KEY_LIST));
    EXPECT_EQ(selectedText(d, KEY_LIST), L"W") << "the key of action 0";
    EXPECT_EQ(d.count(SOUND_LIST), SOUND_COUNT);

    // The first focus lands on the display list, whose handling enables Go and clears the
    // first-focus flag. Without this step the Enter below would find its button disabled.
    dialog.input.focusFirst();
    EXPECT_EQ(dialog.input.focused(), DISPLAY_LIST);
    EXPECT_TRUE(d.isEnabled(GO_BUTTON));
    EXPECT_FALSE(dialogFirstFocus());

    // The focus is on a list, not on a button, so Enter goes to the default button, which is Go.
    dialog.input.key(KEY_RETURN, 0);
    ASSERT_TRUE(d.ended);
    EXPECT_EQ(d.result, 1);
    EXPECT_TRUE(dialogFirstFocus()) << "set again when the dialog closes";
    // Running in a window resets adapter, mode and format to 0 instead of leaving the old 3, 4 and
    // 5 in the store.
    EXPECT_EQ(context->get(Windowed), 1);
    EXPECT_EQ(context->get(Adapter), 0);
    EXPECT_EQ(context->get(Mode), 0);
    EXPECT_EQ(context->get(Format), 0);
    EXPECT_EQ(context->get(Controller), 0);
    EXPECT_EQ(context->get(Trigger), 0);
    // The flags add up: 1 means no controller, 2 the Z axis and 4 the reversed axis. Controller 0
    // is also the index of the first pad, so it takes this flag to tell "none" from "the first
    // one".
    EXPECT_EQ(context->get(ControllerFlags), 1);
    EXPECT_EQ(context->get(Captions), 1);
    EXPECT_TRUE(recordedBoxes.empty());
}

TEST_F(UserDialogTest, AdapterModesAreGroupedByFormatInModeOrder) {
    machine = twoScreens();
    machine.adapters.push_back(L""); // an adapter slot left empty is not offered
    machine.adapters.push_back(L"Screen D");
    OpenDialog dialog;
    DialogModel& d = dialog.model;
    EXPECT_EQ(
        itemTexts(d, DISPLAY_LIST),
        (std::vector<std::wstring>{L"Screen A", L"Screen B", L"Screen D", L"Run in a window"}));
    // Screen D keeps its adapter index 3 although it is third in the list, because the empty slot
    // 2 still counts. Storing the list position would start the game on the wrong adapter.
    EXPECT_EQ(itemData(d, DISPLAY_LIST), (std::vector<int>{0, 1, 3, -1}));

    dialog.choose(DISPLAY_LIST, L"Screen B");
    EXPECT_TRUE(d.isEnabled(RESOLUTION_LIST));
    EXPECT_EQ(itemTexts(d, RESOLUTION_LIST),
              (std::vector<std::wstring>{L"640 x 480 X32", L"800 x 600 X32", L"640 x 480 16",
                                         L"1024 x 768 16"}));
    // A resolution packs both indices into one number, format * 65536 + mode. The last row is
    // format 1, mode 1, so 65536 + 1 = 65537; the hole at mode 1 of format 0 shows as the jump
    // from 0 to 2.
    EXPECT_EQ(itemData(d, RESOLUTION_LIST), (std::vector<int>{0, 2, 65536, 65537}));
    EXPECT_EQ(d.selection(RESOLUTION_LIST), 0);

    // The window entry has no modes, so the list is emptied as well as disabled. Choosing Screen B
    // again afterwards must fill it afresh.
    dialog.choose(DISPLAY_LIST, L"Run in a window");
    EXPECT_FALSE(d.isEnabled(RESOLUTION_LIST));
    EXPECT_EQ(d.count(RESOLUTION_LIST), 0);

    dialog.choose(DISPLAY_LIST, L"Screen B");
    dialog.choose(RESOLUTION_LIST, L"1024 x 768 16");
    dialog.go();
    ASSERT_TRUE(d.ended);
    // Go takes the packed 65537 apart again into mode 1 and format 1, and a real display clears
    // Windowed.
    EXPECT_EQ(context->get(Windowed), 0);
    EXPECT_EQ(context->get(Adapter), 1);
    EXPECT_EQ(context->get(Mode), 1);
    EXPECT_EQ(context->get(Format), 1);
}

// A new key lives in the open dialog until Go. The test switches to another action and back to
// show that the pending key belongs to its action and not to the key list, which is shared by
// them.
TEST_F(UserDialogTest, RebindingActionThreeToF) {
    OpenDialog dialog;
    DialogModel& d = dialog.model;
    dialog.input.focus(ACTION_LIST);
    dialog.input.key(KEY_DOWN, 0);
    dialog.input.key(KEY_DOWN, 0);
    dialog.input.key(KEY_DOWN, 0);
    // Position 3 is also action 3, "Step right", whose key D has the number 3.
    EXPECT_EQ(d.selection(ACTION_LIST), 3);
    EXPECT_EQ(selectedText(d, KEY_LIST), L"D");

    // The argument false asks for the next control, not the previous one; from the action list
    // that is the key list.
    dialog.input.tab(false);
    ASSERT_EQ(dialog.input.focused(), KEY_LIST);
    dialog.input.key(GameKey('f'), 0); // the next key whose name starts with F
    EXPECT_EQ(selectedText(d, KEY_LIST), L"F");

    dialog.choose(ACTION_LIST, L"Walk forward");
    EXPECT_EQ(selectedText(d, KEY_LIST), L"W") << "another action shows its own key";
    dialog.choose(ACTION_LIST, L"Step right");
    EXPECT_EQ(selectedText(d, KEY_LIST), L"F") << "the new key is kept until Go";
    EXPECT_EQ(context->binding(3), 3) << "nothing is written before Go";

    dialog.go();
    ASSERT_TRUE(d.ended);
    // F is 5 when A is 0. Action 0 keeps its W (22), so writing the bindings back changes just the
    // action that was edited.
    EXPECT_EQ(context->binding(3), 5);
    EXPECT_EQ(context->binding(0), 22);
    EXPECT_EQ(context->binding(13), NO_KEY) << "an action without a key keeps none";
}

// The notice at the foot names the keys bound when the dialog opens: after a Go that re-binds the
// disc key, the next opening names the new key.
TEST_F(UserDialogTest, TheNoticeNamesTheBoundKeys) {
    // Collects the notice lines from top to bottom, so that the whole notice can be compared at
    // once.
    auto notice = [](DialogModel& d) {
        std::vector<std::wstring> lines;
        for (int i = 0; i < KEY_HELP_LINES; ++i)
            lines.push_back(d.keyHelpLine(i)->text);
        return lines;
    };
    context->setBinding(27, 79); // a key on an unlisted action stays where it is
    {
        // The inner block ends this dialog before the next one opens. The second opening is what
        // has to read the new bindings back from the store.
        OpenDialog dialog;
        // The four answers are on neighbouring digits here, which the notice shortens to "1 to 4".
        // Once Answer 4 moves to 0 the run is broken, and the last line has to name the four keys
        // one by one.
        EXPECT_EQ(notice(dialog.model),
                  (std::vector<std::wstring>{L"Walk with W, S, A and D; look with the mouse.",
                                             L"F shows the HUD, Q switches the flashlight.",
                                             L"R examines; Y selects a disc, T turns it.",
                                             L"Answer the riddles with the keys 1 to 4."}));
        dialog.choose(ACTION_LIST, L"Turn the selected disc");
        dialog.choose(KEY_LIST, L"G");
        dialog.choose(ACTION_LIST, L"Answer 4");
        dialog.choose(KEY_LIST, L"0");
        dialog.go();
        ASSERT_TRUE(dialog.model.ended);
    }
    // Turning the disc is action 6 and G is key 6, so the two numbers agree by chance: the first
    // is an action, the second a key.
    EXPECT_EQ(context->binding(6), 6);
    EXPECT_EQ(context->binding(27), 79);
    OpenDialog dialog;
    const std::vector<std::wstring> lines = notice(dialog.model);
    EXPECT_EQ(lines[2], L"R examines; Y selects a disc, G turns it.");
    EXPECT_EQ(lines[3], L"Answer the riddles with the keys 1, 2, 3 and 0.");
}

// The dialog that F1 brings up during play says, where the player decides, what Go will do: the
// rooms start again while the clock runs on. At the start (and after a Cancel) it says how to come
// back.
TEST_F(UserDialogTest, DuringPlayTheFootSaysGoRestartsTheRoomsAndTheTimeRunsOn) {
    const auto foot = [](DialogModel& d) { return d.staticAt(RETURN_NOTICE_TOP)->text; };
    const std::wstring comeBack = L"Press F1 in the game to come back here.";
    {
        OpenDialog dialog;
        EXPECT_EQ(foot(dialog.model), comeBack);
    } // cancelled: the game never started
    {
        // Opened after a Cancel, the foot still gives the first text. It is the Go in this block
        // that starts play and changes the text for the openings that follow.
        OpenDialog dialog;
        EXPECT_EQ(foot(dialog.model), comeBack);
        dialog.go();
        ASSERT_TRUE(dialog.model.ended);
    }
    // The first pass closes without Go, so the second one shows that a Cancel during play does not
    // bring the first text back.
    for (int f1 = 0; f1 < 2; ++f1) {
        OpenDialog dialog;
        EXPECT_EQ(foot(dialog.model), L"Go restarts the puzzles and riddles, not the clock.");
    }
}

// A sound whose file is not in the folder shows no file and keeps its own, so the game reports
// that file instead of playing another in its place; the player may still choose one.
TEST_F(UserDialogTest, SoundFilesAreListedByNameAndAMissingFileIsKept) {
    // The names mix upper and lower case because the list sorts without regard to case: by
    // character code "Zed.wav" would come first, but it is expected last.
    makeSoundFiles({"gameover.wav", "Zed.wav", "background.wav", "alarm.wav"});
    // A directory whose name ends like a sound file must not be offered, since there is nothing in
    // it to play.
    std::filesystem::create_directories("resources/audio/folder.wav");
    context->setString(SoundFiles, 1, L"missing.wav");
    context->setString(SoundFiles, 4, L"gone.wav");
    context->setString(SoundFiles, 5, L"GAMEOVER.wav"); // the files are matched exactly

    OpenDialog dialog;
    DialogModel& d = dialog.model;
    EXPECT_EQ(
        itemTexts(d, SOUND_FILE_LIST),
        (std::vector<std::wstring>{L"alarm.wav", L"background.wav", L"gameover.wav", L"Zed.wav"}));
    EXPECT_TRUE(d.isEnabled(SOUND_FILE_LIST));
    EXPECT_EQ(selectedText(d, SOUND_LIST), L"Background");
    EXPECT_EQ(selectedText(d, SOUND_FILE_LIST), L"background.wav");

    // Sound 1 is stored as "missing.wav", which is not in the folder, so the file list has no
    // selection at all. Were the first file selected instead, Go would quietly replace the stored
    // name.
    dialog.choose(SOUND_LIST, L"Discrete");
    EXPECT_EQ(d.selection(SOUND_FILE_LIST), LIST_ERROR) << "no file stands in for a missing one";
    dialog.choose(SOUND_LIST, L"Object");
    dialog.choose(SOUND_FILE_LIST, L"Zed.wav");
    // Sound 4 also has a missing file, but here the player picks another. This is the contrast to
    // sound 1, which is looked at and left alone.
    dialog.choose(SOUND_LIST, L"Local Right");
    EXPECT_EQ(d.selection(SOUND_FILE_LIST), LIST_ERROR);
    dialog.choose(SOUND_FILE_LIST, L"alarm.wav");

    dialog.go();
    ASSERT_TRUE(d.ended);
    EXPECT_STREQ(context->getString(SoundFiles, 0), L"background.wav");
    EXPECT_STREQ(context->getString(SoundFiles, 1), L"missing.wav");
    EXPECT_STREQ(context->getString(SoundFiles, 2), L"Zed.wav");
    EXPECT_STREQ(context->getString(SoundFiles, 4), L"alarm.wav") << "the player's choice";
    // The stored name differs from the existing "gameover.wav" in case alone. It counts as missing
    // and comes through Go with its spelling unchanged.
    EXPECT_STREQ(context->getString(SoundFiles, 5), L"GAMEOVER.wav");
    EXPECT_TRUE(recordedBoxes.empty()) << "the game reports the missing file when it plays it";
}

// A file name that is not UTF-8 is listed with U+FFFD for its stray bytes, and the name stored
// for the game still opens that file.
TEST_F(UserDialogTest, AFileNameThatIsNotUtf8IsListedReadablyAndKeepsItsBytes) {
    // The underscore ends the hex escape. A letter from a to f straight after \xE9 would be read
    // as a further hex digit, and the name would no longer hold the byte E9.
    makeSoundFiles({"a\xE9_background.wav", "b.wav"});
    OpenDialog dialog;
    DialogModel& d = dialog.model;
    ASSERT_EQ(d.count(SOUND_FILE_LIST), 2);
    // EF BF BD is U+FFFD in UTF-8, so the one stray byte becomes one visible replacement
    // character.
    EXPECT_EQ(narrow(d.itemText(SOUND_FILE_LIST, 0)), "a\xEF\xBF\xBD_background.wav")
        << "as the list shows it";
    // Chosen by position, since the text in the list is not the name of the file. Position 0 is
    // this file because "a" sorts before "b".
    dialog.input.choose(SOUND_FILE_LIST, 0);
    dialog.go();
    ASSERT_TRUE(d.ended);
    const std::wstring stored = context->getString(SoundFiles, 0);
    // The way the name takes afterwards: the stored wide string is joined to the directory, and
    // filePath() turns the backslashes into slashes and gives back the byte E9. A name stored as
    // displayed would lead to a file that does not exist.
    const std::string path = filePath((L"resources\\audio\\" + stored).c_str());
    EXPECT_EQ(path, "resources/audio/a\xE9_background.wav");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST_F(UserDialogTest, EmptyOrMissingAudioDirectoryKeepsTheSoundFiles) {
    for (const bool directoryExists : {true, false}) {
        SCOPED_TRACE(directoryExists ? "empty directory" : "no directory");
        // Clears what the previous pass left, so that the second pass really runs without a
        // directory. An empty and an absent directory must look the same to the player: an empty,
        // disabled file list and no error box.
        std::filesystem::remove_all("resources");
        if (directoryExists)
            std::filesystem::create_directories("resources/audio");
        OpenDialog dialog;
        DialogModel& d = dialog.model;
        EXPECT_EQ(d.count(SOUND_FILE_LIST), 0);
        EXPECT_FALSE(d.isEnabled(SOUND_FILE_LIST));
        EXPECT_EQ(d.count(SOUND_LIST), SOUND_COUNT);
        dialog.go();
        ASSERT_TRUE(d.ended);
        // With no file selected, Go leaves the stored names as they were. Writing an empty choice
        // here would lose the sounds' default files.
        EXPECT_STREQ(context->getString(SoundFiles, 0), L"background.wav");
        EXPECT_STREQ(context->getString(SoundFiles, 3), L"tolmer__rip_tear_FLESH_.wav");
        EXPECT_TRUE(recordedBoxes.empty());
    }
}

TEST_F(UserDialogTest, SecondControllerListsItsButtonsAndStoresTheButtonIndex) {
    machine = twoControllers();
    OpenDialog dialog;
    DialogModel& d = dialog.model;
    EXPECT_EQ(itemTexts(d, CONTROLLER_LIST),
              (std::vector<std::wstring>{L"No Controller", L"Pad One", L"Pad Two"}));
    // As with the displays, the data is the controller's index and -1 stands for none, so Pad Two
    // is 1 although it is third in the list.
    EXPECT_EQ(itemData(d, CONTROLLER_LIST), (std::vector<int>{-1, 0, 1}));
    EXPECT_EQ(selectedText(d, CONTROLLER_LIST), L"No Controller");
    EXPECT_FALSE(d.isEnabled(TRIGGER_LIST));

    dialog.choose(CONTROLLER_LIST, L"Pad Two");
    EXPECT_EQ(itemTexts(d, TRIGGER_LIST), (std::vector<std::wstring>{L"Button 2", L"Button 5"}));
    EXPECT_EQ(itemData(d, TRIGGER_LIST), (std::vector<int>{2, 5}));
    EXPECT_TRUE(d.isEnabled(TRIGGER_LIST));
    EXPECT_TRUE(d.isEnabled(REVERSE_BOX));
    EXPECT_TRUE(d.isEnabled(Z_AXIS_BOX));

    // The second entry of the list is button 5. The store must receive 5, the item's data, and not
    // the position 1.
    dialog.choose(TRIGGER_LIST, L"Button 5");
    dialog.input.focus(REVERSE_BOX);
    dialog.input.key(KEY_SPACE, 0);
    EXPECT_TRUE(d.isChecked(REVERSE_BOX));
    dialog.go();
    ASSERT_TRUE(d.ended);
    EXPECT_EQ(context->get(Controller), 1);
    EXPECT_EQ(context->get(Trigger), 5);
    // Only the reversed axis is set, which gives 4; the 1 for "no controller" is gone because a
    // pad was chosen.
    EXPECT_EQ(context->get(ControllerFlags), 4);
}

TEST_F(UserDialogTest, ReopeningPreselectsTheLastChoices) {
    makeSoundFiles({"a.wav", "b.wav"});
    machine = twoScreens();
    const Machine pads = twoControllers();
    machine.controllers = pads.controllers;
    machine.buttons = pads.buttons;
    {
        OpenDialog dialog;
        dialog.choose(DISPLAY_LIST, L"Screen B");
        dialog.choose(RESOLUTION_LIST, L"640 x 480 16");
        dialog.choose(ACTION_LIST, L"Information panel");
        dialog.choose(SOUND_LIST, L"Local Left");
        dialog.choose(CONTROLLER_LIST, L"Pad Two");
        dialog.choose(TRIGGER_LIST, L"Button 5");
        dialog.input.toggle(REVERSE_BOX);
        dialog.input.toggle(Z_AXIS_BOX);
        dialog.go();
        ASSERT_TRUE(dialog.model.ended);
        // Both boxes together give 4 + 2 = 6.
        EXPECT_EQ(context->get(ControllerFlags), 6);
    }
    // The enumeration after the reset spells the names differently: remembered texts are matched
    // ignoring case.
    machine.adapters[1] = L"SCREEN B";
    machine.controllers[1] = L"pad two";
    OpenDialog dialog;
    DialogModel& d = dialog.model;
    // The machine is interrogated once per opening, which is why the names changed above reach the
    // second dialog.
    EXPECT_EQ(engine.interrogations, 2);
    EXPECT_EQ(selectedText(d, DISPLAY_LIST), L"SCREEN B");
    EXPECT_EQ(selectedText(d, RESOLUTION_LIST), L"640 x 480 16");
    // Remembered as a position: "Information panel" is entry 4. The key list follows it and shows
    // F, the key of that action.
    EXPECT_EQ(d.selection(ACTION_LIST), 4);
    EXPECT_EQ(selectedText(d, KEY_LIST), L"F");
    EXPECT_EQ(d.selection(SOUND_LIST), 3);
    EXPECT_EQ(selectedText(d, CONTROLLER_LIST), L"pad two");
    EXPECT_EQ(selectedText(d, TRIGGER_LIST), L"Button 5");
    EXPECT_TRUE(d.isChecked(REVERSE_BOX));
    EXPECT_TRUE(d.isChecked(Z_AXIS_BOX));
    EXPECT_TRUE(d.isEnabled(GO_BUTTON));

    // Choosing the first controller offers its own first button, not the remembered one.
    dialog.choose(CONTROLLER_LIST, L"Pad One");
    // Pad One has buttons 0 and 1, so the remembered button 5 could not be selected there. The
    // trigger is remembered for the pad it was chosen on.
    EXPECT_EQ(selectedText(d, TRIGGER_LIST), L"Button 0");
}

TEST_F(UserDialogTest, CancelWritesNothing) {
    makeSoundFiles({"a.wav", "b.wav"});
    machine = twoScreens();
    machine.controllers = twoControllers().controllers;
    machine.buttons = twoControllers().buttons;
    context->set(Windowed, 1);
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types, and the loop could not deduce one type for its list.
    for (const auto cancel : {+[](OpenDialog& o) { o.input.key(KEY_ESCAPE, 0); },
                              +[](OpenDialog& o) { o.input.press(CANCEL_BUTTON); }}) {
        OpenDialog dialog;
        // The steps below leave a pending change in the display, sound, controller and captions
        // parts, so that a Cancel which wrote one of them would be caught by the checks after it.
        // Both ways of cancelling run on the same store, so a leak from the first would also show
        // in the second.
        dialog.choose(DISPLAY_LIST, L"Screen B");
        dialog.choose(ACTION_LIST, L"Walk forward");
        dialog.input.tab(false);
        dialog.input.key(KEY_END, 0);
        dialog.choose(SOUND_FILE_LIST, L"b.wav");
        dialog.choose(CONTROLLER_LIST, L"Pad One");
        dialog.input.toggle(CAPTIONS_BOX);
        cancel(dialog);
        ASSERT_TRUE(dialog.model.ended);
        // A Cancel ends the dialog with 0, where Go ends it with 1; the caller can tell them apart
        // by this result.
        EXPECT_EQ(dialog.model.result, 0);
        EXPECT_TRUE(dialogFirstFocus());
        EXPECT_EQ(context->get(Windowed), 1);
        EXPECT_EQ(context->get(Adapter), 0);
        EXPECT_EQ(context->get(Controller), 0);
        EXPECT_EQ(context->get(ControllerFlags), 0);
        EXPECT_EQ(context->get(Captions), 1);
        EXPECT_EQ(context->binding(0), 22);
        EXPECT_STREQ(context->getString(SoundFiles, 0), L"background.wav");
    }
    // Nor is anything remembered: the next opening shows the defaults again.
    OpenDialog dialog;
    EXPECT_EQ(selectedText(dialog.model, DISPLAY_LIST), L"Run in a window");
    EXPECT_EQ(selectedText(dialog.model, CONTROLLER_LIST), L"No Controller");
}

TEST_F(UserDialogTest, KeyboardMovesThroughTheEnabledControlsInTabOrder) {
    machine.controllers = twoControllers().controllers;
    machine.buttons = twoControllers().buttons;
    makeSoundFiles({"a.wav"});
    OpenDialog dialog;
    std::vector<int> order;
    // Twelve controls are enabled, so fifteen steps go once round and three further, which shows
    // the wrap from Cancel back to the display list. The focus is noted before each Tab, so the
    // first entry is where the dialog starts.
    for (int i = 0; i < 15; ++i) {
        order.push_back(dialog.input.focused());
        dialog.input.key(KEY_TAB, 0);
    }
    // The resolution list (a window is chosen), the trigger list and both boxes (no controller)
    // are disabled and skipped.
    EXPECT_EQ(order,
              (std::vector<int>{DISPLAY_LIST, ACTION_LIST, KEY_LIST, SOUND_LIST, SOUND_FILE_LIST,
                                CONTROLLER_LIST, CAPTIONS_BOX, VOLUME_SLIDER, SENSITIVITY_SLIDER,
                                INVERT_MOUSE_BOX, GO_BUTTON, CANCEL_BUTTON, DISPLAY_LIST,
                                ACTION_LIST, KEY_LIST}));
    dialog.input.focus(DISPLAY_LIST);
    // Shift reverses the direction, and from the first control it wraps to the last.
    dialog.input.key(KEY_TAB, MODIFIER_SHIFT);
    EXPECT_EQ(dialog.input.focused(), CANCEL_BUTTON);

    // With a controller chosen from the keyboard, its trigger list and boxes join the order.
    dialog.input.focus(CONTROLLER_LIST);
    // Moving the selection with an arrow counts as choosing: it enables the dependent controls
    // just as the pointer's choice does, and the Tabs below can then reach them.
    dialog.input.key(KEY_DOWN, 0);
    EXPECT_EQ(selectedText(dialog.model, CONTROLLER_LIST), L"Pad One");
    dialog.input.key(KEY_TAB, 0);
    EXPECT_EQ(dialog.input.focused(), TRIGGER_LIST);
    dialog.input.key(KEY_TAB, 0);
    EXPECT_EQ(dialog.input.focused(), REVERSE_BOX);
    // From the reverse box this Tab goes on to the Z axis box, so the space ticks that one and
    // must leave the reverse box alone.
    dialog.input.key(KEY_TAB, 0);
    dialog.input.key(KEY_SPACE, 0);
    EXPECT_TRUE(dialog.model.isChecked(Z_AXIS_BOX));
    EXPECT_FALSE(dialog.model.isChecked(REVERSE_BOX));

    // Enter on the focused Cancel button cancels rather than pressing the default button.
    dialog.input.focus(CANCEL_BUTTON);
    dialog.input.key(KEY_RETURN, 0);
    ASSERT_TRUE(dialog.model.ended);
    EXPECT_EQ(dialog.model.result, 0);
}

// A focused slider moves a step per arrow, to its ends with Home and End, never past them; Go
// hands its value to the store.
TEST_F(UserDialogTest, ArrowsMoveAFocusedSliderWithinItsRange) {
    OpenDialog dialog;
    // The cases run in this order on one dialog, each starting where the last one left its slider.
    // The volume moves by 5: three steps down give 85, Home gives 0, two more steps down stay at
    // 0, and eleven up give 55. Reordering or inserting a case changes the values expected after
    // it.
    const struct {
        int slider;
        GameKey key;
        int presses;
        int value;
    } cases[] = {
        {VOLUME_SLIDER, KEY_LEFT, 3, 85},        {VOLUME_SLIDER, KEY_HOME, 1, 0},
        {VOLUME_SLIDER, KEY_DOWN, 2, 0},         {VOLUME_SLIDER, KEY_UP, 11, 55},
        {SENSITIVITY_SLIDER, KEY_RIGHT, 2, 150}, {SENSITIVITY_SLIDER, KEY_END, 1, 400},
        {SENSITIVITY_SLIDER, KEY_RIGHT, 1, 400}, {SENSITIVITY_SLIDER, KEY_LEFT, 20, 25},
    };
    // The key must be reported as handled even when the slider is at its end and does not move.
    // Twenty steps down from 400 run into the low end of the sensitivity, which is 25 and not 0.
    for (const auto& c : cases) {
        dialog.input.focus(c.slider);
        for (int i = 0; i < c.presses; ++i)
            EXPECT_TRUE(dialog.input.key(c.key, 0));
        EXPECT_EQ(dialog.model.value(c.slider), c.value) << c.slider << " key " << c.key;
    }
    dialog.go();
    EXPECT_EQ(context->get(MasterVolume), 55);
    EXPECT_EQ(context->get(MouseSensitivity), 25);
}

TEST_F(UserDialogTest, EnterDoesNothingWhileGoIsDisabled) {
    machine.adapters = {L"Bare Screen"}; // an adapter without modes
    machine.modeCount = 1;
    machine.formatCount = 1;
    OpenDialog dialog(false);
    // Set directly on the model, so no choice is handled yet. The first focus then finds an
    // adapter without modes and leaves Go disabled, and Enter must not get past a disabled default
    // button.
    dialog.model.select(DISPLAY_LIST, 0);
    dialog.input.focusFirst();
    EXPECT_FALSE(dialog.model.isEnabled(GO_BUTTON));
    dialog.input.key(KEY_RETURN, 0);
    EXPECT_FALSE(dialog.model.ended);
}

// Every failure of the dialog: the "Dialog Error" box over the open dialog, and the log line.
struct FailureCase {
    // Names the case in the trace, since the cases share the same checks.
    const char* name;
    const wchar_t* message;
    // Gets a dialog that has not had its first focus, and must bring about exactly one error,
    // because the test expects a single box and a single log line.
    void (*provoke)(OpenDialog& dialog);
    // False where the first focus itself fails, as that is the step which would have enabled Go.
    bool goEnabledAfter;
    // True where Go reports the error but carries on with a fallback and closes the dialog, with
    // the result 1 of an ordinary Go.
    bool endedAfter;
};

TEST_F(UserDialogTest, EveryFailureIsShownAndLogged) {
    const FailureCase cases[] = {
        {"resolutions without a display", L"UserDialog::30 No adapter selected",
         [](OpenDialog& o) {
             // A selection of -1 means that nothing is selected. It is set before the first focus,
             // which is then the step that fails.
             o.model.select(DISPLAY_LIST, -1);
             o.input.focusFirst();
         },
         false, false},
        {"an adapter without modes", L"UserDialog::31 Selected display has no available modes",
         [](OpenDialog& o) {
             // Looked up by its text, because the position depends on the adapters added to the
             // machine below.
             o.model.select(DISPLAY_LIST, o.model.findExact(DISPLAY_LIST, L"Bare Screen"));
             o.input.focusFirst();
         },
         false, false},
        {"an action event without an action", L"UserDialog::41 Action selection failed",
         [](OpenDialog& o) {
             // The first focus succeeds here and enables Go; the error comes afterwards, when
             // focusing the action list makes the dialog look up a selection that is not there.
             o.input.focusFirst();
             o.model.select(ACTION_LIST, -1);
             o.input.focus(ACTION_LIST);
         },
         true, false},
        {"a sound event without a sound", L"UserDialog::42 Sound selection failed",
         [](OpenDialog& o) {
             o.input.focusFirst();
             o.model.select(SOUND_LIST, -1);
             o.input.focus(SOUND_LIST);
         },
         true, false},
        {"Go without a display", L"UserDialog::50 No display adapter selected",
         [](OpenDialog& o) {
             // Go has to be enabled before the selection is taken away, or pressing it would not
             // reach the check for the display.
             o.input.focusFirst();
             o.model.select(DISPLAY_LIST, -1);
             o.go();
         },
         true, false},
        {"Go without a resolution", L"UserDialog::51 Resolution selection failed",
         [](OpenDialog& o) {
             o.input.focusFirst();
             // Choosing the screen fills the resolution list and selects an entry, so the
             // selection must be removed after this and not before.
             o.choose(DISPLAY_LIST, L"Screen A");
             o.model.select(RESOLUTION_LIST, -1);
             o.go();
         },
         true, true},
        {"Go without a controller", L"UserDialog::54 Controller selection failed",
         [](OpenDialog& o) {
             o.input.focusFirst();
             o.model.select(CONTROLLER_LIST, -1);
             o.go();
         },
         true, false},
        {"Go on a controller without buttons", L"UserDialog::55 Trigger selection failed",
         [](OpenDialog& o) {
             o.input.focusFirst();
             // Mute Pad is controller 1, and the machine's single button row belongs to controller
             // 0. Its trigger list is therefore empty and Go finds no button to store.
             o.choose(CONTROLLER_LIST, L"Mute Pad");
             o.go();
         },
         true, true},
    };
    machine = twoScreens();
    machine.adapters.push_back(L"Bare Screen");
    machine.controllers = {L"Pad One", L"Mute Pad"};
    machine.buttons = {{0, 3, L"Button 3"}};

    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The boxes, the log and the store outlive a single dialog, so they are put back for each
        // case. Otherwise a box or log line of the previous case would be counted in this one.
        recordedBoxes.clear();
        std::filesystem::remove("error.log");
        // No button in the machine has the number 9, so a 0 found after the loop must have been
        // written by Go.
        context->set(Trigger, 9);
        context->set(Windowed, 0);
        context->set(Adapter, 1);
        OpenDialog dialog(false);
        c.provoke(dialog);
        // Stops the test if there is no box, as the checks below read the first one.
        ASSERT_EQ(recordedBoxes.size(), 1u);
        EXPECT_EQ(recordedBoxes[0].caption, L"Dialog Error");
        EXPECT_EQ(recordedBoxes[0].text, c.message);
        EXPECT_EQ(logLines(), std::vector<std::wstring>{c.message});
        EXPECT_EQ(dialog.model.isEnabled(GO_BUTTON), c.goEnabledAfter);
        EXPECT_EQ(dialog.model.ended, c.endedAfter);
        // The result stays 0 while the dialog is open, so it agrees with whether the dialog has
        // ended.
        EXPECT_EQ(dialog.model.result, c.endedAfter ? 1 : 0);
    }
    // What the failing "Go"s still did: a missing resolution falls back to the window, and a
    // controller without buttons uses button 0 (both were the last cases of their kind above).
    EXPECT_EQ(context->get(Trigger), 0);
    EXPECT_EQ(context->get(Controller), 1);
}

// Go handles its parts separately. A failure in the display part keeps the dialog open, yet the
// keys, the sounds and the controller are still written, so a later Cancel does not undo them.
TEST_F(UserDialogTest, FailedGoStillWritesKeysAndSoundsButNotTheFailedPart) {
    makeSoundFiles({"a.wav", "b.wav"});
    machine = twoScreens();
    context->set(Windowed, 1);
    context->set(Controller, 4);
    OpenDialog dialog;
    dialog.choose(ACTION_LIST, L"Walk forward");
    dialog.choose(KEY_LIST, L"Space");
    dialog.choose(SOUND_FILE_LIST, L"b.wav");
    dialog.choose(DISPLAY_LIST, L"Screen A");
    // Removed after Screen A was chosen. Windowed was 1 before, and had Go written that choice it
    // would now be 0.
    dialog.model.select(DISPLAY_LIST, -1); // the display part fails
    dialog.go();
    EXPECT_FALSE(dialog.model.ended);
    EXPECT_EQ(context->get(Windowed), 1) << "nothing of the display part is written";
    // Space is key 48, in place of the W (22) that action 0 starts with.
    EXPECT_EQ(context->binding(0), 48);
    EXPECT_STREQ(context->getString(SoundFiles, 0), L"b.wav");
    // The 4 set above is replaced by 0, and the flags become 1, because no controller is selected.
    EXPECT_EQ(context->get(Controller), 0) << "the controller part succeeded and was written";
    EXPECT_EQ(context->get(ControllerFlags), 1);
}

TEST_F(UserDialogTest, TooLongAudioDirectoryNameListsNoFiles) {
    makeSoundFiles({"a.wav"});
    // "resources\\audio" is 15 characters, the doubled backslash counting as one, and 15 + 238 =
    // 253, one more than is accepted.
    const std::wstring longName = L"resources\\audio" + std::wstring(238, L'x'); // 253 characters
    setSoundDirectory(longName.c_str());
    OpenDialog dialog;
    // The error appears while the dialog opens, before anything is chosen. The dialog still works
    // afterwards: the sounds are listed, just without files.
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].caption, L"Dialog Error");
    EXPECT_EQ(recordedBoxes[0].text, L"UserDialog::10 Audio Directory name is too long");
    EXPECT_EQ(logLines(),
              std::vector<std::wstring>{L"UserDialog::10 Audio Directory name is too long"});
    EXPECT_EQ(dialog.model.count(SOUND_FILE_LIST), 0);
    EXPECT_EQ(dialog.model.count(SOUND_LIST), SOUND_COUNT);

    // 252 characters is still a name that can be listed.
    recordedBoxes.clear();
    setSoundDirectory(longName.substr(0, 252).c_str());
    OpenDialog shorter;
    // The shortened name passes the length check, and that there is no such directory is not
    // reported, as with a missing audio directory of ordinary length.
    EXPECT_TRUE(recordedBoxes.empty());
}

TEST_F(UserDialogTest, ErrorsOutsideTheOpenDialogOnlyReachTheLog) {
    // This model is filled from the template but never opened as a dialog. The same missing action
    // that shows a box over an open dialog must leave nothing but the log line here.
    DialogModel closed = dialogTemplate();
    closed.select(ACTION_LIST, -1);
    userDialog->showKey(&closed);
    EXPECT_TRUE(recordedBoxes.empty());
    EXPECT_EQ(logLines(), std::vector<std::wstring>{L"UserDialog::41 Action selection failed"});
}

TEST_F(UserDialogTest, CreateUserDialogReturnsTheOneDialog) {
    // Hands back the dialog that the fixture already holds instead of making a second one, so its
    // state is shared by whoever asks for it.
    EXPECT_EQ(CreateUserDialog(nullptr, context), userDialog);
    EXPECT_EQ(UserDialogAddress(), userDialog);
}

// Events are told apart by the window id they carry, which sits in a different member of the
// SDL_Event union for each type. An event of the game window must be refused, or the dialog would
// take input and closings meant for the game.
TEST(DialogEvents, OnlyTheDialogWindowsOwnEventsAreTheDialogs) {
    const Uint32 dialogId = 7;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = dialogId;
    EXPECT_TRUE(isDialogEvent(event, dialogId));
    event.window.windowID = 3; // the game window's focus, size and close
    EXPECT_FALSE(isDialogEvent(event, dialogId));

    // Starts again from a fresh event, so that the id set for the previous type does not carry
    // over into this one.
    event = SDL_Event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = dialogId;
    EXPECT_TRUE(isDialogEvent(event, dialogId));
    event.key.windowID = 3;
    EXPECT_FALSE(isDialogEvent(event, dialogId));

    event = SDL_Event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.windowID = dialogId;
    EXPECT_TRUE(isDialogEvent(event, dialogId));

    event = SDL_Event{};
    // SDL_QUIT concerns the whole program and names no window, so it can't belong to the dialog.
    event.type = SDL_QUIT;
    EXPECT_FALSE(isDialogEvent(event, dialogId));
    event.type = SDL_USEREVENT; // the engine's posted messages
    EXPECT_FALSE(isDialogEvent(event, dialogId));
}

TEST(DialogTemplate, ControlsInTabOrderWithTheirInitialStates) {
    // This is the bare template, before opening has filled the lists, so its states differ from
    // those of an open dialog. The trigger list and its two boxes, for instance, are enabled here
    // and get disabled on opening without a controller.
    const DialogModel d = dialogTemplate();
    EXPECT_EQ(d.caption, L"Group Members: Varrow");
    EXPECT_EQ(d.width, 300);
    EXPECT_EQ(d.height, 290);
    std::vector<int> ids;
    for (const DialogControl& c : d.controls)
        if (c.id != NO_ID)
            ids.push_back(c.id);
    // The order of the controls is the Tab order, so moving a control in the template also moves
    // its stop on the keyboard. Go (104) and Cancel (2) come last in spite of their numbers.
    EXPECT_EQ(ids, (std::vector<int>{102, 103, 106, 105, 111, 112, 107, 108, 109, 110, 113, 114,
                                     115, 116, 104, 2}));
    EXPECT_EQ(d.controls.size(), 16u + 10u + 5u); // controls, labels, notice lines
    // The resolution, key and sound file lists depend on a choice in another list, and Go waits
    // for the first focus, so these four start disabled.
    const std::vector<int> disabled{103, 105, 112, 104};
    for (const DialogControl& c : d.controls) {
        if (c.id == NO_ID)
            continue;
        const bool initiallyDisabled =
            std::find(disabled.begin(), disabled.end(), c.id) != disabled.end();
        EXPECT_EQ(c.enabled, !initiallyDisabled) << c.id;
    }
    // Being the default button is what lets Enter press Go while a list has the focus.
    EXPECT_EQ(d.control(GO_BUTTON)->kind, ControlKind::DEFAULT_BUTTON);
    EXPECT_EQ(d.control(Z_AXIS_BOX)->text, L"Use Z Axis (if available)");
    EXPECT_EQ(d.control(KEY_LIST)->x, 138);
    EXPECT_EQ(d.control(KEY_LIST)->height, 127);
}

} // namespace
