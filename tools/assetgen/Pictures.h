// The pictures the game shows: puzzle discs and their solved pictures, riddles, endings, the board
// behind them and the heads-up display's panel.
#pragma once

#include <string>

namespace assetgen {

// Writes every picture into `dir` (the game's "resources/textures"). False on a write failure.
bool writePictures(const std::string& dir);

} // namespace assetgen
