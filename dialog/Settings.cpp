/*
 * Turns the dialog's choices into "name = value" lines and back, and moves that text to and from
 * the disk. On the way in, loadSettings reads the bytes and readSettings parses them against the
 * counts and key names in the context; fitSettings is a separate step that the loader does not
 * call, for dropping what the machine does not offer. On the way out, settingsText builds the text
 * and saveSettings puts it in place through a temporary file. Writer and reader share the header,
 * the setting names and the number formats, so a change to one needs the same change in the other.
 * The only state kept here is the write hook.
 */
#include "dialog/Settings.h"

#include "core/Error.h"
#include "core/Paths.h"
#include "dialog/DialogModel.h"
#include "dialog/SettingsSeam.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compared whole with the first line that is neither blank nor a comment, so changing it makes
// every file written before unreadable.
constexpr const char* HEADER = "quorvel settings 1";
constexpr size_t MAX_FILE_SIZE = 65536; // a settings file holds about one kilobyte
// The longest value readSettings accepts, counted in wide characters after the conversion from
// UTF-8.
constexpr int MAX_TEXT_LENGTH = STRING_LENGTH - 1;
constexpr const char* NO_KEY_NAME = "none";

// Null unless setSettingsWriteHook installed one; saveSettings calls it between creating the
// temporary file and writing to it.
void (*writeHook)() = nullptr;

std::wstring wide(const std::string& text) {
    return fromUtf8(text);
}
// A char passed to wide() would land here too and come out as its number: 'A' gives "65".
std::wstring wide(int number) {
    return std::to_wstring(number);
}

// A line break inside a value would split its line in two. The writer leaves such values out and
// the reader refuses them; tabs count as well.
bool hasControlCharacter(const std::wstring& text) {
    for (const wchar_t c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// "binding 12" -> 12 when prefix is "binding " and 12 < count, else -1.
int indexAfter(const std::string& name, const std::string& prefix, int count) {
    // At least one and at most three digits may follow the prefix, so the index stays below 1000
    // and cannot overflow.
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() ||
        name.size() > prefix.size() + 3)
        return -1;
    int index = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        index = index * 10 + (name[i] - '0');
    }
    // The caller uses the result to index a vector of count elements, so "binding 12" with a count
    // of 12 already gives -1.
    return index < count ? index : -1;
}

// Gives a key's index, NO_KEY for the word "none", or -2 for an unknown name. The -2 must stay
// below NO_KEY, because readSettings recognises an unknown key by key < NO_KEY.
int keyIndex(const std::wstring& name, const iContext& context) {
    if (name == wide(NO_KEY_NAME))
        return NO_KEY;
    for (int k = 0; k < context.get(KeyCount); ++k)
        if (equalIgnoringCase(context.getString(KeyNames, k), name.c_str()))
            return k;
    return -2;
}

// Whether one of count entries of table from first matches text.
bool listed(const iContext& context, int table, int first, int count, const std::wstring& text) {
    // Empty entries take part here, unlike in find(), so an empty text matches an empty slot.
    for (int i = first; i < first + count; ++i)
        if (equalIgnoringCase(context.getString(table, i), text.c_str()))
            return true;
    return false;
}

// The index of the entry of table (first count entries) that matches text, or -1.
int find(const iContext& context, int table, int count, const std::wstring& text) {
    for (int i = 0; i < count; ++i) {
        const wchar_t* const entry = context.getString(table, i);
        // Unused slots are empty strings; skipping them keeps an empty name from matching one.
        // Where two entries have the same name, the first wins.
        if (entry[0] && equalIgnoringCase(entry, text.c_str()))
            return i;
    }
    return -1;
}

// The code string carries the start of the sentence as well, up to the blank before the path.
void logProblem(const char* code, const std::string& path, const std::wstring& problem,
                const wchar_t* consequence) {
    const std::wstring line = wide(code) + wide(path) + L": " + problem + consequence;
    logError(line.c_str());
}

