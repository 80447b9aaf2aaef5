#pragma once
// A light of the scene: point, spot or directional. It records what it wants (switch on, switch
// off) and its device light carries the request out at the next Lighting update, one frame later.
#include "core/Context.h"
#include "core/Frame.h"

class iText;

enum LightType { POINT_LIGHT = 0, SPOT_LIGHT = 1, DIRECTIONAL_LIGHT = 2 };

class iLight : public Frame {
public:
    virtual iLight* clone() const = 0;
    // The text that shows "+" while the light is lit and "o" while it is dark; not owned.
    virtual void attachText(iText* text) = 0;
    virtual void attachTo(iFrame* parent) = 0;
    virtual void setToggleTime(unsigned now) = 0;
    virtual int type() const = 0;
    virtual Colour diffuse() const = 0;
    virtual Colour colour2() const = 0;
    virtual Colour colour3() const = 0;
    virtual float range() const = 0;
    virtual Vector attenuation() const = 0;
    virtual Vector spot() const = 0;
    virtual Vector direction() const = 0;
    // Debounced: within 500 ms of the last accepted toggle nothing changes. Returns the state
    // the light will have after the next update.
    virtual bool toggle(unsigned now) = 0;
    virtual void update() = 0;
    virtual void showState(bool on) = 0;
    virtual void suspend() = 0;
    virtual void Delete() = 0;
};

constexpr unsigned LIGHT_TOGGLE_INTERVAL = 500; // milliseconds

// The world position and direction are reported through the parent, when there is one.
iLight* CreatePointLight(const Colour& diffuse, const Colour& colour2, const Colour& colour3,
                         iContext* context, float range, bool on, float a0, float a1, float a2);
iLight* CreateDirectionalLight(const Colour& diffuse, const Colour& colour2, const Colour& colour3,
                               iContext* context, bool on);
// Follows the camera through the context's camera vectors: the flashlight. phi and theta are
// the outer and inner cone angles in radians.
iLight* CreateSpotLight(const Colour& diffuse, const Colour& colour2, const Colour& colour3,
                        iContext* context, float range, bool on, float a0, float a1, float a2,
                        float phi, float theta, float falloff);
// A detached copy at the source's world place, lit at the next update when the source is lit.
iLight* Clone(const iLight* light);
