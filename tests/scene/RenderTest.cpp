// A real frame under X: a box, a translucent box in front of it, a cylinder and a grid, a point
// light and the flashlight following the camera, and the heads-up display with its background,
// frame rate and position text, drawn in the engine's order, saved as PNG and probed.
#include "core/Context.h"
#include "core/Error.h"
#include "design/FrameRun.h"
#include "engine/Window.h"
#include "graphics/Display.h"
#include "graphics/FrameCapture.h"
#include "hud/HUD.h"
#include "hud/HUDProbe.h"
#include "hud/Text.h"
#include "platform/MessageBoxSeam.h"
#include "scene/Light.h"
#include "scene/Lighting.h"
#include "scene/LightingProbe.h"
#include "scene/Scene.h"
#include "scene/SceneProbe.h"
#include "scene/Shapes.h"
#include "spatial/Camera.h"
#include "spatial/Viewing.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> presented;
void record(WindowHandle, const wchar_t*, const wchar_t* text) {
    presented.push_back(narrow(text));
}

// The presented messages other than the missing level, which this test does not provide.
std::vector<std::string> unexpectedMessages() {
    std::vector<std::string> result;
    for (const std::string& m : presented)
        if (m.rfind("Display::20", 0) != 0)
            result.push_back(m);
    return result;
}

