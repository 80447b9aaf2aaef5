/*
 * Keeps one engine pointer for the whole program, null until set.
 */
#include "engine/Engine.h"

namespace {
iEngine* engineAddress = nullptr;
}

iEngine* EngineAddress() {
    return engineAddress;
}
void setEngineAddress(iEngine* engine) {
    engineAddress = engine;
}
