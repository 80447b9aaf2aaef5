#pragma once
// The answer a level reader hands back: written by the process that reads the file, parsed by the
// game (graphics/MeshImport.cpp). How the reader is started is the platform's: a forked child on
// Linux, the quorvel-level-reader program on Windows.
#include "graphics/MeshImport.h"

#include <cstddef>
#include <vector>

// Reads the level file at path with Assimp and writes the answer to the descriptor fd.
void writeLevelAnswer(const char* path, int fd);

// The level the reader's complete answer holds, parsed and checked; false with the reason in
// message (n bytes) when it does not parse or does not pass the checks.
bool takeLevelAnswer(const std::vector<unsigned char>& answer, LevelData& level, char* message,
                     int n);

// The largest answer a level the game can hold gives: a reader that says more is broken.
size_t levelAnswerLimit();

// Says which of the reader's limits stopped it: its work (overworked) or its silence.
void copyLimitMessage(char* message, int n, bool overworked, const LevelReadLimits& limits);
