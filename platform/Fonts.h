#pragma once
// The one place the game asks fontconfig for a typeface.
#include <string>

// The file of the installed face nearest to family ("Arial" finds a metric-compatible sans
// serif); empty when fontconfig finds none.
std::string fontFile(const char* family);
