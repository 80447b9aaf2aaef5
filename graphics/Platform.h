#pragma once
// The graphics platform as the display and the device halves see it: the machine's adapters and
// modes, and one drawing device on the game window with its buffers, pictures, sprite batch,
// fonts and level mesh. The real implementation draws with OpenGL; tests may put a scripted
// adapter list in front of it.
#include "core/Handles.h"
#include "core/Math.h"

// Back-buffer formats, in the order of the display's format table.
enum PixelFormat : int {
    FORMAT_X32 = 0,   // 8 bits each of red, green, blue, unused
    FORMAT_A32 = 1,   // 8 bits each with alpha
    FORMAT_A30_2 = 2, // 10 bits each, 2 of alpha
    FORMAT_X15 = 3,   // 5 bits each, one unused
    FORMAT_A16 = 4,   // 5 bits each, one of alpha
    FORMAT_R16 = 5,   // 5, 6, 5 bits
};
constexpr int PIXEL_FORMAT_COUNT = 6;

// Where the device draws: on the graphics hardware, or the slow but complete reference path.
enum DeviceType : int { DEVICE_HARDWARE = 1, DEVICE_REFERENCE = 2 };

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refresh = 0; // Hz; 0 when the adapter does not say
    int format = FORMAT_X32;
};

struct DeviceCaps {
    bool hardwareTransform = false;
    int vertexShaderMajor = 0;
    int vertexShaderMinor = 0;
    int maxAnisotropy = 1;
    int maxActiveLights = 0; // 0: the device does not say
};

struct PresentSettings {
    bool windowed = true;
    int width = 0;
    int height = 0;
    int format = FORMAT_X32;
    int refresh = 0;
    int depthBits = 0;
    bool hardwareVertexProcessing = false;
};

struct DeviceMaterial {
    Colour diffuse{0, 0, 0, 0};
    Colour ambient{0, 0, 0, 0};
    Colour specular{0, 0, 0, 0};
    Colour emissive{0, 0, 0, 0};
    float power = 0;
};

enum DeviceLightType : int { LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3 };

// One device light as the device keeps it.
struct DeviceLightRecord {
    int type = 0; // 0: no record
    Colour diffuse{0, 0, 0, 0};
    Colour specular{0, 0, 0, 0};
    Colour ambient{0, 0, 0, 0};
    Vector position;
    Vector direction;
    float range = 0;
    float falloff = 0;
    float attenuation0 = 0;
    float attenuation1 = 0;
    float attenuation2 = 0;
    float theta = 0; // inner cone, full angle in radians
    float phi = 0;   // outer cone, full angle in radians
};

