#include "graphics/DeviceTexture.h"

#include "core/Error.h"
#include "graphics/Display.h"

namespace {

constexpr unsigned OPAQUE_BLACK = 0xFF000000;

iGraphicsDevice* currentDevice() {
    const iDisplay* display = DisplayAddress();
    return display ? display->getDevice() : nullptr;
}

class DeviceTexture : public iDeviceTexture {
    iSurface* texture = nullptr;
    // The picture failed to load on this configuration: it was reported once, and the game goes
    // on without it until the next reconfiguration gives it another chance.
    bool failed = false;

    // The picture when the current device can use it; one made by an earlier device is dropped,
    // so that the next use loads it again.
    iSurface* current(iGraphicsDevice* device) {
        if (texture && !(device && device->owns(texture)))
            suspend();
        return texture;
    }

public:
    DeviceTexture() = default;
    DeviceTexture(const DeviceTexture&) = delete;
    DeviceTexture& operator=(const DeviceTexture&) = delete;
    ~DeviceTexture() override { suspend(); }

    iDeviceTexture* clone() const override { return new DeviceTexture(); }

    void load(const wchar_t* file, int width, int height, unsigned colourKey) override {
        if (!file || failed)
            return;
        iGraphicsDevice* device = currentDevice();
        char reason[768] = "no drawing device";
        texture = device ? device->createTexture(filePath(file).c_str(), width, height, colourKey,
                                                 reason, sizeof reason)
                         : nullptr;
        if (!texture) {
            failed = true;
            // The message names the file and says why, after its own text.
            wchar_t extra[800] = L" ";
            widen(extra + 1, reason, 767);
            error(L"DeviceTexture::11 Failed to load texture from file", extra);
        }
    }

    void attach(const wchar_t* file, int stage, unsigned filter) override {
        iGraphicsDevice* device = currentDevice();
        if (!current(device))
            load(file, 0, 0, 0);
        if (!texture || !device)
            return;
        device->setTexture(stage, texture);
        if (filter & TEX_MIN_POINT)
            device->setMinFilter(stage, FILTER_POINT);
        else if (filter & TEX_MIN_LINEAR)
            device->setMinFilter(stage, FILTER_LINEAR);
        else if (filter & TEX_MIN_ANISOTROPIC)
            device->setMinFilter(stage, FILTER_ANISOTROPIC);
        if (filter & TEX_MAG_POINT)
            device->setMagFilter(stage, FILTER_POINT);
        else if (filter & TEX_MAG_LINEAR)
            device->setMagFilter(stage, FILTER_LINEAR);
        else if (filter & TEX_MAG_ANISOTROPIC)
            device->setMagFilter(stage, FILTER_ANISOTROPIC);
    }

    void detach(int stage) override {
        iGraphicsDevice* device = currentDevice();
        if (texture && device)
            device->setTexture(stage, nullptr);
    }

    void draw(const wchar_t* file, float x, float y, float width, float height,
              unsigned char alpha) override {
        const iDisplay* display = DisplayAddress();
        if (!display)
            return;
        const float w = static_cast<float>(display->getWidth());
        const float h = static_cast<float>(display->getHeight());
        if (!current(display->getDevice()))
            load(file, static_cast<int>(w * width), static_cast<int>(h * height), OPAQUE_BLACK);
        iSpriteBatch* sprite = display->getFontManager();
        if (texture && sprite)
            sprite->draw(texture, w * x, h * y, static_cast<unsigned>(alpha) << 24 | 0xFFFFFFu);
    }

    void suspend() override {
        if (texture)
            texture->Delete();
        texture = nullptr;
    }
    // The device goes and a new one comes: a picture that failed may load now.
    void release() override {
        suspend();
        failed = false;
    }
    void Delete() override { delete this; }
};

} // namespace

std::wstring TexturePath(const wchar_t* name) {
    return std::wstring(L"resources\\textures\\") + (name ? name : L"");
}

iDeviceTexture* CreateDeviceTexture() {
    return new DeviceTexture();
}
