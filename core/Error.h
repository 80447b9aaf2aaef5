#pragma once
// Failure reporting and the bounded wide-string helpers used to build messages, paths and texts.

// Appends the message to "error.log", then hands it to the reporter (the game window shows it in a
// box while it is open). extra, when not null, follows text directly.
void error(const wchar_t* text, const wchar_t* extra = nullptr);
// Who shows an error to the player beyond the log: the game window installs itself while it
// exists. Returns the reporter it replaces; null reports to the log alone.
using ErrorReporter = void (*)(const wchar_t* text);
ErrorReporter setErrorReporter(ErrorReporter reporter);
// What fails at one moment (the start, a Go, one frame) reaches the player together: between
// holdReports() and its releaseReports() each error is logged at once and kept, and the last
// release hands every kept message to the reporter as one text, a line each. Holds nest.
void holdReports();
void releaseReports();
// Appends one line to "error.log" (in the working directory, or in the user's state folder when the
// game is installed); an unwritable log is skipped silently.
void logError(const wchar_t* text);

// Capacity n means at most n characters plus the terminator.
int length(const wchar_t* s);
wchar_t* copy(wchar_t* dst, const wchar_t* src, int n);
wchar_t* append(wchar_t* dst, const wchar_t* src, int n);
wchar_t* widen(wchar_t* dst, const char* src, int n);
wchar_t* numberText(wchar_t* buffer, int value);
wchar_t* tripleText(wchar_t* buffer, int a, int b, int c);
wchar_t* countText(wchar_t* buffer, int value, const wchar_t* suffix);
wchar_t* pathText(wchar_t* buffer, const wchar_t* directory, const wchar_t* file, int n);

// UTF-8 form of a wide string, for the log and the platform libraries. Bytes of a file name that
// were not UTF-8 (see fromUtf8) show as U+FFFD.
#include <string>
std::string narrow(const wchar_t* text);
// The one place a game path becomes a file-system path: "resources\audio\x.wav" ->
// "resources/audio/x.wav", inside the installed data folder when there is one. A file name read by
// fromUtf8 gets its own bytes back.
std::string filePath(const wchar_t* path);
// Wide form of UTF-8 text (file names, the settings file). Bytes that are not valid UTF-8 are kept
// apart, one code point each, so that a file name read here opens the same file in filePath.
std::wstring fromUtf8(const std::string& bytes);
