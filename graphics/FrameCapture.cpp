/*
 * Copies the back buffer into memory or a PNG file, at once or just before the next present. For
 * the latter, SaveNextFrame stores one request under a mutex and installs savePending as the
 * observer, which takes the request and saves the picture through SaveFrame. Reading calls OpenGL
 * directly, so it needs the thread where the device's context is current.
 */
#include "graphics/FrameCapture.h"

#include "graphics/Display.h"
#include "graphics/DisplaySeam.h"
#include "graphics/GLDevice.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The one frame asked for: a test asks from its own thread, the display answers from the game's.
std::mutex pendingGuard;
const iDisplay* pendingDisplay = nullptr;
std::string pendingPath;

void savePending(iDisplay* display) {
    std::string path;
    {
        const std::lock_guard<std::mutex> lock(pendingGuard);
        if (display != pendingDisplay || pendingPath.empty())
            return;
        // Emptying the request makes the observer, which stays installed, do nothing on later
        // frames. Holding the path locally lets the slow reading and writing run outside the lock.
        path.swap(pendingPath);
        pendingDisplay = nullptr;
    }
    SaveFrame(display, path.c_str());
}

} // namespace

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
    // Rows are swapped in pieces of at most 16384 bytes: one 5000 pixels wide takes 16384, then
    // 3616. With an odd height the middle row stays put.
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
    {
        const std::lock_guard<std::mutex> lock(pendingGuard);
        pendingDisplay = display;
        // An empty path means no request, so a null argument cancels a waiting one.
        pendingPath = display && path ? path : "";
    }
    setPresentObserver(savePending);
}

bool writePng(const char* path, const unsigned char* rgba, int width, int height) {
    return stbi_write_png(path, width, height, 4, rgba, width * 4) != 0;
}
