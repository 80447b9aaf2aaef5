#pragma once
// For tests only: a test replaces the sound output the sound card makes, and the loader that
// goes with it, to play what no machine does on request (a device unplugged in play). The game
// never includes this.
#include "audio/SoundOutput.h"

struct SoundOutputFactory {
    iSoundOutput* (*output)() = nullptr;
    iSoundLoader* (*loader)(iSoundOutput* output) = nullptr;
};
// Returns the factory it replaces; an empty one restores the real output.
SoundOutputFactory setSoundOutputFactory(SoundOutputFactory factory);
