// The graphics platform on SDL2 and OpenGL 3.3 core: the adapters and their modes, the context
// on the game window, and the device's own state. Its other jobs have their own files: shader
// programs (GLPrograms), pictures (GLTextures), sprites and fonts (GLSprites), the level mesh
// (GLMesh), deciding what is drawn (FrontEnd) and drawing it (GLBackEnd).
#include "graphics/GLDevice.h"
#include "graphics/FullScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Graphics start with the system object, which answers questions about adapters, modes and depth
// sizes, then puts the window in its mode and makes a context for a new GLDevice. The device's
// constructor takes the next generation and publishes it here; 0 means no device is live. Vertex
// buffers carry the generation they were made under and compare it with this value before touching
// OpenGL. State that belongs to one draw, such as the world matrix or blending, may change while a
// scene is being recorded, but the view, projection and dithering settle the recorded scene before
// they change.
unsigned liveGeneration = 0;

namespace {

// Starts at 1 so that no device is ever given the 0 that stands for none.
unsigned nextGeneration = 1;

} // namespace

// Cuts a long text to fit and still ends it with a null: with n = 4, "abcdef" arrives as "abc". A
// null text gives an empty message, and a null buffer or a size of 0 or less writes nothing.
void copyMessage(char* message, int n, const char* text) {
    if (message && n > 0) {
        std::snprintf(message, static_cast<size_t>(n), "%s", text ? text : "");
    }
}

// Alpha sits in the top byte, then red, green and blue: 0x80FF0000 gives red 1, green and blue 0,
// and alpha 128/255, about 0.5.
Colour argbColour(unsigned c) {
    return {static_cast<float>((c >> 16) & 0xFF) / 255.0f,
            static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f,
            static_cast<float>((c >> 24) & 0xFF) / 255.0f};
}

// Needs the vertex array and its GL_ARRAY_BUFFER bound beforehand, as each pointer call records
// the buffer bound at that moment. Three floats of position start at byte 0, three of normal at 12
// and two of texture coordinates at 24, which ends at the stride of 32.
void vertexLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
}

// Names that are already set are kept and the storage is made anew at the given size, so the same
// pair can be passed again after a resize. The old contents are lost.
bool colourTarget(GLuint& texture, GLuint& framebuffer, int width, int height) {
    if (!texture)
        glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // There is one level and no mip chain; without this limit the default minifying filter would
    // find the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (!framebuffer)
        glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return complete;
}

// ---------------------------------------------------------------------------------------------
void* GLVertexBuffer::lock() {
    // Each lock starts from zeros, not from the vertices uploaded before, so the caller has to
    // write the whole buffer again.
    staging.assign(static_cast<size_t>(bytes), 0);
    return staging.data();
}

// Uploads what was written since lock() and refreshes all that is derived from it. Without a lock
// before it, or once the buffer's device is no longer the live one, it does nothing.
void GLVertexBuffer::unlock() {
    if (staging.empty() || generation != liveGeneration)
        return;
    // Draws recorded earlier refer to this buffer and must run while it still holds the old
    // vertices.
    settleLiveScene();
    stamp = newContentStamp();
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, bytes, staging.data(), GL_STATIC_DRAW);
    // Eight floats make a vertex, so 96 bytes are measured as 3 vertices. This has to happen
    // before the staging copy is released below.
    bounds = vertexBounds(reinterpret_cast<const float*>(staging.data()),
                          static_cast<size_t>(bytes) / 32);
    box =
        closedBox(reinterpret_cast<const float*>(staging.data()), static_cast<size_t>(bytes) / 32);
    // Swapping with an empty vector gives the memory back, which clear() would not, and the empty
    // staging marks the buffer as unlocked.
    std::vector<unsigned char>().swap(staging);
}

void GLVertexBuffer::Delete() {
    settleLiveScene();
    // Under a newer context the same numbers may name other objects, so names from an older
    // generation are left alone.
    if (generation == liveGeneration) {
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
    }
    delete this;
}

