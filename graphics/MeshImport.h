#pragma once
// How the level mesh is read. Assimp's X reader trusts the counts and indices a file gives and
// writes outside its arrays on some damaged files without crashing, so it never runs in the
// game's process: a child process reads the file and hands back plain arrays over a pipe, and
// the game checks every count and index of them before it uses any.
#include "graphics/Platform.h"

#include <chrono>
#include <string>
#include <vector>

struct LevelMaterial {
    DeviceMaterial material;
    std::string textureFile; // as written in the mesh file; empty for none
};

// The level as the game draws it: X files are left-handed like the game's world, so positions,
// normals, texture coordinates and the winding of faces are exactly as the file writes them.
struct LevelData {
    std::vector<LevelMaterial> materials;    // at least one
    std::vector<float> vertices;             // 8 floats a vertex: position, normal, u, v
    std::vector<unsigned> indices;           // 3 a triangle, each below the vertex count
    std::vector<unsigned> triangleMaterials; // one a triangle, each below the material count
    size_t vertexCount() const { return vertices.size() / 8; }
    size_t triangleCount() const { return triangleMaterials.size(); }
};

// When the reading child is given up on. The limit counts the processor time the child spends,
// not the time on the clock: on a loaded machine a healthy level takes longer to read but no more
// work, and must never be refused for the machine's slowness. A reader stuck in a loop is stopped
// by the first limit; one that waits for ever (a file that never delivers) by the second, which
// only runs while the child spends no processor time at all.
struct LevelReadLimits {
    std::chrono::milliseconds work{60000}; // processor time, many times the real level's
    std::chrono::milliseconds idle{20000}; // without any processor time spent or answer read
};

// Reads the level file in a child process. False, with the reason in message, when the file is
// missing, refused by the reader, damaged (the child broke down or handed back arrays that do
// not fit together), holds nothing to draw, or the child went past a limit.
bool readLevel(const char* path, LevelData& level, char* message, int n,
               const LevelReadLimits& limits = {});

// The checks the game applies to what the child hands back; exposed for tests of damaged
// answers. False with the reason when the arrays do not fit together or draw nothing.
bool checkLevel(const LevelData& level, const char*& reason);