// write() may take only part of the text, so the loop goes on from what is done. A signal that
// interrupts it is retried, and a return of zero counts as failure so that the loop cannot spin.
bool writeAll(int file, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(file, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// "0" to "100" -> 0 to 100; anything else -1.
int percentOf(const std::wstring& text) {
    // Three digits at most keep the sum below 1000. A sign or a blank is refused as a non-digit,
    // while leading zeros pass: "007" gives 7.
    if (text.empty() || text.size() > 3)
        return -1;
    int value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return -1;
        value = value * 10 + (c - L'0');
    }
    return value <= 100 ? value : -1;
}

// "1", "1.5", "0.25" -> hundredths (100, 150, 25) within the mouse's range; anything else -1.
int hundredthsOf(const std::wstring& text) {
    // Four characters leave room for one digit, the point and two decimals.
    if (text.empty() || text.size() > 4)
        return -1;
    int value = 0;
    int decimals = -1; // digits after the point; -1 before it
    for (size_t i = 0; i < text.size(); ++i) {
        // The point is accepted only as the second character, so ".5" and "1..5" fail the digit
        // test below.
        if (text[i] == L'.' && i == 1) {
            decimals = 0;
            continue;
        }
        // Without a point only one digit is allowed, so "10" is refused.
        if (text[i] < L'0' || text[i] > L'9' || (i >= 1 && decimals < 0))
            return -1;
        value = value * 10 + (text[i] - L'0');
        if (decimals >= 0)
            ++decimals;
    }
    // A point with nothing after it, as in "1.", is refused.
    if (decimals == 0)
        return -1;
    // Scales by the decimals seen: "2" is 2 * 100 = 200, "1.5" is 15 * 10 = 150, and "1.25" is
    // already 125.
    value *= decimals < 0 ? 100 : (decimals == 1 ? 10 : 1);
    return value >= MIN_MOUSE_SENSITIVITY && value <= MAX_MOUSE_SENSITIVITY ? value : -1;
}

// 150 -> "1.5", 100 -> "1.0", 25 -> "0.25".
std::wstring hundredthsText(int hundredths) {
    // The tenths are always written and the hundredths only when not zero: 205 gives "2.0" and
    // then "5", which hundredthsOf reads back as 205.
    std::wstring text = wide(hundredths / 100) + L"." + wide(hundredths / 10 % 10);
    if (hundredths % 10)
        text += wide(hundredths % 10);
    return text;
}

} // namespace

// Absent choices write no line, so they read back as absent. Only the other lines are measured
// against MAX_FILE_SIZE; one that does not fit is skipped, and a shorter one after it can still go
// in.
std::string settingsText(const Settings& settings, const iContext& context) {
    std::string text = "# quorvel settings: the configuration dialog's choices, written at every "
                       "Go.\n# The format is described in docs/settings.md.\n";
    text += HEADER;
    text += '\n';
    // A value the format cannot hold on one line is left out: it keeps its default next time.
    const auto line = [&](const std::string& name, const std::wstring& value) {
        if (hasControlCharacter(value))
            return;
        // An empty value becomes "name =", which the reader takes as an empty text, not as an
        // absent choice.
        text += name + (value.empty() ? " =" : " = " + narrow(value.c_str())) + '\n';
    };
    const auto yesNo = [](bool value) { return std::wstring(value ? L"yes" : L"no"); };
    if (settings.display) {
        line("display", settings.display->display);
        line("resolution", settings.display->resolution);
    }
    if (settings.controller) {
        line("controller", settings.controller->controller);
        line("trigger", settings.controller->trigger);
        line("reverse y axis", yesNo(settings.controller->reverseY));
        line("use z axis", yesNo(settings.controller->useZ));
    }
    if (settings.captions)
        line("captions", yesNo(*settings.captions));
    if (settings.volume)
        line("volume", wide(*settings.volume));
    if (settings.mouseSensitivity)
        line("mouse sensitivity", hundredthsText(*settings.mouseSensitivity));
    if (settings.invertMouse)
        line("invert mouse", yesNo(*settings.invertMouse));
    // The action is written by its index but the key by its name, so the line survives a change in
    // the order of the key table. A key index outside the table has no name and is left out.
    for (size_t i = 0; i < settings.bindings.size(); ++i)
        if (const std::optional<int> key = settings.bindings[i]) {
            const bool named = *key >= 0 && *key < context.get(KeyCount);
            if (named || *key == NO_KEY)
                line("binding " + std::to_string(i),
                     named ? context.getString(KeyNames, *key) : wide(NO_KEY_NAME));
        }
    for (size_t s = 0; s < settings.soundFiles.size(); ++s)
        if (settings.soundFiles[s])
            line("sound " + std::to_string(s), *settings.soundFiles[s]);
    // Beyond what the game reads, the whole file would be refused at the next start.
    for (const std::string& other : settings.otherLines)
        if (text.size() + other.size() + 1 <= MAX_FILE_SIZE)
            text += other + '\n';
    return text;
}

