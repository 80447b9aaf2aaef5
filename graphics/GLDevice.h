#pragma once
// Inside the OpenGL device: the pieces its files share. Only the device's own files include this;
// everyone else sees graphics/Platform.h.
#include "graphics/DrawList.h"
#include "graphics/GLCompile.h"
#include "graphics/Platform.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

constexpr int MAX_STAGES = 8;

// Every device gets a new generation; a resource of an older device only frees its memory, its
// OpenGL objects died with that device's context.
extern unsigned liveGeneration;

void copyMessage(char* message, int n, const char* text);
Colour argbColour(unsigned c);
// The 32-byte vertex: position, normal, texture coordinates.
void vertexLayout();
// A picture of the given size to draw into, behind its framebuffer, each made at first need;
// false when the framebuffer is not complete. Leaves no texture or framebuffer bound.
bool colourTarget(GLuint& texture, GLuint& framebuffer, int width, int height);
// A new stamp for contents just made (a picture, a buffer's vertices, a mesh): a recorded draw
// names the contents it drew by it, as an address can be reused after a Delete.
unsigned long long newContentStamp();
// Before a picture, buffer or mesh changes or goes, the live device draws the scene it recorded
// over it.
void settleLiveScene();
class GLDevice;
void registerLiveDevice(GLDevice* device, bool live);

class GLDevice;

class GLSurface final : public iSurface {
public:
    GLuint name = 0;
    int w = 0, h = 0;
    unsigned generation = 0;
    unsigned long long stamp = 0;

    int width() const override { return w; }
    int height() const override { return h; }
    void Delete() override;
};

class GLVertexBuffer final : public iVertexBuffer {
public:
    GLuint vao = 0, vbo = 0;
    int bytes = 0;
    unsigned generation = 0;
    unsigned long long stamp = 0;
    std::vector<unsigned char> staging;
    Bounds bounds;    // of the vertices, before the world transform
    bool box = false; // a closed box (closedBox), drawn whole it may hide the level behind it

    void* lock() override;
    void unlock() override;
    int size() const override { return bytes; }
    void Delete() override;
};

// ---------------------------------------------------------------------------------------------
struct SpriteVertex {
    float x, y, u, v;
    unsigned char r, g, b, a;
};

class GLSpriteBatch final : public iSpriteBatch {
    static constexpr int MAX_QUADS = 2048;
    GLDevice* device;
    GLuint vao = 0, vbo = 0, ibo = 0, program = 0, sampler = 0;
    // For regions drawn texel for pixel at whole pixels (glyphs, the layer): the same picture
    // as filtering, for a quarter of the texture reads.
    GLuint exactSampler = 0;
    GLint bufferSizeLocation = -1;
    std::vector<SpriteVertex> vertices;
    GLuint texture = 0;
    bool exact = false;
    bool open = false;
    // The layer: a picture the size of the back buffer behind its own framebuffer. Within a
    // layer the colours are kept premultiplied by their alpha, so that the blended quads drawn
    // into it and the layer drawn over the screen give what drawing them on the screen gives.
    enum class Blend { Straight, IntoLayer, Premultiplied };
    Blend blend = Blend::Straight;
    GLuint layerTexture = 0, layerFramebuffer = 0;
    int layerWidth = 0, layerHeight = 0;
    PixelRect layerRect;
    bool inLayer = false, layerReady = false;

public:
    unsigned generation = 0;

    explicit GLSpriteBatch(GLDevice* device_);
    bool begin() override;
    void draw(iSurface* surface, float x, float y, unsigned colour) override;
    bool end() override;
    bool beginLayer(const PixelRect& rect) override;
    void endLayer() override;
    bool drawLayer() override;
    void onLostDevice() override {}
    void onResetDevice() override {}
    void Delete() override;

