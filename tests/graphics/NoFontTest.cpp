// A machine where no face can be found (fontconfig knows no font): the texts are left out, the
// frames go on, and the player is told once, not at every text of every frame.
#include "Items.h"

#include "core/Error.h"
#include "graphics/Display.h"
#include "graphics/Font.h"
#include "graphics/FrameCapture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int W = 1280;
constexpr int H = 800;

int reports = 0;

TEST(NoFont, TextsAreLeftOutAndTheFailureIsSaidOnce) {
    errorlog::clear();
    const ErrorReporter previous = setErrorReporter([](const wchar_t*) { ++reports; });
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    iContext* const context = CreateContext();
    context->set(Windowed, 1);
    context->setVector(CameraHeading, 0, 0, 1);
    context->setVector(CameraUp, 0, 1, 0);
    iDisplay* const display = CreateDisplay(context);
    display->configure();
    SDL_Window* const window = SDL_CreateWindow("no font", 0, 0, W, H, SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_TRUE(display->setup(window));

    // The panel's texts, drawn frame after frame as the HUD draws them.
    const TestText texts[] = {{0.0143f, 0.0143f, 0.397f, 0.053f, TEXT_RIGHT, L" 60 fps"},
                              {0.1f, 0.25f, 0.9f, 0.6f, TEXT_CENTER, L"Welcome to the zombie game"},
                              {0.3f, 0.8f, 0.7f, 0.86f, TEXT_CENTER | TEXT_MIDDLE, L"R: examine"}};
    std::vector<iFont*> fonts;
    for (size_t i = 0; i < std::size(texts); ++i)
        fonts.push_back(CreateFont());
    std::vector<unsigned char> frame(static_cast<size_t>(W) * H * 4);
    int notGrey = 0;
    for (int f = 0; f < 30; ++f) {
        display->beginDrawFrame();
        display->beginDrawHUD();
        for (size_t i = 0; i < fonts.size(); ++i)
            drawText(fonts[i], texts[i]);
        ASSERT_TRUE(ReadFrame(display, frame.data(), W, H));
        display->endDrawFrame();
        notGrey = 0;
        for (size_t p = 0; p < frame.size(); p += 4)
            notGrey += frame[p] != 200 || frame[p + 1] != 200 || frame[p + 2] != 200;
    }
    EXPECT_EQ(notGrey, 0) << "the frame shows only the clear colour: no text drawn";
    EXPECT_EQ(errorlog::count("Font::10 Failed to create the font object"), 1);
    EXPECT_EQ(reports, 1) << "one box";

    // A new device (the player reconfigured): nothing more is said.
    for (iFont* font : fonts)
        font->release();
    display->release();
    display->configure();
    ASSERT_TRUE(display->setup(window));
    display->beginDrawFrame();
    display->beginDrawHUD();
    drawText(fonts[0], texts[0]);
    display->endDrawFrame();
    EXPECT_EQ(reports, 1);

    for (iFont* font : fonts)
        font->Delete();
    display->Delete();
    SDL_DestroyWindow(window);
    context->Delete();
    setErrorReporter(previous);
}

} // namespace
