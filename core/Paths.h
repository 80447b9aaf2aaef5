#pragma once
// Where the game finds its data and keeps its log and its settings. An installed game (binary in
// P/bin or P/games, data in P/share/quorvel) reads its data beside the binary and writes only
// under the user's XDG folders; a game run from its build folder (build/run) works in its working
// folder, as the tests and the developer's runs expect. On Windows (PathsWindows.cpp) the data
// lies beside quorvel.exe, the settings are in %APPDATA%\quorvel and the log in
// %LOCALAPPDATA%\quorvel.
#include <string>

// The installed data folder for a binary at executable: executable's ../share/quorvel when the
// game's resources folder is there, else empty.
std::string installedDataDirectory(const std::string& executable);

// $variable when it is set to an absolute path, else $HOME/fallback (the XDG base-directory
// rule), followed by "/quorvel".
std::string userDirectory(const char* variable, const char* fallback);

// The data folder of this process: the installed one, or empty for the working folder.
const std::string& dataDirectory();

// Where error.log goes: in the state folder (its folders made when missing) when installed, else
// "error.log" in the working folder.
const std::string& logFile();

// Where the dialog's choices are kept: $XDG_CONFIG_HOME/quorvel/settings.
std::string settingsFile();

// Makes the folder and its missing parents, each readable by the user alone; false when it cannot.
bool makeDirectories(const std::string& directory);

// A new file of this write's own, for writing by the user and reading by all, its bytes written as
// they are: path ends in "XXXXXX", which is replaced by the characters that made the name unique,
// so that two writers at the same moment never share a file; returns the descriptor, or -1 with
// errno set.
int createTemporaryFile(std::string& path);

// The file's bytes are on the disk; false with errno set.
bool syncFile(int descriptor);

// from takes the place of to, in one step that leaves either the old or the new file; false with
// errno set.
bool replaceFile(const std::string& from, const std::string& to);
