#pragma once
// The device half of a light: a device light index, described from the light's data and kept
// current. The light itself lives in the scene; the device only ever sees what it hands over.
#include "core/Math.h"

class iContext;

// A light as the device needs it. The kinds follow the scene's: 0 point, 1 spot, 2 directional.
struct LightData {
    int type = 0;
    Colour diffuse{1, 1, 1, 1};
    float range = 0;
    Vector attenuation; // constant, linear, quadratic
    Vector spot;        // outer cone, inner cone (radians), falloff
    Vector position;    // in the world
    Vector direction;   // in the world
};

class iDeviceLight {
public:
    virtual iDeviceLight* clone() const = 0;
    virtual bool setup(const LightData& light) = 0;
    // Both true when the light now shines on the device (the light shows itself lit).
    virtual bool turnOn(const LightData& light) = 0;
    virtual bool update(const LightData& light) = 0;
    virtual void turnOff() = 0;
    // Gives the device light index back, for the next device or another light.
    virtual void suspend() = 0;
    virtual void Delete() = 0;
    virtual ~iDeviceLight() = default;
};

// For point and directional lights.
iDeviceLight* CreateDeviceLight();
// For a light that follows the camera (the spot light): placed from the camera vectors.
iDeviceLight* CreateDeviceLight(iContext* context);
