/*
 * Runs the configuration dialog over the shared context: fills its lists, turns the player's
 * choices back into context values and keeps them between runs. show() opens the view and sends
 * INIT_DIALOG; after that DialogProcedure routes each event to the one UserDialog object. Key and
 * file edits wait in the item data of the lists until Go, when store() copies them to the context
 * and then writes the settings file. Display, resolution, controller and trigger are remembered by
 * their text, because their positions can differ at the next enumeration. The file-level variables
 * are shared by the object, the procedure and the free functions.
 */
#include "dialog/UserDialog.h"

#include "core/Error.h"
#include "dialog/DialogView.h"
#include "dialog/Settings.h"
#include "dialog/UserDialogSeam.h"
#include "platform/Events.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr int TEXT_LENGTH = 255;          // characters of a remembered text
constexpr int MAX_DIRECTORY_LENGTH = 252; // room left for "\*" and the terminator
constexpr int MAX_FILE_NAME_LENGTH = 254; // longest name the sound list takes
// Mode and format travel in one item data value, so a mode index must stay below 65536. Mode 3
// with format 2 becomes 3 + 65536 * 2 = 131075, which store() splits again.
constexpr int FORMAT_SHIFT = 65536;       // a resolution's format sits in the high 16 bits
// The three flags are separate bits, so adding them is the same as joining them: reversed Y with
// the Z axis gives 4 + 2 = 6.
constexpr int NO_CONTROLLER_FLAG = 1;
constexpr int Z_AXIS_FLAG = 2;
constexpr int REVERSE_FLAG = 4;
// This label is also the remembered value that selectText looks up, so after a change of wording a
// choice kept under the old one no longer matches it.
constexpr const wchar_t* WINDOW_ITEM = L"Run in a window";
constexpr const wchar_t* NO_CONTROLLER_ITEM = L"No Controller";
// The foot of the dialog when it is opened during play, where the player decides on Go.
constexpr const wchar_t* RESTART_NOTICE = L"Go restarts the puzzles and riddles, not the clock.";

// Set by the constructor and cleared by Delete(); DialogProcedure reaches the object through it.
iUserDialog* dialogAddress = nullptr;
// True until the display list is first focused or changed in an open dialog, which is when the
// resolutions are filled; set back whenever the dialog ends.
bool firstFocus = true;
std::wstring soundDirectory = L"resources\\audio";
std::string settingsPath; // empty: the choices last as long as the process
bool openFailed = false;  // the last show() found no way to open the dialog
// The player chose from the controller list while the dialog was up (not the dialog itself).
bool controllerPicked = false;

// What the dialog asks of the engine before it fills its lists; empty asks nothing.
DisplayInterrogation interrogation;

// Orders names without regard to case, then by exact characters. The second step matters because a
// directory is listed in no fixed order: "Bell.wav" and "bell.wav" tie in lower case, and 'B' (66)
// before 'b' (98) puts "Bell.wav" first every time.
bool lessByName(const std::wstring& a, const std::wstring& b) {
    const auto lower = [](wchar_t c) { return std::towlower(static_cast<wint_t>(c)); };
    const bool less =
        std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                     [&](wchar_t x, wchar_t y) { return lower(x) < lower(y); });
    if (less)
        return true;
    const bool greater =
        std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                     [&](wchar_t x, wchar_t y) { return lower(x) < lower(y); });
    return !greater && a < b; // names that differ only in case keep a fixed order
}

// The names of the files (not directories) of the directory, sorted by name.
std::vector<std::wstring> listFiles(const wchar_t* directory) {
    std::vector<std::wstring> names;
    std::error_code failure;
    std::filesystem::directory_iterator entry(filePath(directory), failure);
    // A directory that cannot be opened counts as an empty one; the error code overload keeps this
    // from throwing.
    if (failure)
        return names;
    for (const std::filesystem::directory_iterator end; entry != end; entry.increment(failure)) {
        if (failure)
            break;
        // When the type of an entry cannot be read, is_directory gives false and the entry is
        // listed as a file.
        std::error_code ignored;
        if (entry->is_directory(ignored))
            continue;
        std::wstring name = fromUtf8(entry->path().filename().string());
        if (static_cast<int>(name.size()) <= MAX_FILE_NAME_LENGTH)
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), lessByName);
    return names;
}

