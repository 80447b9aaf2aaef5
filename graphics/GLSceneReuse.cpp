// The frame's scene recorded and drawn at its end, or shown again from the last frame's picture
// when nothing in it changed. A player standing before a puzzle, a riddle or the ending sees the
// same scene frame after frame while the clock and the frame rate on the panel change; drawing
// that scene anew costs a software rasteriser several full-screen lit passes a frame, copying
// its picture costs one copy.
#include "graphics/GLDevice.h"

#include <cstring>

namespace {

// Scene draws are stored with the state they were made in, and the same state is appended as bytes
// to sceneKey. settleScene closes the recording: it adds the camera, lights and frame settings to
// the key and compares it with the last frame's. An equal key with a kept picture of the right
// size leads to a copy; otherwise the draws are replayed. Whatever alters the outcome of a draw
// must be in the key, or an outdated picture would be shown. Content stamps cover changes behind
// an unchanged address.
unsigned long long lastStamp = 0;
// The device whose scene settleLiveScene settles, or null; it is not owned here.
GLDevice* liveDevice = nullptr;

// Takes the value's bytes as they lie in memory. A struct with padding could bring bytes that
// differ between equal values, so colours, materials and vectors go in number by number. 0.0 and
// -0.0 count as different, which costs a redraw but never a wrong picture.
template <typename T> void append(std::vector<unsigned char>& key, const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    key.insert(key.end(), bytes, bytes + sizeof value);
}

void appendColour(std::vector<unsigned char>& key, const Colour& c) {
    for (const float f : {c.r, c.g, c.b, c.a})
        append(key, f);
}

void appendMaterial(std::vector<unsigned char>& key, const DeviceMaterial& m) {
    for (const Colour& c : {m.diffuse, m.ambient, m.specular, m.emissive})
        appendColour(key, c);
    append(key, m.power);
}

void appendVector(std::vector<unsigned char>& key, const Vector& v) {
    for (const float f : {v.x, v.y, v.z})
        append(key, f);
}

// A picture is named by its address and the stamp of its contents; one of another device is
// drawn as none.
void appendSurface(std::vector<unsigned char>& key, const GLSurface* s) {
    // The address alone is not enough: a new surface may be given the address of a deleted one,
    // and the stamp tells them apart.
    append(key, s);
    append(key, s ? s->stamp : 0ull);
}

} // namespace

// The first stamp is 1, so the 0 written into keys for "none" belongs to no content.
unsigned long long newContentStamp() {
    return ++lastStamp;
}

// To be called before something that recorded draws refer to goes away, as GLMesh::Delete does
// before it frees its buffers. The draws run while their objects still exist.
void settleLiveScene() {
    if (liveDevice)
        liveDevice->settleScene(false);
}

// A device that steps down clears the pointer only if it is still the registered one, so an old
// device leaving late does not unregister its successor.
void registerLiveDevice(GLDevice* device, bool live) {
    if (live)
        liveDevice = device;
    else if (liveDevice == device)
        liveDevice = nullptr;
}

GLDevice::SceneDraw GLDevice::stateNow() const {
    SceneDraw d;
    d.world = world;
    d.material = material;
    d.texture = stageTexture[0];
    d.minFilter = minFilter[0];
    d.magFilter = magFilter[0];
    d.cull = cullMode;
    d.ambient = ambientColour;
    d.specular = specular;
    d.blend = alphaBlend;
    return d;
}

// For a draw of kind All the looks must already be in sceneLooks and sceneTextures, since they are
// read from there. A field added to SceneDraw that affects the picture has to be appended here
// too.
void GLDevice::keyDraw(const SceneDraw& d) {
    std::vector<unsigned char>& k = sceneKey;
    append(k, static_cast<int>(d.kind));
    for (const auto& row : d.world.m)
        for (const float f : row)
            append(k, f);
    appendMaterial(k, d.material);
    appendSurface(k, d.texture);
    for (const int i : {d.minFilter, d.magFilter, d.cull, d.type, d.start, d.count})
        append(k, i);
    append(k, d.ambient);
    append(k, d.specular);
    append(k, d.blend);
    append(k, d.stream);
    append(k, d.stream ? d.stream->stamp : 0ull);
    append(k, d.mesh);
    append(k, d.mesh ? d.mesh->stamp : 0ull);
    append(k, d.subset);
    // In this kind subset holds the number of looks, not the index of one subset.
    if (d.kind == SceneDraw::Kind::All)
        for (size_t i = d.looks; i < d.looks + d.subset; ++i) {
            appendMaterial(k, sceneLooks[i]);
            appendSurface(k, owns(sceneTextures[i]) ? static_cast<GLSurface*>(sceneTextures[i])
                                                    : nullptr);
        }
}

// Read when the scene is settled, just before the replay uses the same values, and so appended
// after all the draws.
void GLDevice::keyFrame(int width, int height) {
    std::vector<unsigned char>& k = sceneKey;
    for (const auto& row : frontEnd.viewProjection().m)
        for (const float f : row)
            append(k, f);
    appendVector(k, frontEnd.eye());
    for (int i = 0; i < DEVICE_LIGHTS; ++i) {
        const DeviceLightRecord& l = frontEnd.light(i);
        append(k, frontEnd.lightEnabled(i));
        append(k, l.type);
        for (const Colour& c : {l.diffuse, l.specular, l.ambient})
            appendColour(k, c);
        appendVector(k, l.position);
        appendVector(k, l.direction);
        for (const float f :
             {l.range, l.falloff, l.attenuation0, l.attenuation1, l.attenuation2, l.theta, l.phi})
            append(k, f);
    }
    append(k, frontEnd.cullsLights());
    append(k, frontEnd.cullsOccluded());
    append(k, width);
    append(k, height);
    append(k, clearColour);
    append(k, clearDepth);
    append(k, dither);
    append(k, maxAnisotropy);
}