enum TransformKind : int { TRANSFORM_WORLD = 0, TRANSFORM_VIEW = 1, TRANSFORM_PROJECTION = 2 };
enum SamplerFilter : int { FILTER_POINT = 1, FILTER_LINEAR = 2, FILTER_ANISOTROPIC = 3 };
enum CullMode : int { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum CooperativeLevel : int { DEVICE_FINE = 0, DEVICE_LOST = 1, DEVICE_NOT_RESET = 2 };

// Text drawing format bits of a device font.
constexpr unsigned FORMAT_TOP = 0x0;
constexpr unsigned FORMAT_LEFT = 0x0;
constexpr unsigned FORMAT_CENTER = 0x1;
constexpr unsigned FORMAT_RIGHT = 0x2;
constexpr unsigned FORMAT_VCENTER = 0x4;
constexpr unsigned FORMAT_BOTTOM = 0x8;

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// A picture on the device.
class iSurface {
public:
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void Delete() = 0;

protected:
    ~iSurface() = default;
};

// Vertices on the device. lock() gives the whole buffer for writing; unlock() hands it over.
class iVertexBuffer {
public:
    virtual void* lock() = 0;
    virtual void unlock() = 0;
    virtual int size() const = 0;
    virtual void Delete() = 0;

protected:
    ~iVertexBuffer() = default;
};

// Batched 2-D drawing in pixels of the back buffer, alpha blended, between begin() and end().
class iSpriteBatch {
public:
    virtual bool begin() = 0;
    virtual void draw(iSurface* surface, float x, float y, unsigned colour) = 0;
    virtual bool end() = 0;
    // A layer: what the batch draws between beginLayer and endLayer lands in a picture of its
    // own, within the rectangle, instead of on the screen. drawLayer then puts that rectangle on
    // the screen as if its drawing were done there and then, for as many frames as it stays the
    // same: a software rasteriser pays for many small blended quads once instead of every frame.
    // beginLayer is false when the device cannot keep one (draw directly then); drawLayer is
    // false when there is no finished layer, as after the device was lost.
    virtual bool beginLayer(const PixelRect& rect) = 0;
    virtual void endLayer() = 0;
    virtual bool drawLayer() = 0;
    virtual void onLostDevice() = 0;
    virtual void onResetDevice() = 0;
    virtual void Delete() = 0;

protected:
    ~iSpriteBatch() = default;
};

// A typeface at one size; draws text clipped and aligned in a pixel rectangle through a batch.
class iDeviceFont {
public:
    virtual int drawText(iSpriteBatch* batch, const wchar_t* text, const PixelRect& rect,
                         unsigned format, unsigned colour) = 0;
    virtual bool onLostDevice() = 0;
    virtual bool onResetDevice() = 0;
    virtual void Delete() = 0;

protected:
    ~iDeviceFont() = default;
};

// A mesh with one subset of faces per material.
class iMesh {
public:
    struct Material {
        DeviceMaterial material;
        const char* textureFile = nullptr; // as written in the mesh file, or null
    };
    virtual unsigned materialCount() const = 0;
    virtual const Material& material(unsigned i) const = 0;
    virtual void drawSubset(unsigned i) = 0;
    // Every subset at once, subset i with looks[i] and textures[i] (textures may be null), in
    // the order the device draws fastest; subsets from count on are left out.
    virtual void drawAll(const DeviceMaterial* looks, iSurface* const* textures,
                         unsigned count) = 0;
    virtual void Delete() = 0;

protected:
    ~iMesh() = default;
};

class iGraphicsDevice {
public:
    virtual int testCooperativeLevel() = 0;
    virtual bool reset(const PresentSettings& settings) = 0;
    virtual bool clear(unsigned colour, float depth) = 0;
    virtual bool beginScene() = 0;
    virtual bool endScene() = 0;
    virtual bool present() = 0;
    virtual void setTransform(int kind, const Matrix& m) = 0;
    virtual void setAmbient(unsigned colour) = 0;
    virtual void setCullMode(int mode) = 0;
    virtual void setAlphaBlend(bool on) = 0;
    virtual void setSpecular(bool on) = 0;
    virtual void setDither(bool on) = 0;
    virtual void setBlendSourceAlpha() = 0; // source alpha, inverse source alpha
    virtual bool setMaxAnisotropy(int stage, int value) = 0;
    virtual void setMinFilter(int stage, int filter) = 0;
    virtual void setMagFilter(int stage, int filter) = 0;
    virtual void setMaterial(const DeviceMaterial& material) = 0;
    // A picture made by another (older) device is not bound: the stage is cleared instead.
    virtual void setTexture(int stage, iSurface* surface) = 0;
    // Whether the picture was made by this device (and can be bound to it).
    virtual bool owns(const iSurface* surface) const = 0;
    virtual bool setLight(int index, const DeviceLightRecord& light) = 0;
    virtual bool getLight(int index, DeviceLightRecord& light) const = 0;
    virtual bool lightEnable(int index, bool on) = 0;
    virtual void setVertexFormat(unsigned format) = 0;
    virtual iVertexBuffer* createVertexBuffer(int bytes) = 0;
    virtual void setStreamSource(iVertexBuffer* buffer, int stride) = 0;
    virtual bool drawPrimitive(int type, int start, int count) = 0;
    // width and height 0 take the bitmap's own size; colourKey 0 keys nothing, otherwise
    // pixels of that ARGB colour become transparent. Null with message filled on failure.
    virtual iSurface* createTexture(const char* path, int width, int height, unsigned colourKey,
                                    char* message, int n) = 0;
    virtual iSpriteBatch* createSprite() = 0;
    virtual iDeviceFont* createFont(const char* face, int height, int weight) = 0;
    virtual iMesh* loadMesh(const char* path, char* message, int n) = 0;
    virtual int bufferWidth() const = 0;
    virtual int bufferHeight() const = 0;
    virtual void Delete() = 0;
    virtual ~iGraphicsDevice() = default;
};

class iGraphicsSystem {
public:
    virtual int adapterCount() = 0;
    // The adapter's description in 8-bit characters.
    virtual bool adapterIdentifier(int adapter, char* description, int n) = 0;
    virtual int adapterModeCount(int adapter, int format) = 0;
    virtual bool enumAdapterModes(int adapter, int format, int mode, DisplayMode& out) = 0;
    virtual bool adapterDisplayMode(int adapter, DisplayMode& out) = 0;
    // Whether a depth buffer of depthBits can go with a back buffer of the format.
    virtual bool checkDepthFormat(int adapter, int type, int format, int depthBits) = 0;
    virtual bool deviceCaps(int adapter, int type, DeviceCaps& caps) = 0;
    // The windows opened from now on can carry a device with this depth buffer.
    virtual void prepareWindows(int depthBits) = 0;
    virtual iGraphicsDevice* createDevice(int adapter, int type, WindowHandle window,
                                          const PresentSettings& settings) = 0;
    virtual void Delete() = 0;
    virtual ~iGraphicsSystem() = default;
};

// The machine's own graphics, on SDL and OpenGL.
iGraphicsSystem* CreateGraphicsSystem();
// The same, putting windows full screen through the given window-system calls.
class iScreen;
iGraphicsSystem* CreateGraphicsSystem(iScreen& screen);
