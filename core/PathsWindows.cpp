// The game's folders on Windows: its data beside quorvel.exe, the settings in the roaming
// application data (%APPDATA%\quorvel) and the log in the local one (%LOCALAPPDATA%\quorvel).
// Paths are UTF-8 strings; the manifest in the exe makes UTF-8 the code page the C library opens
// them in, and the calls here take them as UTF-16.
#include "core/Paths.h"
#include "core/WindowsText.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace {

constexpr const wchar_t* DATA_MARKER = L"resources";

bool isDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring environment(const wchar_t* variable) {
    const DWORD n = GetEnvironmentVariableW(variable, nullptr, 0);
    if (n == 0)
        return {};
    std::wstring value(n, L'\0');
    value.resize(GetEnvironmentVariableW(variable, value.data(), n));
    return value;
}

// A drive's root (C:\...) or a network share (\\server\...).
bool isAbsolute(const std::wstring& path) {
    return (path.size() > 2 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
           (path.size() > 1 && path[0] == L'\\' && path[1] == L'\\');
}

} // namespace

std::wstring utf16(const std::string& text) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring programFolder() {
    std::wstring self(MAX_PATH, L'\0');
    DWORD n = 0;
    while ((n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()))) ==
           self.size())
        self.resize(self.size() * 2);
    self.resize(n);
    return self.substr(0, self.find_last_of(L"\\/") + 1);
}

std::string installedDataDirectory(const std::string& executable) {
    const size_t slash = executable.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "." : executable.substr(0, slash);
    return isDirectory(utf16(folder + "\\") + DATA_MARKER) ? folder : std::string();
}

std::string userDirectory(const char* variable, const char* fallback) {
    const std::wstring value = environment(utf16(variable).c_str());
    if (isAbsolute(value))
        return utf8(value) + "\\quorvel";
    const std::wstring profile = environment(L"USERPROFILE");
    return utf8(isAbsolute(profile) ? profile : L".") + "\\" + fallback + "\\quorvel";
}

const std::string& dataDirectory() {
    static const std::string directory = [] {
        const std::wstring folder = programFolder();
        return folder.empty() ? std::string()
                              : installedDataDirectory(utf8(folder) + "quorvel.exe");
    }();
    return directory;
}

const std::string& logFile() {
    static const std::string file = [] {
        if (dataDirectory().empty())
            return std::string("error.log");
        const std::string directory = userDirectory("LOCALAPPDATA", "AppData\\Local");
        makeDirectories(directory);
        return directory + "\\error.log";
    }();
    return file;
}

std::string settingsFile() {
    return userDirectory("APPDATA", "AppData\\Roaming") + "\\settings";
}

bool makeDirectories(const std::string& directory) {
    const std::wstring path = utf16(directory);
    // Each folder made when missing; the drive or share at its root cannot be, and whether the
    // whole path stands at the end is what counts.
    for (size_t slash = path.find_first_of(L"\\/", 1);;
         slash = path.find_first_of(L"\\/", slash + 1)) {
        CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
        if (slash == std::wstring::npos)
            break;
    }
    return isDirectory(path);
}

int createTemporaryFile(std::string& path) {
    constexpr size_t UNIQUE = 6;
    constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    if (path.size() < UNIQUE || path.compare(path.size() - UNIQUE, UNIQUE, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    // The process, the moment and a count make a name no other writer picks at the same time;
    // _O_EXCL refuses a name that is taken all the same, and the next one is tried.
    static unsigned count = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    unsigned long long seed = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                              static_cast<unsigned long long>(now.QuadPart);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long value = seed + 7919ULL * ++count;
        for (size_t i = path.size() - UNIQUE; i < path.size(); ++i) {
            path[i] = LETTERS[value % (sizeof LETTERS - 1)];
            value /= sizeof LETTERS - 1;
        }
        int descriptor = -1;
        const errno_t failed = _wsopen_s(&descriptor, utf16(path).c_str(),
                                         _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                         _SH_DENYNO, _S_IREAD | _S_IWRITE);
        if (!failed)
            return descriptor;
        if (failed != EEXIST) {
            errno = failed;
            return -1;
        }
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    }
    errno = EEXIST;
    return -1;
}

bool syncFile(int descriptor) {
    return _commit(descriptor) == 0;
}

bool replaceFile(const std::string& from, const std::string& to) {
    if (MoveFileExW(utf16(from).c_str(), utf16(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}
