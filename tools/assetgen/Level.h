// The laboratory level: its floor plan, the mesh built from it, the X file and the bitmaps its
// materials name.
#pragma once

#include <string>

namespace assetgen {

// Writes "ostrum_levelv8.X" and its material bitmaps into `dir`. Returns false on a write failure.
bool writeLevel(const std::string& dir);

} // namespace assetgen
