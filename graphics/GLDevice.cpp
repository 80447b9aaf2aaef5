// The graphics platform on SDL2 and OpenGL 3.3 core: one shader program reproduces the lit,
// textured drawing the game asks for; pictures come through our own loader, text through SDL2_ttf
// and the level mesh as the arrays its reading process hands back.
#include "graphics/Bitmap.h"
#include "graphics/FullScreen.h"
#include "graphics/GLShaders.h"
#include "graphics/MeshImport.h"
#include "graphics/Platform.h"
#include "graphics/ScreenStrips.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <epoxy/gl.h>
#include <fontconfig/fontconfig.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int MAX_LIGHTS = 8;
// The largest picture side the game loads; its own pictures are far smaller.
constexpr int MAX_TEXTURE_SIDE = 4096;
constexpr int MAX_STAGES = 8;
// Edge of the cubes the level is cut into for lighting, in world units.
constexpr float MESH_CELL = 250.0f;

// Every device gets a new generation; a resource of an older device only frees its memory, its
// OpenGL objects died with that device's context.
unsigned liveGeneration = 0;
unsigned nextGeneration = 1;

void copyMessage(char* message, int n, const char* text) {
    if (message && n > 0) {
        std::snprintf(message, static_cast<size_t>(n), "%s", text ? text : "");
    }
}

Colour argbColour(unsigned c) {
    return {static_cast<float>((c >> 16) & 0xFF) / 255.0f,
            static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f,
            static_cast<float>((c >> 24) & 0xFF) / 255.0f};
}

