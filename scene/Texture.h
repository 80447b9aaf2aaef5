#pragma once
// A picture file under the textures directory, standing for it in the rest of the game; the
// picture itself is loaded by its device texture at first use.

class iDeviceTexture;

class iTexture {
public:
    virtual iTexture* clone() const = 0;
    virtual void attach(int stage, unsigned flags) = 0;
    virtual void detach(int stage) = 0;
    virtual void draw(float x, float y, float w, float h, unsigned char alpha) = 0;
    virtual const wchar_t* file() const = 0;
    // The device half that draws the picture, for the shapes to hand to their graphic.
    virtual iDeviceTexture* onDevice() const = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual ~iTexture() = default;
};

// name: a file of the textures directory, such as L"hudBackground.bmp".
iTexture* CreateTexture(const wchar_t* name);
iTexture* Clone(const iTexture* texture);
