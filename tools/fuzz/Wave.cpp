// The sound loader on arbitrary bytes as a wave file: a clip or nothing, never a crash. The
// output is OpenAL Soft's null device.
#include "Harness.h"

#include "audio/SoundOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static iSoundOutput* const output = [] {
        setenv("ALSOFT_DRIVERS", "null", 1);
        iSoundOutput* const o = CreateSoundOutput();
        return o->open() ? o : nullptr;
    }();
    static iSoundLoader* const loader = CreateSoundLoader(output);
    if (!loader)
        std::abort();
    const std::string path = scratchFile(data, size, ".wav");
    if (iSoundClip* const clip = loader->load(path.c_str()))
        clip->Release();
    std::remove(path.c_str());
    return 0;
}