class UserDialog : public iUserDialog {
    Instance const hinstance;
    iContext* const context;
    // Set by populate() and cleared at the end of show(). Besides giving error boxes their owner,
    // a non-null value means that a dialog is up.
    DialogHandle hwnd = nullptr;
    // The four texts outlive each dialog, and the lists are matched against them at the next
    // opening. The extra element is for the terminator.
    wchar_t displayText[TEXT_LENGTH + 1] = {};
    wchar_t resolutionText[TEXT_LENGTH + 1] = {};
    wchar_t controllerText[TEXT_LENGTH + 1] = {};
    wchar_t triggerText[TEXT_LENGTH + 1] = {};
    // The positions last selected at a store, so that the next dialog opens on the same action and
    // sound.
    int actionIndex = 0;
    int soundIndex = 0;
    // The options that belong to controllerText. They can differ from ControllerFlags in the
    // context while an unplugged controller is being kept.
    int controllerFlags = 0;
    // Keeps a later opening during play from reading the file again over the choices now in the
    // context.
    bool settingsAdopted = false;
    bool playing = false; // a Go has started the game: the dialog now comes from F1
    // The remembered controller is not plugged in: it stays the choice until the player picks
    // another.
    bool controllerUnplugged = false;
    // The lines of the settings file this game does not know, written back at every Go.
    std::vector<std::string> otherSettingsLines;

    void showError(const wchar_t* text);
    // Writes the notice lines that name the game's keys from the bindings in the context.
    void showKeyHelp(DialogHandle dialog);
    // The kept choices that still fit this machine become the remembered ones, once, before the
    // lists are first filled.
    void adoptSettings();
    // Writes the settings file; the message when it could not, else empty.
    std::wstring keepSettings() const;
    void adoptPlayerOptions(const Settings& settings);
    // The item of the list whose text matches, or item 0 when none does.
    static void selectText(DialogHandle dialog, int list, const wchar_t* text) {
        const int found = dialog->findExact(list, text);
        dialog->select(list, found == LIST_ERROR ? 0 : found);
    }

public:
    UserDialog(Instance instance, iContext* context_) : hinstance(instance), context(context_) {
        // Until settings are adopted or a Go is stored, the dialog proposes a window and no
        // controller.
        copy(displayText, WINDOW_ITEM, TEXT_LENGTH);
        copy(controllerText, NO_CONTROLLER_ITEM, TEXT_LENGTH);
        dialogAddress = this;
    }
    UserDialog(const UserDialog&) = delete;
    UserDialog& operator=(const UserDialog&) = delete;

    void populate(DialogHandle dialog) override;
    void populateDisplays(DialogHandle dialog) override;
    void populateActions(DialogHandle dialog) override;
    void populateSounds(DialogHandle dialog) override;
    void populateControllers(DialogHandle dialog) override;
    void populateKeys(DialogHandle dialog) override;
    bool show() override;
    bool populateResolutions(DialogHandle dialog) override;
    void populateTriggers(DialogHandle dialog) override;
    void showKey(DialogHandle dialog) override;
    void storeKey(DialogHandle dialog) override;
    void showSoundFile(DialogHandle dialog) override;
    void storeSoundFile(DialogHandle dialog) override;
    bool store(DialogHandle dialog) override;
    void Delete() override;
};

void UserDialog::showError(const wchar_t* text) {
    // The line goes to disk before the box, as every report does.
    logError(text);
    // With no dialog up the message goes to the log alone.
    if (hwnd)
        showErrorBox(hwnd->window, L"Dialog Error", text);
}

