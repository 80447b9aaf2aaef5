// Lights and the Lighting coordinator without a device: the debounced toggle, placement through
// a parent, cloning with the parent's placement baked in, and the slot rule.
#include "scene/Light.h"
#include "core/Context.h"
#include "core/Frame.h"
#include "scene/Lighting.h"
#include "scene/LightingProbe.h"
#include "tests/scene/ErrorLog.h"

#include <gtest/gtest.h>

namespace {

constexpr float PI = 3.14159265f;

void expectVector(const Vector& v, float x, float y, float z, float eps = 1e-4f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

class LightTest : public ::testing::Test {
protected:
    iContext* context = nullptr;
    iLighting* lighting = nullptr;
    const Colour white{1, 1, 1, 1};

    void SetUp() override {
        errorlog::clear();
        context = CreateContext();
        lighting = CreateLighting(context);
    }
    void TearDown() override {
        if (lighting)
            lighting->Delete();
        context->Delete();
    }
    iLight* point(bool on = false) {
        return CreatePointLight(white, white, white, context, 150, on, 1, 0, 0);
    }
};

TEST_F(LightTest, ToggleIsDebouncedForHalfASecond) {
    iLight* const light = point();
    EXPECT_FALSE(light->toggle(400));  // too soon after creation: ignored, still off
    EXPECT_TRUE(light->toggle(501));   // acts: will be on after the next update
    EXPECT_FALSE(light->toggle(901));  // 400 ms later: ignored, reports the current state (off)
    EXPECT_FALSE(light->toggle(1001)); // exactly 500 after the last accepted one: ignored
    EXPECT_FALSE(lightIsOn(light));

    // After a restore no toggle is accepted for half a second.
    lighting->restore(10000);
    EXPECT_FALSE(light->toggle(10500));
    EXPECT_TRUE(light->toggle(10501));
}

TEST_F(LightTest, KindsCarryTheirArguments) {
    iLight* const p = CreatePointLight(Colour(1, 0, 0), Colour(0, 1, 0), Colour(0, 0, 1), context,
                                       40, true, 1, 0.5f, 0.25f);
    iLight* const d = CreateDirectionalLight(white, white, white, context, false);
    iLight* const s = CreateSpotLight(white, white, white, context, 500, true, 0, 0.005f, 0,
                                      degToRad(40), degToRad(20), 1);
    EXPECT_EQ(p->type(), POINT_LIGHT);
    EXPECT_EQ(d->type(), DIRECTIONAL_LIGHT);
    EXPECT_EQ(s->type(), SPOT_LIGHT);
    EXPECT_FLOAT_EQ(p->colour2().g, 1);
    EXPECT_FLOAT_EQ(p->colour3().b, 1);
    EXPECT_FLOAT_EQ(p->range(), 40);
    expectVector(p->attenuation(), 1, 0.5f, 0.25f);
    expectVector(p->spot(), 0, 0, 0);
    EXPECT_FLOAT_EQ(d->range(), 0);
    expectVector(d->attenuation(), 1, 0, 0);
    expectVector(s->spot(), degToRad(40), degToRad(20), 1, 0);
    expectVector(s->attenuation(), 0, 0.005f, 0);
    // Each kind shines along its own z axis.
    d->rotateX(PI / 2);
    expectVector(d->direction(), 0, -1, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(lightAt(lighting, i), nullptr);
}

TEST_F(LightTest, ParentCarriesTheLightAndTheCloneKeepsItsWorldPlace) {
    Frame object;
    object.translate(0, 0, 100);
    iLight* const light = point(true);
    light->translate(0, 10, 0);
    light->attachTo(&object);
    expectVector(light->position(), 0, 10, 100);

    iLight* const copy = Clone(light);
    EXPECT_EQ(lightAt(lighting, 1), copy);
    expectVector(copy->position(), 0, 10, 100);
    object.translate(50, 0, 0); // the copy is detached: it stays
    expectVector(light->position(), 50, 10, 100);
    expectVector(copy->position(), 0, 10, 100);
    EXPECT_FALSE(lightIsOn(copy)); // lit only at its first update, like the source
    EXPECT_FLOAT_EQ(copy->range(), 150);
    // Its own toggle history starts afresh.
    EXPECT_TRUE(copy->toggle(501));
}

TEST_F(LightTest, CloneOfALightOnATurnedObjectStaysWhereTheSourceShines) {
    Frame object;
    object.rotateY(PI / 2); // the object's +z now points along world -x
    object.translate(10, 0, 0);
    iLight* const light =
        CreateSpotLight(white, white, white, context, 500, false, 0, 0, 0, 1, 0.5f, 1);
    light->translate(0, 0, 5);
    light->attachTo(&object);
    const Vector p = light->position(), d = light->direction();
    expectVector(p, 5, 0, 0);
    expectVector(d, -1, 0, 0);
    iLight* const copy = light->clone();
    expectVector(copy->position(), p.x, p.y, p.z);
    expectVector(copy->direction(), d.x, d.y, d.z);
    expectVector(copy->spot(), 1, 0.5f, 1);
    EXPECT_EQ(copy->type(), SPOT_LIGHT);
}

TEST_F(LightTest, NinthLightIsRefusedAndLeftToItsOwner) {
    iLight* lights[MAX_LIGHTS];
    for (auto& l : lights)
        l = point();
    iLight* const ninth = point(true);
    EXPECT_EQ(errorlog::count("Light::01 Couldn't add the light to Lighting Coordinator"), 1);
    EXPECT_EQ(lightCount(lighting), 8);
    iLight* const refusedCopy = ninth->clone();
    EXPECT_EQ(errorlog::count("Light::03 Couldn't add the light to the Lighting Coordinator"), 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(lightAt(lighting, i), lights[i]);

    lights[3]->Delete();
    EXPECT_EQ(lightCount(lighting), 8);
    EXPECT_EQ(lightAt(lighting, 3), nullptr);
    lights[7]->Delete();
    EXPECT_EQ(lightCount(lighting), 7);
    ninth->Delete(); // not registered: nothing changes
    refusedCopy->Delete();
    EXPECT_EQ(lightCount(lighting), 7);
    lighting->Delete(); // deletes the six still registered
    lighting = nullptr;
    EXPECT_EQ(LightingAddress(), nullptr);
}

TEST(LightWithoutLighting, ReportsAndStillWorks) {
    errorlog::clear();
    iContext* const context = CreateContext();
    iLight* const light =
        CreatePointLight(Colour(), Colour(), Colour(), context, 1, false, 1, 0, 0);
    EXPECT_TRUE(light->toggle(1000));
    iLight* const copy = light->clone();
    light->Delete();
    copy->Delete();
    EXPECT_EQ(errorlog::count("Light::00 Couldn't access the Lighting Coordinator"), 1);
    EXPECT_EQ(errorlog::count("Light::02 Couldn't access the Lighting Coordinator"), 1);
    EXPECT_EQ(errorlog::count("Light::90 Couldn't access the Lighting Coordinator"), 2);
    context->Delete();
}

} // namespace
