// The game's wave files: ambience, two positioned sounds, the game-over sting and the ending's
// news broadcast (speech from espeak-ng, given its radio colour by sox).
#pragma once

#include <string>

namespace assetgen {

struct SpeechTools {
    std::string espeak;  // the espeak-ng program
    std::string sox;     // the sox program
    std::string scratch; // a folder for intermediate files
};

// Writes the five wave files into `dir` (the game's "resources/audio"). On failure prints why
// and returns false.
bool writeSounds(const std::string& dir, const SpeechTools& tools);

} // namespace assetgen