GLuint compileProgram(const char* vertexSource, const char* fragmentSource) {
    auto compile = [](GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            SDL_Log("shader: %s", log);
            glDeleteShader(shader);
            return 0u;
        }
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        SDL_Log("program: %s", log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Inverse of the upper 3 x 3 of a row-vector matrix; false when singular.
bool inverse3(const Matrix& m, float out[3][3]) {
    const float(*a)[4] = m.m;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    if (std::fabs(det) < 1e-20f)
        return false;
    const float s = 1.0f / det;
    out[0][0] = c00 * s;
    out[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * s;
    out[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * s;
    out[1][0] = c01 * s;
    out[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * s;
    out[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * s;
    out[2][0] = c02 * s;
    out[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * s;
    out[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * s;
    return true;
}

class GLDevice;

// A box in world space that holds everything a draw covers.
struct Bounds {
    Vector low, high;
    bool valid = false;
    void add(const Vector& p) {
        if (!valid) {
            low = high = p;
            valid = true;
            return;
        }
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    Bounds transformed(const Matrix& m) const {
        Bounds out;
        if (!valid)
            return out;
        for (int corner = 0; corner < 8; ++corner) {
            const Vector p{corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y,
                           corner & 4 ? high.z : low.z};
            out.add(p * m);
        }
        return out;
    }
};

Bounds vertexBounds(const float* vertices, size_t count) {
    Bounds b;
    for (size_t i = 0; i < count; ++i)
        b.add({vertices[i * 8], vertices[i * 8 + 1], vertices[i * 8 + 2]});
    return b;
}

// ---------------------------------------------------------------------------------------------
class GLSurface final : public iSurface {
public:
    GLuint name = 0;
    int w = 0, h = 0;
    unsigned generation = 0;

    int width() const override { return w; }
    int height() const override { return h; }
    void Delete() override {
        if (generation == liveGeneration && name)
            glDeleteTextures(1, &name);
        delete this;
    }
};

class GLVertexBuffer final : public iVertexBuffer {
public:
    GLuint vao = 0, vbo = 0;
    int bytes = 0;
    unsigned generation = 0;
    std::vector<unsigned char> staging;
    Bounds bounds; // of the vertices, before the world transform

    void* lock() override {
        staging.assign(static_cast<size_t>(bytes), 0);
        return staging.data();
    }
    void unlock() override {
        if (staging.empty() || generation != liveGeneration)
            return;
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, bytes, staging.data(), GL_STATIC_DRAW);
        bounds = vertexBounds(reinterpret_cast<const float*>(staging.data()),
                              static_cast<size_t>(bytes) / 32);
        std::vector<unsigned char>().swap(staging);
    }
    int size() const override { return bytes; }
    void Delete() override {
        if (generation == liveGeneration) {
            glDeleteVertexArrays(1, &vao);
            glDeleteBuffers(1, &vbo);
        }
        delete this;
    }
};

// The 32-byte vertex: position, normal, texture coordinates.
void vertexLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
}

// ---------------------------------------------------------------------------------------------
struct SpriteVertex {
    float x, y, u, v;
    unsigned char r, g, b, a;
};

class GLSpriteBatch final : public iSpriteBatch {
    static constexpr int MAX_QUADS = 2048;
    GLDevice* device;
    GLuint vao = 0, vbo = 0, ibo = 0, program = 0, sampler = 0;
    GLint bufferSizeLocation = -1;
    std::vector<SpriteVertex> vertices;
    GLuint texture = 0;
    bool open = false;

public:
    unsigned generation = 0;

    explicit GLSpriteBatch(GLDevice* device_);
    bool begin() override;
    void draw(iSurface* surface, float x, float y, unsigned colour) override;
    bool end() override;
    void onLostDevice() override {}
    void onResetDevice() override {}
    void Delete() override;

    bool isOpen() const { return open; }
    void flush();
    // A region of a texture onto a pixel rectangle, cut to the clip rectangle.
    void drawRegion(GLuint texture, float x0, float y0, float x1, float y1, float u0, float v0,
                    float u1, float v1, unsigned colour, const PixelRect* clip);
};

// ---------------------------------------------------------------------------------------------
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

std::string fontFile(const char* family) {
    std::string file;
    if (!FcInit())
        return file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (!pattern)
        return file;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

bool FontFace::open(const char* faceName, int height, int weight_) {
    face = faceName ? faceName : "";
    cellHeight = height;
    weight = weight_;
    if (!TTF_WasInit() && TTF_Init() != 0)
        return false;
    const std::string file = fontFile(face.c_str());
    if (file.empty())
        return false;
    // The height asked for is the cell height: find the point size whose font height it is.
    for (int points = std::max(1, height / 2); points <= height * 2 && !font; ++points) {
        TTF_Font* candidate = TTF_OpenFont(file.c_str(), points);
        if (!candidate)
            return false;
        if (TTF_FontHeight(candidate) >= height)
            font = candidate;
        else
            TTF_CloseFont(candidate);
    }
    if (!font)
        return false;
    TTF_SetFontKerning(font, 0);
    TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
    if (weight >= 700)
        TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    lineHeight = height;
    glGenTextures(1, &atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);
    std::vector<unsigned char> clear(static_cast<size_t>(ATLAS) * ATLAS * 4, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ATLAS, ATLAS, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 clear.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    for (Uint32 c = 32; c < 127; ++c)
        glyph(c);
    return true;
}

FontFace::~FontFace() {
    if (font)
        TTF_CloseFont(font);
    if (atlas && liveGeneration)
        glDeleteTextures(1, &atlas);
}

const Glyph& FontFace::glyph(Uint32 c) {
    const auto found = glyphs.find(c);
    if (found != glyphs.end())
        return found->second;
    Glyph g{};
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (!font || TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &advance) != 0)
        return missing;
    g.advance = advance;
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, c, SDL_Color{255, 255, 255, 255});
    if (rendered) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(rendered);
        if (rgba && rgba->w > 0 && rgba->h > 0 && rgba->w < ATLAS && rgba->h < ATLAS) {
            if (penX + rgba->w + 1 > ATLAS) {
                penX = 1;
                penY += rowHeight + 1;
                rowHeight = 0;
            }
            if (penY + rgba->h + 1 <= ATLAS) {
                glBindTexture(GL_TEXTURE_2D, atlas);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
                glTexSubImage2D(GL_TEXTURE_2D, 0, penX, penY, rgba->w, rgba->h, GL_RGBA,
                                GL_UNSIGNED_BYTE, rgba->pixels);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                g.u0 = static_cast<float>(penX) / ATLAS;
                g.v0 = static_cast<float>(penY) / ATLAS;
                g.u1 = static_cast<float>(penX + rgba->w) / ATLAS;
                g.v1 = static_cast<float>(penY + rgba->h) / ATLAS;
                g.width = rgba->w;
                g.height = rgba->h;
                g.offsetX = std::min(0, minx);
                penX += rgba->w + 1;
                rowHeight = std::max(rowHeight, rgba->h);
            }
        }
        if (rgba)
            SDL_FreeSurface(rgba);
    }
    return glyphs.emplace(c, g).first->second;
}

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
    struct Range {
        GLsizei first = 0, count = 0;
        Bounds bounds;
        unsigned material = 0;
    };
    // A range as one frame sees it: the lights that reach it and how far it is from the eye.
    struct Visible {
        unsigned range, lights, group;
        float distance;
    };
    // Ranges of one material that meet the same lights (the flashlight aside), drawn as one;
    // those the flashlight reaches come first.
    struct Group {
        unsigned material, lights;
        GLsizei first, count, lit;
        GLsizei nextLit, nextUnlit; // while filling
    };
    GLDevice* device = nullptr;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint frameVao = 0, frameIbo = 0; // the same vertices, indices in this frame's order
    unsigned generation = 0;
    std::vector<Material> materials;
    std::vector<std::string> files;
    std::vector<std::vector<Range>> ranges; // per material, one range per part of the level
    // For drawing everything at once; sized at load, so a frame allocates nothing.
    std::vector<Range> allRanges;
    std::vector<unsigned> indices, frameIndices;
    std::vector<Visible> visible;
    std::vector<Group> groups;

    unsigned materialCount() const override { return static_cast<unsigned>(materials.size()); }
    const Material& material(unsigned i) const override { return materials[i]; }
    void drawSubset(unsigned i) override;
    void drawAll(const DeviceMaterial* looks, iSurface* const* textures, unsigned count) override;
    void Delete() override {
        if (generation == liveGeneration) {
            const GLuint arrays[] = {vao, frameVao};
            const GLuint buffers[] = {vbo, ibo, frameIbo};
            glDeleteVertexArrays(2, arrays);
            glDeleteBuffers(3, buffers);
        }
        delete this;
    }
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
        GLint lightDiffuse[MAX_LIGHTS], lightSpecular[MAX_LIGHTS], lightAmbient[MAX_LIGHTS],
            position[MAX_LIGHTS], direction[MAX_LIGHTS], range[MAX_LIGHTS], attenuation[MAX_LIGHTS],
            cone[MAX_LIGHTS];
    };
    // Programs by the lights a draw meets, made at first need and kept for the device's life.
    static constexpr int PROGRAM_KEYS = (MAX_LIGHTS + 1) * (MAX_LIGHTS + 1) * (MAX_LIGHTS + 1) * 4;
    SceneProgram* programs[PROGRAM_KEYS] = {};
    SceneProgram* programFor(int points, int spots, int directionals, bool specularColour,
                             bool falloff);
    GLuint program = 0; // the one without lights, used for state outside draws
    GLuint samplers[MAX_STAGES] = {};
    int minFilter[MAX_STAGES] = {};
    int magFilter[MAX_STAGES] = {};
    int maxAnisotropy = 1;
    bool anisotropyAvailable = false;
    float anisotropyLimit = 1;
    GLSurface* stageTexture[MAX_STAGES] = {};

    Matrix world{1}, view{1}, projection{1};
    bool viewProjectionDirty = true;
    DeviceLightRecord lights[MAX_LIGHTS];
    bool lightOn[MAX_LIGHTS] = {};
    bool lightCulling = true;
    DeviceMaterial material;
    unsigned ambientColour = 0;
    bool specular = false;
    int cullMode = CULL_CCW;
    bool alphaBlend = false;
    GLVertexBuffer* stream = nullptr;

    Matrix viewProjection{1};
    Vector eye;
    int viewportWidth = 0, viewportHeight = 0;
    int selected[MAX_LIGHTS] = {};

    // One face per typeface and size, shared by every font asking for it and kept for the
    // device's life: fonts made earlier point at theirs.
    std::vector<std::unique_ptr<FontFace>> fontFaces;

public:
    unsigned generation;
    GLSpriteBatch* openBatch = nullptr;

    GLDevice(SDL_Window* window_, SDL_GLContext context_, const PresentSettings& settings_);
    ~GLDevice() override;
    bool ready() const { return program != 0; }
    GLDevice(const GLDevice&) = delete;
    GLDevice& operator=(const GLDevice&) = delete;

    int testCooperativeLevel() override { return DEVICE_FINE; }
    bool reset(const PresentSettings& s) override {
        settings = s;
        return true;
    }
    bool clear(unsigned colour, float depth) override;
    bool beginScene() override;
    bool endScene() override { return true; }
    bool present() override {
        SDL_GL_SwapWindow(window);
        return true;
    }
    void setTransform(int kind, const Matrix& m) override;
    void setAmbient(unsigned colour) override { ambientColour = colour; }
    void setCullMode(int mode) override {
        cullMode = mode;
        applyCull();
    }
    void setAlphaBlend(bool on) override {
        alphaBlend = on;
        if (on)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }
    void setSpecular(bool on) override { specular = on; }
    void setDither(bool on) override {
        if (on)
            glEnable(GL_DITHER);
        else
            glDisable(GL_DITHER);
    }
    void setBlendSourceAlpha() override { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }
    bool setMaxAnisotropy(int stage, int value) override;
    void setMinFilter(int stage, int filter) override;
    void setMagFilter(int stage, int filter) override;
    void setMaterial(const DeviceMaterial& m) override { material = m; }
    void setTexture(int stage, iSurface* surface) override;
    bool owns(const iSurface* surface) const override {
        return surface && static_cast<const GLSurface*>(surface)->generation == generation;
    }
    bool setLight(int index, const DeviceLightRecord& light) override;
    bool getLight(int index, DeviceLightRecord& light) const override;
    bool lightEnable(int index, bool on) override;
    void setLightCulling(bool on) override { lightCulling = on; }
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
    bool readFrame(unsigned char* rgba, int width, int height) override;
    int bufferWidth() const override { return settings.width; }
    int bufferHeight() const override { return settings.height; }
    void Delete() override { delete this; }

    // For the sprite batch, the fonts and the mesh.
    void applyCull() {
        if (cullMode == CULL_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            // Culling counter-clockwise faces keeps the faces clockwise on screen.
            glFrontFace(cullMode == CULL_CCW ? GL_CW : GL_CCW);
        }
    }
    void restoreSceneState();
    // The enabled lights (bit i: light i) that reach the given world box (null: anywhere).
    unsigned lightsReaching(const Bounds* bounds) const;
    // Binds the program and the state for a draw lit by the given lights.
    void prepareDraw(unsigned lightMask);
    void prepareDraw(const Bounds* bounds) { prepareDraw(lightsReaching(bounds)); }
    bool reaches(const DeviceLightRecord& light, const Bounds& bounds) const;
    // False when no point of the world box can be on screen.
    bool mayBeSeen(const Bounds& bounds);
    // The distance from the eye to the nearest point of the world box.
    float distanceTo(const Bounds& bounds);
    // A spot light at the eye (the player's flashlight) can only light the pixels whose view
    // ray lies within its cone: a fixed part of the screen at any depth. Gives that light and
    // the window rectangle holding that part (x0, y0, x1, y1 from the bottom left; empty when
    // it is off the screen); false when there is no such light or its part is the whole screen.
    bool eyeSpot(int& light, int rect[4]);
    const Matrix& worldTransform() const { return world; }
    void updateViewProjection();
};

GLDevice::GLDevice(SDL_Window* window_, SDL_GLContext context_, const PresentSettings& settings_)
    : window(window_), context(context_), settings(settings_), generation(nextGeneration++) {
    liveGeneration = generation;
    SceneProgram* unlit = programFor(0, 0, 0, false, false);
    if (!unlit)
        return;
    program = unlit->id;
    glGenSamplers(MAX_STAGES, samplers);
    for (int s = 0; s < MAX_STAGES; ++s) {
        // The device's initial sampler state: point filtering, no mip levels, wrapping.
        glSamplerParameteri(samplers[s], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(samplers[s], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glSamplerParameteri(samplers[s], GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(samplers[s], GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindSampler(static_cast<GLuint>(s), samplers[s]);
        minFilter[s] = magFilter[s] = FILTER_POINT;
    }
    anisotropyAvailable = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                          epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
                          epoxy_gl_version() >= 46;
    if (anisotropyAvailable)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropyLimit);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    applyCull();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

GLDevice::~GLDevice() {
    fontFaces.clear();
    for (SceneProgram* p : programs) {
        if (p)
            glDeleteProgram(p->id);
        delete p;
    }
    if (samplers[0])
        glDeleteSamplers(MAX_STAGES, samplers);
    SDL_GL_DeleteContext(context);
    if (liveGeneration == generation)
        liveGeneration = 0;
}

bool GLDevice::clear(unsigned colour, float depth) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    // The back buffer keeps its size: a larger or smaller window shows it stretched.
    glViewport(0, 0, w, h);
    viewportWidth = w;
    viewportHeight = h;
    const Colour c = argbColour(colour);
    glClearColor(c.r, c.g, c.b, c.a);
    glClearDepth(depth);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

bool GLDevice::beginScene() {
    glUseProgram(program);
    return true;
}

void GLDevice::setTransform(int kind, const Matrix& m) {
    switch (kind) {
    case TRANSFORM_WORLD:
        world = m;
        break;
    case TRANSFORM_VIEW:
        view = m;
        viewProjectionDirty = true;
        break;
    case TRANSFORM_PROJECTION:
        projection = m;
        viewProjectionDirty = true;
        break;
    default:
        break;
    }
}

bool GLDevice::setMaxAnisotropy(int stage, int value) {
    if (stage < 0 || stage >= MAX_STAGES)
        return false;
    if (value > 1 && !anisotropyAvailable)
        return false;
    maxAnisotropy = std::max(1, value);
    return true;
}

void GLDevice::setMinFilter(int stage, int filter) {
    if (stage < 0 || stage >= MAX_STAGES)
        return;
    minFilter[stage] = filter;
    glSamplerParameteri(samplers[stage], GL_TEXTURE_MIN_FILTER,
                        filter == FILTER_POINT ? GL_NEAREST : GL_LINEAR);
    if (anisotropyAvailable) {
        const bool anisotropic =
            minFilter[stage] == FILTER_ANISOTROPIC || magFilter[stage] == FILTER_ANISOTROPIC;
        glSamplerParameterf(
            samplers[stage], GL_TEXTURE_MAX_ANISOTROPY_EXT,
            anisotropic ? std::min(anisotropyLimit, static_cast<float>(maxAnisotropy)) : 1.0f);
    }
}

void GLDevice::setMagFilter(int stage, int filter) {
    if (stage < 0 || stage >= MAX_STAGES)
        return;
    magFilter[stage] = filter;
    glSamplerParameteri(samplers[stage], GL_TEXTURE_MAG_FILTER,
                        filter == FILTER_POINT ? GL_NEAREST : GL_LINEAR);
    setMinFilter(stage, minFilter[stage]);
}

void GLDevice::setTexture(int stage, iSurface* surface) {
    if (stage < 0 || stage >= MAX_STAGES)
        return;
    // A name of an older device's context means nothing here, or another picture.
    auto* s = owns(surface) ? static_cast<GLSurface*>(surface) : nullptr;
    stageTexture[stage] = s;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
    glBindTexture(GL_TEXTURE_2D, s ? s->name : 0);
    glActiveTexture(GL_TEXTURE0);
}

bool GLDevice::setLight(int index, const DeviceLightRecord& light) {
    if (index < 0 || index >= MAX_LIGHTS || light.type < LIGHT_POINT ||
        light.type > LIGHT_DIRECTIONAL)
        return false;
    // A light that does not shine anywhere is refused, as the device would.
    if (light.type != LIGHT_DIRECTIONAL && light.range < 0)
        return false;
    lights[index] = light;
    return true;
}

bool GLDevice::getLight(int index, DeviceLightRecord& light) const {
    if (index < 0 || index >= MAX_LIGHTS || lights[index].type == 0)
        return false;
    light = lights[index];
    return true;
}

bool GLDevice::lightEnable(int index, bool on) {
    if (index < 0 || index >= MAX_LIGHTS)
        return false;
    if (on && lights[index].type == 0) {
        // Enabling an index never described gives it the device's default white light.
        lights[index].type = LIGHT_DIRECTIONAL;
        lights[index].diffuse = {1, 1, 1, 0};
        lights[index].direction = {0, 0, 1};
    }
    lightOn[index] = on;
    return true;
}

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
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
    vertexLayout();
    glBindVertexArray(0);
    return b;
}

GLDevice::SceneProgram* GLDevice::programFor(int points, int spots, int directionals,
                                             bool specularColour, bool falloff) {
    const int key = (((points * (MAX_LIGHTS + 1) + spots) * (MAX_LIGHTS + 1) + directionals) * 2 +
                     (specularColour ? 1 : 0)) *
                        2 +
                    (falloff ? 1 : 0);
    if (key < 0 || key >= PROGRAM_KEYS)
        return nullptr;
    if (programs[key])
        return programs[key];
    char header[160];
    std::snprintf(header, sizeof header,
                  "#version 330 core\n#define POINTS %d\n#define SPOTS %d\n#define DIRECTIONALS "
                  "%d\n#define SPECULAR %d\n#define FALLOFF %d\n",
                  points, spots, directionals, specularColour ? 1 : 0, falloff ? 1 : 0);
    const std::string fragment = std::string(header) + SCENE_FRAGMENT_SHADER;
    const GLuint id = compileProgram(SCENE_VERTEX_SHADER, fragment.c_str());
    if (!id)
        return nullptr;
    auto* p = new SceneProgram();
    p->id = id;
    auto loc = [id](const char* name) { return glGetUniformLocation(id, name); };
    p->world = loc("world");
    p->viewProjection = loc("viewProjection");
    p->normalMatrix = loc("normalMatrix");
    p->diffuse = loc("materialDiffuse");
    p->ambientMaterial = loc("materialAmbient");
    p->specular = loc("materialSpecular");
    p->emissive = loc("materialEmissive");
    p->power = loc("materialPower");
    p->ambient = loc("ambient");
    p->eye = loc("eye");
    p->textured = loc("textured");
    p->picture = loc("picture");
    for (int i = 0; i < points + spots + directionals; ++i) {
        char name[64];
        auto element = [&](const char* array) {
            std::snprintf(name, sizeof name, "%s[%d]", array, i);
            return loc(name);
        };
        p->lightDiffuse[i] = element("lightDiffuse");
        p->lightSpecular[i] = element("lightSpecular");
        p->lightAmbient[i] = element("lightAmbient");
        p->position[i] = element("lightPosition");
        p->direction[i] = element("lightDirection");
        p->range[i] = element("lightRange");
        p->attenuation[i] = element("lightAttenuation");
        p->cone[i] = element("lightCone");
    }
    glUseProgram(id);
    glUniform1i(p->picture, 0);
    programs[key] = p;
    return p;
}

bool GLDevice::reaches(const DeviceLightRecord& l, const Bounds& b) const {
    if (l.type == LIGHT_DIRECTIONAL || !b.valid)
        return true;
    // The nearest point of the box to the light must be within the light's range.
    const Vector p = l.position;
    const Vector nearest{std::clamp(p.x, b.low.x, b.high.x), std::clamp(p.y, b.low.y, b.high.y),
                         std::clamp(p.z, b.low.z, b.high.z)};
    const Vector gap{nearest.x - p.x, nearest.y - p.y, nearest.z - p.z};
    if (length(gap) > l.range)
        return false;
    if (l.type != LIGHT_SPOT)
        return true;
    // A spot light reaches the box when the box's enclosing sphere meets its outer cone.
    const Vector centre{(b.low.x + b.high.x) / 2, (b.low.y + b.high.y) / 2,
                        (b.low.z + b.high.z) / 2};
    const Vector half{(b.high.x - b.low.x) / 2, (b.high.y - b.low.y) / 2, (b.high.z - b.low.z) / 2};
    const float radius = length(half);
    const Vector toCentre{centre.x - p.x, centre.y - p.y, centre.z - p.z};
    const float distance = length(toCentre);
    const float heading = length(l.direction);
    if (distance <= radius || heading == 0)
        return true;
    const float cosine = std::clamp(dot(toCentre, l.direction) / (distance * heading), -1.0f, 1.0f);
    const float angle = std::acos(cosine) - std::asin(std::min(1.0f, radius / distance));
    return angle <= l.phi / 2 + 1e-3f;
}

void GLDevice::updateViewProjection() {
    if (viewProjectionDirty) {
        viewProjection = view * projection;
        // The eye is where the view matrix puts the origin of the camera.
        float r[3][3];
        eye = {};
        if (inverse3(view, r)) {
            const Vector t{view.m[3][0], view.m[3][1], view.m[3][2]};
            eye = {-(t.x * r[0][0] + t.y * r[1][0] + t.z * r[2][0]),
                   -(t.x * r[0][1] + t.y * r[1][1] + t.z * r[2][1]),
                   -(t.x * r[0][2] + t.y * r[1][2] + t.z * r[2][2])};
        }
        viewProjectionDirty = false;
    }
}

unsigned GLDevice::lightsReaching(const Bounds* bounds) const {
    unsigned mask = 0;
    for (int i = 0; i < MAX_LIGHTS; ++i)
        if (lightOn[i] && lights[i].type >= LIGHT_POINT && lights[i].type <= LIGHT_DIRECTIONAL &&
            (!bounds || !lightCulling || reaches(lights[i], *bounds)))
            mask |= 1u << i;
    return mask;
}

bool GLDevice::mayBeSeen(const Bounds& b) {
    if (!b.valid)
        return true;
    updateViewProjection();
    // Clip space of row vectors: x, y within -w..w, z within 0..w. For each plane, the corner
    // of the box farthest inside it decides.
    const float(*m)[4] = viewProjection.m;
    auto column = [m](int j, int i) { return m[i][j]; };
    auto outside = [&](float sx, float sy, float sz, float sw) {
        // The plane is sx * x + sy * y + sz * z + sw * w >= 0 on clip coordinates.
        float best = 0;
        float coefficient[4];
        for (int i = 0; i < 4; ++i)
            coefficient[i] =
                sx * column(0, i) + sy * column(1, i) + sz * column(2, i) + sw * column(3, i);
        best = coefficient[3];
        best += coefficient[0] * (coefficient[0] > 0 ? b.high.x : b.low.x);
        best += coefficient[1] * (coefficient[1] > 0 ? b.high.y : b.low.y);
        best += coefficient[2] * (coefficient[2] > 0 ? b.high.z : b.low.z);
        return best < 0;
    };
    return !(outside(1, 0, 0, 1) || outside(-1, 0, 0, 1) || outside(0, 1, 0, 1) ||
             outside(0, -1, 0, 1) || outside(0, 0, 1, 0) || outside(0, 0, -1, 1));
}

float GLDevice::distanceTo(const Bounds& b) {
    updateViewProjection();
    if (!b.valid)
        return 0;
    const Vector nearest{std::clamp(eye.x, b.low.x, b.high.x), std::clamp(eye.y, b.low.y, b.high.y),
                         std::clamp(eye.z, b.low.z, b.high.z)};
    return length(Vector{nearest.x - eye.x, nearest.y - eye.y, nearest.z - eye.z});
}

bool GLDevice::eyeSpot(int& light, int rect[4]) {
    updateViewProjection();
    // The light may stand off the eye by this much; the rectangle grows by a margin that
    // covers the angle so made at the near plane and the sampling of the cone's rim.
    constexpr float AT_EYE = 0.01f;
    constexpr int MARGIN = 16;
    constexpr int RIM = 64;
    if (viewportWidth <= 0 || viewportHeight <= 0)
        return false;
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        const DeviceLightRecord& l = lights[i];
        const Vector off{l.position.x - eye.x, l.position.y - eye.y, l.position.z - eye.z};
        const float heading = length(l.direction);
        if (!lightOn[i] || l.type != LIGHT_SPOT || length(off) > AT_EYE || heading == 0 ||
            !(l.phi / 2 < 1.4f))
            continue;
        const Vector a{l.direction.x / heading, l.direction.y / heading, l.direction.z / heading};
        const Vector helper = std::fabs(a.y) < 0.9f ? Vector{0, 1, 0} : Vector{1, 0, 0};
        Vector u = cross(helper, a);
        const float ul = length(u);
        u = {u.x / ul, u.y / ul, u.z / ul};
        const Vector v = cross(a, u);
        const float c = std::cos(l.phi / 2), s = std::sin(l.phi / 2);
        const float(*m)[4] = viewProjection.m;
        float low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
        bool bounded = true;
        for (int k = 0; k < RIM && bounded; ++k) {
            const float angle = 6.2831853f * static_cast<float>(k) / RIM;
            const float cu = s * std::cos(angle), cv = s * std::sin(angle);
            const float d[3] = {c * a.x + cu * u.x + cv * v.x, c * a.y + cu * u.y + cv * v.y,
                                c * a.z + cu * u.z + cv * v.z};
            // A direction from the eye lands where (d, 0) lands: the eye itself has x = y = w = 0.
            float clip[4];
            for (int j = 0; j < 4; ++j)
                clip[j] = d[0] * m[0][j] + d[1] * m[1][j] + d[2] * m[2][j];
            // The rim reaching beside or behind the eye has no bounded picture on the screen.
            if (!(clip[3] > 1e-3f))
                bounded = false;
            for (int j = 0; j < 2 && bounded; ++j) {
                low[j] = std::min(low[j], clip[j] / clip[3]);
                high[j] = std::max(high[j], clip[j] / clip[3]);
            }
        }
        if (!bounded)
            return false;
        const float size[2] = {static_cast<float>(viewportWidth),
                               static_cast<float>(viewportHeight)};
        for (int j = 0; j < 2; ++j) {
            const float from = std::floor((low[j] + 1) / 2 * size[j]) - MARGIN;
            const float to = std::ceil((high[j] + 1) / 2 * size[j]) + MARGIN;
            rect[j] = static_cast<int>(std::clamp(from, 0.0f, size[j]));
            rect[j + 2] = static_cast<int>(std::clamp(to, 0.0f, size[j]));
        }
        if (rect[0] == 0 && rect[1] == 0 && rect[2] == viewportWidth && rect[3] == viewportHeight)
            return false;
        light = i;
        return true;
    }
    return false;
}

void GLDevice::prepareDraw(unsigned lightMask) {
    updateViewProjection();
    // The given lights, points first, then spots, then directional lights.
    int count = 0, byType[4] = {};
    bool specularColour = false, falloff = false;
    for (int type = LIGHT_POINT; type <= LIGHT_DIRECTIONAL; ++type)
        for (int i = 0; i < MAX_LIGHTS; ++i) {
            const DeviceLightRecord& l = lights[i];
            if (!(lightMask & (1u << i)) || l.type != type)
                continue;
            selected[count++] = i;
            ++byType[type];
            specularColour |= l.specular.r > 0 || l.specular.g > 0 || l.specular.b > 0;
            falloff |= type == LIGHT_SPOT && l.falloff != 1.0f;
        }
    SceneProgram* chosen =
        programFor(byType[LIGHT_POINT], byType[LIGHT_SPOT], byType[LIGHT_DIRECTIONAL],
                   specular && specularColour, falloff);
    if (!chosen)
        chosen = programs[0];
    const SceneProgram& p = *chosen;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, &viewProjection.m[0][0]);
    glUniform3f(p.eye, eye.x, eye.y, eye.z);
    glUniformMatrix4fv(p.world, 1, GL_FALSE, &world.m[0][0]);
    float inv[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    inverse3(world, inv);
    // Normals transform by the inverse transpose; for column vectors that is the inverse itself.
    glUniformMatrix3fv(p.normalMatrix, 1, GL_TRUE, &inv[0][0]);
    auto colour = [](GLint l, const Colour& c) { glUniform4f(l, c.r, c.g, c.b, c.a); };
    colour(p.diffuse, material.diffuse);
    colour(p.ambientMaterial, material.ambient);
    colour(p.specular, material.specular);
    colour(p.emissive, material.emissive);
    glUniform1f(p.power, material.power);
    const Colour a = argbColour(ambientColour);
    glUniform3f(p.ambient, a.r, a.g, a.b);
    if (p.id == programs[0]->id)
        count = 0;
    for (int n = 0; n < count; ++n) {
        const DeviceLightRecord& l = lights[selected[n]];
        glUniform3f(p.lightDiffuse[n], l.diffuse.r, l.diffuse.g, l.diffuse.b);
        glUniform3f(p.lightSpecular[n], l.specular.r, l.specular.g, l.specular.b);
        glUniform3f(p.lightAmbient[n], l.ambient.r, l.ambient.g, l.ambient.b);
        glUniform3f(p.position[n], l.position.x, l.position.y, l.position.z);
        const float length =
            std::sqrt(l.direction.x * l.direction.x + l.direction.y * l.direction.y +
                      l.direction.z * l.direction.z);
        const float s = length > 0 ? 1 / length : 0;
        glUniform3f(p.direction[n], l.direction.x * s, l.direction.y * s, l.direction.z * s);
        glUniform1f(p.range[n], l.range);
        glUniform3f(p.attenuation[n], l.attenuation0, l.attenuation1, l.attenuation2);
        glUniform3f(p.cone[n], std::cos(l.theta / 2), std::cos(l.phi / 2), l.falloff);
    }
    glUniform1i(p.textured, stageTexture[0] ? 1 : 0);
}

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

bool GLDevice::drawPrimitive(int type, int start, int count) {
    if (!stream || stream->generation != generation || count <= 0 || !ready())
        return false;
    const int vertices = verticesFor(type, count);
    if (start < 0 || (start + vertices) * 32 > stream->bytes)
        return false;
    const Bounds bounds = stream->bounds.transformed(world);
    // Nothing of it can reach the screen: the software rasteriser would still transform it.
    if (!mayBeSeen(bounds))
        return true;
    const unsigned lightMask = lightsReaching(&bounds);
    glBindVertexArray(stream->vao);
    // As for the level: the flashlight is shaded only inside the rectangle its cone can light,
    // the rest of the screen is drawn without it (it adds nothing there). Scissored pieces
    // rather than a depth trick, so blended objects come out the same too.
    int spot = -1, rect[4] = {};
    if (eyeSpot(spot, rect) && (lightMask & (1u << spot))) {
        glEnable(GL_SCISSOR_TEST);
        if (rect[0] < rect[2] && rect[1] < rect[3]) {
            prepareDraw(lightMask);
            glScissor(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
            glDrawArrays(primitiveMode(type), start, vertices);
        }
        int strips[4][4];
        const int n = stripsAround(rect, viewportWidth, viewportHeight, strips);
        prepareDraw(lightMask & ~(1u << spot));
        for (int i = 0; i < n; ++i) {
            glScissor(strips[i][0], strips[i][1], strips[i][2] - strips[i][0],
                      strips[i][3] - strips[i][1]);
            glDrawArrays(primitiveMode(type), start, vertices);
        }
        glDisable(GL_SCISSOR_TEST);
    } else {
        prepareDraw(lightMask);
        glDrawArrays(primitiveMode(type), start, vertices);
    }
    glBindVertexArray(0);
    return true;
}

iSurface* GLDevice::createTexture(const char* path, int width, int height, unsigned colourKey,
                                  char* message, int n) {
    // A damaged header can claim a picture of gigabytes in a file of a few bytes: sizes no
    // texture of the game has, and the device cannot hold, are refused before decoding anything.
    GLint deviceLimit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &deviceLimit);
    const int side = std::min(deviceLimit > 0 ? deviceLimit : 4096, MAX_TEXTURE_SIDE);
    char text[768];
    if (width > side || height > side) {
        std::snprintf(text, sizeof text, "%s: picture too large (%d x %d, at most %d a side)", path,
                      width, height, side);
        copyMessage(message, n, text);
        return nullptr;
    }
    Picture picture;
    std::string reason;
    if (!loadPicture(path, side, picture, reason)) {
        std::snprintf(text, sizeof text, "%s: %s", path ? path : "", reason.c_str());
        copyMessage(message, n, text);
        return nullptr;
    }
    const int w = picture.width, h = picture.height;
    unsigned char* const pixels = picture.rgba.data();
    if (colourKey) {
        const unsigned char r = (colourKey >> 16) & 0xFF, g = (colourKey >> 8) & 0xFF,
                            b = colourKey & 0xFF, a = (colourKey >> 24) & 0xFF;
        for (int i = 0; i < w * h; ++i) {
            unsigned char* p = pixels + static_cast<size_t>(i) * 4;
            if (p[0] == r && p[1] == g && p[2] == b && p[3] == a)
                p[0] = p[1] = p[2] = p[3] = 0;
        }
    }
    const int tw = width > 0 ? width : w;
    const int th = height > 0 ? height : h;
    std::vector<unsigned char> scaled;
    const unsigned char* data = pixels;
    if (tw != w || th != h) {
        scaled.resize(static_cast<size_t>(tw) * th * 4);
        stbir_resize_uint8(pixels, w, h, 0, scaled.data(), tw, th, 0, 4);
        data = scaled.data();
    }
    auto* s = new GLSurface();
    s->w = tw;
    s->h = th;
    s->generation = generation;
    glGenTextures(1, &s->name);
    glBindTexture(GL_TEXTURE_2D, s->name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    // Only the top level is sampled, as the stage's sampler uses no mip levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, stageTexture[0] ? stageTexture[0]->name : 0);
    return s;
}

iSpriteBatch* GLDevice::createSprite() {
    if (!ready())
        return nullptr;
    auto* b = new GLSpriteBatch(this);
    b->generation = generation;
    return b;
}

iDeviceFont* GLDevice::createFont(const char* face, int height, int weight) {
    if (!ready())
        return nullptr;
    FontFace* shared = nullptr;
    for (const auto& known : fontFaces)
        if (known->face == (face ? face : "") && known->cellHeight == height &&
            known->weight == weight)
            shared = known.get();
    if (!shared) {
        auto made = std::make_unique<FontFace>();
        if (!made->open(face, height, weight))
            return nullptr;
        shared = made.get();
        fontFaces.push_back(std::move(made));
    }
    auto* f = new GLFont(shared);
    f->generation = generation;
    return f;
}

iMesh* GLDevice::loadMesh(const char* path, char* message, int n) {
    LevelData level;
    if (!readLevel(path, level, message, n))
        return nullptr;
    auto* mesh = new GLMesh();
    mesh->device = this;
    mesh->generation = generation;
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
                GLMesh::Range range;
                range.first = static_cast<GLsizei>(indices.size());
                mesh->ranges[material].push_back(range);
            }
            GLMesh::Range& range = mesh->ranges[material].back();
            range.material = material;
            for (unsigned v : list[i].v) {
                indices.push_back(v);
                range.bounds.add({vertices[v * 8], vertices[v * 8 + 1], vertices[v * 8 + 2]});
            }
            range.count = static_cast<GLsizei>(indices.size()) - range.first;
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
    mesh->frameIndices.resize(indices.size());
    mesh->visible.reserve(mesh->allRanges.size());
    mesh->groups.reserve(mesh->allRanges.size());
    return mesh;
}

void GLMesh::drawSubset(unsigned i) {
    if (i >= ranges.size() || generation != liveGeneration)
        return;
    glBindVertexArray(vao);
    for (const Range& range : ranges[i]) {
        // The level is drawn with the world transform in force, as the device draws a subset.
        const Bounds bounds = range.bounds.transformed(device->worldTransform());
        device->prepareDraw(&bounds);
        glDrawElements(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(range.first) * 4));
    }
    glBindVertexArray(0);
}

void GLMesh::drawAll(const DeviceMaterial* looks, iSurface* const* textures, unsigned count) {
    if (generation != liveGeneration || indices.empty())
        return;
    // Each part of the level that can be seen, with the lights that reach it.
    visible.clear();
    for (unsigned r = 0; r < allRanges.size(); ++r) {
        const Range& range = allRanges[r];
        if (range.material >= count)
            continue;
        const Bounds bounds = range.bounds.transformed(device->worldTransform());
        if (!device->mayBeSeen(bounds))
            continue;
        visible.push_back({r, device->lightsReaching(&bounds), 0, device->distanceTo(bounds)});
    }
    // Nearest first, so that the depth test spares the shading of what is hidden behind.
    std::sort(visible.begin(), visible.end(), [](const Visible& a, const Visible& b) {
        return a.distance < b.distance || (a.distance == b.distance && a.range < b.range);
    });
    // The flashlight's cone covers about a third of the screen; elsewhere it adds nothing, and a
    // software rasteriser shades every light of a draw on every pixel. So the parts it reaches
    // are drawn first within the cone's rectangle with it, then with the rest of their group
    // everywhere without it, where the strict depth test passes only the pixels the first pass
    // left alone (same vertices, same depth).
    int spot = -1, rect[4] = {};
    const bool split = device->eyeSpot(spot, rect);
    const unsigned spotBit = split ? 1u << spot : 0u;
    const bool spotOnScreen = split && rect[0] < rect[2] && rect[1] < rect[3];
    // One draw for each material and set of lights, in the order of its nearest part. A light
    // left out of a draw reaches none of its parts, so it would have added nothing there.
    groups.clear();
    for (Visible& v : visible) {
        const unsigned material = allRanges[v.range].material;
        const unsigned lights = v.lights & ~spotBit;
        unsigned g = 0;
        while (g < groups.size() && (groups[g].material != material || groups[g].lights != lights))
            ++g;
        if (g == groups.size())
            groups.push_back({material, lights, 0, 0, 0, 0, 0});
        v.group = g;
        groups[g].count += allRanges[v.range].count;
        if (v.lights & spotBit)
            groups[g].lit += allRanges[v.range].count;
    }
    GLsizei next = 0;
    for (Group& g : groups) {
        g.first = next;
        g.nextLit = next;
        g.nextUnlit = next + g.lit;
        next += g.count;
    }
    for (const Visible& v : visible) {
        Group& g = groups[v.group];
        const Range& range = allRanges[v.range];
        GLsizei& at = v.lights & spotBit ? g.nextLit : g.nextUnlit;
        std::copy_n(indices.begin() + range.first, range.count, frameIndices.begin() + at);
        at += range.count;
    }
    if (next == 0)
        return;
    glBindVertexArray(frameVao);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(next) * 4,
                    frameIndices.data());
    auto draw = [](GLsizei first, GLsizei count) {
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(first) * 4));
    };
    for (const Group& g : groups) {
        device->setMaterial(looks[g.material]);
        device->setTexture(0, textures ? textures[g.material] : nullptr);
        const bool twice = g.lit > 0 && spotOnScreen;
        if (twice) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
            device->prepareDraw(g.lights | spotBit);
            draw(g.first, g.lit);
            glDisable(GL_SCISSOR_TEST);
            glDepthFunc(GL_LESS);
        }
        device->prepareDraw(g.lights);
        draw(g.first, g.count);
        if (twice)
            glDepthFunc(GL_LEQUAL);
    }
    glBindVertexArray(0);
}

bool GLDevice::readFrame(unsigned char* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0)
        return false;
    if (openBatch)
        openBatch->flush();
    glFinish();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // OpenGL reads the bottom row first.
    const size_t row = static_cast<size_t>(width) * 4;
    unsigned char swap[4 * 4096];
    for (int y = 0; y < height / 2; ++y) {
        unsigned char* a = rgba + static_cast<size_t>(y) * row;
        unsigned char* b = rgba + static_cast<size_t>(height - 1 - y) * row;
        for (size_t done = 0; done < row; done += sizeof swap) {
            const size_t chunk = std::min(sizeof swap, row - done);
            std::memcpy(swap, a + done, chunk);
            std::memcpy(a + done, b + done, chunk);
            std::memcpy(b + done, swap, chunk);
        }
    }
    return glGetError() == GL_NO_ERROR;
}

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
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, stageTexture[0] ? stageTexture[0]->name : 0);
}