// Each part of the settings is optional, and a part that is absent leaves the member or context
// value as it was. It has to run after the interrogation, since the choices are fitted to the
// adapters and controllers the context then holds.
void UserDialog::adoptSettings() {
    // An empty path returns before the flag is set, so a path given later is still adopted at the
    // next opening.
    if (settingsAdopted || settingsPath.empty())
        return;
    settingsAdopted = true;
    Settings settings = loadSettings(settingsPath, *context);
    fitSettings(settings, *context, listFiles(soundDirectory.c_str()));
    otherSettingsLines = std::move(settings.otherLines);
    if (settings.display) {
        copy(displayText, settings.display->display.c_str(), TEXT_LENGTH);
        copy(resolutionText, settings.display->resolution.c_str(), TEXT_LENGTH);
    }
    if (const std::optional<Settings::Controller>& chosen = settings.controller) {
        copy(controllerText, chosen->controller.c_str(), TEXT_LENGTH);
        copy(triggerText, chosen->trigger.c_str(), TEXT_LENGTH);
        // Rebuilds the bits from the two options: reversed without the Z axis gives 4, both give
        // 6.
        controllerFlags = (chosen->reverseY ? REVERSE_FLAG : 0) + (chosen->useZ ? Z_AXIS_FLAG : 0);
    }
    if (settings.captions)
        context->set(Captions, *settings.captions ? 1 : 0);
    adoptPlayerOptions(settings);
    // The place in the vector is the action number, so an empty entry is passed over rather than
    // closed up, and that action keeps its present key.
    for (size_t i = 0; i < settings.bindings.size(); ++i)
        if (settings.bindings[i])
            context->setBinding(static_cast<int>(i), *settings.bindings[i]);
    for (size_t s = 0; s < settings.soundFiles.size(); ++s)
        if (settings.soundFiles[s])
            context->setString(SoundFiles, static_cast<int>(s), settings.soundFiles[s]->c_str());
}

// The values go to the context rather than to the dialog; populate() sets the sliders and the box
// from there once adoptSettings() has returned.
void UserDialog::adoptPlayerOptions(const Settings& settings) {
    if (settings.volume)
        context->set(MasterVolume, *settings.volume);
    if (settings.mouseSensitivity)
        context->set(MouseSensitivity, *settings.mouseSensitivity);
    if (settings.invertMouse)
        context->set(InvertMouse, *settings.invertMouse ? 1 : 0);
}

// Called at the end of store(), when members and context both hold the new choices. Display and
// controller come from the members because the context holds only their indexes, and because an
// unplugged controller survives only in the members.
std::wstring UserDialog::keepSettings() const {
    if (settingsPath.empty())
        return {};
    Settings settings;
    settings.display = Settings::Display{displayText, resolutionText};
    settings.controller =
        Settings::Controller{controllerText, triggerText, (controllerFlags & REVERSE_FLAG) != 0,
                             (controllerFlags & Z_AXIS_FLAG) != 0};
    settings.captions = context->get(Captions) != 0;
    settings.volume = context->get(MasterVolume);
    settings.mouseSensitivity = context->get(MouseSensitivity);
    settings.invertMouse = context->get(InvertMouse) != 0;
    // Goes over every action, not just the named ones in the list, so that the file's entries line
    // up with the action numbers when they are read back.
    for (int i = 0; i < context->get(ActionCount); ++i)
        settings.bindings.emplace_back(context->binding(i));
    for (int s = 0; s < context->get(SoundCount); ++s)
        settings.soundFiles.emplace_back(context->getString(SoundFiles, s));
    settings.otherLines = otherSettingsLines;
    return saveSettings(settingsPath, settings, *context);
}

// The order matters. hwnd comes first so that an error has a window for its box, the settings come
// before the lists that show them, and the actions come before the keys, because populateKeys
// reads the key of the selected action. The resolutions are left to the display list's first focus
// event.
void UserDialog::populate(DialogHandle dialog) {
    hwnd = dialog;
    // A pick made in an earlier dialog must not count in this one, or store() would drop an
    // unplugged controller the player has not touched.
    controllerPicked = false;
    adoptSettings();
    if (DialogControl* const notice = dialog->staticAt(RETURN_NOTICE_TOP); notice && playing)
        notice->text = RESTART_NOTICE;
    populateDisplays(dialog);
    populateActions(dialog);
    populateKeys(dialog);
    populateSounds(dialog);
    populateControllers(dialog);
    dialog->check(CAPTIONS_BOX, context->get(Captions) != 0);
    dialog->setValue(VOLUME_SLIDER, context->get(MasterVolume));
    dialog->setValue(SENSITIVITY_SLIDER, context->get(MouseSensitivity));
    dialog->check(INVERT_MOUSE_BOX, context->get(InvertMouse) != 0);
}