std::optional<Settings> readSettings(const std::string& text, const iContext& context,
                                     std::vector<SettingsProblem>& problems,
                                     std::wstring& problem) {
    constexpr const wchar_t* DEFAULT = L"; that choice keeps its default";
    constexpr const wchar_t* KEPT = L"; the line is kept as it is for the game that wrote it";
    Settings settings;
    // Sized by the same counts that indexAfter checks against, so each index it accepts is within
    // these vectors.
    settings.bindings.resize(static_cast<size_t>(context.get(ActionCount)));
    settings.soundFiles.resize(static_cast<size_t>(context.get(SoundCount)));
    // These parts may come in any order, so they are collected here and joined only after the last
    // line.
    std::optional<std::wstring> display, resolution, controller, trigger;
    bool reverseY = false;
    bool useZ = false;
    bool headerSeen = false;
    // Counts rows from 0, blank and comment rows included, since the loop header also advances it
    // on continue; problems report number + 1.
    int number = 0;
    for (size_t start = 0; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        // The last line needs no line break. Then start ends up one past the size, which ends the
        // loop.
        if (end == std::string::npos)
            end = text.size();
        std::string row = text.substr(start, end - start);
        start = end + 1;
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        // Comments and blank lines are not put in otherLines, so ones added by hand are gone after
        // the next write.
        if (row.empty() || row[0] == '#')
            continue;
        // The header must come before any setting; a different first line stops the parse, and
        // nothing of the text is used.
        if (!headerSeen) {
            if (row != HEADER)
                break;
            headerSeen = true;
            continue;
        }
        // Only records the problem. Each caller decides whether the row also goes to otherLines.
        const auto refuse = [&](const std::wstring& reason, const wchar_t* consequence) {
            problems.push_back({number + 1, reason + consequence});
        };
        // The first equals sign divides the row, so a value may hold more of them.
        const size_t equals = row.find('=');
        if (equals == std::string::npos) {
            refuse(L"it is not a setting (name = value)", KEPT);
            settings.otherLines.push_back(row);
            continue;
        }
        std::string name = row.substr(0, equals);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        // Both are -1 for the plain names. An index beyond this game's counts is -1 as well, so
        // its line is treated as an unknown name and kept.
        const int action = indexAfter(name, "binding ", context.get(ActionCount));
        const int sound = indexAfter(name, "sound ", context.get(SoundCount));
        // Each name here needs its own branch in the chain below. One without a branch would reach
        // the last else with sound at -1 and index far outside soundFiles.
        static const char* const NAMES[] = {
            "display",    "resolution", "controller", "trigger",           "reverse y axis",
            "use z axis", "captions",   "volume",     "mouse sensitivity", "invert mouse"};
        if (action < 0 && sound < 0 &&
            std::find_if(std::begin(NAMES), std::end(NAMES),
                         [&](const char* known) { return name == known; }) == std::end(NAMES)) {
            refuse(L"\"" + wide(name) + L"\" is not a setting of this game", KEPT);
            settings.otherLines.push_back(row);
            continue;
        }
        // The value is everything after "= ", kept as it is: names may end in blanks.
        const size_t from =
            equals + 1 < row.size() && row[equals + 1] == ' ' ? equals + 2 : equals + 1;
        const std::wstring value = wide(row.substr(from));
        // Checked before any branch, so file and device names from here on are free of control
        // characters and within the length limit.
        if (hasControlCharacter(value) || static_cast<int>(value.size()) > MAX_TEXT_LENGTH) {
            refuse(L"it holds a value no choice can have", DEFAULT);
            continue;
        }
        // Matches "yes" and "no" in lower case only, and leaves the flag as it was on anything
        // else; the result tells whether it was set.
        const auto yesNo = [&](bool& flag) {
            if (value != L"yes" && value != L"no") {
                refuse(L"\"" + value + L"\" is neither yes nor no", DEFAULT);
                return false;
            }
            flag = value == L"yes";
            return true;
        };
        // When a name appears twice with usable values, the later line replaces the earlier.
        if (name == "display") {
            display = value;
        } else if (name == "resolution") {
            resolution = value;
        } else if (name == "controller") {
            controller = value;
        } else if (name == "trigger") {
            trigger = value;
        } else if (name == "reverse y axis") {
            yesNo(reverseY);
        } else if (name == "use z axis") {
            yesNo(useZ);
        } else if (name == "captions") {
            if (bool captions = true; yesNo(captions))
                settings.captions = captions;
        } else if (name == "volume") {
            if (percentOf(value) < 0)
                refuse(L"\"" + value + L"\" is no volume from 0 to 100", DEFAULT);
            else
                settings.volume = percentOf(value);
        } else if (name == "mouse sensitivity") {
            if (hundredthsOf(value) < 0)
                refuse(L"\"" + value + L"\" is no mouse sensitivity from 0.25 to 4", DEFAULT);
            else
                settings.mouseSensitivity = hundredthsOf(value);
        } else if (name == "invert mouse") {
            if (bool invert = false; yesNo(invert))
                settings.invertMouse = invert;
        } else if (action >= 0) {
            // NO_KEY is a real choice, an action bound to nothing, and is stored; an absent
            // binding means the default instead.
            const int key = keyIndex(value, context);
            if (key < NO_KEY)
                refuse(L"\"" + value + L"\" is not a key", DEFAULT);
            else
                settings.bindings[static_cast<size_t>(action)] = key;
        } else {
            settings.soundFiles[static_cast<size_t>(sound)] = value;
        }
    }
    // An empty text, or one with only comments, ends here too.
    if (!headerSeen) {
        problem = L"it is not a quorvel settings file";
        problems.clear();
        return std::nullopt;
    }
    // A resolution without a display line is dropped, and so are a trigger and the axis options
    // without a controller line.
    if (display)
        settings.display = Settings::Display{*display, resolution.value_or(L"")};
    if (controller)
        settings.controller =
            Settings::Controller{*controller, trigger.value_or(L""), reverseY, useZ};
    return settings;
}

