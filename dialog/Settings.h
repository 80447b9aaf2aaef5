#pragma once
// The dialog's choices kept between runs, in a small text file (its format: docs/settings.md).
// Everything here is plain logic on text, the shared store and a list of file names, apart from
// reading and writing the file itself.
#include "core/Context.h"

#include <optional>
#include <string>
#include <vector>

// A choice that is absent was not in the file, or no longer fits this machine: it keeps its
// default.
struct Settings {
    struct Display {
        std::wstring display;    // the display list's text: an adapter, or "Run in a window"
        std::wstring resolution; // the resolution list's text; empty when none was chosen
    };
    struct Controller {
        std::wstring controller; // the controller list's text, or "No Controller"
        std::wstring trigger;    // the trigger list's text; empty when none was chosen
        bool reverseY = false;
        bool useZ = false;
    };
    std::optional<Display> display;
    std::optional<Controller> controller;
    std::optional<bool> captions;                        // the "Captions" box
    std::optional<int> volume;                           // percent, 0 to 100
    std::optional<int> mouseSensitivity;                 // hundredths, 25 to 400
    std::optional<bool> invertMouse;                     // the "Invert mouse" box
    std::vector<std::optional<int>> bindings;            // key index (or NO_KEY) by action index
    std::vector<std::optional<std::wstring>> soundFiles; // file name by sound slot
    // Lines whose name this game does not know (a newer version's, say), kept as they were so
    // that the next write gives them back.
    std::vector<std::string> otherLines;
};

// A line of a settings file that the game could not use.
struct SettingsProblem {
    int line = 0;        // counted from 1
    std::wstring reason; // what is wrong with it and what becomes of it
};

// The file's text for the settings, keys written by their names in context's KeyNames, then the
// other lines as long as the file stays within the size the game reads.
std::string settingsText(const Settings& settings, const iContext& context);

// The settings in text, each line on its own: a line that cannot be used leaves its choice at the
// default and is added to problems; a line with a name this game does not know goes to
// otherLines as well. A text that is not a settings file of this game gives nothing and says why
// in problem.
std::optional<Settings> readSettings(const std::string& text, const iContext& context,
                                     std::vector<SettingsProblem>& problems, std::wstring& problem);

// Drops each choice the machine no longer offers: a display or resolution that context's
// Adapters and Modes do not list (the display falls back to a window), a trigger that a listed
// controller no longer has, a sound file not among soundFiles. A controller that Controllers does
// not list is kept with its options: it is only unplugged, and applies again once it is there.
// Names match ignoring case, as the dialog matches them; file names match exactly.
void fitSettings(Settings& settings, const iContext& context,
                 const std::vector<std::wstring>& soundFiles);

// The settings kept in path. A missing file gives none; a foreign or unreadable one gives none and
// one line in the error log; each line that cannot be used gives one line in the error log, and
// the others are taken. The file is left as it is.
Settings loadSettings(const std::string& path, const iContext& context);

// Writes the settings to a temporary file of this write's own beside path, flushes it to the disk
// and renames it over path, so that an interrupted write leaves the old file whole and two games
// writing at once leave one of their files whole. Empty when saved, else the message that says
// which file could not be written and why (nothing is logged here).
std::wstring saveSettings(const std::string& path, const Settings& settings,
                          const iContext& context);
