#pragma once
// The device half of a light: a device light index, described from the light and kept current.

class iContext;
class iLight;

class iDeviceLight {
public:
    virtual iDeviceLight* clone() const = 0;
    virtual bool setup(iLight* light) = 0;
    virtual void turnOn(iLight* light) = 0;
    virtual void update(iLight* light) = 0;
    virtual void turnOff(iLight* light) = 0;
    virtual void suspend(iLight* light) = 0;
    virtual void Delete() = 0;
    virtual ~iDeviceLight() = default;
};

// For point and directional lights.
iDeviceLight* CreateDeviceLight();
// For a light that follows the camera (the spot light): placed from the camera vectors.
iDeviceLight* CreateDeviceLight(iContext* context);