// ---------------------------------------------------------------------------------------------
GLSpriteBatch::GLSpriteBatch(GLDevice* device_) : device(device_) {
    vertices.reserve(MAX_QUADS * 4);
    program = compileProgram(SPRITE_VERTEX_SHADER, SPRITE_FRAGMENT_SHADER);
    bufferSizeLocation = glGetUniformLocation(program, "bufferSize");
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "picture"), 0);
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, MAX_QUADS * 4 * sizeof(SpriteVertex), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(16));
    std::vector<unsigned short> quadIndices;
    quadIndices.reserve(MAX_QUADS * 6);
    for (unsigned short q = 0; q < MAX_QUADS; ++q) {
        const unsigned short b = static_cast<unsigned short>(q * 4);
        quadIndices.insert(quadIndices.end(), {b, static_cast<unsigned short>(b + 1),
                                               static_cast<unsigned short>(b + 2), b,
                                               static_cast<unsigned short>(b + 2),
                                               static_cast<unsigned short>(b + 3)});
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(quadIndices.size() * sizeof(unsigned short)),
                 quadIndices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    device->restoreSceneState();
}

void GLSpriteBatch::Delete() {
    if (generation == liveGeneration) {
        if (device->openBatch == this)
            device->openBatch = nullptr;
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        glDeleteSamplers(1, &sampler);
    }
    delete this;
}