// The item data is the adapter number, with -1 for the window. Adapters without a name are
// skipped, so position and number can differ: names "A", "" and "C" give the data 0, 2 and -1.
void UserDialog::populateDisplays(DialogHandle dialog) {
    dialog->clear(DISPLAY_LIST);
    const int adapters = context->get(AdapterCount);
    for (int a = 0; a < adapters; ++a) {
        const wchar_t* const name = context->getString(Adapters, a);
        if (name[0])
            dialog->add(DISPLAY_LIST, name, a);
    }
    dialog->add(DISPLAY_LIST, WINDOW_ITEM, -1);
    selectText(dialog, DISPLAY_LIST, displayText);
}

// Fills the list for the selected display. DialogProcedure enables Go only when this returns true,
// so a display without a usable mode does not enable it.
bool UserDialog::populateResolutions(DialogHandle dialog) {
    dialog->clear(RESOLUTION_LIST);
    const int display = dialog->selection(DISPLAY_LIST);
    if (display == LIST_ERROR) {
        showError(L"UserDialog::30 No adapter selected");
        return false;
    }
    const int adapter = dialog->itemData(DISPLAY_LIST, display);
    // A window needs no resolution: the empty list is disabled and the result is still a success.
    if (adapter == -1) {
        dialog->enable(RESOLUTION_LIST, false);
        return true;
    }
    const int formats = context->get(FormatCount);
    const int modes = context->get(ModeCount);
    // With the format in the outer loop, the modes of one format stand together in the list.
    for (int f = 0; f < formats; ++f)
        for (int m = 0; m < modes; ++m) {
            // The texts lie in one row by adapter, then mode, then format. With 10 modes and 2
            // formats, adapter 1, mode 3, format 1 is at (1 * 10 + 3) * 2 + 1 = 27. An empty text
            // marks a combination that is not offered.
            const wchar_t* const text =
                context->getString(Modes, (adapter * modes + m) * formats + f);
            if (text[0])
                dialog->add(RESOLUTION_LIST, text, m + FORMAT_SHIFT * f);
        }
    if (dialog->count(RESOLUTION_LIST) == 0) {
        showError(L"UserDialog::31 Selected display has no available modes");
        return false;
    }
    selectText(dialog, RESOLUTION_LIST, resolutionText);
    dialog->enable(RESOLUTION_LIST, true);
    return true;
}

// Each item carries its action's key as data. storeKey changes that copy, and the context's
// binding stays as it is until store().
void UserDialog::populateActions(DialogHandle dialog) {
    dialog->clear(ACTION_LIST);
    // Only the actions that do something have a name: the list stops at the first without one,
    // so that an item's place is its action.
    const int actions = context->get(ActionCount);
    for (int i = 0; i < actions && context->getString(ActionNames, i)[0]; ++i)
        dialog->add(ACTION_LIST, context->getString(ActionNames, i), context->binding(i));
    dialog->select(ACTION_LIST, actionIndex);
    showKeyHelp(dialog);
}

// The numbers are fixed action numbers, so reordering the actions means changing these lines too.
// The keys come from the context, so a key changed in the open dialog shows here only when the
// dialog is next filled after a Go.
void UserDialog::showKeyHelp(DialogHandle dialog) {
    auto key = [this](int action) { return boundKey(context, action); };
    const std::wstring lines[KEY_HELP_LINES] = {
        L"Walk with " + key(0) + L", " + key(1) + L", " + key(2) + L" and " + key(3) +
            L"; look with the mouse.",
        key(4) + L" shows the HUD, " + key(5) + L" switches the flashlight.",
        key(8) + L" examines; " + key(7) + L" selects a disc, " + key(6) + L" turns it.",
        L"Answer the riddles with the keys " + boundKeys(context, 9, 12) + L".",
    };
    for (int i = 0; i < KEY_HELP_LINES; ++i)
        if (DialogControl* const line = dialog->keyHelpLine(i))
            line->text = lines[i];
}

// An item's position is its key number, which showKey and storeKey rely on. For that reason each
// key gets an item, even one whose name is empty.
void UserDialog::populateKeys(DialogHandle dialog) {
    dialog->clear(KEY_LIST);
    const int keys = context->get(KeyCount);
    for (int k = 0; k < keys; ++k)
        dialog->add(KEY_LIST, context->getString(KeyNames, k), 0);
    const int key = dialog->itemData(ACTION_LIST, dialog->selection(ACTION_LIST));
    // A key of -1 has no item, so the first one is shown; the action's item data is not changed by
    // this.
    dialog->select(KEY_LIST, key == -1 ? 0 : key);
    dialog->enable(KEY_LIST, true);
}

