// The panel as the player sees it, drawn for real on Mesa's OpenGL under the test's X server and
// read back: whatever the HUD keeps between frames, each frame must show what drawing its
// background and texts straight onto the screen shows.
#include "core/Context.h"
#include "graphics/DeviceTexture.h"
#include "graphics/Display.h"
#include "graphics/FrameCapture.h"
#include "hud/HUD.h"
#include "hud/HUDProbe.h"
#include "hud/Text.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int W = 1280;
constexpr int H = 800;

using Frame = std::vector<unsigned char>;

// Pixels of two frames whose colours differ by more than one level in some channel.
int differing(const Frame& a, const Frame& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(a[i + c] - b[i + c]) > 1) {
                ++n;
                break;
            }
    return n;
}

void writePicture(const char* path, int w, int h, unsigned char (*at)(int x, int y, int c)) {
    std::vector<unsigned char> data(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                data[(static_cast<size_t>(y) * w + x) * 3 + c] = at(x, y, c);
    ASSERT_TRUE(stbi_write_bmp(path, w, h, 3, data.data()));
}

class HUDPanelTest : public ::testing::Test {
protected:
    iContext* context = nullptr;
    iDisplay* display = nullptr;
    SDL_Window* window = nullptr;
    iHUD* hud = nullptr;
    iDeviceTexture* wall = nullptr;

    void SetUp() override {
        std::remove("error.log");
        // Video stays up for the whole run, as in the display's tests: the GL driver's caches
        // stay known to the leak checker.
        static const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        ASSERT_TRUE(video) << SDL_GetError();
        std::filesystem::create_directories("resources/textures");
        // A background of two colours and a striped wall behind the panel: a layer placed or
        // blended wrongly shows against either.
        writePicture("resources/textures/hudBackground.bmp", 64, 32, [](int x, int, int c) {
            return static_cast<unsigned char>(c == 1 ? 0 : x < 32 || c == 2 ? 255 : 40);
        });
        writePicture("resources/textures/wall.bmp", 128, 128, [](int x, int y, int c) {
            return static_cast<unsigned char>(((x / 8 + y / 8) % 2 ? 180 : 90) + 20 * c);
        });
        context = CreateContext();
        context->set(Windowed, 1);
        context->setVector(CameraHeading, 0, 0, 1);
        context->setVector(CameraUp, 0, 1, 0);
        display = CreateDisplay(context);
        display->configure();
        window = SDL_CreateWindow("hud test", 0, 0, W, H, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ASSERT_TRUE(display->setup(window));
        hud = CreateHUD(context);
        hud->initialize(0);
        wall = CreateDeviceTexture();
    }
    void TearDown() override {
        if (wall)
            wall->Delete();
        if (hud)
            hud->Delete();
        if (display)
            display->Delete();
        if (window)
            SDL_DestroyWindow(window);
        context->Delete();
    }

    // One frame over the wall: the HUD's own drawing, or (direct) its background and texts drawn
    // one after the other straight onto the screen.
    Frame frame(bool direct) {
        Frame pixels(static_cast<size_t>(W) * H * 4);
        display->beginDrawFrame();
        display->beginDrawHUD();
        wall->draw(TexturePath(L"wall.bmp").c_str(), 0, 0, 1, 1, 255);
        iDeviceTexture* background = direct ? CreateDeviceTexture() : nullptr;
        if (direct) {
            background->draw(TexturePath(HUD_BACKGROUND).c_str(), hud->getX(), hud->getY(),
                             hud->getWidth(), hud->getHeight(), HUD_BACKGROUND_ALPHA);
            for (int i = 0; i < textCount(hud); ++i)
                if (iText* text = textAt(hud, i))
                    text->draw();
        } else {
            hud->draw();
        }
        EXPECT_TRUE(ReadFrame(display, pixels.data(), W, H));
        display->endDrawFrame();
        if (background)
            background->Delete();
        return pixels;
    }

    // The HUD's frame against the direct one; gives the direct one.
    Frame expectAsDrawnDirectly(const char* when) {
        const Frame shown = frame(false);
        const Frame direct = frame(true);
        EXPECT_EQ(differing(shown, direct), 0) << when;
        return direct;
    }
};

TEST_F(HUDPanelTest, EachFrameShowsWhatDrawingItsTextsDirectlyShows) {
    iText* story = CreateText(0.05f, 0.2f, 0.95f, 0.6f, TEXT_CENTER,
                              L"Welcome to the zombie game\nThe doors sealed themselves.");
    iText* clock = CreateText(0.05f, 0.7f, 0.95f, 0.8f, TEXT_LEFT, L"Time left: 8:09");
    iText* hint = CreateScreenText(0.3f, 0.85f, 0.7f, 0.95f, TEXT_CENTER, L"Press R");

    hud->update(100);
    expectAsDrawnDirectly("every text new");
    // Long enough unchanged for the texts to be kept in the panel's picture.
    hud->update(3000);
    const Frame before = expectAsDrawnDirectly("texts unchanged for three seconds");
    hud->update(3100);
    expectAsDrawnDirectly("the next frame");

    clock->set(L"Time left: 8:08");
    const Frame after = expectAsDrawnDirectly("a kept text changed");
    EXPECT_GT(differing(before, after), 20) << "the new time is not on the screen";
    clock->set(L"Time left: 8:08"); // the same again is no change

    hud->update(6000);
    expectAsDrawnDirectly("the changed text kept again");
    story->setColour(0xFFFF4040);
    expectAsDrawnDirectly("a kept text turned red");

    hud->update(9000);
    expectAsDrawnDirectly("the red text kept");
    clock->Delete();
    expectAsDrawnDirectly("a kept text deleted");
    hint->set(L"Press R to read");
    expectAsDrawnDirectly("a message on the screen changed");

    // A new device, as after the window was made anew: nothing of the old one shows.
    hud->update(12000);
    expectAsDrawnDirectly("before the new device");
    hud->release();
    wall->release();
    display->release();
    display->configure();
    ASSERT_TRUE(display->setup(window));
    hud->restore(12100);
    expectAsDrawnDirectly("on the new device");
    hud->update(15000);
    expectAsDrawnDirectly("kept again on the new device");

    story->Delete();
    hint->Delete();
    std::ifstream log("error.log");
    std::string line;
    EXPECT_FALSE(std::getline(log, line)) << "the error log says: " << line;
}

} // namespace