bool GLSpriteBatch::begin() {
    if (open || generation != liveGeneration)
        return false;
    open = true;
    device->openBatch = this;
    vertices.clear();
    texture = 0;
    return true;
}

void GLSpriteBatch::draw(iSurface* surface, float x, float y, unsigned colour) {
    if (!open || !device->owns(surface))
        return;
    auto* s = static_cast<GLSurface*>(surface);
    drawRegion(s->name, x, y, x + static_cast<float>(s->w), y + static_cast<float>(s->h), 0, 0, 1,
               1, colour, nullptr);
}

void GLSpriteBatch::drawRegion(GLuint name, float x0, float y0, float x1, float y1, float u0,
                               float v0, float u1, float v1, unsigned colour,
                               const PixelRect* clip) {
    if (!open)
        return;
    if (clip) {
        const float cl = static_cast<float>(clip->left), ct = static_cast<float>(clip->top),
                    cr = static_cast<float>(clip->right), cb = static_cast<float>(clip->bottom);
        if (x1 <= cl || x0 >= cr || y1 <= ct || y0 >= cb)
            return;
        const float du = (u1 - u0) / (x1 - x0), dv = (v1 - v0) / (y1 - y0);
        if (x0 < cl) {
            u0 += (cl - x0) * du;
            x0 = cl;
        }
        if (x1 > cr) {
            u1 -= (x1 - cr) * du;
            x1 = cr;
        }
        if (y0 < ct) {
            v0 += (ct - y0) * dv;
            y0 = ct;
        }
        if (y1 > cb) {
            v1 -= (y1 - cb) * dv;
            y1 = cb;
        }
    }
    if (name != texture || vertices.size() + 4 > vertices.capacity()) {
        flush();
        texture = name;
    }
    const unsigned char a = (colour >> 24) & 0xFF, r = (colour >> 16) & 0xFF,
                        g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    vertices.push_back({x0, y0, u0, v0, r, g, b, a});
    vertices.push_back({x1, y0, u1, v0, r, g, b, a});
    vertices.push_back({x1, y1, u1, v1, r, g, b, a});
    vertices.push_back({x0, y1, u0, v1, r, g, b, a});
}

