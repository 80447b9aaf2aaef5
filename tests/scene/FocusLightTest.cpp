// The real engine under X with its real window, graphics card, scene, lighting, viewing and
// heads-up display (the dialog, input devices, sound and game are the engine test's recorders,
// the game's frame hook placing boxes and lights): two focus gains in a row while a light is lit,
// then another light switched on. Both light their boxes.
#include "Recorders.h"
#include "platform/MessageBoxSeam.h"

#include "core/Context.h"
#include "core/Error.h"
#include "engine/Framework.h"
#include "engine/Window.h"
#include "graphics/Display.h"
#include "graphics/FrameCapture.h"
#include "platform/Events.h"
#include "scene/Light.h"
#include "scene/LightingProbe.h"
#include "scene/Shapes.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> presented;
void record(WindowHandle, const wchar_t*, const wchar_t* text) {
    presented.push_back(narrow(text));
}

// The brightest red of the square of the given half size around a point of the picture.
int brightest(const char* path, int cx, int cy, int half) {
    int w = 0, h = 0, n = 0;
    unsigned char* const data = stbi_load(path, &w, &h, &n, 4);
    if (!data)
        return -1;
    int best = 0;
    for (int y = std::max(cy - half, 0); y < std::min(cy + half, h); ++y)
        for (int x = std::max(cx - half, 0); x < std::min(cx + half, w); ++x)
            best = std::max(best, static_cast<int>(data[4 * (y * w + x)]));
    stbi_image_free(data);
    return best;
}

TEST(FocusLight, ALightSwitchedOnAfterTwoFocusGainsInARowLights) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display";
    // Held to the end of the process: the OpenGL driver stays loaded when the engine closes its
    // window, so the leak checker can still name the driver's own caches.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    std::filesystem::remove("lights.png");
    std::filesystem::create_directories("resources/textures");
    const std::vector<unsigned char> grey(8 * 8 * 3, 128);
    ASSERT_NE(stbi_write_bmp("resources/textures/hudBackground.bmp", 8, 8, 3, grey.data()), 0);
    recording().clear();
    const MessageBoxPresenter previous = setMessageBoxPresenter(record);
    recording().onDialog = [](iContext* context) { context->set(Windowed, 1); };
    const Colour white(1, 1, 1, 1);
    iLight* right = nullptr;
    bool rightOn = false;
    int frame = 0;
    recording().onFrame = [&] {
        switch (++frame) {
        case 1: {
            // Two boxes side by side 200 ahead of the camera, each with a lamp of its own that
            // reaches only its box.
            CreateBox(-100, -50, 200, -10, 50, 210, white);
            CreateBox(10, -50, 200, 100, 50, 210, white);
            iLight* const left = CreatePointLight(white, white, white, nullptr, 60, true, 1, 0, 0);
            left->translate(-55, 0, 160);
            right = CreatePointLight(white, white, white, nullptr, 60, false, 1, 0, 0);
            right->translate(55, 0, 160);
            break;
        }
        case 3:
            // The left lamp is lit: the focus comes twice without leaving in between.
            postEngineMessage(MESSAGE_ACTIVATE, 1);
            postEngineMessage(MESSAGE_ACTIVATE, 1);
            break;
        case 5:
            right->toggle(now() + 1000);
            break;
        case 7:
            SaveNextFrame(DisplayAddress(), "lights.png");
            break;
        case 8:
            rightOn = lightIsOn(right);
            postEngineMessage(MESSAGE_QUIT, 0);
            break;
        default:
            break;
        }
    };
    {
        Framework framework(nullptr, 1);
        EXPECT_EQ(framework.run(), 0);
    }
    recording().onFrame = nullptr;
    setMessageBoxPresenter(previous);
    ASSERT_TRUE(rightOn) << "frames seen: " << frame; // the coordinator has deleted the lights
    // Each box's centre on the 1280 x 800 frame (vertical field of view 0.9 radians).
    const float focal = 400 / std::tan(0.45f);
    const int leftX = static_cast<int>(640 - focal * 55 / 200);
    const int rightX = static_cast<int>(640 + focal * 55 / 200);
    EXPECT_GT(brightest("lights.png", leftX, 400, 20), 100) << "the lamp lit before the focus";
    EXPECT_GT(brightest("lights.png", rightX, 400, 20), 100) << "the lamp switched on after it";
    for (const std::string& m : presented)
        EXPECT_EQ(m.rfind("Display::20", 0), 0u) << m; // only the level, which is not provided
}

} // namespace
