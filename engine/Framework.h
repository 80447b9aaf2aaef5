#pragma once
#include "core/Context.h"
#include "engine/Engine.h"

// Owns the shared store and the one engine; constructing it sets the whole game up.
class Framework {
    iContext* context = nullptr;
    iEngine* engine = nullptr;

public:
    Framework(Instance instance, int show);
    virtual ~Framework();
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;
    int run();
};
