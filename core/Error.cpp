#include "core/Error.h"

#include "core/Paths.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {
ErrorReporter reporter = nullptr;
int holds = 0;
std::wstring held; // the messages kept while reports are held, a line each
} // namespace

ErrorReporter setErrorReporter(ErrorReporter replacement) {
    const ErrorReporter previous = reporter;
    reporter = replacement;
    return previous;
}

void error(const wchar_t* text, const wchar_t* extra) {
    const int n = length(text) + (extra ? length(extra) : 0);
    std::vector<wchar_t> message(static_cast<size_t>(n) + 1);
    copy(message.data(), text ? text : L"", n);
    if (extra)
        append(message.data(), extra, n);
    // The line goes to disk before the box: a player who kills the game at the box keeps it.
    logError(message.data());
    if (holds > 0)
        held += (held.empty() ? L"" : L"\n") + std::wstring(message.data());
    else if (reporter)
        reporter(message.data());
}

void holdReports() {
    ++holds;
}

void releaseReports() {
    if (holds == 0 || --holds > 0)
        return;
    // Taken out first: a report made while the box is up starts a text of its own.
    const std::wstring text = std::move(held);
    held.clear();
    if (!text.empty() && reporter)
        reporter(text.c_str());
}

void logError(const wchar_t* text) {
    // Opened and closed per line so that each message survives a crash or a kill.
    FILE* const log = std::fopen(logFile().c_str(), "a");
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

wchar_t* widen(wchar_t* dst, const char* src, int n) {
    dst[n] = 0;
    for (int i = 0; i < n; ++i) {
        dst[i] = static_cast<unsigned char>(src[i]);
        if (!src[i])
            break;
    }
    return dst;
}

wchar_t* numberText(wchar_t* buffer, int value) {
    std::swprintf(buffer, 12, L"%d", value);
    return buffer;
}

wchar_t* tripleText(wchar_t* buffer, int a, int b, int c) {
    wchar_t number[12];
    copy(buffer, numberText(number, a), 10);
    append(buffer, L", ", 12);
    append(buffer, numberText(number, b), 22);
    append(buffer, L", ", 24);
    append(buffer, numberText(number, c), 34);
    return buffer;
}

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

namespace {

// A byte of a file name that is not part of valid UTF-8 travels in a wide string as one of the
// code points U+DC80..U+DCFF (the byte plus U+DC00), which no decoded text holds: the name still
// opens the file by its own bytes, and what the player or the log sees shows U+FFFD instead.
constexpr unsigned long RAW_BYTE = 0xDC00;
constexpr unsigned long REPLACEMENT = 0xFFFD;

bool isRawByte(unsigned long c) {
    return c >= RAW_BYTE + 0x80 && c <= RAW_BYTE + 0xFF;
}

bool isSurrogate(unsigned long c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

void appendUtf8(std::string& out, unsigned long c) {
    if (c > 0x10FFFF || isSurrogate(c))
        c = REPLACEMENT;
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

// rawBytes: a file name's own bytes come back as they were read.
std::string encode(const wchar_t* text, bool rawBytes) {
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text) {
        const auto c = static_cast<unsigned long>(*text);
        if (rawBytes && isRawByte(c))
            out += static_cast<char>(c - RAW_BYTE);
        else
            appendUtf8(out, c);
    }
    return out;
}

// The length of the valid UTF-8 sequence at text[i] (shortest form, no surrogates, at most
// U+10FFFF) and its code point; 0 when the bytes there are not one.
int utf8Sequence(const std::string& text, size_t i, unsigned long& code) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    unsigned long smallest = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (i + static_cast<size_t>(extra) >= text.size())
        return 0;
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || isSurrogate(code))
        return 0;
    return 1 + extra;
}

} // namespace

std::string narrow(const wchar_t* text) {
    return encode(text, false);
}

std::string filePath(const wchar_t* path) {
    std::string out = encode(path, true);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    // An installed game reads its data beside its binary, wherever it was started from.
    if (!dataDirectory().empty() && !out.empty() && out[0] != '/')
        out = dataDirectory() + "/" + out;
    return out;
}

std::wstring fromUtf8(const std::string& bytes) {
    std::wstring out;
    for (size_t i = 0; i < bytes.size();) {
        unsigned long code = 0;
        const int n = utf8Sequence(bytes, i, code);
        if (n > 0) {
            out += static_cast<wchar_t>(code);
            i += static_cast<size_t>(n);
        } else {
            out += static_cast<wchar_t>(RAW_BYTE + static_cast<unsigned char>(bytes[i]));
            ++i;
        }
    }
    return out;
}
