#include "graphics/FrameCapture.h"

#include "graphics/Display.h"
#include "graphics/GLDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool ReadFrame(iGraphicsDevice* device, unsigned char* rgba, int width, int height) {
    auto* gl = dynamic_cast<GLDevice*>(device);
    if (!gl || !rgba || width <= 0 || height <= 0)
        return false;
    gl->settleScene();
    if (gl->openBatch)
        gl->openBatch->flush();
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

bool ReadFrame(const iDisplay* display, unsigned char* rgba, int width, int height) {
    return display && ReadFrame(display->getDevice(), rgba, width, height);
}

bool SaveFrame(const iDisplay* display, const char* path) {
    iGraphicsDevice* device = display ? display->getDevice() : nullptr;
    if (!device || !path)
        return false;
    const int w = device->bufferWidth(), h = device->bufferHeight();
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    return ReadFrame(device, pixels.data(), w, h) && writePng(path, pixels.data(), w, h);
}

void SaveNextFrame(iDisplay* display, const char* path) {
    if (auto* tap = dynamic_cast<iFrameTap*>(display))
        tap->saveNextFrame(path);
}
