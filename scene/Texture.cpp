/*
 * Ties a picture's path to the device texture that draws it, and keeps the pair registered with
 * the scene. Attaching and drawing pass the path along on each call, while suspend and release go
 * straight to the device half. Calls that need the device half do nothing when it is null. The
 * scene deletes the textures it still holds when it is destroyed.
 */
#include "scene/Texture.h"

#include "core/Error.h"
#include "graphics/DeviceTexture.h"
#include "scene/Scene.h"

#include <cwchar>

namespace {

class Texture : public iTexture {
    wchar_t* path = nullptr;
    iDeviceTexture* deviceTexture = nullptr;

    void enrol() {
        iScene* scene = SceneAddress();
        if (!scene)
            error(L"Texture 00: Couldn't access the Scene Coordinator");
        else if (!scene->addTexture(this))
            error(L"Texture 01: Couldn't add the texture to the Scene Coordinator");
    }

    // Copies n + 1 characters to include the terminator; text must not be null. The result is
    // released with delete[].
    static wchar_t* duplicate(const wchar_t* text) {
        const size_t n = std::wcslen(text);
        auto* copy = new wchar_t[n + 1];
        std::wmemcpy(copy, text, n + 1);
        return copy;
    }

public:
    explicit Texture(const wchar_t* name) {
        enrol();
        // The full path is a temporary that dies at the end of this statement, so its characters
        // must be copied.
        path = duplicate(TexturePath(name).c_str());
        deviceTexture = CreateDeviceTexture();
    }
    Texture(const Texture& source) {
        enrol();
        // Path and device half are both duplicated, so either texture can be deleted without
        // touching the other.
        deviceTexture = source.deviceTexture ? source.deviceTexture->clone() : nullptr;
        path = duplicate(source.path);
    }
    Texture& operator=(const Texture&) = delete;
    ~Texture() override {
        if (deviceTexture)
            deviceTexture->Delete();
        delete[] path;
        iScene* scene = SceneAddress();
        if (scene)
            scene->removeTexture(this);
        else
            error(L"Texture 90:: Couldn't access the Scene Coordinator");
    }

    iTexture* clone() const override { return new Texture(*this); }
    void attach(int stage, unsigned flags) override {
        if (deviceTexture)
            deviceTexture->attach(path, stage, flags);
    }
    void detach(int stage) override {
        if (deviceTexture)
            deviceTexture->detach(stage);
    }
    void draw(float x, float y, float w, float h, unsigned char alpha) override {
        if (deviceTexture)
            deviceTexture->draw(path, x, y, w, h, alpha);
    }
    // The string belongs to the texture and is valid only until its deletion.
    const wchar_t* file() const override { return path; }
    iDeviceTexture* onDevice() const override { return deviceTexture; }
    void suspend() override {
        if (deviceTexture)
            deviceTexture->suspend();
    }
    void release() override {
        if (deviceTexture)
            deviceTexture->release();
    }
    void Delete() override { delete this; }
};

} // namespace

iTexture* CreateTexture(const wchar_t* name) {
    return new Texture(name);
}
iTexture* Clone(const iTexture* texture) {
    return texture ? texture->clone() : nullptr;
}