// Changes the settings in place. Call it once the context's tables are filled, since an empty
// adapter table drops any display.
void fitSettings(Settings& settings, const iContext& context,
                 const std::vector<std::wstring>& soundFiles) {
    // A window, the display's default, is no adapter: it is dropped here and comes back as the
    // default.
    if (settings.display) {
        const int adapter =
            find(context, Adapters, context.get(AdapterCount), settings.display->display);
        // Modes is one flat table with modes * formats entries for each adapter. With 3 modes and
        // 2 formats, adapter 1 owns entries 6 to 11.
        const int modes = context.get(ModeCount);
        const int formats = context.get(FormatCount);
        const std::wstring& resolution = settings.display->resolution;
        // An empty resolution means none was chosen and passes. One the adapter does not list
        // drops the display along with it.
        if (adapter < 0 ||
            (!resolution.empty() &&
             !listed(context, Modes, adapter * modes * formats, modes * formats, resolution)))
            settings.display.reset();
    }
    if (settings.controller) {
        const int controller = find(context, Controllers, context.get(ControllerCount),
                                    settings.controller->controller);
        // Triggers is flat in the same way: with 4 buttons for each controller, controller 2 owns
        // entries 8 to 11. A trigger not found there is cleared alone; the controller and its axis
        // options stay.
        const int buttons = context.get(TriggerCount);
        // An unplugged controller keeps its trigger too: there is nothing to check it against.
        if (controller >= 0 &&
            !listed(context, Triggers, controller * buttons, buttons, settings.controller->trigger))
            settings.controller->trigger.clear();
    }
    // Resetting the entry instead of erasing it keeps the other files at their slots.
    for (std::optional<std::wstring>& file : settings.soundFiles)
        if (file && std::find(soundFiles.begin(), soundFiles.end(), *file) == soundFiles.end())
            file.reset();
}

