// Where the game looks for its data and keeps its log and settings.
#include "core/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or unsets it) for the life of the object.
class Environment {
    std::string name;
    // Empty when the variable was not set, which differs from a variable set to an empty text: the
    // destructor unsets it in the first case and sets it to empty in the second.
    std::optional<std::string> old;

public:
    Environment(const char* name_, const char* value) : name(name_) {
        // The old value is copied before the variable changes, since the text getenv() points to
        // may not outlive setenv() or unsetenv().
        if (const char* const was = std::getenv(name_))
            old = was;
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }
    ~Environment() {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // A copy would put the old value back a second time, at the end of its own life.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
};

TEST(Paths, InstalledDataIsFoundBesideTheBinary) {
    const fs::path prefix = fs::absolute("prefix");
    fs::remove_all(prefix);
    fs::create_directories(prefix / "games");
    fs::create_directories(prefix / "share/quorvel");
    const std::string binary = (prefix / "games/quorvel").string();
    EXPECT_EQ(installedDataDirectory(binary), "")
        << "a data folder without the game's resources is not one";
    // The temporary stream is closed at the end of this statement, so the file exists when the
    // next line looks for it.
    std::ofstream(prefix / "share/quorvel/resources") << "not a folder\n";
    EXPECT_EQ(installedDataDirectory(binary), "") << "a file named like the resources is not them";
    fs::remove(prefix / "share/quorvel/resources");
    fs::create_directories(prefix / "share/quorvel/resources/textures");
    // From prefix/games/quorvel the data is found in prefix/share/quorvel, and only once resources
    // there is a folder.
    EXPECT_EQ(installedDataDirectory(binary), (prefix / "share/quorvel").string());
    EXPECT_EQ(installedDataDirectory((prefix / "share/quorvel/quorvel").string()), "")
        << "a binary beside its data (build/run) works in its working folder";
    fs::remove_all(prefix);
}

TEST(Paths, UserFoldersFollowTheBaseDirectoryRules) {
    const Environment home("HOME", "/home/player");
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {nullptr, "/home/player/.config/quorvel"},
        {"", "/home/player/.config/quorvel"},
        {"relative/config", "/home/player/.config/quorvel"},
        {"/tmp/cfg", "/tmp/cfg/quorvel"},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so each case starts from the value the variable had
        // before the test. Unset, empty and relative values all fall back to the folder under
        // HOME.
        const Environment config("XDG_CONFIG_HOME", c.value);
        EXPECT_EQ(userDirectory("XDG_CONFIG_HOME", ".config"), c.expected)
            << (c.value ? c.value : "(unset)");
    }
    const Environment state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(userDirectory("XDG_STATE_HOME", ".local/state"), "/home/player/.local/state/quorvel");
    const Environment config("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(settingsFile(), "/tmp/cfg/quorvel/settings");
}

TEST(Paths, TheTestsRunInTheirWorkingFolder) {
    EXPECT_EQ(dataDirectory(), "");
    EXPECT_EQ(logFile(), "error.log");
}

TEST(Paths, MissingFoldersAreMadeForTheUserAlone) {
    const fs::path base = fs::absolute("made");
    fs::remove_all(base);
    EXPECT_TRUE(makeDirectories((base / "state/quorvel").string()));
    EXPECT_TRUE(fs::is_directory(base / "state/quorvel"));
    // Looks at the folder in between, not the last one: parents made on the way must also give
    // rights to the owner alone.
    EXPECT_EQ(fs::status(base / "state").permissions(), fs::perms::owner_all);
    std::ofstream(base / "file") << "x";
    // A path that already exists counts as success only if it is a folder, and nothing can be made
    // below a plain file.
    EXPECT_FALSE(makeDirectories((base / "file").string()));
    EXPECT_FALSE(makeDirectories((base / "file/below").string()));
    fs::remove_all(base);
}

} // namespace
