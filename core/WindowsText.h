#pragma once
// Windows' own strings are UTF-16, the game's UTF-8 (Windows builds only; core/PathsWindows.cpp).
#include <string>

std::wstring utf16(const std::string& text);
std::string utf8(const std::wstring& text);

// The folder quorvel.exe (or the test program) lies in, with its final backslash.
std::wstring programFolder();