Settings loadSettings(const std::string& path, const iContext& context) {
    constexpr const wchar_t* DEFAULTS = L": the dialog starts from its defaults";
    FILE* const file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // A missing file is the normal state before the first save, so it is not logged.
        if (errno != ENOENT)
            logProblem("Settings::10 Could not read ", path, wide(std::strerror(errno)), DEFAULTS);
        return {};
    }
    // One byte more than allowed, so that a file of exactly the limit can be told from a longer
    // one without asking for its size.
    std::string text(MAX_FILE_SIZE + 1, '\0');
    const size_t size = std::fread(text.data(), 1, text.size(), file);
    // A short count from fread means either the end or an error. The error state and errno are
    // taken before fclose, which may change errno.
    const bool failed = std::ferror(file) != 0;
    const int reason = errno;
    std::fclose(file);
    text.resize(size);
    std::wstring problem;
    std::vector<SettingsProblem> problems;
    std::optional<Settings> settings;
    if (failed)
        problem = wide(std::strerror(reason));
    else if (size > MAX_FILE_SIZE)
        problem = L"it is longer than any settings file";
    else
        settings = readSettings(text, context, problems, problem);
    if (!settings) {
        logProblem("Settings::11 Ignored the settings in ", path, problem, DEFAULTS);
        return {};
    }
    // Reached only when the text was accepted; a refused file gives the single message above.
    for (const SettingsProblem& line : problems) {
        const std::wstring text = L"Settings::12 Ignored line " + wide(line.line) + L" of " +
                                  wide(path) + L": " + line.reason;
        logError(text.c_str());
    }
    return *settings;
}

// The hook stays in force for later saves until it is replaced; null removes it.
void setSettingsWriteHook(void (*hook)()) {
    writeHook = hook;
}

std::wstring saveSettings(const std::string& path, const Settings& settings,
                          const iContext& context) {
    // Built in full before the disk is touched.
    const std::string text = settingsText(settings, context);
    // The folder is made only when the path names one: a bare file name has no slash, and a slash
    // at position 0 is the root.
    const size_t slash = path.find_last_of("/\\");
    // A name of this write's own: a second game saving at the same moment writes its own file,
    // and whichever renames last leaves its file whole.
    std::string temporary = path + ".new-XXXXXX";
    // Stays empty as long as every step succeeds; the clean-up and the result both go by it.
    std::wstring problem;
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash))) {
        problem = L"its folder cannot be made: " + wide(std::strerror(errno));
    } else if (const int file = createTemporaryFile(temporary); file < 0) {
        problem = wide(std::strerror(errno));
    } else {
        if (writeHook)
            writeHook();
        // On the disk before the rename, so that a crash cannot leave an empty file in its place.
        const bool written = writeAll(file, text) && syncFile(file);
        // Keeps the reason of a failed write or flush, because close() below may overwrite errno.
        const int reason = errno;
        // close() comes first in the condition so that it runs even after a failed write. If the
        // write succeeded, errno is from close(); otherwise the saved reason is the one to report.
        // The rename happens only when both went well.
        if (close(file) != 0 || !written)
            problem = wide(std::strerror(written ? errno : reason));
        else if (!replaceFile(temporary, path))
            problem = wide(std::strerror(errno));
        // After a successful rename the temporary name is gone, so only a failure leaves a file to
        // remove.
        if (!problem.empty())
            std::remove(temporary.c_str());
    }
    if (problem.empty())
        return {};
    return L"Settings::20 Could not save the settings to " + wide(path) + L": " + problem;
}
