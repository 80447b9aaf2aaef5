#pragma once
// How level meshes are read: X files are left-handed like the game's world, so positions, normals,
// texture coordinates and the winding of faces arrive exactly as the file writes them.
#include <assimp/postprocess.h>

constexpr unsigned MESH_IMPORT_FLAGS = aiProcess_Triangulate | aiProcess_ConvertToLeftHanded |
                                       aiProcess_JoinIdenticalVertices | aiProcess_SortByPType;