// ---------------------------------------------------------------------------------------------
GLDevice::GLDevice(SDL_Window* window_, SDL_GLContext context_, const PresentSettings& settings_)
    : window(window_), context(context_), settings(settings_), generation(nextGeneration++) {
    liveGeneration = generation;
    registerLiveDevice(this, true);
    // The program without lights doubles as the sign of success: if it cannot be made, program
    // stays 0 and ready() is false.
    SceneProgram* unlit = programFor(0, 0, 0, {});
    if (!unlit)
        return;
    program = unlit->id;
    glGenSamplers(MAX_STAGES, samplers);
    for (int s = 0; s < MAX_STAGES; ++s) {
        // The device's initial sampler state: point filtering, no mip levels, wrapping.
        glSamplerParameteri(samplers[s], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        // Samplers override the filter and wrap settings of the texture bound to their unit, so
        // these hold whichever picture is set.
        glSamplerParameteri(samplers[s], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glSamplerParameteri(samplers[s], GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(samplers[s], GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindSampler(static_cast<GLuint>(s), samplers[s]);
        minFilter[s] = magFilter[s] = FILTER_POINT;
    }
    // The limit may be asked for only where an extension or OpenGL 4.6 defines it; elsewhere it
    // keeps its initial 1.
    anisotropyAvailable = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                          epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
                          epoxy_gl_version() >= 46;
    if (anisotropyAvailable)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropyLimit);
    glEnable(GL_DEPTH_TEST);
    // A fragment at equal depth passes, so a surface drawn again in the same place is not
    // rejected.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    applyCull();
    // Rows are taken as tightly packed. With OpenGL's default of 4, a row of 3 one-byte pixels
    // would be read as 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

GLDevice::~GLDevice() {
    registerLiveDevice(this, false);
    glDeleteFramebuffers(1, &cacheFramebuffer);
    glDeleteTextures(1, &cacheTexture);
    // Emptied by hand while the context still exists; left to the member's own destructor, the
    // faces would go after it.
    fontFaces.clear();
    for (SceneProgram* p : programs) {
        if (p)
            glDeleteProgram(p->id);
        delete p;
    }
    // Still 0 when the constructor gave up before making the samplers.
    if (samplers[0])
        glDeleteSamplers(MAX_STAGES, samplers);
    SDL_GL_DeleteContext(context);
    // Another device may have become the live one in the meantime, and its generation must stay.
    if (liveGeneration == generation)
        liveGeneration = 0;
}

bool GLDevice::clear(unsigned colour, float depth) {
    // A second clear in a frame: what was recorded before it is drawn first, as it would have been.
    settleScene(false);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    // The back buffer keeps its size: a larger or smaller window shows it stretched.
    glViewport(0, 0, w, h);
    frontEnd.setViewport(w, h);
    frontEnd.clearOccluders();
    // The clear starts the scene: recorded with the draws after it, unless reuse is off.
    depthStale = false;
    if (sceneReuse && ready()) {
        recording = true;
        clearColour = colour;
        clearDepth = depth;
        // The lists are emptied together, because a recorded whole-mesh draw holds an index into
        // the looks and textures.
        sceneDraws.clear();
        sceneLooks.clear();
        sceneTextures.clear();
        sceneKey.clear();
        return true;
    }
    const Colour c = argbColour(colour);
    glClearColor(c.r, c.g, c.b, c.a);
    glClearDepth(depth);
    // glClear obeys the depth mask, so with writing off the depth buffer would keep its old
    // values.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

bool GLDevice::beginScene() {
    glUseProgram(program);
    return true;
}

// The world matrix is stored with each recorded draw and can change freely. View and projection
// are shared by the whole frame, so the draws recorded under the old ones are settled first. Other
// kinds are ignored.
void GLDevice::setTransform(int kind, const Matrix& m) {
    switch (kind) {
    case TRANSFORM_WORLD:
        world = m;
        break;
    case TRANSFORM_VIEW:
        settleScene(false);
        frontEnd.setView(m);
        break;
    case TRANSFORM_PROJECTION:
        settleScene(false);
        frontEnd.setProjection(m);
        break;
    default:
        break;
    }
}

void GLDevice::setAlphaBlend(bool on) {
    alphaBlend = on;
    if (on)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

void GLDevice::setDither(bool on) {
    // Dithering is not among the state a recorded draw carries, so earlier draws must run before
    // it changes.
    settleScene(false);
    dither = on;
    if (on)
        glEnable(GL_DITHER);
    else
        glDisable(GL_DITHER);
}

void GLDevice::applyCull() {
    // The front end plans with the same mode that OpenGL culls by; the two have to change
    // together.
    frontEnd.setCullMode(cullMode);
    if (cullMode == CULL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Culling counter-clockwise faces keeps the faces clockwise on screen.
        glFrontFace(cullMode == CULL_CCW ? GL_CW : GL_CCW);
    }
}

// Returns null for a size of 0 or less or a device that is not ready. The caller owns the buffer
// and ends it with its Delete().
iVertexBuffer* GLDevice::createVertexBuffer(int bytes) {
    if (bytes <= 0 || !ready())
        return nullptr;
    auto* b = new GLVertexBuffer();
    b->bytes = bytes;
    b->generation = generation;
    glGenVertexArrays(1, &b->vao);
    glGenBuffers(1, &b->vbo);
    glBindVertexArray(b->vao);
    glBindBuffer(GL_ARRAY_BUFFER, b->vbo);
    // Reserves the storage without contents; the vertices arrive with the first lock() and
    // unlock().
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
    vertexLayout();
    glBindVertexArray(0);
    return b;
}

// Puts back the device's scene state after code that set its own. Of the texture units only the
// first is restored.
void GLDevice::restoreSceneState() {
    glUseProgram(program);
    glEnable(GL_DEPTH_TEST);
    applyCull();
    if (alphaBlend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindSampler(0, samplers[0]);
    // glBindTexture acts on the active unit, so unit 0 has to be selected first.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, stageTexture[0] ? stageTexture[0]->name : 0);
}

namespace {

// ---------------------------------------------------------------------------------------------
// A window made for full screen that is to be played in a window after all (its mode was
// refused): it leaves full screen and takes the windowed size, no longer above every other.
bool intoAWindow(WindowHandle window, const PresentSettings& settings) {
    // The desktop kind of full screen contains this bit too, so both kinds are caught.
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN))
        return true;
    if (SDL_SetWindowFullscreen(window, 0) != 0)
        return false;
    SDL_SetWindowAlwaysOnTop(window, SDL_FALSE);
    SDL_SetWindowSize(window, settings.width, settings.height);
    return true;
}

// Keeps a reference to the screen, which must outlive it. The depth answers are remembered per
// object, as each costs a window and a context.
class GLSystem final : public iGraphicsSystem {
    int probed[2] = {-1, -1}; // depth 16, depth 32: unknown, no, yes
    iScreen& screen;

    bool probeDepth(int bits);

public:
    // SDL counts these calls, so the matching quit in the destructor leaves video running for
    // anyone else who started it.
    explicit GLSystem(iScreen& screen_) : screen(screen_) { SDL_InitSubSystem(SDL_INIT_VIDEO); }
    ~GLSystem() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    // SDL reports an error as a negative number, which becomes no adapters.
    int adapterCount() override { return std::max(0, SDL_GetNumVideoDisplays()); }
    bool adapterIdentifier(int adapter, char* description, int n) override {
        const char* name = SDL_GetDisplayName(adapter);
        if (!name)
            return false;
        copyMessage(description, n, name);
        return true;
    }
    int adapterModeCount(int adapter, int format) override {
        const Uint32 wanted = sdlPixelFormat(format);
        int count = 0;
        const int modes = SDL_GetNumDisplayModes(adapter);
        for (int m = 0; m < modes; ++m) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(adapter, m, &mode) == 0 && mode.format == wanted)
                ++count;
        }
        return count;
    }
    // The index counts matching modes, by the same test as adapterModeCount: if the display lists
    // formats A, B, A, index 1 of A is the third mode. An index past the last match returns false.
    bool enumAdapterModes(int adapter, int format, int index, DisplayMode& out) override {
        const Uint32 wanted = sdlPixelFormat(format);
        int count = 0;
        const int modes = SDL_GetNumDisplayModes(adapter);
        for (int m = 0; m < modes; ++m) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(adapter, m, &mode) != 0 || mode.format != wanted)
                continue;
            if (count++ == index) {
                out = {mode.w, mode.h, mode.refresh_rate, format};
                return true;
            }
        }
        return false;
    }
    bool adapterDisplayMode(int adapter, DisplayMode& out) override {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(adapter, &mode) != 0)
            return false;
        out = {mode.w, mode.h, mode.refresh_rate, tablePixelFormat(mode.format)};
        return true;
    }
    bool checkDepthFormat(int adapter, int, int format, int depthBits) override {
        // A pixel format of 0 means that the table has no SDL equivalent for the one asked about.
        if (adapter < 0 || adapter >= adapterCount() || sdlPixelFormat(format) == 0)
            return false;
        return probeDepth(depthBits);
    }
    bool deviceCaps(int adapter, int, DeviceCaps& caps) override {
        if (adapter < 0 || adapter >= adapterCount())
            return false;
        // Fixed answers, not read from the driver: this can be asked before any context exists.
        caps.hardwareTransform = true;
        caps.vertexShaderMajor = 3;
        caps.vertexShaderMinor = 0;
        caps.maxAnisotropy = 16;
        caps.maxActiveLights = DEVICE_LIGHTS;
        return true;
    }
    // SDL keeps these attributes globally and reads them when a window or context is created, so
    // they must be set before either.
    void prepareWindows(int depthBits) override {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    }
    iGraphicsDevice* createDevice(int adapter, int, WindowHandle window,
                                  const PresentSettings& settings) override {
        if (!window || adapter < 0 || adapter >= adapterCount())
            return nullptr;
        // A context can be made only on a window created for OpenGL; the flag cannot be added
        // here.
        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
            return nullptr;
        if (!settings.windowed && !goFullScreen(screen, window, adapter, settings))
            return nullptr;
        if (settings.windowed && !intoAWindow(window, settings))
            return nullptr;
        // Set again because a depth probe may have left its own depth size in SDL's attributes.
        prepareWindows(settings.depthBits);
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context)
            return nullptr;
        if (SDL_GL_MakeCurrent(window, context) != 0) {
            // No device owns the context yet, so it is released by hand. From the constructor on,
            // the device's destructor does it.
            SDL_GL_DeleteContext(context);
            return nullptr;
        }
        // Not every server lets us wait for the vertical blank; the game runs either way.
        SDL_GL_SetSwapInterval(1);
        auto* device = new GLDevice(window, context, settings);
        if (!device->ready()) {
            device->Delete();
            return nullptr;
        }
        return device;
    }
    void Delete() override { delete this; }
};