// A plain 24-bit bitmap of one colour.
void writeBitmap(const std::string& path, int w, int h, unsigned char r, unsigned char g,
                 unsigned char b) {
    const int row = (3 * w + 3) / 4 * 4;
    const unsigned size = 54u + static_cast<unsigned>(row * h);
    unsigned char header[54] = {'B', 'M'};
    auto put = [&](int at, unsigned v, int n) {
        for (int i = 0; i < n; ++i)
            header[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<unsigned>(w), 4);
    put(22, static_cast<unsigned>(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    FILE* const f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(header, 1, 54, f);
    std::vector<unsigned char> line(static_cast<size_t>(row), 0);
    for (int x = 0; x < w; ++x) {
        line[3 * x] = b;
        line[3 * x + 1] = g;
        line[3 * x + 2] = r;
    }
    for (int y = 0; y < h; ++y)
        std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

struct Pixel {
    int r, g, b;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    Pixel at(int x, int y) const {
        const unsigned char* p = &rgba[4 * (static_cast<size_t>(y) * width + x)];
        return {p[0], p[1], p[2]};
    }
    template <class Test> bool any(int x0, int y0, int x1, int y1, Test&& test) const {
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
                if (test(at(x, y)))
                    return true;
        return false;
    }
};

Picture load(const std::string& path) {
    Picture p;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &n, 4);
    if (data) {
        p.rgba.assign(data, data + 4 * p.width * p.height);
        stbi_image_free(data);
    }
    return p;
}

// Where a camera-space point lands on the 1280 x 800 back buffer: the projection has a vertical
// field of view of 0.9 radians.
const float FOCAL = 400 / std::tan(0.45f);
int screenX(float x, float z) {
    return static_cast<int>(640 + FOCAL * x / z);
}
int screenY(float y, float z) {
    return static_cast<int>(400 - FOCAL * y / z);
}

class RenderTest : public ::testing::Test {
protected:
    iContext* context = nullptr;
    iWindow* window = nullptr;
    iDisplay* display = nullptr;
    iScene* scene = nullptr;
    iViewing* viewing = nullptr;
    iLighting* lighting = nullptr;
    iHUD* hud = nullptr;
    MessageBoxPresenter previous = nullptr;

    void SetUp() override {
        presented.clear();
        previous = setMessageBoxPresenter(record);
        std::filesystem::create_directories("resources/textures");
        writeBitmap("resources/textures/hudBackground.bmp", 64, 64, 255, 255, 255);
        context = CreateContext();
        context->set(Windowed, 1);
        window = CreateAppWindow(nullptr, SHOW_NORMAL, context);
        display = CreateDisplay(context);
        scene = CreateScene(context);
        viewing = CreateViewing(context);
        lighting = CreateLighting(context);
        hud = CreateHUD(context);
        display->configure();
        const WindowHandle hwnd = window->setup();
        ASSERT_NE(hwnd, nullptr);
        ASSERT_TRUE(display->setup(hwnd));
        ASSERT_EQ(display->getWidth(), 1280);
        ASSERT_EQ(display->getHeight(), 800);
    }
    void TearDown() override {
        hud->Delete();
        lighting->Delete();
        viewing->Delete();
        scene->Delete();
        display->Delete();
        window->Delete();
        context->Delete();
        setMessageBoxPresenter(previous);
    }

    // One frame in the engine's order; when a name is given the frame is saved as that PNG just
    // before it is presented and read back.
    Picture frame(unsigned now, const std::string& name = "", bool drawHud = true) {
        int code = 0;
        bool going = true;
        while (window->processMessage(code, going)) {
        }
        const FrameParts parts{.viewing = viewing,
                               .lighting = lighting,
                               .hud = hud,
                               .display = display,
                               .scene = scene};
        updateFrame(parts, now);
        drawFrame(parts, drawHud, [&] {
            if (!name.empty())
                SaveNextFrame(display, (name + ".png").c_str());
        });
        if (name.empty())
            return {};
        Picture p = load(name + ".png");
        EXPECT_EQ(p.width, 1280);
        EXPECT_EQ(p.height, 800);
        return p;
    }
};

TEST_F(RenderTest, SceneLightsAndHeadsUpDisplay) {
    const Colour red(1, 0, 0, 1), green(0, 1, 0, 1), yellow(1, 1, 0, 1), white(1, 1, 1, 1);
    context->setVector(AmbientColour, 0.3f, 0.3f, 0.3f);

    // The translucent box takes the first slot, so only the two passes put it over the red one.
    CreateBox(0, -10, 150, 60, 10, 155, Colour(0, 0, 1, 0.5f));
    CreateBox(-40, -60, 200, 40, 60, 210, red);
    iObject* const cylinder = CreateCylinder(15, 40, 32, green);
    cylinder->translate(-60, -20, 200);
    CreateGrid(-100, -40, 100, 11, yellow);
    // Filling the scene up: the refused box would show in the top right corner.
    for (int i = 0; i < MAX_OBJECTS - 4; ++i)
        CreateBox(0, 0, -500, 1, 1, -499, white);
    iObject* const refused = CreateBox(32, 13, 100, 67, 38, 101, Colour(1, 0, 1, 1));
    EXPECT_EQ(
        unexpectedMessages(),
        std::vector<std::string>{"Object::01 Couldn't add the object to the Scene Coordinator"});
    presented.clear();

    iLight* const lamp = CreatePointLight(white, white, white, context, 200, true, 1, 0, 0);
    lamp->translate(-60, 60, 150);
    iLight* const flashlight = CreateSpotLight(white, white, white, context, 500, true, 0, 0.005f,
                                               0, degToRad(40), degToRad(20), 1);
    CreateCamera(context);
    viewing->initialize(1000);
    hud->initialize(1000);

    frame(1000);
    for (int i = 1; i <= 59; ++i)
        frame(1000 + 16 * i); // a second's frames so the rate is shown
    const Picture lit = frame(2001, "scene");
    EXPECT_EQ(hudFps(hud), 59); // 60 frames over 1001 ms

    // Red box, lit, away from the highlights and from the translucent box.
    const int rx = screenX(-34, 200), ry = screenY(-38, 200);
    const Pixel boxPixel = lit.at(rx, ry);
    EXPECT_GT(boxPixel.r, boxPixel.g + 60);
    EXPECT_GT(boxPixel.r, boxPixel.b + 60);

    // Opaque before translucent: where the blue box covers the red one both show.
    const Pixel both = lit.at(screenX(27, 150), screenY(-7, 150));
    EXPECT_GT(both.r, 80);
    EXPECT_GT(both.b, 80);
    EXPECT_LT(both.g + 30, both.r);
    // Where nothing is behind it, the grey clear colour shows through the blue.
    const Pixel overGrey = lit.at(screenX(47, 150), screenY(-7, 150));
    EXPECT_GT(overGrey.b, overGrey.r + 40);
    EXPECT_GT(overGrey.r, 60);

    // Cylinder, green on its side facing the camera.
    const Pixel side = lit.at(screenX(-58, 190), screenY(-4, 190));
    EXPECT_GT(side.g, side.r + 40);
    EXPECT_GT(side.g, side.b + 40);

    // Grid: yellow lines across the lower part of the picture.
    EXPECT_TRUE(
        lit.any(0, 700, 1280, 800, [](Pixel p) { return p.r > p.b + 50 && p.g > p.b + 50; }));

    // The refused box is never drawn.
    EXPECT_FALSE(lit.any(screenX(70, 100), screenY(110, 100), screenX(190, 100), screenY(50, 100),
                         [](Pixel p) { return p.r > p.g + 60 && p.b > p.g + 60; }));

    // Heads-up display: the frame rate and the position value are white text; the background
    // lightens the red box where the HUD rectangle covers it.
    auto isText = [](Pixel p) { return p.r > 240 && p.g > 240 && p.b > 240; };
    EXPECT_TRUE(lit.any(18, 11, 508, 42, isText));
    EXPECT_TRUE(lit.any(150, 42, 260, 77, isText));

    // The flashlight off: the red box darkens. Then the lamp off: the cylinder darkens.
    EXPECT_FALSE(flashlight->toggle(2600)); // the state it will have: off
    const Picture noFlash = frame(2602, "no-flashlight");
    EXPECT_FALSE(lightIsOn(flashlight));
    EXPECT_LT(noFlash.at(rx, ry).r + 30, boxPixel.r);
    EXPECT_FALSE(lamp->toggle(3200));
    const Picture dark = frame(3202, "no-lights");
    EXPECT_LT(dark.at(screenX(-58, 190), screenY(-4, 190)).g + 30,
              noFlash.at(screenX(-58, 190), screenY(-4, 190)).g);

    // The HUD toggled off draws nothing: its rectangle is exactly the picture without the HUD.
    const Pixel underHud = dark.at(520, 250);
    context->setState(KeyStates, context->binding(HUD_TOGGLE_ACTION), 1);
    const Picture hidden = frame(4000, "hud-hidden");
    context->setState(KeyStates, context->binding(HUD_TOGGLE_ACTION), 0);
    EXPECT_FALSE(hudVisible(hud));
    const Picture bare = frame(4010, "hud-not-drawn", false);
    int differing = 0;
    for (int y = 0; y < 352; ++y)
        for (int x = 0; x < 564; ++x) {
            const Pixel a = hidden.at(x, y), b = bare.at(x, y);
            differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_FALSE(hidden.any(18, 11, 508, 42, isText));
    // The background at alpha 32 of white over the dark red box.
    const Pixel noHud = hidden.at(520, 250);
    EXPECT_GE(underHud.g, noHud.g + 15);
    EXPECT_GE(underHud.b, noHud.b + 15);

    refused->Delete();
    EXPECT_EQ(objectCount(scene), MAX_OBJECTS);
    EXPECT_TRUE(unexpectedMessages().empty()) << unexpectedMessages().front();
}

TEST_F(RenderTest, LightsReachTheDeviceOneFrameLater) {
    const Colour white(1, 1, 1, 1);
    CreateBox(-100, -100, 200, 100, 100, 210, white);
    iLight* const light = CreatePointLight(white, white, white, context, 300, true, 1, 0, 0);
    light->translate(0, 0, 100);
    iText* const state = CreateText(0, 0, 0.1f, 0.1f, 0, nullptr);
    light->attachText(state);
    EXPECT_FALSE(lightIsOn(light));
    frame(1000);
    EXPECT_TRUE(lightIsOn(light));
    EXPECT_STREQ(state->getText(), L"+");

    EXPECT_FALSE(light->toggle(1600));
    EXPECT_TRUE(lightIsOn(light)); // still lit until the next update
    frame(1610);
    EXPECT_FALSE(lightIsOn(light));
    EXPECT_STREQ(state->getText(), L"o");

    // Suspension: a lit light comes back at the next update, a dark one stays dark.
    iLight* const other = CreatePointLight(white, white, white, context, 300, true, 1, 0, 0);
    frame(1620);
    lighting->suspend();
    display->suspend();
    display->restore();
    lighting->restore(2000);
    frame(2000);
    EXPECT_TRUE(lightIsOn(other));
    EXPECT_FALSE(lightIsOn(light));
    EXPECT_FALSE(light->toggle(2400)); // within half a second of the restore
    EXPECT_TRUE(light->toggle(2501));

    // A ninth light is refused and never updated.
    for (int i = 0; i < 6; ++i)
        CreatePointLight(white, white, white, context, 10, false, 1, 0, 0);
    iLight* const ninth = CreatePointLight(white, white, white, context, 10, true, 1, 0, 0);
    EXPECT_EQ(unexpectedMessages(),
              std::vector<std::string>{"Light::01 Couldn't add the light to Lighting Coordinator"});
    frame(2600);
    EXPECT_FALSE(lightIsOn(ninth));
    ninth->Delete();
}

} // namespace

TEST_F(RenderTest, ClonesAndRebuiltBuffersDrawTheSamePicture) {
    context->setVector(AmbientColour, 1, 1, 1);
    CreateCamera(context);
    iObject* const box = CreateBox(-20, -20, 100, 20, 20, 140, Colour(0.2f, 0.4f, 0.8f, 1));
    box->rotateY(0.5f);
    iObject* const disc = CreateCylinder(10, 2, 4.5f, Colour(0.9f, 0.6f, 0.1f, 1));
    disc->translate(40, 0, 100);
    const Picture first = frame(1000, "original");
    auto same = [&](const Picture& other) {
        int differing = 0;
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 1280; ++x) {
                const Pixel a = first.at(x, y), b = other.at(x, y);
                differing += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        return differing;
    };
    EXPECT_TRUE(first.any(600, 380, 680, 420, [](Pixel p) { return p.b > p.r + 60; }));
    EXPECT_TRUE(first.any(screenX(35, 100), 380, screenX(45, 100), 420,
                          [](Pixel p) { return p.r > p.b + 60; }));

    // The copies draw from their own vertices: the sources can go.
    iObject* const boxCopy = box->clone();
    iObject* const discCopy = Clone(disc);
    box->Delete();
    disc->Delete();
    EXPECT_EQ(same(frame(1010, "clones")), 0);

    // Device loss and a device rebuild: buffers are given up and made again from the vertices.
    hud->suspend();
    scene->suspend();
    display->suspend();
    display->restore();
    hud->restore(1020);
    EXPECT_EQ(same(frame(1020, "restored")), 0);
    hud->release();
    scene->release();
    EXPECT_EQ(same(frame(1030, "released")), 0);
    EXPECT_EQ(objectCount(scene), 4);
    EXPECT_EQ(objectAt(scene, 2), boxCopy);
    EXPECT_EQ(objectAt(scene, 3), discCopy);
    EXPECT_TRUE(unexpectedMessages().empty());
}