    bool isOpen() const { return open; }
    void flush();
    // A region of a texture onto a pixel rectangle, cut to the clip rectangle; exact: the
    // rectangle has the region's size in texels and lies on whole pixels.
    void drawRegion(GLuint texture, float x0, float y0, float x1, float y1, float u0, float v0,
                    float u1, float v1, unsigned colour, const PixelRect* clip, bool exact = false);
};

// One typeface at one size with its glyphs in a texture, shared by every font of a device.
struct Glyph {
    float u0, v0, u1, v1;
    int width, height; // of the rendered glyph
    int offsetX;       // from the pen to the glyph's left edge
    int advance;
};

class FontFace {
    static constexpr int ATLAS = 512;
    TTF_Font* font = nullptr;
    GLuint atlas = 0;
    int penX = 1, penY = 1, rowHeight = 0;
    std::unordered_map<Uint32, Glyph> glyphs;
    Glyph missing{};

public:
    std::string face;
    int cellHeight = 0, weight = 0;
    int lineHeight = 0;

    bool open(const char* faceName, int height, int weight_);
    ~FontFace();
    GLuint texture() const { return atlas; }
    const Glyph& glyph(Uint32 c);
};

class GLFont final : public iDeviceFont {
    FontFace* face;

public:
    unsigned generation = 0;
    explicit GLFont(FontFace* face_) : face(face_) {}
    int drawText(iSpriteBatch* batch, const wchar_t* text, const PixelRect& rect, unsigned format,
                 unsigned colour) override;
    bool onLostDevice() override { return true; }
    bool onResetDevice() override { return true; }
    void Delete() override { delete this; }
};

// ---------------------------------------------------------------------------------------------
class GLMesh final : public iMesh {
public:
    GLDevice* device = nullptr;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint frameVao = 0, frameIbo = 0; // the same vertices, indices in this frame's order
    unsigned generation = 0;
    unsigned long long stamp = 0;
    std::vector<Material> materials;
    std::vector<std::string> files;
    std::vector<std::vector<MeshRange>> ranges; // per material, one range per part of the level
    std::vector<MeshRange> allRanges;           // for drawing everything at once
    std::vector<unsigned> indices;
    LevelPlan plan;
    std::vector<unsigned> uploadedIndices; // what the frame's index buffer holds
    int uploadedCount = -1;
    std::vector<DrawCommand> subsetCommands;

    unsigned materialCount() const override { return static_cast<unsigned>(materials.size()); }
    const Material& material(unsigned i) const override { return materials[i]; }
    void drawSubset(unsigned i) override;
    void drawAll(const DeviceMaterial* looks, iSurface* const* textures, unsigned count) override;
    void Delete() override;
    // What drawSubset and drawAll do on the device when the draw is not recorded.
    void runSubset(unsigned i);
    void runAll(const DeviceMaterial* looks, iSurface* const* textures, unsigned count);
};

// ---------------------------------------------------------------------------------------------
class GLDevice final : public iGraphicsDevice {
    SDL_Window* window;
    SDL_GLContext context;
    PresentSettings settings;
    struct SceneProgram {
        GLuint id = 0;
        GLint world, viewProjection, normalMatrix, diffuse, ambientMaterial, specular, emissive,
            power, ambient, eye, textured, picture;
        GLint lightDiffuse[DEVICE_LIGHTS], lightSpecular[DEVICE_LIGHTS],
            lightAmbient[DEVICE_LIGHTS], position[DEVICE_LIGHTS], direction[DEVICE_LIGHTS],
            range[DEVICE_LIGHTS], attenuation[DEVICE_LIGHTS], cone[DEVICE_LIGHTS];
    };
    struct ProgramFlags {
        bool specularColour = false, falloff = false, steadyPoints = false, lightAmbient = false,
             linearSpots = false;
    };
    // Programs by the lights a draw meets, made at first need and kept for the device's life.
    static constexpr int PROGRAM_KEYS =
        (DEVICE_LIGHTS + 1) * (DEVICE_LIGHTS + 1) * (DEVICE_LIGHTS + 1) * 32;
    SceneProgram* programs[PROGRAM_KEYS] = {};
    SceneProgram* programFor(int points, int spots, int directionals, const ProgramFlags& flags);
    GLuint program = 0; // the one without lights, used for state outside draws
    GLuint samplers[MAX_STAGES] = {};
    int minFilter[MAX_STAGES] = {};
    int magFilter[MAX_STAGES] = {};
    int maxAnisotropy = 1;
    bool anisotropyAvailable = false;
    float anisotropyLimit = 1;
    GLSurface* stageTexture[MAX_STAGES] = {};

