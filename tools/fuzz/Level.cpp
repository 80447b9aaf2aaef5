// The level loader on arbitrary bytes as an X file: a mesh or a message, never a crash.
#include "Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    iGraphicsDevice* const device = gameDevice();
    if (!device)
        std::abort();
    const std::string path = scratchFile(data, size, ".X");
    char message[512] = "";
    if (iMesh* const mesh = device->loadMesh(path.c_str(), message, sizeof message)) {
        for (unsigned i = 0; i < mesh->materialCount(); ++i) {
            (void)mesh->material(i);
            mesh->drawSubset(i);
        }
        mesh->Delete();
    } else {
        requireMessage(message, "loadMesh");
    }
    std::remove(path.c_str());
    return 0;
}
