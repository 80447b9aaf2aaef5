/*
 * Free functions unpack small scene objects into the plain arguments of the device interfaces, so
 * no object holds a device. The light functions also append to the light's own history, which a
 * test can compare with the calls it made. The log helpers share one file, error.log in the
 * working directory, and reread it on each call.
 */
#pragma once
// The data the device halves take, as the scene's items hand it over: a shape's colour and place,
// a light's description and place (with what the light would show: lit, dark), a text's box.
#include "core/Frame.h"
#include "graphics/DeviceLight.h"
#include "graphics/Font.h"
#include "graphics/Graphic.h"
#include "scene/Light.h"
#include "scene/Texture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

struct TestObject : Frame {
    Colour paint;
    explicit TestObject(Colour c) : paint(c) {}
};

// A null texture is allowed: both the device picture and the file name are then passed as null.
inline void drawShape(iGraphic* g, const TestObject& o, iTexture* t, unsigned filter) {
    g->draw(o.world(), o.paint, t ? t->onDevice() : nullptr, t ? t->file() : nullptr, filter);
}

struct TestLight : Frame {
    int kind;
    Colour colour{1, 1, 1, 1};
    float reach = 1000;
    Vector attenuationFactors{1, 0, 0};
    Vector cone;
    Vector heading{0, 0, 1};
    std::vector<bool> states; // as the light shows itself: true lit, false dark
    explicit TestLight(int kind_) : kind(kind_) {}
    // Built afresh on each call, so a changed field or position reaches the device only with the
    // next turnOn or update.
    LightData data() const {
        LightData d;
        d.type = kind;
        d.diffuse = colour;
        d.range = reach;
        d.attenuation = attenuationFactors;
        d.spot = cone;
        d.position = position();
        d.direction = heading;
        return d;
    }
};

inline void turnOn(iDeviceLight* d, TestLight& l) {
    if (d->turnOn(l.data()))
        l.states.push_back(true);
}
// An accepted update adds another true: turnOn, update, suspend leave true, true, false when the
// device accepts both. A refused one adds nothing.
inline void update(iDeviceLight* d, TestLight& l) {
    if (d->update(l.data()))
        l.states.push_back(true);
}
inline void suspend(iDeviceLight* d, TestLight& l) {
    d->suspend();
    l.states.push_back(false);
}

struct TestText {
    float left, top, right, bottom;
    unsigned flags;
    // Not owned: the characters must outlive the drawText call.
    const wchar_t* string;
};

inline void drawText(iFont* f, const TestText& t) {
    f->draw(t.left, t.top, t.right, t.bottom, t.flags, t.string);
}

namespace errorlog {
inline void clear() {
    std::remove("error.log");
}
// A file that cannot be opened gives an empty list, so the counts below are then 0.
inline std::vector<std::string> lines() {
    std::vector<std::string> result;
    std::ifstream in("error.log");
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}
inline int count(const std::string& line) {
    const auto all = lines();
    return static_cast<int>(std::count(all.begin(), all.end(), line));
}
inline int countPrefix(const std::string& prefix) {
    const auto all = lines();
    // rfind from position 0 can match only at the line's start; an empty prefix counts every line.
    return static_cast<int>(std::count_if(
        all.begin(), all.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}
} // namespace errorlog
