/*
 * Works out where the game's data, log and settings lie, and supplies the file steps for replacing
 * a file whole. The data folder decides the log's place, while the settings always go under the
 * user's folder. The data and log paths are found on first use and kept, so later changes to the
 * environment do not move them.
 */
#include "core/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// The pictures' and sounds' folder: present in every complete data folder.
constexpr const char* DATA_MARKER = "resources";

// An empty HOME counts as unset; the user database comes next, then the working folder.
std::string homeDirectory() {
    if (const char* const home = std::getenv("HOME"); home && home[0])
        return home;
    if (const passwd* const user = getpwuid(getuid()); user && user->pw_dir)
        return user->pw_dir;
    return ".";
}

} // namespace

std::string installedDataDirectory(const std::string& executable) {
    namespace fs = std::filesystem;
    // The ".." is resolved in the text alone: /usr/bin/quorvel gives /usr/share/quorvel.
    const fs::path data =
        (fs::path(executable).parent_path() / ".." / "share" / "quorvel").lexically_normal();
    std::error_code failure;
    return fs::is_directory(data / DATA_MARKER, failure) ? data.string() : std::string();
}

std::string userDirectory(const char* variable, const char* fallback) {
    const char* const value = std::getenv(variable);
    // The base-directory rule: a relative value is invalid and is ignored.
    const std::string base =
        value && value[0] == '/' ? std::string(value) : homeDirectory() + "/" + fallback;
    return base + "/quorvel";
}

const std::string& dataDirectory() {
    static const std::string directory = [] {
        std::error_code failure;
        // The link names the running binary itself, whatever the working folder or the command
        // typed.
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failure);
        return failure ? std::string() : installedDataDirectory(self.string());
    }();
    return directory;
}

const std::string& logFile() {
    static const std::string file = [] {
        if (dataDirectory().empty())
            return std::string("error.log");
        const std::string directory = userDirectory("XDG_STATE_HOME", ".local/state");
        // Opening a log does not create missing folders, so they are made first; the path is
        // returned whether or not that worked.
        makeDirectories(directory);
        return directory + "/error.log";
    }();
    return file;
}

std::string settingsFile() {
    return userDirectory("XDG_CONFIG_HOME", ".config") + "/settings";
}

bool makeDirectories(const std::string& directory) {
    // Starts at 1 to skip the root's slash: "/a/b" makes "/a", then "/a/b".
    for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        const std::string part = directory.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat status {};
    // EEXIST is also reported for a plain file, so the end of the path is checked to be a folder.
    return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int createTemporaryFile(std::string& path) {
    const int file = mkostemp(path.data(), O_CLOEXEC);
    // mkostemp makes the file readable by its owner alone; the file it replaces was not.
    if (file >= 0 && fchmod(file, 0644) != 0) {
        // close and unlink may overwrite errno, and the caller needs the reason fchmod failed.
        const int reason = errno;
        close(file);
        unlink(path.c_str());
        errno = reason;
        return -1;
    }
    return file;
}

bool syncFile(int descriptor) {
    // Belongs before replaceFile; otherwise a power cut could leave the new name on a file whose
    // bytes never reached the disk.
    return fsync(descriptor) == 0;
}

bool replaceFile(const std::string& from, const std::string& to) {
    // rename works only within one file system, so the temporary file belongs in the target's
    // folder.
    return std::rename(from.c_str(), to.c_str()) == 0;
}
