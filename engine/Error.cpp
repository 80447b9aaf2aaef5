/*
 * Reports errors in a message box and in the log, and holds the text helpers that build messages
 * and paths. The builders write into buffers the caller supplies and return them; a limit n is the
 * highest index written, so such a buffer needs n + 1 characters. Log lines and file paths pass
 * through narrow, which turns wide text into UTF-8, and fromUtf8 goes the other way.
 */
#include "engine/Error.h"

#include "engine/Paths.h"
#include "engine/Window.h"

#include <cstdio>
#include <cwchar>
#include <vector>

void error(const wchar_t* text, const wchar_t* extra) {
    const int n = length(text) + (extra ? length(extra) : 0);
    std::vector<wchar_t> message(static_cast<size_t>(n) + 1);
    copy(message.data(), text ? text : L"", n);
    if (extra)
        append(message.data(), extra, n);
    // The box needs a window object, but the log line below is written with or without one.
    if (iWindow* const window = WindowAddress())
        window->messageBox(message.data());
    logError(message.data());
}

void logError(const wchar_t* text) {
    // Opened and closed per line so that each message survives a crash or a kill.
    FILE* const log = std::fopen(logFile().c_str(), "a");
    // A log that cannot be opened drops the message, since there is nowhere left to report it.
    if (!log)
        return;
    const std::string line = narrow(text);
    std::fputs(line.c_str(), log);
    std::fputc('\n', log);
    std::fflush(log);
    std::fclose(log);
}

int length(const wchar_t* s) {
    if (!s)
        return 0;
    int n = 0;
    while (s[n])
        ++n;
    return n;
}

// The zero at dst[n] goes in first, so a source of n or more characters is cut and still
// terminated; a shorter one brings its own zero. A null source gives empty text.
wchar_t* copy(wchar_t* dst, const wchar_t* src, int n) {
    dst[n] = 0;
    if (!src) {
        dst[0] = 0;
        return dst;
    }
    for (int i = 0; i < n; ++i) {
        dst[i] = src[i];
        if (!src[i])
            break;
    }
    return dst;
}

// Here n limits the whole text, not the added part: with 10 characters present and n = 12, at most
// 2 are added.
wchar_t* append(wchar_t* dst, const wchar_t* src, int n) {
    dst[n] = 0;
    if (!src)
        return dst;
    int end = length(dst);
    for (int i = 0; end < n; ++i, ++end) {
        dst[end] = src[i];
        if (!src[i])
            break;
    }
    return dst;
}

// Each byte becomes one character, without UTF-8 decoding. The unsigned cast keeps bytes from 0x80
// up from turning negative.
wchar_t* widen(wchar_t* dst, const char* src, int n) {
    dst[n] = 0;
    for (int i = 0; i < n; ++i) {
        dst[i] = static_cast<unsigned char>(src[i]);
        if (!src[i])
            break;
    }
    return dst;
}

// The buffer needs 12 characters: the longest value, -2147483648, takes 11 and the zero one more.
wchar_t* numberText(wchar_t* buffer, int value) {
    std::swprintf(buffer, 12, L"%d", value);
    return buffer;
}

// The limits are running totals, 10 characters for a number and 2 for a separator, so the buffer
// needs 35.
wchar_t* tripleText(wchar_t* buffer, int a, int b, int c) {
    wchar_t number[12];
    copy(buffer, numberText(number, a), 10);
    append(buffer, L", ", 12);
    append(buffer, numberText(number, b), 22);
    append(buffer, L", ", 24);
    append(buffer, numberText(number, c), 34);
    return buffer;
}

// The buffer needs the suffix's length plus 12: a space and the number share the first 11
// characters, and the zero ends the text.
wchar_t* countText(wchar_t* buffer, int value, const wchar_t* suffix) {
    wchar_t number[12];
    copy(buffer, L" ", 1);
    append(buffer, numberText(number, value), 11);
    append(buffer, suffix, length(suffix) + 11);
    return buffer;
}

wchar_t* pathText(wchar_t* buffer, const wchar_t* directory, const wchar_t* file, int n) {
    copy(buffer, directory, n);
    append(buffer, L"\\", n);
    append(buffer, file, n);
    return buffer;
}

// Each character takes one to four bytes by its size. For example 0xE9 gives 0xC0 | 3 and 0x80 |
// 0x29, the bytes C3 A9. Null gives an empty string.
std::string narrow(const wchar_t* text) {
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text) {
        const auto c = static_cast<unsigned long>(*text);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring fromUtf8(const std::string& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        unsigned long code = c;
        if (c >= 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else if (c >= 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xC0) {
            extra = 1;
            code = c & 0x1F;
        }
        // The lead byte has told how many bytes follow, each adding six bits; the size test stops
        // a sequence cut off at the end of the text.
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        out += static_cast<wchar_t>(code);
    }
    return out;
}

std::string filePath(const wchar_t* path) {
    std::string out = narrow(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    // An installed game reads its data beside its binary, wherever it was started from.
    if (!dataDirectory().empty() && !out.empty() && out[0] != '/')
        out = dataDirectory() + "/" + out;
    return out;
}
