// The pictures the game shows: puzzle discs and their solved pictures, riddles, endings, the board
// behind them and the heads-up display's panel.
#pragma once

#include "design/Level.h"

#include <string>

namespace assetgen {

// Writes every picture of the level into `dir` (the game's "resources/textures"): its rooms'
// discs, plates and riddles, the endings, the board and the panel. False on a write failure.
bool writePictures(const std::string& dir, const LevelDescription& level = level::LEVEL);

// A file name of the level as the asset generator writes it (the level's names are plain ASCII).
std::string narrow(const std::wstring& name);

} // namespace assetgen
