/*
 * Implements the scene's lights as frames that drive a device light. A light registers with the
 * Lighting coordinator when constructed and leaves it when destroyed. toggle only records a
 * request, which the next update carries out on the device light. data collects the current values
 * for the device, with position and direction taken through the parent; it reads the cone through
 * the virtual spot, so SpotLight needs no data of its own. The device light is owned, while the
 * parent and the text are only borrowed.
 */
#include "scene/Light.h"

#include "core/Error.h"
#include "graphics/DeviceLight.h"
#include "hud/Text.h"
#include "scene/Lighting.h"

namespace {

class Light : public iLight {
protected:
    iDeviceLight* deviceLight = nullptr;
    iFrame* parent = nullptr;
    iText* stateText = nullptr;
    int type_ = POINT_LIGHT;
    // The state as of the last update; the two pending flags hold what the next one is to change.
    bool on = false;
    bool turnOnPending = false;
    bool turnOffPending = false;
    Colour diffuse_, colour2_, colour3_;
    float range_ = 0;
    Vector attenuation_;
    unsigned lastToggle = 0;

    // A copy: registered anew, detached, lit at the next update when the source is lit, and
    // placed where the source shows in the world.
    Light(const Light& source) : iLight(source) {
        iLighting* const lighting = LightingAddress();
        if (!lighting)
            error(L"Light::02 Couldn't access the Lighting Coordinator");
        else if (!lighting->add(this))
            error(L"Light::03 Couldn't add the light to the Lighting Coordinator");
        // Each light deletes its device light in its destructor, so the copy needs one of its own.
        deviceLight = source.deviceLight ? source.deviceLight->clone() : nullptr;
        type_ = source.type_;
        diffuse_ = source.diffuse_;
        colour2_ = source.colour2_;
        colour3_ = source.colour3_;
        range_ = source.range_;
        attenuation_ = source.attenuation_;
        // on itself stays false, so the copy's first update takes the turnOn path for its new
        // device light. The source's text is not taken over either.
        turnOnPending = source.on;
        // The full parent transform, so a copy of a light on a turned object stays where the
        // source shines from, not only where it would be on an unturned one.
        if (source.parent)
            setMatrix(matrix * source.parent->world());
    }

public:
    Light(int type, const Colour& diffuse, const Colour& colour2, const Colour& colour3,
          iContext* context, float range, bool on_, const Vector& attenuation)
        : type_(type), turnOnPending(on_), diffuse_(diffuse), colour2_(colour2), colour3_(colour3),
          range_(range), attenuation_(attenuation) {
        iLighting* const lighting = LightingAddress();
        if (!lighting)
            error(L"Light::00 Couldn't access the Lighting Coordinator");
        else if (!lighting->add(this))
            error(L"Light::01 Couldn't add the light to Lighting Coordinator");
        // Only the flashlight follows the camera through the context.
        deviceLight = type == SPOT_LIGHT ? CreateDeviceLight(context) : CreateDeviceLight();
    }
    ~Light() override {
        // While the coordinator is being destroyed it has already taken this light out but its
        // address is still set, so this second removal lands here rather than in the error.
        if (iLighting* const lighting = LightingAddress())
            lighting->remove(this);
        else
            error(L"Light::90 Couldn't access the Lighting Coordinator");
        if (deviceLight)
            deviceLight->Delete();
    }
    Light& operator=(const Light&) = delete;

    iLight* clone() const override { return new Light(*this); }
    void attachText(iText* text) override { stateText = text; }
    void attachTo(iFrame* p) override { parent = p; }
    void setToggleTime(unsigned now) override { lastToggle = now; }
    int type() const override { return type_; }
    Colour diffuse() const override { return diffuse_; }
    Colour colour2() const override { return colour2_; }
    Colour colour3() const override { return colour3_; }
    float range() const override { return range_; }
    Vector attenuation() const override { return attenuation_; }
    Vector spot() const override { return Vector(); }
    bool isOn() const { return on; }

    Vector position() const override {
        // The qualified call gets the place relative to the parent; a plain position() would call
        // itself.
        Vector p = Frame::position();
        if (parent)
            p = p * parent->world();
        // zDirection is applied last and only to the reported value. The copy constructor works on
        // the matrix without it, so a copy does not apply it twice.
        p.z *= zDirection;
        return p;
    }

    Vector direction() const override {
        Vector d = orientation('z');
        if (parent)
            d = d * parent->rotation();
        d.z *= zDirection;
        return d;
    }

