// Where the Windows game keeps its files: the settings under %APPDATA%, the data beside the exe,
// and files replaced whole even where one of the name is there (Windows' own rename refuses).
#include "core/Paths.h"
#include "core/WindowsText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <io.h>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or clears it) for the life of the object.
class Environment {
    std::wstring name;
    // Holds no value when there was none to keep; the destructor then removes the variable.
    std::optional<std::wstring> old;

public:
    Environment(const wchar_t* name_, const wchar_t* value) : name(name_) {
        wchar_t was[32768];
        // The call returns the length without the terminator when the value fits and the size
        // needed when it does not, so this range accepts only a value that was copied whole.
        if (const DWORD n = GetEnvironmentVariableW(name_, was, 32768); n > 0 && n < 32768)
            old = std::wstring(was, n);
        SetEnvironmentVariableW(name_, value);
    }
    ~Environment() { SetEnvironmentVariableW(name.c_str(), old ? old->c_str() : nullptr); }
    // A copy would restore the variable a second time, at the end of its own life.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
};

// Reads in binary so that a line end changed on writing would show up. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WindowsPaths, UserFoldersAreWindowsOwn) {
    const Environment profile(L"USERPROFILE", L"C:\\Users\\Jo");
    const struct {
        const wchar_t* value;
        const char* expected;
    } cases[] = {
        {nullptr, "C:\\Users\\Jo\\AppData\\Roaming\\quorvel\\settings"},
        {L"", "C:\\Users\\Jo\\AppData\\Roaming\\quorvel\\settings"},
        {L"relative\\folder", "C:\\Users\\Jo\\AppData\\Roaming\\quorvel\\settings"},
        {L"D:\\Roaming", "D:\\Roaming\\quorvel\\settings"},
        {L"\\\\server\\share\\Jo", "\\\\server\\share\\Jo\\quorvel\\settings"},
        {L"C:\\Users\\J\u00f6rg\\AppData\\Roaming",
         "C:\\Users\\J\xc3\xb6rg\\AppData\\Roaming\\quorvel\\settings"},
    };
    for (const auto& c : cases) {
        // A null value removes the variable and L"" sets it to nothing. Both, like a relative
        // path, fall back to the folder under USERPROFILE, which therefore has to be set before
        // the loop.
        const Environment appData(L"APPDATA", c.value);
        EXPECT_EQ(settingsFile(), c.expected);
    }
    const Environment local(L"LOCALAPPDATA", L"C:\\Users\\Jo\\AppData\\Local");
    EXPECT_EQ(userDirectory("LOCALAPPDATA", "AppData\\Local"),
              "C:\\Users\\Jo\\AppData\\Local\\quorvel");
}

TEST(WindowsPaths, DataIsFoundBesideTheExe) {
    const fs::path folder = fs::absolute("unzipped");
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Only the path is made up; the exe itself is never created, so the answer rests on the
    // folders beside it.
    const std::string exe = utf8((folder / "quorvel.exe").wstring());
    EXPECT_EQ(installedDataDirectory(exe), "") << "a folder without the game's resources";
    fs::create_directories(folder / "resources" / "textures");
    EXPECT_EQ(installedDataDirectory(exe), utf8(folder.wstring()));
    fs::remove_all(folder);
}

TEST(WindowsPaths, FilesAreReplacedWholeInFoldersMadeOnTheWay) {
    const fs::path base = fs::absolute(L"J\u00f6rg's files");
    fs::remove_all(base);
    const fs::path folder = base / "AppData" / "quorvel";
    ASSERT_TRUE(makeDirectories(utf8(folder.wstring())));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(makeDirectories(utf8(folder.wstring()))) << "a folder that is there already";
    const fs::path settings = folder / "settings";
    std::ofstream(settings, std::ios::binary) << "old";
    // The X's are a pattern that createTemporaryFile overwrites in the string itself, so the copy
    // for the second writer is taken before either call.
    std::string fresh = utf8((folder / "settings.new-XXXXXX").wstring());
    std::string second = fresh;
    const int other = createTemporaryFile(second);
    const int file = createTemporaryFile(fresh);
    ASSERT_GE(file, 0);
    ASSERT_GE(other, 0);
    EXPECT_NE(fresh, second) << "two writers at the same moment get files of their own";
    // Closed first, because Windows normally refuses to delete an open file. The file has to go,
    // or the count of entries further down would be 2.
    _close(other);
    fs::remove(fs::path(utf16(second)));
    const std::string text = "line one\nline two\n";
    // The count returned would not reveal line ends being translated, since the C runtime leaves
    // added carriage returns out of it; comparing the contents later does.
    EXPECT_EQ(_write(file, text.data(), static_cast<unsigned>(text.size())),
              static_cast<int>(text.size()));
    // Synced and closed before the replacement, so the settings name is only given to a file whose
    // contents are complete.
    EXPECT_TRUE(syncFile(file));
    _close(file);
    ASSERT_TRUE(replaceFile(fresh, utf8(settings.wstring())));
    EXPECT_EQ(contents(settings), text) << "the bytes as written, no line ends changed";
    EXPECT_FALSE(fs::exists(fs::path(utf16(fresh))));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "no temporary file left beside the settings";
    // The temporary stream closes at the end of this statement, leaving an ordinary file where the
    // next call needs a folder.
    std::ofstream(base / "blocker", std::ios::binary) << "a file where a folder should be";
    EXPECT_FALSE(makeDirectories(utf8((base / "blocker" / "quorvel").wstring())));
    fs::remove_all(base);
}

} // namespace
