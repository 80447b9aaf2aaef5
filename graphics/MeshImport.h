#pragma once
// How level meshes are read: X files are left-handed like the game's world, so positions, normals,
// texture coordinates and the winding of faces arrive exactly as the file writes them.
#include <assimp/postprocess.h>

constexpr unsigned MESH_IMPORT_FLAGS = aiProcess_Triangulate | aiProcess_ConvertToLeftHanded |
                                       aiProcess_JoinIdenticalVertices | aiProcess_SortByPType;

// Assimp's X reader trusts the indices a file gives and reads far outside its arrays on a damaged
// file, which takes the whole process down. The file is read once in a child process first: false
// (with the reason) when that reading did not come back, true when it did (a file Assimp merely
// refuses is left to the real reading, which gives Assimp's own message).
bool meshReadsSafely(const char* path, const char*& reason);
