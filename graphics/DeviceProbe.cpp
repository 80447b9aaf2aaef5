/*
 * Passes each switch or query on to the device when a dynamic cast shows it is a GLDevice; another
 * kind of device, or a null pointer, fails the cast and is left alone.
 */
#include "graphics/DeviceProbe.h"

#include "graphics/GLDevice.h"

void setLightCulling(iGraphicsDevice* device, bool on) {
    if (auto* gl = dynamic_cast<GLDevice*>(device))
        gl->setLightCulling(on);
}

void setOcclusionCulling(iGraphicsDevice* device, bool on) {
    if (auto* gl = dynamic_cast<GLDevice*>(device))
        gl->setOcclusionCulling(on);
}

void setSceneReuse(iGraphicsDevice* device, bool on) {
    if (auto* gl = dynamic_cast<GLDevice*>(device))
        gl->setSceneReuse(on);
}

unsigned scenesReused(const iGraphicsDevice* device) {
    const auto* gl = dynamic_cast<const GLDevice*>(device);
    return gl ? gl->scenesReused() : 0;
}