    FrontEnd frontEnd;
    Matrix world{1};
    DeviceMaterial material;
    unsigned ambientColour = 0;
    bool specular = false;
    bool dither = true; // OpenGL's initial state
    int cullMode = CULL_CCW;
    bool alphaBlend = false;
    GLVertexBuffer* stream = nullptr;
    int selected[DEVICE_LIGHTS] = {};
    std::vector<DrawCommand> streamCommands; // reused by every stream draw

    // The frame's scene as recorded: each draw with the device state it reads. The frame's
    // state (view, lights, viewport, clear) cannot change while draws are recorded: a change
    // draws them first.
    struct SceneDraw {
        enum class Kind { Stream, Subset, All } kind = Kind::Stream;
        Matrix world{1};
        DeviceMaterial material;
        GLSurface* texture = nullptr;
        int minFilter = 0, magFilter = 0, cull = CULL_CCW;
        unsigned ambient = 0;
        bool specular = false, blend = false;
        GLVertexBuffer* stream = nullptr;
        int type = 0, start = 0, count = 0;
        GLMesh* mesh = nullptr;
        unsigned subset = 0; // the subset drawn, or how many materials of the whole mesh
        size_t looks = 0;    // the whole mesh's first material in sceneLooks and sceneTextures
    };
    bool sceneReuse = true;
    bool recording = false;
    bool depthStale =
        false; // the picture came from the cache: the depth buffer is not this frame's
    unsigned clearColour = 0;
    float clearDepth = 1;
    std::vector<SceneDraw> sceneDraws;
    std::vector<DeviceMaterial> sceneLooks;
    std::vector<iSurface*> sceneTextures;
    // The recorded scene in bytes (every draw's state and contents, then the frame's state), and
    // the last frame's; the cache holds the picture of lastKey when cacheHolds.
    std::vector<unsigned char> sceneKey, lastKey;
    GLuint cacheTexture = 0, cacheFramebuffer = 0;
    int cacheWidth = 0, cacheHeight = 0;
    bool cacheHolds = false;
    unsigned reusedScenes = 0;
    void keyDraw(const SceneDraw& d);
    void keyFrame(int width, int height);
    SceneDraw stateNow() const;
    void replayScene();
    bool cacheScene(int width, int height);
    void showCachedScene();

    // One face per typeface and size, shared by every font asking for it and kept for the
    // device's life: fonts made earlier point at theirs.
    std::vector<std::unique_ptr<FontFace>> fontFaces;

public:
    unsigned generation;
    GLSpriteBatch* openBatch = nullptr;

    GLDevice(SDL_Window* window_, SDL_GLContext context_, const PresentSettings& settings_);
    ~GLDevice() override;
    bool ready() const { return program != 0; }
    // The recorded scene is drawn (or shown from the cache when it is the last frame's): at the
    // end of the scene, or early, and then never reused, when what it drew over changes.
    void settleScene(bool reusable = true);
    // True when the draw was recorded for the end of the scene instead of drawn now.
    bool recordSubset(GLMesh* mesh, unsigned i);
    bool recordAll(GLMesh* mesh, const DeviceMaterial* looks, iSurface* const* textures,
                   unsigned count);
    bool runPrimitive(int type, int start, int count);
    // Every draw made now rather than recorded: after a picture from the cache it needs a depth
    // buffer of its own.
    void beforeImmediateDraw();
    GLDevice(const GLDevice&) = delete;
    GLDevice& operator=(const GLDevice&) = delete;

