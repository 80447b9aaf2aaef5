// Windows has no fork: the level is read by quorvel-level-reader.exe, which lies beside the
// game, in a process of its own that hands the answer back over a pipe, so Assimp's wild writes
// on a damaged file stay out of the game as they do on Linux.
#include "graphics/LevelAnswer.h"
#include "graphics/MeshImport.h"

#include "core/WindowsText.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

constexpr const wchar_t* READER = L"quorvel-level-reader.exe";

void copyMessage(char* message, int n, const char* text) {
    if (message && n > 0)
        std::snprintf(message, static_cast<size_t>(n), "%s", text);
}

// One argument as the C runtime splits the command line: quoted, with the backslashes before a
// quote doubled, so that any path arrives as one argument and exactly as it was.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

struct Handle {
    HANDLE h = nullptr;
    ~Handle() {
        if (h && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

// Starts the reader on path with out as its standard output and nothing else of the game's
// handles; its standard input and error are the null device.
bool startReader(const std::wstring& path, HANDLE out, HANDLE nul, PROCESS_INFORMATION& process) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* const attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size))
        return false;
    HANDLE inherited[] = {out, nul};
    bool started = false;
    if (UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                  sizeof inherited, nullptr, nullptr)) {
        STARTUPINFOEXW start{};
        start.StartupInfo.cb = sizeof start;
        start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        start.StartupInfo.hStdInput = nul;
        start.StartupInfo.hStdOutput = out;
        start.StartupInfo.hStdError = nul;
        start.lpAttributeList = attributes;
        const std::wstring program = programFolder() + READER;
        std::wstring command = quoted(program) + L" " + quoted(path);
        started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                 EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr, nullptr,
                                 &start.StartupInfo, &process) != 0;
    }
    DeleteProcThreadAttributeList(attributes);
    return started;
}

} // namespace

bool readLevel(const char* path, LevelData& level, char* message, int n,
               const LevelReadLimits& limits) {
    level = LevelData{};
    struct _stat64 info {};
    if (!path || _wstat64(utf16(path).c_str(), &info) != 0) {
        copyMessage(message, n, "the file is missing");
        return false;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle readEnd, writeEnd, nul;
    nul.h = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inheritable, OPEN_EXISTING, 0, nullptr);
    if (!CreatePipe(&readEnd.h, &writeEnd.h, &inheritable, 0) ||
        !SetHandleInformation(readEnd.h, HANDLE_FLAG_INHERIT, 0) || nul.h == INVALID_HANDLE_VALUE) {
        copyMessage(message, n, "the file could not be read (no pipe to its reader)");
        return false;
    }
    PROCESS_INFORMATION process{};
    if (!startReader(utf16(path), writeEnd.h, nul.h, process)) {
        copyMessage(message, n, "the file could not be read (no process for its reader)");
        return false;
    }
    Handle child, thread;
    child.h = process.hProcess;
    thread.h = process.hThread;
    // Only the reader holds the pipe's writing end now: its end is the answer's end.
    CloseHandle(writeEnd.h);
    writeEnd.h = nullptr;

    std::vector<unsigned char> answer;
    std::atomic<bool> tooLong = false;
    std::atomic<size_t> received = 0;
    std::thread collector([&] {
        unsigned char chunk[65536];
        DWORD got = 0;
        while (ReadFile(readEnd.h, chunk, sizeof chunk, &got, nullptr) && got > 0) {
            if (answer.size() + got > levelAnswerLimit()) {
                tooLong = true;
                TerminateProcess(child.h, 1);
                break;
            }
            answer.insert(answer.end(), chunk, chunk + got);
            received += got;
        }
    });
    // As on Linux, the reader is judged by the work it does, not by the clock: a busy machine
    // slows it without making it work more.
    using Clock = std::chrono::steady_clock;
    auto lastProgress = Clock::now();
    std::chrono::nanoseconds spent{0};
    size_t heard = 0;
    bool overworked = false, idle = false;
    while (WaitForSingleObject(child.h, 100) == WAIT_TIMEOUT) {
        FILETIME created, exited, kernel, user;
        if (GetProcessTimes(child.h, &created, &exited, &kernel, &user)) {
            const auto ticks = [](const FILETIME& time) {
                return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                       time.dwLowDateTime;
            };
            const std::chrono::nanoseconds now((ticks(kernel) + ticks(user)) * 100);
            if (now > spent)
                lastProgress = Clock::now();
            spent = now;
        }
        if (received != heard) {
            heard = received;
            lastProgress = Clock::now();
        }
        overworked = spent > limits.work;
        idle = Clock::now() - lastProgress > limits.idle;
        if (overworked || idle) {
            TerminateProcess(child.h, 1);
            WaitForSingleObject(child.h, INFINITE);
            break;
        }
    }
    collector.join();
    if (overworked || idle) {
        copyLimitMessage(message, n, overworked, limits);
        return false;
    }
    DWORD status = 1;
    const bool exitedCleanly = GetExitCodeProcess(child.h, &status) && status == 0;
    if (tooLong || !exitedCleanly) {
        copyMessage(message, n, "the file is damaged (its reader broke down on it)");
        return false;
    }
    return takeLevelAnswer(answer, level, message, n);
}