// Shows the pending key from the item data, so a change made earlier in this dialog is seen again
// when the player returns to the action.
void UserDialog::showKey(DialogHandle dialog) {
    const int action = dialog->selection(ACTION_LIST);
    if (action == LIST_ERROR) {
        showError(L"UserDialog::41 Action selection failed");
        return;
    }
    dialog->select(KEY_LIST, dialog->itemData(ACTION_LIST, action));
}

// Notes the key for the selected action in the list only; a Cancel therefore loses it and the
// context keeps the old one.
void UserDialog::storeKey(DialogHandle dialog) {
    const int action = dialog->selection(ACTION_LIST);
    const int key = dialog->selection(KEY_LIST);
    if (action != LIST_ERROR && key != LIST_ERROR)
        dialog->setItemData(ACTION_LIST, action, key);
}

// The file list is filled first because each sound's item data is a position in it. Filling the
// file list again later would make those positions point at other files.
void UserDialog::populateSounds(DialogHandle dialog) {
    dialog->clear(SOUND_FILE_LIST);
    // The file list then stays empty, every sound gets LIST_ERROR as its position, and store()
    // leaves the configured files alone.
    if (static_cast<int>(soundDirectory.size()) > MAX_DIRECTORY_LENGTH) {
        showError(L"UserDialog::10 Audio Directory name is too long");
    } else {
        for (const std::wstring& name : listFiles(soundDirectory.c_str()))
            dialog->add(SOUND_FILE_LIST, name.c_str(), 0);
        if (dialog->count(SOUND_FILE_LIST) > 0) {
            dialog->select(SOUND_FILE_LIST, 0);
            dialog->enable(SOUND_FILE_LIST, true);
        }
    }

    dialog->clear(SOUND_LIST);
    const int sounds = context->get(SoundCount);
    const int files = dialog->count(SOUND_FILE_LIST);
    for (int s = 0; s < sounds; ++s) {
        const wchar_t* const configured = context->getString(SoundFiles, s);
        // A sound whose file is not in the folder keeps it and shows no file: the game then
        // reports the missing file once and leaves that sound silent, rather than play another
        // file in its place.
        int position = LIST_ERROR;
        // The match is exact, case included. With the files "bell.wav" and "door.wav", a
        // configured "door.wav" gets position 1 and "Door.wav" gets LIST_ERROR.
        for (int f = 0; f < files; ++f)
            if (std::wstring(dialog->itemText(SOUND_FILE_LIST, f)) == configured) {
                position = f;
                break;
            }
        dialog->add(SOUND_LIST, context->getString(SoundNames, s), position);
    }
    dialog->select(SOUND_LIST, soundIndex);
    dialog->select(SOUND_FILE_LIST, dialog->itemData(SOUND_LIST, soundIndex));
}

void UserDialog::showSoundFile(DialogHandle dialog) {
    const int sound = dialog->selection(SOUND_LIST);
    if (sound == LIST_ERROR) {
        showError(L"UserDialog::42 Sound selection failed");
        return;
    }
    dialog->select(SOUND_FILE_LIST, dialog->itemData(SOUND_LIST, sound));
}

// Keeps the pick as the sound's pending file position; store() turns it into a name.
void UserDialog::storeSoundFile(DialogHandle dialog) {
    const int sound = dialog->selection(SOUND_LIST);
    const int file = dialog->selection(SOUND_FILE_LIST);
    if (sound != LIST_ERROR && file != LIST_ERROR)
        dialog->setItemData(SOUND_LIST, sound, file);
}