    int testCooperativeLevel() override { return DEVICE_FINE; }
    bool reset(const PresentSettings& s) override {
        settleScene(false);
        settings = s;
        return true;
    }
    bool clear(unsigned colour, float depth) override;
    bool beginScene() override;
    bool endScene() override {
        settleScene();
        return true;
    }
    bool present() override {
        settleScene();
        SDL_GL_SwapWindow(window);
        return true;
    }
    void setTransform(int kind, const Matrix& m) override;
    void setAmbient(unsigned colour) override { ambientColour = colour; }
    void setCullMode(int mode) override {
        cullMode = mode;
        applyCull();
    }
    void setAlphaBlend(bool on) override;
    void setSpecular(bool on) override { specular = on; }
    void setDither(bool on) override;
    void setBlendSourceAlpha() override {
        settleScene(false);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    bool setMaxAnisotropy(int stage, int value) override;
    void setMinFilter(int stage, int filter) override;
    void setMagFilter(int stage, int filter) override;
    void setMaterial(const DeviceMaterial& m) override { material = m; }
    void setTexture(int stage, iSurface* surface) override;
    bool owns(const iSurface* surface) const override {
        return surface && static_cast<const GLSurface*>(surface)->generation == generation;
    }
    bool setLight(int index, const DeviceLightRecord& light) override {
        settleScene(false);
        return frontEnd.setLight(index, light);
    }
    bool getLight(int index, DeviceLightRecord& light) const override {
        return frontEnd.getLight(index, light);
    }
    bool lightEnable(int index, bool on) override {
        settleScene(false);
        return frontEnd.lightEnable(index, on);
    }
    // The savings below are always on in the game; the tests and the bench switch them through
    // DeviceProbe.h to see that the pictures do not change, and what they save.
    void setLightCulling(bool on) {
        settleScene(false);
        frontEnd.setLightCulling(on);
    }
    void setOcclusionCulling(bool on) {
        settleScene(false);
        frontEnd.setOcclusionCulling(on);
    }
    void setSceneReuse(bool on) {
        settleScene(false);
        sceneReuse = on;
        lastKey.clear();
        cacheHolds = false;
    }
    unsigned scenesReused() const { return reusedScenes; }
    void setVertexFormat(unsigned) override {}
    iVertexBuffer* createVertexBuffer(int bytes) override;
    void setStreamSource(iVertexBuffer* buffer, int) override {
        stream = static_cast<GLVertexBuffer*>(buffer);
    }
    bool drawPrimitive(int type, int start, int count) override;
    iSurface* createTexture(const char* path, int width, int height, unsigned colourKey,
                            char* message, int n) override;
    iSpriteBatch* createSprite() override;
    iDeviceFont* createFont(const char* face, int height, int weight) override;
    iMesh* loadMesh(const char* path, char* message, int n) override;
    int bufferWidth() const override { return settings.width; }
    int bufferHeight() const override { return settings.height; }
    void Delete() override { delete this; }

    // For the sprite batch, the fonts and the mesh.
    void applyCull();
    void restoreSceneState();
    const FrontEnd& plans() const { return frontEnd; }
    const Matrix& worldTransform() const { return world; }
    // The back end: binds the program and the state for a draw lit by the given lights.
    void prepareDraw(unsigned lightMask);
    // Runs the commands in order on the vertex array bound now, each with its lights, scissor
    // and depth test: as arrays of the given primitive mode, or as indexed triangles. A command
    // with a material takes looks[material] and textures[material] (textures may be null).
    void execute(const std::vector<DrawCommand>& commands, GLenum mode, bool indexed,
                 const DeviceMaterial* looks = nullptr, iSurface* const* textures = nullptr);
};