void GLSpriteBatch::flush() {
    if (vertices.empty() || generation != liveGeneration)
        return;
    glUseProgram(program);
    glUniform2f(bufferSizeLocation, static_cast<float>(device->bufferWidth()),
                static_cast<float>(device->bufferHeight()));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindSampler(0, sampler);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Orphan the old storage so a flush never waits for the previous one to be drawn.
    glBufferData(GL_ARRAY_BUFFER, MAX_QUADS * 4 * sizeof(SpriteVertex), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(vertices.size() * sizeof(SpriteVertex)),
                    vertices.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices.size() / 4 * 6), GL_UNSIGNED_SHORT,
                   nullptr);
    glBindVertexArray(0);
    vertices.clear();
    device->restoreSceneState();
}

bool GLSpriteBatch::end() {
    if (!open)
        return false;
    flush();
    open = false;
    if (device->openBatch == this)
        device->openBatch = nullptr;
    return true;
}

// ---------------------------------------------------------------------------------------------
int GLFont::drawText(iSpriteBatch* batch, const wchar_t* text, const PixelRect& rect,
                     unsigned format, unsigned colour) {
    if (!batch || !text || generation != liveGeneration)
        return 0;
    auto* b = static_cast<GLSpriteBatch*>(batch);
    int lines = 1;
    for (const wchar_t* p = text; *p; ++p)
        if (*p == L'\n')
            ++lines;
    const int lineHeight = face->lineHeight;
    const int total = lines * lineHeight;
    int y = rect.top;
    if (format & FORMAT_BOTTOM)
        y = rect.bottom - total;
    else if (format & FORMAT_VCENTER)
        y = rect.top + (rect.bottom - rect.top - total) / 2;
    const wchar_t* line = text;
    while (true) {
        const wchar_t* end = line;
        int width = 0;
        for (; *end && *end != L'\n'; ++end)
            if (*end != L'\r')
                width += face->glyph(static_cast<Uint32>(*end)).advance;
        int x = rect.left;
        if (format & FORMAT_RIGHT)
            x = rect.right - width;
        else if (format & FORMAT_CENTER)
            x = rect.left + (rect.right - rect.left - width) / 2;
        for (const wchar_t* p = line; p < end; ++p) {
            if (*p == L'\r')
                continue;
            const Glyph& g = face->glyph(static_cast<Uint32>(*p));
            if (g.width > 0) {
                const float gx = static_cast<float>(x + g.offsetX), gy = static_cast<float>(y);
                b->drawRegion(face->texture(), gx, gy, gx + static_cast<float>(g.width),
                              gy + static_cast<float>(g.height), g.u0, g.v0, g.u1, g.v1, colour,
                              &rect);
            }
            x += g.advance;
        }
        y += lineHeight;
        if (!*end)
            break;
        line = end + 1;
    }
    return total;
}

