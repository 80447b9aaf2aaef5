// The texture loader on arbitrary bytes as a bitmap, at its own size, at a forced size and with
// a colour key: a picture or a message, never a crash.
#include "Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    iGraphicsDevice* const device = gameDevice();
    if (!device)
        std::abort();
    const std::string path = scratchFile(data, size, ".bmp");
    const struct {
        int width, height;
        unsigned key;
    } ways[] = {{0, 0, 0}, {64, 32, 0xFF000000u}};
    for (const auto& way : ways) {
        char message[512] = "";
        if (iSurface* const s = device->createTexture(path.c_str(), way.width, way.height, way.key,
                                                      message, sizeof message))
            s->Delete();
        else
            requireMessage(message, "createTexture");
    }
    std::remove(path.c_str());
    return 0;
}
