// Pictures on the device: decoded by our own loader (Bitmap), keyed, scaled and uploaded, and
// the texture stages with their samplers.
#include "graphics/Bitmap.h"
#include "graphics/GLDevice.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cstdio>

namespace {

// The largest picture side the game loads; its own pictures are far smaller.
constexpr int MAX_TEXTURE_SIDE = 4096;

} // namespace

void GLSurface::Delete() {
    settleLiveScene();
    if (generation == liveGeneration && name)
        glDeleteTextures(1, &name);
    delete this;
}

bool GLDevice::setMaxAnisotropy(int stage, int value) {
    settleScene(false);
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
    s->stamp = newContentStamp();
    glGenTextures(1, &s->name);
    glBindTexture(GL_TEXTURE_2D, s->name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    // Only the top level is sampled, as the stage's sampler uses no mip levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, stageTexture[0] ? stageTexture[0]->name : 0);
    return s;
}
