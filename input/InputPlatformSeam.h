#pragma once
// For tests only: a test replaces the platform the input components create, to make a device
// refuse a call, which no real machine does on request. The game never includes this.
#include "input/InputPlatform.h"

// Returns the factory it replaces; null restores the real platform.
using InputPlatformFactory = iInputPlatform* (*)(InputNeeds needs);
InputPlatformFactory setInputPlatformFactory(InputPlatformFactory factory);