// Finds out by trying: makes a small hidden window with a context and reads the depth size
// actually granted.
bool GLSystem::probeDepth(int bits) {
    // Sizes of 32 and above share one remembered answer, smaller ones the other.
    const int slot = bits >= 32 ? 1 : 0;
    if (probed[slot] >= 0)
        return probed[slot] == 1;
    // Creating a context makes it current, so the one in use is noted here and put back at the
    // end.
    SDL_Window* currentWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext currentContext = SDL_GL_GetCurrentContext();
    prepareWindows(bits);
    bool ok = false;
    SDL_Window* w = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (w) {
        SDL_GLContext c = SDL_GL_CreateContext(w);
        if (c) {
            int depth = 0;
            SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
            // The driver may grant another size than asked: 24 bits satisfy a request for 16 but
            // not one for 32.
            ok = depth >= bits;
            SDL_GL_DeleteContext(c);
        }
        SDL_DestroyWindow(w);
    }
    if (currentContext)
        SDL_GL_MakeCurrent(currentWindow, currentContext);
    // A failure is remembered as well, so the window is not tried again for this slot.
    probed[slot] = ok ? 1 : 0;
    return ok;
}

} // namespace

// The caller owns the result and releases it with Delete().
iGraphicsSystem* CreateGraphicsSystem() {
    return new GLSystem(SystemScreen());
}

iGraphicsSystem* CreateGraphicsSystem(iScreen& screen) {
    return new GLSystem(screen);
}