// First puts the controls in the state for no controller, then undoes that only if the remembered
// controller is found. Both early returns can therefore leave at once.
void UserDialog::populateControllers(DialogHandle dialog) {
    dialog->clear(CONTROLLER_LIST);
    dialog->select(CONTROLLER_LIST, dialog->add(CONTROLLER_LIST, NO_CONTROLLER_ITEM, -1));
    dialog->check(REVERSE_BOX, false);
    dialog->check(Z_AXIS_BOX, false);
    dialog->enable(TRIGGER_LIST, false);
    dialog->enable(REVERSE_BOX, false);
    dialog->enable(Z_AXIS_BOX, false);

    const int controllers = context->get(ControllerCount);
    bool added = false;
    for (int c = 0; c < controllers; ++c) {
        const wchar_t* const name = context->getString(Controllers, c);
        if (name[0]) {
            dialog->add(CONTROLLER_LIST, name, c);
            added = true;
        }
    }
    // Worked out before the return below, so that it also holds when no controller is plugged in.
    // A remembered "No Controller" finds the first item and does not count as unplugged.
    controllerUnplugged = dialog->findExact(CONTROLLER_LIST, controllerText) == LIST_ERROR;
    if (!added)
        return;

    // A remembered controller that is missing falls back to item 0, "No Controller", whose -1 ends
    // the method just below.
    selectText(dialog, CONTROLLER_LIST, controllerText);
    if (dialog->itemData(CONTROLLER_LIST, dialog->selection(CONTROLLER_LIST)) == -1)
        return;

    populateTriggers(dialog);
    dialog->check(REVERSE_BOX, (controllerFlags & REVERSE_FLAG) != 0);
    dialog->check(Z_AXIS_BOX, (controllerFlags & Z_AXIS_FLAG) != 0);
    dialog->enable(REVERSE_BOX, true);
    dialog->enable(Z_AXIS_BOX, true);
}

// Runs when the dialog is filled and again at each pick from the controller list. The item data is
// the button number, as buttons without a name are skipped.
void UserDialog::populateTriggers(DialogHandle dialog) {
    dialog->clear(TRIGGER_LIST);
    dialog->enable(TRIGGER_LIST, false);
    const int selected = dialog->selection(CONTROLLER_LIST);
    if (selected == LIST_ERROR)
        return;
    const int controller = dialog->itemData(CONTROLLER_LIST, selected);
    if (controller == -1)
        return;

    const int buttons = context->get(TriggerCount);
    for (int b = 0; b < buttons; ++b) {
        // The names lie in one row, TriggerCount for each controller: with 8 of them, button 3 of
        // controller 2 is at 2 * 8 + 3 = 19.
        const wchar_t* const name = context->getString(Triggers, controller * buttons + b);
        if (name[0])
            dialog->add(TRIGGER_LIST, name, b);
    }
    if (dialog->count(TRIGGER_LIST) > 0) {
        // The remembered trigger belongs to the remembered controller; on another one a button of
        // the same name would be a chance match, so the list starts at its first.
        if (equalIgnoringCase(context->getString(Controllers, controller), controllerText))
            selectText(dialog, TRIGGER_LIST, triggerText);
        else
            dialog->select(TRIGGER_LIST, 0);
        dialog->enable(TRIGGER_LIST, true);
    }
    dialog->enable(REVERSE_BOX, true);
    dialog->enable(Z_AXIS_BOX, true);
}