    // What the device needs of the light, where it is now.
    LightData data() const {
        LightData d;
        d.type = type();
        d.diffuse = diffuse();
        d.range = range();
        d.attenuation = attenuation();
        d.spot = spot();
        d.position = position();
        d.direction = direction();
        return d;
    }

    bool toggle(unsigned now) override {
        // Exactly 500 ms is still refused, 501 is accepted. The unsigned difference survives a
        // wrap of the clock: from 4294967000 to 300 it is 596. A refused call leaves lastToggle
        // alone, so repeated presses do not extend the wait.
        if (now - lastToggle <= LIGHT_TOGGLE_INTERVAL)
            return on;
        if (on)
            turnOffPending = true;
        else
            turnOnPending = true;
        lastToggle = now;
        // on changes only in update, so its opposite is the state being asked for.
        return !on;
    }

    void update() override {
        if (turnOnPending) {
            // on becomes true even if turnOn returns false. The text is then left as it was, and
            // later updates go to the device light's update, which brings up "+" once it returns
            // true.
            if (deviceLight && deviceLight->turnOn(data()))
                showState(true);
            turnOnPending = false;
            on = true;
        } else if (turnOffPending) {
            if (deviceLight) {
                deviceLight->turnOff();
                showState(false);
            }
            turnOffPending = false;
            on = false;
        } else if (on && deviceLight && deviceLight->update(data())) {
            showState(true);
        }
    }

    void showState(bool lit) override {
        if (stateText)
            stateText->set(lit ? L"+" : L"o");
    }

    void suspend() override {
        if (deviceLight) {
            deviceLight->suspend();
            showState(false);
        }
        // A light that was lit, or was waiting to be, asks to be switched on again, so the first
        // update after the suspension calls turnOn.
        turnOnPending = on || turnOnPending;
        turnOffPending = false;
    }

    void Delete() override { delete this; }
};

// Adds the cone to a light. The base constructor runs before spot_ is set, so it must not call
// data or spot; the values are first read in update.
class SpotLight : public Light {
    Vector spot_;

public:
    SpotLight(const Colour& diffuse, const Colour& colour2, const Colour& colour3,
              iContext* context, float range, bool on, const Vector& attenuation,
              const Vector& spot)
        : Light(SPOT_LIGHT, diffuse, colour2, colour3, context, range, on, attenuation),
          spot_(spot) {}
    SpotLight(const SpotLight& source) : Light(source), spot_(source.spot_) {}
    // Without this override a cloned spotlight would be a plain Light that reports the spot type
    // with a default cone.
    iLight* clone() const override { return new SpotLight(*this); }
    Vector spot() const override { return spot_; }
};

} // namespace

// Declared for the tests in the lighting's probe header, which the game does not include.
bool lightIsOn(const iLight* light) {
    // The cast yields null for a null pointer or another kind of iLight, and both count as not
    // lit.
    const auto* real = dynamic_cast<const Light*>(light);
    return real && real->isOn();
}

iLight* CreatePointLight(const Colour& diffuse, const Colour& colour2, const Colour& colour3,
                         iContext* context, float range, bool on, float a0, float a1, float a2) {
    return new Light(POINT_LIGHT, diffuse, colour2, colour3, context, range, on,
                     Vector(a0, a1, a2));
}

iLight* CreateDirectionalLight(const Colour& diffuse, const Colour& colour2, const Colour& colour3,
                               iContext* context, bool on) {
    // In the usual formula 1 / (a0 + a1 d + a2 d²), the values (1, 0, 0) give a factor of 1 at any
    // distance d.
    return new Light(DIRECTIONAL_LIGHT, diffuse, colour2, colour3, context, 0, on, Vector(1, 0, 0));
}

iLight* CreateSpotLight(const Colour& diffuse, const Colour& colour2, const Colour& colour3,
                        iContext* context, float range, bool on, float a0, float a1, float a2,
                        float phi, float theta, float falloff) {
    // The cone travels as one vector, with phi, theta and falloff in that order, and reaches the
    // device as LightData's spot.
    return new SpotLight(diffuse, colour2, colour3, context, range, on, Vector(a0, a1, a2),
                         Vector(phi, theta, falloff));
}

iLight* Clone(const iLight* light) {
    // The virtual call keeps the concrete class, so a spotlight is copied with its cone.
    return light ? light->clone() : nullptr;
}
