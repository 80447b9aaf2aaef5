#pragma once
// Small stand-ins for the scene's items as the device halves see them: an object with a colour
// and a place, a light with its getters, a text with its box. Only what the device reads.
#include "hud/Text.h"
#include "scene/Light.h"
#include "scene/Object.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

class TestObject : public iObject {
public:
    Colour paint;
    int refreshed = 0;
    explicit TestObject(Colour c) : paint(c) {}
    iObject* clone() const override { return nullptr; }
    void bindText(iText*, TextProducer) override {}
    void attachCamera(iCamera*) override {}
    void attachLight(iLight*) override {}
    void attachSound(iSound*) override {}
    void attachTexture(iTexture*, unsigned) override {}
    void draw(bool) override {}
    Colour colour() const override { return paint; }
    void refreshTexts() override { ++refreshed; }
    void suspend() override {}
    void release() override {}
    void Delete() override { delete this; }
    void drawShape(iTexture*, unsigned) override {}
};

class TestLight : public iLight {
public:
    int kind;
    Colour colour{1, 1, 1, 1};
    float reach = 1000;
    Vector attenuationFactors{1, 0, 0};
    Vector cone;
    Vector heading{0, 0, 1};
    std::vector<bool> states;
    explicit TestLight(int kind_) : kind(kind_) {}
    iLight* clone() const override { return nullptr; }
    void attachText(iText*) override {}
    void attachTo(iFrame*) override {}
    void setToggleTime(unsigned) override {}
    int type() const override { return kind; }
    Colour diffuse() const override { return colour; }
    Colour colour2() const override { return {}; }
    Colour colour3() const override { return {}; }
    float range() const override { return reach; }
    Vector attenuation() const override { return attenuationFactors; }
    Vector spot() const override { return cone; }
    Vector direction() const override { return heading; }
    bool toggle(unsigned) override { return false; }
    void update() override {}
    void showState(bool on) override { states.push_back(on); }
    void suspend() override {}
    void Delete() override { delete this; }
    bool isOn() const override { return false; }
};

class TestText : public iText {
public:
    float left, top, right, bottom;
    unsigned flags;
    const wchar_t* string;
    TestText(float l, float t, float r, float b, unsigned f, const wchar_t* s)
        : left(l), top(t), right(r), bottom(b), flags(f), string(s) {}
    iText* clone() const override { return nullptr; }
    void restore() override {}
    void set(const wchar_t* s) override { string = s; }
    float getLeft() const override { return left; }
    float getTop() const override { return top; }
    float getRight() const override { return right; }
    float getBottom() const override { return bottom; }
    const wchar_t* getText() const override { return string; }
    void draw() override {}
    unsigned getFlags() const override { return flags; }
    void suspend() override {}
    void release() override {}
    void Delete() override { delete this; }
};

namespace errorlog {
inline void clear() {
    std::remove("error.log");
}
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
    return static_cast<int>(std::count_if(
        all.begin(), all.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}
} // namespace errorlog