// ---------------------------------------------------------------------------------------------
class GLSystem final : public iGraphicsSystem {
    int probed[2] = {-1, -1}; // depth 16, depth 32: unknown, no, yes
    iScreen& screen;

    bool probeDepth(int bits);

public:
    explicit GLSystem(iScreen& screen_) : screen(screen_) { SDL_InitSubSystem(SDL_INIT_VIDEO); }
    ~GLSystem() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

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
        if (adapter < 0 || adapter >= adapterCount() || sdlPixelFormat(format) == 0)
            return false;
        return probeDepth(depthBits);
    }
    bool deviceCaps(int adapter, int, DeviceCaps& caps) override {
        if (adapter < 0 || adapter >= adapterCount())
            return false;
        caps.hardwareTransform = true;
        caps.vertexShaderMajor = 3;
        caps.vertexShaderMinor = 0;
        caps.maxAnisotropy = 16;
        caps.maxActiveLights = MAX_LIGHTS;
        return true;
    }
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
        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
            return nullptr;
        if (!settings.windowed && !goFullScreen(screen, window, adapter, settings))
            return nullptr;
        prepareWindows(settings.depthBits);
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context)
            return nullptr;
        if (SDL_GL_MakeCurrent(window, context) != 0) {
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

bool GLSystem::probeDepth(int bits) {
    const int slot = bits >= 32 ? 1 : 0;
    if (probed[slot] >= 0)
        return probed[slot] == 1;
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
            ok = depth >= bits;
            SDL_GL_DeleteContext(c);
        }
        SDL_DestroyWindow(w);
    }
    if (currentContext)
        SDL_GL_MakeCurrent(currentWindow, currentContext);
    probed[slot] = ok ? 1 : 0;
    return ok;
}

} // namespace

iGraphicsSystem* CreateGraphicsSystem() {
    return new GLSystem(SystemScreen());
}

iGraphicsSystem* CreateGraphicsSystem(iScreen& screen) {
    return new GLSystem(screen);
}
