// Windows has no fontconfig: the game carries Liberation Sans (metric-compatible with Arial, the
// face it asks for) in its fonts folder, so that text is laid out as on Linux; without it, the
// system's own Arial.
#include "platform/Fonts.h"

#include "core/WindowsText.h"

#include <windows.h>

namespace {

constexpr const wchar_t* CARRIED = L"fonts\\LiberationSans-Regular.ttf";

bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::string fontFile(const char*) {
    if (const std::wstring carried = programFolder() + CARRIED; isFile(carried))
        return utf8(carried);
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        const std::wstring arial = std::wstring(windows, length) + L"\\Fonts\\arial.ttf";
        if (isFile(arial))
            return utf8(arial);
    }
    return {};
}
