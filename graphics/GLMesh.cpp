// The level mesh on the device: the level as MeshImport read it, cut into parts by cell and
// material (so that each part meets only the lights that reach it), then uploaded.
#include "graphics/GLDevice.h"
#include "graphics/MeshImport.h"

#include <algorithm>
#include <cmath>

namespace {

// Edge of the cubes the level is cut into for lighting, in world units.
constexpr float MESH_CELL = 250.0f;
// The least face that may hide parts of the level: a wall's stretch of some 50 by 50.
constexpr float WALL_AREA = 2500.0f;

} // namespace

void GLMesh::Delete() {
    settleLiveScene();
    if (generation == liveGeneration) {
        const GLuint arrays[] = {vao, frameVao};
        const GLuint buffers[] = {vbo, ibo, frameIbo};
        glDeleteVertexArrays(2, arrays);
        glDeleteBuffers(3, buffers);
    }
    delete this;
}

iMesh* GLDevice::loadMesh(const char* path, char* message, int n) {
    LevelData level;
    if (!readLevel(path, level, message, n))
        return nullptr;
    auto* mesh = new GLMesh();
    mesh->device = this;
    mesh->generation = generation;
    mesh->stamp = newContentStamp();
    const unsigned materials = static_cast<unsigned>(level.materials.size());
    mesh->materials.resize(materials);
    mesh->files.resize(materials);
    mesh->ranges.resize(materials);
    for (unsigned i = 0; i < materials; ++i) {
        mesh->materials[i].material = level.materials[i].material;
        mesh->files[i] = level.materials[i].textureFile;
        mesh->materials[i].textureFile = mesh->files[i].empty() ? nullptr : mesh->files[i].c_str();
    }

    // One vertex array. The faces of each material are grouped by the part of the level they lie
    // in, so that each group is drawn with only the lights that reach its box.
    struct Triangle {
        unsigned v[3];
        long cell;
    };
    const std::vector<float>& vertices = level.vertices;
    std::vector<std::vector<Triangle>> faces(materials);
    for (size_t t = 0; t < level.triangleCount(); ++t) {
        Triangle tri{{level.indices[t * 3], level.indices[t * 3 + 1], level.indices[t * 3 + 2]}, 0};
        float centre[3] = {};
        for (const unsigned v : tri.v)
            for (int c = 0; c < 3; ++c)
                centre[c] += vertices[static_cast<size_t>(v) * 8 + c] / 3.0f;
        // Far-flung coordinates share the outermost cells rather than overflow the key.
        auto cell = [](float x) {
            return static_cast<long>(std::clamp(std::floor(x / MESH_CELL), -2047.0f, 2047.0f));
        };
        tri.cell = (cell(centre[0]) * 4096 + cell(centre[1])) * 4096 + cell(centre[2]);
        faces[level.triangleMaterials[t]].push_back(tri);
    }
    std::vector<unsigned>& indices = mesh->indices;
    for (unsigned material = 0; material < materials; ++material) {
        auto& list = faces[material];
        std::stable_sort(list.begin(), list.end(),
                         [](const Triangle& a, const Triangle& b) { return a.cell < b.cell; });
        for (size_t i = 0; i < list.size(); ++i) {
            if (i == 0 || list[i].cell != list[i - 1].cell) {
                MeshRange range;
                range.first = static_cast<int>(indices.size());
                mesh->ranges[material].push_back(range);
            }
            MeshRange& range = mesh->ranges[material].back();
            range.material = material;
            for (unsigned v : list[i].v) {
                indices.push_back(v);
                range.bounds.add({vertices[v * 8], vertices[v * 8 + 1], vertices[v * 8 + 2]});
            }
            range.count = static_cast<int>(indices.size()) - range.first;
        }
    }
    glGenVertexArrays(1, &mesh->vao);
    glGenBuffers(1, &mesh->vbo);
    glGenBuffers(1, &mesh->ibo);
    glBindVertexArray(mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    vertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(),
                 GL_STATIC_DRAW);
    // The whole level is drawn through its own index buffer, refilled each frame in the order
    // of that frame's draws.
    glGenVertexArrays(1, &mesh->frameVao);
    glGenBuffers(1, &mesh->frameIbo);
    glBindVertexArray(mesh->frameVao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo);
    vertexLayout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->frameIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(std::max<size_t>(indices.size(), 1) * sizeof(unsigned)),
                 nullptr, GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    for (const auto& list : mesh->ranges)
        mesh->allRanges.insert(mesh->allRanges.end(), list.begin(), list.end());
    mesh->plan.reserve(mesh->allRanges.size(), indices.size());
    mesh->plan.walls = levelWalls(vertices, level.indices, level.triangleMaterials, WALL_AREA);
    mesh->uploadedIndices.resize(indices.size());
    size_t most = 0;
    for (const auto& list : mesh->ranges)
        most = std::max(most, list.size());
    mesh->subsetCommands.reserve(most);
    return mesh;
}