// Copies each section to the context in turn and reports a failed one without stopping. Only the
// display and controller sections decide the result; on false the dialog stays open and the
// settings file is not written.
bool UserDialog::store(DialogHandle dialog) {
    // Display.
    bool displayStored = false;
    const int display = dialog->selection(DISPLAY_LIST);
    if (display == LIST_ERROR) {
        showError(L"UserDialog::50 No display adapter selected");
    } else {
        const int d = dialog->itemData(DISPLAY_LIST, display);
        bool windowed = d == -1;
        int adapter = windowed ? 0 : d;
        int mode = 0;
        int format = 0;
        const int resolution = dialog->selection(RESOLUTION_LIST);
        if (!windowed) {
            // Without a resolution the game gets a window on adapter 0, and this still counts as
            // stored. The adapter's name is remembered all the same, so the next dialog proposes
            // it again.
            if (resolution == LIST_ERROR) {
                showError(L"UserDialog::51 Resolution selection failed");
                windowed = true;
                adapter = 0;
            } else {
                // Undoes the packing of populateResolutions: 131075 gives mode 131075 & 0xFFFF = 3
                // and format 131075 >> 16 = 2.
                const int data = dialog->itemData(RESOLUTION_LIST, resolution);
                mode = data & 0xFFFF;
                format = (data >> 16) & 0xFFFF;
            }
        }
        context->set(Adapter, adapter);
        context->set(Mode, mode);
        context->set(Format, format);
        context->set(Windowed, windowed ? 1 : 0);
        copy(displayText, dialog->itemText(DISPLAY_LIST, display), TEXT_LENGTH);
        // With no resolution selected the earlier text stays, ready for the next time a display's
        // modes are listed.
        if (resolution != LIST_ERROR)
            copy(resolutionText, dialog->itemText(RESOLUTION_LIST, resolution), TEXT_LENGTH);
        displayStored = true;
    }

    // Keys.
    // The actions left out of the list keep their keys.
    const int actions = dialog->count(ACTION_LIST);
    for (int i = 0; i < actions; ++i)
        context->setBinding(i, dialog->itemData(ACTION_LIST, i));
    if (dialog->selection(ACTION_LIST) != LIST_ERROR)
        actionIndex = dialog->selection(ACTION_LIST);

    // Sounds. A sound without a file item (missing from the folder, or an empty folder) keeps its
    // file.
    const int sounds = context->get(SoundCount);
    for (int s = 0; s < sounds; ++s)
        if (const wchar_t* const file =
                dialog->itemText(SOUND_FILE_LIST, dialog->itemData(SOUND_LIST, s)))
            context->setString(SoundFiles, s, file);
    if (dialog->selection(SOUND_LIST) != LIST_ERROR)
        soundIndex = dialog->selection(SOUND_LIST);

    // Controller.
    bool controllerStored = false;
    const int selected = dialog->selection(CONTROLLER_LIST);
    if (selected == LIST_ERROR) {
        showError(L"UserDialog::54 Controller selection failed");
    } else {
        const int c = dialog->itemData(CONTROLLER_LIST, selected);
        const bool none = c == -1;
        // Until the player picks from the list, an unplugged controller stays the one chosen
        // (with its trigger and options); the game runs without a controller meanwhile.
        const bool keepUnplugged = none && controllerUnplugged && !controllerPicked;
        // These zeros go to the context when there is no controller, along with the flag that says
        // so.
        int controller = 0;
        int trigger = 0;
        int triggerPosition = 0;
        bool reverse = false;
        bool useZ = false;
        if (!none) {
            controller = c;
            const int chosen = dialog->selection(TRIGGER_LIST);
            // A missing trigger is reported, but the controller is still stored, with trigger 0.
            if (chosen == LIST_ERROR) {
                showError(L"UserDialog::55 Trigger selection failed");
            } else {
                trigger = dialog->itemData(TRIGGER_LIST, chosen);
                triggerPosition = chosen;
            }
            reverse = dialog->isChecked(REVERSE_BOX);
            useZ = dialog->isChecked(Z_AXIS_BOX);
        }
        // The boxes are read only for a real controller, so without one the flags are exactly 1.
        const int flags = (reverse ? REVERSE_FLAG : 0) + (useZ ? Z_AXIS_FLAG : 0) +
                          (none ? NO_CONTROLLER_FLAG : 0);
        context->set(Controller, controller);
        context->set(Trigger, trigger);
        context->set(ControllerFlags, flags);
        if (!keepUnplugged) {
            controllerFlags = flags;
            copy(controllerText, dialog->itemText(CONTROLLER_LIST, selected), TEXT_LENGTH);
            // An empty trigger list has no text at this position, and the earlier trigger text is
            // then kept.
            if (const wchar_t* const text = dialog->itemText(TRIGGER_LIST, triggerPosition))
                copy(triggerText, text, TEXT_LENGTH);
        }
        controllerStored = true;
    }
    context->set(Captions, dialog->isChecked(CAPTIONS_BOX) ? 1 : 0);
    context->set(MasterVolume, dialog->value(VOLUME_SLIDER));
    context->set(MouseSensitivity, dialog->value(SENSITIVITY_SLIDER));
    context->set(InvertMouse, dialog->isChecked(INVERT_MOUSE_BOX) ? 1 : 0);

    if (!displayStored || !controllerStored)
        return false;
    // The choices hold for this game all the same: the player is told they will not be there
    // at the next start, and plays on.
    if (const std::wstring failure = keepSettings(); !failure.empty())
        showError(failure.c_str());
    // Set only after a complete store, so a dialog reopened before that does not show the restart
    // notice.
    playing = true;
    return true;
}

