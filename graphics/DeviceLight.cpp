/*
 * Keeps one light of the scene lit on the graphics device through a slot index borrowed from the
 * display. The first turnOn or update takes a slot and writes the complete light; later calls read
 * the device's record back, change its place and heading, and write it again. The device and the
 * display are looked up afresh at each use, so neither pointer outlives a change of device.
 * suspend switches the light off and hands the slot back, after which the next turnOn or update
 * starts over.
 */
#include "graphics/DeviceLight.h"

#include "core/Context.h"
#include "core/Error.h"
#include "graphics/Display.h"

namespace {

// Indexed by the scene's light type, so the order must stay point, spot, directional: type 1 gives
// LIGHT_SPOT.
constexpr int DEVICE_TYPES[3] = {LIGHT_POINT, LIGHT_SPOT, LIGHT_DIRECTIONAL};

class DeviceLight : public iDeviceLight {
    int index = 0;
    bool hasIndex = false;
    iContext* context;

    static iGraphicsDevice* device() {
        const iDisplay* display = DisplayAddress();
        return display ? display->getDevice() : nullptr;
    }

    // Points a record where the light is: a light that follows the camera takes the camera's
    // place and heading.
    void place(DeviceLightRecord& record, const LightData& light) const {
        // Tests the record's type, not the light's, so setup must fill in record.type before
        // calling this. Without a context even a spot light takes its own position and direction.
        if (record.type == LIGHT_SPOT && context) {
            record.position = context->getVector(CameraPosition);
            record.direction = context->getVector(CameraHeading);
        } else {
            record.position = light.position;
            record.direction = light.direction;
        }
    }

    // Steps shared by turnOn and update: set up when needed, then refresh the place.
    bool refresh(const LightData& light) {
        if (!hasIndex)
            hasIndex = setup(light);
        if (!hasIndex)
            return false;
        iGraphicsDevice* d = device();
        DeviceLightRecord record;
        if (!d || !d->getLight(index, record)) {
            error(L"DeviceLight::23 Failed to find a device light");
            return true;
        }
        // Only position and direction are replaced in the record read back. Colour, range,
        // attenuation and cone stay as setup wrote them, so changing those shows only after
        // suspend and a new setup.
        place(record, light);
        if (!d->setLight(index, record))
            error(L"DeviceLight:24 Failed to update position");
        return true;
    }

public:
    explicit DeviceLight(iContext* context_) : context(context_) {}

    iDeviceLight* clone() const override { return new DeviceLight(context); }

    // Takes a free slot and describes the whole light in it, but does not switch it on; turnOn
    // does that.
    bool setup(const LightData& light) override {
        iDisplay* display = DisplayAddress();
        index = display ? display->allocateLightSlot() : -1;
        if (index == -1) {
            error(L"DeviceLight::21 No more room for lights on this device");
            return false;
        }
        DeviceLightRecord record;
        const int type = light.type;
        // A type outside 0 to 2 becomes a point light, so it can't index past the table.
        record.type = type >= 0 && type < 3 ? DEVICE_TYPES[type] : LIGHT_POINT;
        record.diffuse = light.diffuse;
        record.specular = {0, 0, 0, 0};
        record.ambient = {0, 0, 0, 0};
        place(record, light);
        record.range = light.range;
        const Vector a = light.attenuation;
        record.attenuation0 = a.x;
        record.attenuation1 = a.y;
        record.attenuation2 = a.z;
        const Vector s = light.spot;
        record.phi = s.x;
        record.theta = s.y;
        record.falloff = s.z;
        iGraphicsDevice* d = device();
        if (d && d->setLight(index, record))
            return true;
        error(L"DeviceLight::22 Failed to create device light");
        return false;
    }

    bool turnOn(const LightData& light) override {
        if (!refresh(light))
            return false;
        if (iGraphicsDevice* d = device())
            d->lightEnable(index, true);
        return true;
    }

    bool update(const LightData& light) override { return refresh(light); }

    void turnOff() override {
        iGraphicsDevice* d = device();
        if (d && hasIndex)
            d->lightEnable(index, false);
    }

    void suspend() override {
        // The light goes dark before its slot is freed, since turnOff needs hasIndex still set and
        // another light may be given the slot next.
        turnOff();
        if (hasIndex) {
            if (iDisplay* display = DisplayAddress())
                display->releaseLightSlot(index);
            hasIndex = false;
        }
    }

    void Delete() override { delete this; }
};

} // namespace

iDeviceLight* CreateDeviceLight() {
    return new DeviceLight(nullptr);
}
iDeviceLight* CreateDeviceLight(iContext* context) {
    return new DeviceLight(context);
}
