// The renderer's back end: executes the front end's draw commands on OpenGL and does nothing
// else; which parts are drawn, with which lights and where, was decided in FrontEnd.
#include "graphics/GLDevice.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr GLenum primitiveMode(int type) {
    switch (type) {
    case 2:
        return GL_LINES;
    case 3:
        return GL_LINE_STRIP;
    case 4:
        return GL_TRIANGLES;
    case 5:
        return GL_TRIANGLE_STRIP;
    case 6:
        return GL_TRIANGLE_FAN;
    default:
        return GL_POINTS;
    }
}

int verticesFor(int type, int count) {
    switch (type) {
    case 2:
        return 2 * count;
    case 3:
    case 6:
        return count + 1;
    case 4:
        return 3 * count;
    case 5:
        return count + 2;
    default:
        return count;
    }
}

} // namespace

void GLDevice::execute(const std::vector<DrawCommand>& commands, GLenum mode, bool indexed,
                       const DeviceMaterial* looks, iSurface* const* textures) {
    bool scissorOn = false, prepared = false;
    unsigned preparedLights = 0;
    int lastMaterial = -1;
    for (const DrawCommand& c : commands) {
        if (c.material >= 0 && c.material != lastMaterial) {
            setMaterial(looks[c.material]);
            setTexture(0, textures ? textures[c.material] : nullptr);
            lastMaterial = c.material;
            prepared = false;
        }
        if (c.scissor) {
            if (!scissorOn)
                glEnable(GL_SCISSOR_TEST);
            scissorOn = true;
            glScissor(c.rect[0], c.rect[1], c.rect[2] - c.rect[0], c.rect[3] - c.rect[1]);
        } else if (scissorOn) {
            glDisable(GL_SCISSOR_TEST);
            scissorOn = false;
        }
        // The uniforms stay with the program: the same lights and material need no new upload.
        if (!prepared || preparedLights != c.lights) {
            prepareDraw(c.lights);
            prepared = true;
            preparedLights = c.lights;
        }
        if (indexed)
            glDrawElements(mode, c.count, GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(c.first) * 4));
        else
            glDrawArrays(mode, c.first, c.count);
    }
    if (scissorOn)
        glDisable(GL_SCISSOR_TEST);
}

bool GLDevice::drawPrimitive(int type, int start, int count) {
    if (!stream || stream->generation != generation || count <= 0 || !ready())
        return false;
    const int vertices = verticesFor(type, count);
    if (start < 0 || (start + vertices) * 32 > stream->bytes)
        return false;
    if (recording) {
        SceneDraw d = stateNow();
        d.kind = SceneDraw::Kind::Stream;
        d.stream = stream;
        d.type = type;
        d.start = start;
        d.count = count;
        sceneDraws.push_back(d);
        keyDraw(d);
        return true;
    }
    return runPrimitive(type, start, count);
}

// A draw drawPrimitive has found sound (recorded draws are replayed within their frame, before
// anything they name can change or go).
bool GLDevice::runPrimitive(int type, int start, int count) {
    const int vertices = verticesFor(type, count);
    beforeImmediateDraw();
    streamCommands.clear();
    frontEnd.planStream(stream->bounds.transformed(world), start, vertices, streamCommands);
    if (streamCommands.empty())
        return true;
    glBindVertexArray(stream->vao);
    execute(streamCommands, primitiveMode(type), false);
    glBindVertexArray(0);
    // A whole closed box drawn opaque (the level comes after the opaque objects) hides the level
    // behind it.
    if (type == 4 && start == 0 && vertices * 32 == stream->bytes && stream->box && !alphaBlend)
        frontEnd.addOccluder(stream->bounds, world);
    return true;
}

void GLMesh::drawSubset(unsigned i) {
    if (i >= ranges.size() || generation != liveGeneration || device->recordSubset(this, i))
        return;
    runSubset(i);
}

void GLMesh::runSubset(unsigned i) {
    if (i >= ranges.size() || generation != liveGeneration)
        return;
    device->beforeImmediateDraw();
    // The level is drawn with the world transform in force, as the device draws a subset.
    subsetCommands.clear();
    device->plans().planSubset(ranges[i], device->worldTransform(), subsetCommands);
    glBindVertexArray(vao);
    device->execute(subsetCommands, GL_TRIANGLES, true);
    glBindVertexArray(0);
}

void GLMesh::drawAll(const DeviceMaterial* looks, iSurface* const* textures, unsigned count) {
    if (generation != liveGeneration || indices.empty() ||
        device->recordAll(this, looks, textures, count))
        return;
    runAll(looks, textures, count);
}

void GLMesh::runAll(const DeviceMaterial* looks, iSurface* const* textures, unsigned count) {
    if (generation != liveGeneration || indices.empty())
        return;
    device->beforeImmediateDraw();
    device->plans().planLevel(allRanges, indices, device->worldTransform(), count, plan);
    if (plan.frameCount == 0)
        return;
    glBindVertexArray(frameVao);
    // Standing still, or turning within the same parts, the order is the last frame's: the
    // buffer still holds it.
    const auto frame = plan.frameIndices.begin();
    if (plan.frameCount != uploadedCount ||
        !std::equal(frame, frame + plan.frameCount, uploadedIndices.begin())) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(plan.frameCount) * 4,
                        plan.frameIndices.data());
        std::copy(frame, frame + plan.frameCount, uploadedIndices.begin());
        uploadedCount = plan.frameCount;
    }
    device->execute(plan.commands, GL_TRIANGLES, true, looks, textures);
    glBindVertexArray(0);
}