// Runs a whole dialog and returns once it is closed: true after Go, false after Cancel or when it
// could not open. dialogFailedToOpen() tells those last two apart.
bool UserDialog::show() {
    // One dialog at a time: a second reconfiguration asked for while the dialog is up (F1 on the
    // game window behind it) is turned down, as if cancelled.
    if (hwnd)
        return false;
    (void)hinstance;
    DialogModel dialog = dialogTemplate();
    DialogView view(dialog);
    openFailed = !view.open();
    if (openFailed) {
        // No dialog and perhaps no game window yet: the box stands on its own.
        const std::wstring text =
            L"UserDialog::20 Failed to open the configuration dialog: " + view.failure();
        logError(text.c_str());
        showErrorBox(nullptr, L"Dialog Error", text.c_str());
        firstFocus = true;
        return false;
    }
    // The lists must be filled before any control gets the focus, because the display list's first
    // focus event reads its selection to fill the resolutions.
    DialogProcedure(&dialog, DialogMessage::INIT_DIALOG);
    view.focusFirst();
    view.run();
    view.close();
    // The model is a local of this call, so the pointer must not outlive it; left set, it would
    // also make every later show() return false.
    hwnd = nullptr;
    firstFocus = true;
    return dialog.result == 1;
}

// The object destroys itself, so the caller must not use its pointer afterwards. Clearing the
// address lets CreateUserDialog make a new one.
void UserDialog::Delete() {
    delete this;
    dialogAddress = nullptr;
}

} // namespace

// While a dialog object exists it is returned as it is, and the arguments of the later call are
// ignored.
iUserDialog* CreateUserDialog(Instance instance, iContext* context,
                              DisplayInterrogation interrogate) {
    if (!dialogAddress) {
        interrogation = std::move(interrogate);
        dialogAddress = new UserDialog(instance, context);
    }
    return dialogAddress;
}

iUserDialog* UserDialogAddress() {
    return dialogAddress;
}

bool dialogFirstFocus() {
    return firstFocus;
}

bool dialogFailedToOpen() {
    return openFailed;
}

// Set this before the first dialog is filled. Once settings have been adopted, a new path changes
// only where they are written.
void keepSettingsIn(const std::string& path) {
    settingsPath = path;
}

void setSoundDirectory(const wchar_t* directory) {
    soundDirectory = directory ? directory : L"resources\\audio";
}

bool DialogProcedure(DialogHandle dialog, DialogMessage message, int id,
                     Notification notification) {
    iUserDialog* const userDialog = UserDialogAddress();
    if (!userDialog || !dialog)
        return false;
    if (message == DialogMessage::INIT_DIALOG) {
        // The interrogation comes first because populate() reads the adapters and controllers it
        // puts in the context.
        if (interrogation)
            interrogation(dialog->window);
        userDialog->populate(dialog);
        return true;
    }
    switch (id) {
    // Pending keys and sound files exist only in the lists, so ending here without store()
    // discards them.
    case CANCEL_BUTTON:
        dialog->end(0);
        firstFocus = true;
        return true;
    case DISPLAY_LIST:
        // The first focus stands in for a selection change, to fill the resolutions once. Later
        // focus events must not, since a refill would put the selection back on the remembered
        // resolution.
        if (notification == Notification::SELECTION_CHANGE ||
            (notification == Notification::SET_FOCUS && firstFocus)) {
            firstFocus = false;
            const bool filled = userDialog->populateResolutions(dialog);
            if (filled)
                dialog->enable(GO_BUTTON, true);
            return filled;
        }
        return true;
    case GO_BUTTON:
        // After a failed store the dialog stays open for the player to choose again.
        if (userDialog->store(dialog)) {
            dialog->end(1);
            firstFocus = true;
            return true;
        }
        return false;
    case KEY_LIST:
        if (notification == Notification::SELECTION_CHANGE)
            userDialog->storeKey(dialog);
        return false;
    case ACTION_LIST:
        userDialog->showKey(dialog);
        return false;
    case CONTROLLER_LIST:
        if (notification == Notification::SELECTION_CHANGE) {
            // Marks that the player has decided: even a pick of "No Controller" now replaces a
            // remembered controller that is unplugged.
            controllerPicked = true;
            userDialog->populateTriggers(dialog);
        }
        return false;
    case SOUND_LIST:
        userDialog->showSoundFile(dialog);
        return false;
    case SOUND_FILE_LIST:
        if (notification == Notification::SELECTION_CHANGE)
            userDialog->storeSoundFile(dialog);
        return false;
    default:
        return false;
    }
}