// True means the draw was kept for the end of the scene; false means that nothing was recorded.
bool GLDevice::recordSubset(GLMesh* mesh, unsigned i) {
    if (!recording)
        return false;
    SceneDraw d = stateNow();
    d.kind = SceneDraw::Kind::Subset;
    d.mesh = mesh;
    d.subset = i;
    sceneDraws.push_back(d);
    keyDraw(d);
    return true;
}

bool GLDevice::recordAll(GLMesh* mesh, const DeviceMaterial* looks, iSurface* const* textures,
                         unsigned count) {
    if (!recording)
        return false;
    if (!looks && count > 0) {
        // Nothing to copy the looks from: drawn now, as it comes, and this frame is not kept.
        settleScene(false);
        return false;
    }
    SceneDraw d = stateNow();
    d.kind = SceneDraw::Kind::All;
    d.mesh = mesh;
    d.subset = count;
    // An index and not a pointer, because the vector may move as it grows. With 12 looks stored
    // and a count of 5, this draw owns entries 12 to 16. The looks are copied; of the textures
    // only the pointers are kept.
    d.looks = sceneLooks.size();
    for (unsigned i = 0; i < count; ++i) {
        sceneLooks.push_back(looks[i]);
        sceneTextures.push_back(textures ? textures[i] : nullptr);
    }
    sceneDraws.push_back(d);
    keyDraw(d);
    return true;
}

// A picture shown again brings colour but no depth, so the first immediate draw after it clears
// the depth buffer. The depth mask must be on, as glClear obeys it.
void GLDevice::beforeImmediateDraw() {
    if (!depthStale)
        return;
    depthStale = false;
    glClearDepth(clearDepth);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

// With reusable set this is the regular end of the scene; without it, something is about to change
// and the draws so far are run at once. Calls after the first do nothing until recording is on
// again.
void GLDevice::settleScene(bool reusable) {
    if (!recording)
        return;
    // A change before anything was recorded leaves the scene to record.
    if (!reusable && sceneDraws.empty())
        return;
    // Cleared before the replay, so that a settleScene reached from within it returns at once.
    recording = false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    keyFrame(w, h);
    const bool same = reusable && sceneKey == lastKey;
    // Of three equal frames the first is drawn, the second is drawn and copied to the cache, and
    // the third is shown from the cache.
    if (same && cacheHolds && cacheWidth == w && cacheHeight == h) {
        showCachedScene();
        ++reusedScenes;
    } else {
        const Colour c = argbColour(clearColour);
        glClearColor(c.r, c.g, c.b, c.a);
        glClearDepth(clearDepth);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        replayScene();
        // Kept only once a scene came twice: a walk, new every frame, pays no copy.
        cacheHolds = same && cacheScene(w, h);
    }
    // The swap hands over the key without copying it. A scene settled early leaves an empty key,
    // which matches no later frame, as keyFrame always adds bytes.
    if (reusable)
        lastKey.swap(sceneKey);
    else
        lastKey.clear();
    sceneKey.clear();
}

// Each draw gets its recorded state back before it runs. The state found on entry is put back
// afterwards, because it may have changed since the last recorded draw.
void GLDevice::replayScene() {
    const SceneDraw now = stateNow();
    GLVertexBuffer* const streamNow = stream;
    auto apply = [this](const SceneDraw& d) {
        world = d.world;
        material = d.material;
        setTexture(0, d.texture);
        if (minFilter[0] != d.minFilter)
            setMinFilter(0, d.minFilter);
        if (magFilter[0] != d.magFilter)
            setMagFilter(0, d.magFilter);
        ambientColour = d.ambient;
        specular = d.specular;
        if (cullMode != d.cull) {
            cullMode = d.cull;
            applyCull();
        }
        if (alphaBlend != d.blend)
            setAlphaBlend(d.blend);
    };
    for (const SceneDraw& d : sceneDraws) {
        apply(d);
        switch (d.kind) {
        case SceneDraw::Kind::Stream:
            stream = d.stream;
            runPrimitive(d.type, d.start, d.count);
            break;
        case SceneDraw::Kind::Subset:
            d.mesh->runSubset(d.subset);
            break;
        case SceneDraw::Kind::All:
            d.mesh->runAll(&sceneLooks[d.looks], &sceneTextures[d.looks], d.subset);
            break;
        }
    }
    apply(now);
    stream = streamNow;
}

// Copies the back buffer, so it must run before the buffers are swapped; after a swap their
// content is undefined.
bool GLDevice::cacheScene(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    if (!cacheFramebuffer || cacheWidth != width || cacheHeight != height) {
        const bool complete = colourTarget(cacheTexture, cacheFramebuffer, width, height);
        setTexture(0, stageTexture[0]);
        // A size of 0 after a failure matches no drawable, so the next attempt builds the target
        // again.
        cacheWidth = complete ? width : 0;
        cacheHeight = complete ? height : 0;
        if (!complete)
            return false;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, cacheFramebuffer);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void GLDevice::showCachedScene() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, cacheFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glBlitFramebuffer(0, 0, cacheWidth, cacheHeight, 0, 0, cacheWidth, cacheHeight,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    depthStale = true;
}
