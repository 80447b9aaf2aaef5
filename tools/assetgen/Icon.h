// The game's application icon for the desktop's menus: the three discs of its picture puzzle on
// a laboratory panel, as PNG files in the sizes of the freedesktop hicolor theme.
#pragma once

#include <string>

namespace assetgen {

// Writes <themeDirectory>/<N>x<N>/apps/quorvel.png for every size.
bool writeIcons(const std::string& themeDirectory);

} // namespace assetgen
