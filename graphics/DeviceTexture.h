#pragma once
// The device half of a texture: the picture on the device, loaded from its file at first use.
// The file is the picture's path (TexturePath), handed over at each call.
#include <string>

// Filter flags; within each group the first set flag wins, a group with none leaves the stage.
enum TextureFilterFlag : unsigned {
    TEX_MIN_POINT = 1,
    TEX_MIN_LINEAR = 2,
    TEX_MIN_ANISOTROPIC = 4,
    TEX_MAG_POINT = 8,
    TEX_MAG_LINEAR = 16,
    TEX_MAG_ANISOTROPIC = 32,
};

// A picture of the game by name (such as L"hudBackground.bmp"): its path under the textures
// directory, as a device texture takes it.
std::wstring TexturePath(const wchar_t* name);

class iDeviceTexture {
public:
    virtual iDeviceTexture* clone() const = 0;
    virtual void load(const wchar_t* file, int width, int height, unsigned colourKey) = 0;
    virtual void attach(const wchar_t* file, int stage, unsigned filter) = 0;
    virtual void detach(int stage) = 0;
    virtual void draw(const wchar_t* file, float x, float y, float width, float height,
                      unsigned char alpha) = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iDeviceTexture() = default;
};

iDeviceTexture* CreateDeviceTexture();
