// The display and the device halves drawing for real: Mesa's OpenGL under the test's X server,
// pixels read back from the frame. A scripted adapter list stands in only where this machine
// has too little (two adapters, many modes, a mode that cannot be had, a device without a
// light count).
#include "Items.h"

#include "core/Error.h"
#include "graphics/DeviceLight.h"
#include "graphics/DeviceProbe.h"
#include "graphics/DeviceTexture.h"
#include "graphics/Display.h"
#include "graphics/Font.h"
#include "graphics/FrameCapture.h"
#include "graphics/FullScreen.h"
#include "graphics/Graphic.h"
#include "graphics/MeshImport.h"
#include "scene/Texture.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

// Counts heap allocations so that a steady-state frame can be shown to make none. The sanitizer
// build keeps its own allocator and skips that check.
#if defined(__SANITIZE_ADDRESS__)
#define COUNTS_ALLOCATIONS 0
#else
#define COUNTS_ALLOCATIONS 1
#endif
namespace {
std::atomic<long> allocations{0};
}
#if COUNTS_ALLOCATIONS
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace {

constexpr int W = 1280;
constexpr int H = 800;

struct Pixel {
    int r, g, b;
};

// Writes a 24-bit BMP whose pixels come from the function (x, y from the top left).
void writeBmp(const std::string& path, int w, int h, const std::function<Pixel(int, int)>& at) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path().empty()
                                            ? "."
                                            : std::filesystem::path(path).parent_path());
    std::vector<unsigned char> data(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = at(x, y);
            unsigned char* d = &data[(static_cast<size_t>(y) * w + x) * 3];
            d[0] = static_cast<unsigned char>(p.r);
            d[1] = static_cast<unsigned char>(p.g);
            d[2] = static_cast<unsigned char>(p.b);
        }
    ASSERT_TRUE(stbi_write_bmp(path.c_str(), w, h, 3, data.data()));
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A scripted list of adapters and modes in front of the machine's own graphics; devices are
// made by the real system.
class ScriptedSystem : public iGraphicsSystem {
public:
    struct Adapter {
        std::string name;
        std::vector<DisplayMode> modes; // each carries its format
    };
    iGraphicsSystem* real;
    std::vector<Adapter> adapters;
    int noDepthFormat = -1;   // a format with no depth buffer
    bool refuseModes = false; // enumAdapterModes fails (the mode cannot be had)
    int maxLights = 0;        // the caps' light count
    int createdOnAdapter = -1;
    PresentSettings createdWith;
    bool realFullScreen = false; // full screen is asked of the machine's own window system

    explicit ScriptedSystem(iGraphicsSystem* real_ = CreateGraphicsSystem()) : real(real_) {}
    ~ScriptedSystem() override { real->Delete(); }
    int adapterCount() override { return static_cast<int>(adapters.size()); }
    bool adapterIdentifier(int a, char* description, int n) override {
        if (a < 0 || a >= adapterCount())
            return false;
        std::snprintf(description, static_cast<size_t>(n), "%s", adapters[a].name.c_str());
        return true;
    }
    std::vector<DisplayMode> modes(int a, int f) const {
        std::vector<DisplayMode> result;
        for (const DisplayMode& m : adapters[static_cast<size_t>(a)].modes)
            if (m.format == f)
                result.push_back(m);
        return result;
    }
    int adapterModeCount(int a, int f) override { return static_cast<int>(modes(a, f).size()); }
    bool enumAdapterModes(int a, int f, int m, DisplayMode& out) override {
        if (refuseModes || a < 0 || a >= adapterCount())
            return false;
        const auto list = modes(a, f);
        if (m < 0 || m >= static_cast<int>(list.size()))
            return false;
        out = list[static_cast<size_t>(m)];
        return true;
    }
    bool adapterDisplayMode(int, DisplayMode& out) override {
        out = {1920, 1080, 60, FORMAT_X32};
        return true;
    }
    bool checkDepthFormat(int a, int type, int f, int bits) override {
        return f != noDepthFormat && real->checkDepthFormat(0, type, FORMAT_X32, bits) &&
               a < adapterCount();
    }
    bool deviceCaps(int a, int type, DeviceCaps& caps) override {
        const bool ok = real->deviceCaps(0, type, caps);
        caps.maxActiveLights = maxLights;
        return ok && a < adapterCount();
    }
    void prepareWindows(int depthBits) override { real->prepareWindows(depthBits); }
    iGraphicsDevice* createDevice(int a, int type, WindowHandle window,
                                  const PresentSettings& settings) override {
        createdOnAdapter = a;
        createdWith = settings;
        // The request is recorded; the device itself is made in the test's window as it is.
        PresentSettings windowed = settings;
        windowed.windowed = windowed.windowed || !realFullScreen;
        return real->createDevice(0, type, window, windowed);
    }
    void Delete() override { delete this; }
};

class DisplayTest : public ::testing::Test {
protected:
    iContext* context = nullptr;
    iDisplay* display = nullptr;
    SDL_Window* window = nullptr;
    std::vector<unsigned char> frame = std::vector<unsigned char>(static_cast<size_t>(W) * H * 4);

    void SetUp() override {
        errorlog::clear();
        std::filesystem::remove("ostrum_levelv8.X");
        // Video stays up for the whole run: quitting it would unload the OpenGL driver and
        // hide the driver's own caches from the leak checker's list of known libraries.
        static const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        ASSERT_TRUE(video) << SDL_GetError();
        context = CreateContext();
        context->set(Windowed, 1);
        // The level the game's design names; most tests leave it missing.
        context->setString(LevelFiles, 0, L"ostrum_levelv8.X");
        context->setVector(CameraPosition, 0, 0, 0);
        context->setVector(CameraHeading, 0, 0, 1);
        context->setVector(CameraUp, 0, 1, 0);
        context->setVector(AmbientColour, 0, 0, 0);
    }
    void TearDown() override {
        if (display)
            display->Delete();
        if (window)
            SDL_DestroyWindow(window);
        context->Delete();
    }

    // The engine's order: configure, then the window, then setup.
    void open(iGraphicsSystem* system = nullptr) {
        display = system ? CreateDisplay(context, system) : CreateDisplay(context);
        display->configure();
        openWindow();
        ASSERT_TRUE(display->setup(window));
    }
    void openWindow() {
        window = SDL_CreateWindow("graphics test", 0, 0, W, H, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }

    // One frame as the engine draws it; the picture is read just before it is presented.
    void draw(const std::function<void()>& scene, const std::function<void()>& hud = {}) {
        display->beginDrawFrame();
        if (scene)
            scene();
        display->alphaBlendOn();
        display->alphaBlendOff();
        display->beginDrawHUD();
        if (hud)
            hud();
        ASSERT_TRUE(ReadFrame(display, frame.data(), W, H));
        display->endDrawFrame();
    }
    Pixel at(int x, int y) const {
        const unsigned char* p = &frame[(static_cast<size_t>(y) * W + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

#define EXPECT_PIXEL(p, R, G, B, tolerance)                                                        \
    do {                                                                                           \
        const Pixel q = (p);                                                                       \
        EXPECT_NEAR(q.r, (R), (tolerance));                                                        \
        EXPECT_NEAR(q.g, (G), (tolerance));                                                        \
        EXPECT_NEAR(q.b, (B), (tolerance));                                                        \
    } while (0)

constexpr Pixel GREY{200, 200, 200};

// A square facing the camera at depth z, clockwise on screen as the device keeps faces.
iGraphic* square(float half, float z, bool clockwise = true) {
    iGraphic* g = CreateGraphic(TRIANGLE_LIST, 2);
    const Vector bl{-half, -half, z}, tl{-half, half, z}, tr{half, half, z}, br{half, -half, z};
    if (clockwise)
        g->addQuad(bl, tl, tr, br, {0, 0, -1});
    else
        g->addQuad(bl, br, tr, tl, {0, 0, -1});
    return g;
}

// ---------------------------------------------------------------------------------------------
TEST_F(DisplayTest, ListsOnlyLargeModesWithTheirTexts) {
    auto* system = new ScriptedSystem();
    system->adapters = {{"Alpha",
                         {{1280, 768, 60, FORMAT_X32},
                          {1024, 800, 60, FORMAT_X32},
                          {1280, 800, 0, FORMAT_X32},
                          {1920, 1080, 60, FORMAT_X32},
                          {1600, 900, 75, FORMAT_A32}}},
                        {"Beta", {{800, 600, 60, FORMAT_X32}}}};
    system->noDepthFormat = FORMAT_A32;
    display = CreateDisplay(context, system);
    EXPECT_FALSE(display->interrogate(nullptr)); // the last adapter offers nothing
    EXPECT_EQ(context->get(AdapterCount), 2);
    EXPECT_EQ(context->get(ModeCount), 4);
    EXPECT_EQ(context->get(FormatCount), 6);
    auto mode = [&](int a, int m, int f) {
        const wchar_t* s = context->getString(Modes, (a * 4 + m) * 6 + f);
        return std::wstring(s ? s : L"");
    };
    EXPECT_EQ(mode(0, 0, FORMAT_X32), L"");
    EXPECT_EQ(mode(0, 1, FORMAT_X32), L"");
    EXPECT_EQ(mode(0, 2, FORMAT_X32), L"1280x800  X32 bits");
    EXPECT_EQ(mode(0, 3, FORMAT_X32), L"1920x1080 (60 Hz) X32 bits");
    EXPECT_EQ(mode(0, 0, FORMAT_A32), L""); // no depth buffer with it
    EXPECT_EQ(mode(1, 0, FORMAT_X32), L"");
    EXPECT_STREQ(context->getString(Adapters, 0), L"Alpha");
    const wchar_t* beta = context->getString(Adapters, 1);
    EXPECT_TRUE(beta == nullptr || beta[0] == 0);

    // The listed mode gives the back-buffer size in full screen; a window is always 1280 x 800.
    context->set(Windowed, 0);
    context->set(Adapter, 0);
    context->set(Mode, 3);
    context->set(Format, FORMAT_X32);
    display->configure();
    EXPECT_EQ(context->get(Width), 1920);
    EXPECT_EQ(context->get(Height), 1080);
    context->set(Windowed, 1);
    display->configure();
    EXPECT_EQ(context->get(Width), 1280);
    EXPECT_EQ(context->get(Height), 800);
}

TEST_F(DisplayTest, ReportsCountsBeyondItsLimits) {
    auto* system = new ScriptedSystem();
    for (int a = 0; a < 11; ++a) {
        ScriptedSystem::Adapter adapter{"Adapter " + std::to_string(a), {}};
        for (int m = 0; m < (a == 0 ? 51 : 1); ++m)
            adapter.modes.push_back({1280 + m, 800, 60, FORMAT_X32});
        system->adapters.push_back(adapter);
    }
    display = CreateDisplay(context, system);
    display->interrogate(nullptr);
    EXPECT_EQ(errorlog::count(" 11 Adapters found - increase MAX_ADAPTERS"), 1);
    EXPECT_EQ(errorlog::count(" 51 Modes found - increase MAX_MODES"), 1);
    EXPECT_EQ(context->get(AdapterCount), 10);
    EXPECT_EQ(context->get(ModeCount), 50);
    EXPECT_STREQ(context->getString(Modes, (0 * 50 + 49) * 6), L"1329x800 (60 Hz) X32 bits");
}

TEST_F(DisplayTest, ModeThatCannotBeHadFallsBackToAWindowOnAdapterZero) {
    auto* system = new ScriptedSystem();
    system->adapters = {{"Alpha", {{1280, 800, 60, FORMAT_X32}}},
                        {"Beta", {{1920, 1080, 60, FORMAT_X32}}}};
    display = CreateDisplay(context, system);
    display->interrogate(nullptr);
    context->set(Windowed, 0);
    context->set(Adapter, 1);
    context->set(Mode, 0);
    context->set(Format, FORMAT_X32);
    display->configure();
    system->refuseModes = true;
    openWindow();
    ASSERT_TRUE(display->setup(window));
    EXPECT_EQ(errorlog::count("Display::10 Failed to get selected display mode"), 1);
    EXPECT_EQ(errorlog::count("Display::11 Defaulting to windowed mode"), 1);
    EXPECT_EQ(display->getWidth(), 1280);
    EXPECT_EQ(display->getHeight(), 800);
    EXPECT_EQ(system->createdOnAdapter, 0);
    // A second setup without a release is refused.
    EXPECT_FALSE(display->setup(window));
    EXPECT_EQ(errorlog::count("Display::11 Pointer to Direct3D interface is not NULL"), 1);
}

// The window-system calls that full screen makes, in order, as text.
class RecordingScreen : public iScreen {
public:
    std::vector<std::string> calls;
    int display = 0;
    bool refuseMode = false;
    int displayOf(WindowHandle) override { return display; }
    bool leaveFullScreen(WindowHandle) override {
        calls.push_back("leave");
        return true;
    }
    bool moveToDisplay(WindowHandle, int d) override {
        calls.push_back("move " + std::to_string(d));
        display = d;
        return true;
    }
    bool setMode(WindowHandle, const ScreenMode& m) override {
        char text[96];
        std::snprintf(text, sizeof text, "mode %dx%d %d Hz %s", m.width, m.height, m.refresh,
                      SDL_GetPixelFormatName(m.format));
        calls.push_back(text);
        return !refuseMode;
    }
    bool enterFullScreen(WindowHandle) override {
        calls.push_back("full screen");
        full = true;
        return true;
    }
    bool full = false;
    ScreenMode desktop{2560, 1440, 60, SDL_PIXELFORMAT_RGB888};
    bool isFullScreen(WindowHandle) override { return full; }
    ScreenMode desktopMode(int d) override {
        calls.push_back("desktop of " + std::to_string(d));
        return desktop;
    }
    bool setWindowSize(WindowHandle, int width, int height) override {
        calls.push_back("window " + std::to_string(width) + "x" + std::to_string(height));
        return true;
    }
};

TEST(FullScreen, TakesTheChosenAdaptersDisplayAndTheChosenMode) {
    PresentSettings chosen;
    chosen.windowed = false;
    chosen.width = 1600;
    chosen.height = 900;
    chosen.refresh = 75;
    chosen.format = FORMAT_A32;
    RecordingScreen screen;
    EXPECT_TRUE(goFullScreen(screen, nullptr, 1, chosen));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{
                                "leave", "move 1", "mode 1600x900 75 Hz SDL_PIXELFORMAT_ARGB8888",
                                "full screen"}));
    // Already on that display: only the mode and full screen.
    screen.calls.clear();
    chosen.format = FORMAT_R16;
    EXPECT_TRUE(goFullScreen(screen, nullptr, 1, chosen));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"mode 1600x900 75 Hz SDL_PIXELFORMAT_RGB565",
                                                      "full screen"}));
    // A mode the window system refuses: no full screen, and the device is not made.
    screen.calls.clear();
    screen.refuseMode = true;
    EXPECT_FALSE(goFullScreen(screen, nullptr, 1, chosen));
    EXPECT_EQ(screen.calls.back(), "mode 1600x900 75 Hz SDL_PIXELFORMAT_RGB565");
}

// Alt+Enter: there and back on the window's own display, the desktop's mode when the player chose
// none, the chosen mode when there is one, and a 1280 x 800 window on the way back.
TEST(FullScreen, AltEnterSwitchesOnTheWindowsOwnDisplay) {
    const struct {
        ScreenMode chosen;
        std::string mode;
    } cases[] = {
        {{}, "mode 2560x1440 60 Hz SDL_PIXELFORMAT_RGB888"},
        {{1600, 900, 75, SDL_PIXELFORMAT_ARGB8888}, "mode 1600x900 75 Hz SDL_PIXELFORMAT_ARGB8888"},
    };
    for (const auto& c : cases) {
        RecordingScreen screen;
        screen.display = 1;
        EXPECT_TRUE(switchScreen(screen, nullptr, c.chosen, 1280, 800));
        std::vector<std::string> expected{c.mode, "full screen"};
        if (c.chosen.width == 0)
            expected.insert(expected.begin(), "desktop of 1");
        EXPECT_EQ(screen.calls, expected) << c.mode;
        EXPECT_TRUE(screen.full);
        screen.calls.clear();
        EXPECT_TRUE(switchScreen(screen, nullptr, c.chosen, 1280, 800));
        EXPECT_EQ(screen.calls, (std::vector<std::string>{"leave", "window 1280x800"})) << c.mode;
    }
    // A mode refused: the window stays a window.
    RecordingScreen refusing;
    refusing.refuseMode = true;
    EXPECT_FALSE(switchScreen(refusing, nullptr, {}, 1280, 800));
    EXPECT_EQ(refusing.calls.back(), "mode 2560x1440 60 Hz SDL_PIXELFORMAT_RGB888");
    // A display without a mode (the window between displays): nothing is asked.
    RecordingScreen nowhere;
    nowhere.desktop = {};
    EXPECT_FALSE(switchScreen(nowhere, nullptr, {}, 1280, 800));
    EXPECT_EQ(nowhere.calls, (std::vector<std::string>{"desktop of 0"}));
}

TEST_F(DisplayTest, FullScreenAsksForTheChosenAdapterAndMode) {
    auto* system = new ScriptedSystem();
    system->adapters = {{"Alpha", {{1280, 800, 60, FORMAT_X32}}},
                        {"Beta", {{1920, 1080, 60, FORMAT_X32}, {1600, 900, 75, FORMAT_A32}}}};
    display = CreateDisplay(context, system);
    display->interrogate(nullptr);
    context->set(Windowed, 0);
    context->set(Adapter, 1);
    context->set(Mode, 0);
    context->set(Format, FORMAT_A32);
    display->configure();
    openWindow();
    ASSERT_TRUE(display->setup(window));
    EXPECT_EQ(system->createdOnAdapter, 1);
    EXPECT_FALSE(system->createdWith.windowed);
    EXPECT_EQ(system->createdWith.width, 1600);
    EXPECT_EQ(system->createdWith.height, 900);
    EXPECT_EQ(system->createdWith.refresh, 75);
    EXPECT_EQ(system->createdWith.format, FORMAT_A32);
}

// A full-screen mode the window system refuses: one message, and the game is drawn in a
// 1280 x 800 window instead. (SDL under the test's X server takes any mode it is asked for, so
// the refusal is the screen seam's; window and device are the machine's own.)
TEST_F(DisplayTest, AFullScreenModeTheWindowSystemRefusesFallsBackToAWindow) {
    RecordingScreen screen;
    screen.refuseMode = true;
    auto* system = new ScriptedSystem(CreateGraphicsSystem(screen));
    system->adapters = {{"screen", {{1920, 1080, 60, FORMAT_X32}}}};
    system->realFullScreen = true;
    display = CreateDisplay(context, system);
    display->interrogate(nullptr);
    context->set(Windowed, 0);
    context->set(Adapter, 0);
    context->set(Mode, 0);
    context->set(Format, FORMAT_X32);
    display->configure();
    // As the game window is made for full screen.
    window = SDL_CreateWindow("graphics test", 0, 0, context->get(Width), context->get(Height),
                              SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_ALWAYS_ON_TOP);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_TRUE(display->setup(window)) << "the game goes on";
    EXPECT_EQ(screen.calls.back(), "mode 1920x1080 60 Hz SDL_PIXELFORMAT_RGB888");
    EXPECT_EQ(errorlog::count("Display::15 Failed to set the selected full-screen mode, "
                              "defaulting to windowed mode"),
              1);
    EXPECT_EQ(errorlog::countPrefix("Display::1"), 1) << "one message";
    EXPECT_EQ(display->getWidth(), 1280);
    EXPECT_EQ(display->getHeight(), 800);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 800);
    draw({});
    EXPECT_PIXEL(at(10, 10), 200, 200, 200, 0);
    EXPECT_PIXEL(at(1270, 790), 200, 200, 200, 0);
}

// The width in pixels of the red run across the middle row of a frame of the given size.
int redWidth(iDisplay* display, int w, int h) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    if (!ReadFrame(display, pixels.data(), w, h))
        return -1;
    int count = 0;
    for (int x = 0; x < w; ++x) {
        const unsigned char* p = &pixels[(static_cast<size_t>(h / 2) * w + x) * 4];
        count += p[0] > 200 && p[1] < 50 ? 1 : 0;
    }
    return count;
}

TEST_F(DisplayTest, ResizeSetsTheAspectOfAWindowAndLeavesFullScreenAlone) {
    TestLight sun(DIRECTIONAL_LIGHT);
    TestObject object({1, 0, 0, 1});
    auto squareWidth = [&](iGraphic* g, iDeviceLight* light) {
        display->beginDrawFrame();
        turnOn(light, sun);
        drawShape(g, object, nullptr, 0);
        const int width = redWidth(display, display->getWidth(), display->getHeight());
        display->endDrawFrame();
        return width;
    };
    for (const bool windowed : {true, false}) {
        SCOPED_TRACE(windowed ? "window" : "full screen");
        context->set(Windowed, windowed ? 1 : 0);
        display = CreateDisplay(context);
        ASSERT_TRUE(display->interrogate(nullptr)); // one 1920 x 1080 mode under the test's server
        context->set(Adapter, 0);
        context->set(Mode, 0);
        context->set(Format, FORMAT_X32);
        display->configure();
        openWindow();
        ASSERT_TRUE(display->setup(window));
        if (!windowed) {
            // The window was put full screen in the chosen mode.
            SDL_DisplayMode mode{};
            ASSERT_EQ(SDL_GetWindowDisplayMode(window, &mode), 0) << SDL_GetError();
            EXPECT_EQ(mode.w, 1920);
            EXPECT_EQ(mode.h, 1080);
            EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
            EXPECT_EQ(display->getWidth(), 1920);
            // The server resizes the window in its own time.
            int w = 0, h = 0;
            for (int tries = 0; tries < 500 && (w != 1920 || h != 1080); ++tries) {
                SDL_PumpEvents();
                SDL_GL_GetDrawableSize(window, &w, &h);
                if (w != 1920 || h != 1080)
                    SDL_Delay(10);
            }
            ASSERT_EQ(w, 1920) << "the window never took the full screen's size";
            ASSERT_EQ(h, 1080);
        }
        iDeviceLight* light = CreateDeviceLight();
        iGraphic* g = square(2, 10);
        const int before = squareWidth(g, light);
        ASSERT_GT(before, 50);
        // A client area of 1000 x 500: aspect 2 in a window, where the buffer's was 1.6.
        context->set(WindowWidth, 1000);
        context->set(WindowHeight, 500);
        display->resize();
        const int after = squareWidth(g, light);
        if (windowed)
            EXPECT_NEAR(after, before * 1.6 / 2.0, 2);
        else
            EXPECT_EQ(after, before);
        g->Delete();
        light->Delete();
        display->Delete();
        display = nullptr;
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

// A picture made by a device that has since been replaced is never bound to the new one: the
// texture loads itself again there.
TEST_F(DisplayTest, APictureOfAnEarlierDeviceIsLoadedAgainOnTheNewOne) {
    writeBmp("resources/textures/green.bmp", 4, 4, [](int, int) { return Pixel{0, 255, 0}; });
    writeBmp("resources/textures/red.bmp", 4, 4, [](int, int) { return Pixel{255, 0, 0}; });
    open();
    iTexture* picture = CreateTexture(L"green.bmp");
    TestLight sun(DIRECTIONAL_LIGHT);
    iGraphic* g = square(2, 10);
    TestObject object({1, 1, 1, 1});
    auto frame = [&] {
        iDeviceLight* light = CreateDeviceLight();
        draw([&] {
            turnOn(light, sun);
            drawShape(g, object, picture, 18);
        });
        light->Delete();
    };
    frame();
    EXPECT_PIXEL(at(W / 2, H / 2), 0, 255, 0, 2);
    // A new device without the texture being told (as for a texture the scene does not hold).
    g->release();
    display->release();
    display->configure();
    ASSERT_TRUE(display->setup(window));
    iGraphicsDevice* device = display->getDevice();
    // Another picture on the new device, likely under the name the old one had.
    iSurface* filler = device->createTexture("resources/textures/red.bmp", 0, 0, 0, nullptr, 0);
    frame();
    EXPECT_PIXEL(at(W / 2, H / 2), 0, 255, 0, 2);
    EXPECT_EQ(errorlog::countPrefix("DeviceTexture::"), 0);
    if (filler)
        filler->Delete();
    picture->Delete();
    g->Delete();
}

TEST_F(DisplayTest, EightLightSlotsWhenTheDeviceSaysNothing) {
    auto* system = new ScriptedSystem();
    system->adapters = {{"Alpha", {{1280, 800, 60, FORMAT_X32}}}};
    system->maxLights = 0;
    open(system);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(display->allocateLightSlot(), i);
    EXPECT_EQ(display->allocateLightSlot(), -1);
    display->releaseLightSlot(3);
    EXPECT_EQ(display->allocateLightSlot(), 3);
    // restore makes the table anew with every index free.
    EXPECT_TRUE(display->restore());
    EXPECT_EQ(display->allocateLightSlot(), 0);
    display->release();
    EXPECT_EQ(display->allocateLightSlot(), -1); // no table
}

TEST_F(DisplayTest, NinthLightFindsNoRoomAndKeepsAsking) {
    open();
    std::vector<TestLight> lights(9, TestLight(DIRECTIONAL_LIGHT));
    std::vector<iDeviceLight*> devices;
    for (auto& light : lights) {
        devices.push_back(CreateDeviceLight());
        turnOn(devices.back(), light);
    }
    EXPECT_EQ(errorlog::count("DeviceLight::21 No more room for lights on this device"), 1);
    EXPECT_EQ(lights[7].states, std::vector<bool>{true});
    EXPECT_TRUE(lights[8].states.empty());
    update(devices[8], lights[8]);
    EXPECT_EQ(errorlog::count("DeviceLight::21 No more room for lights on this device"), 2);
    // A suspended light gives its index back; the ninth light then gets it.
    suspend(devices[2], lights[2]);
    update(devices[8], lights[8]);
    EXPECT_EQ(errorlog::count("DeviceLight::21 No more room for lights on this device"), 2);
    EXPECT_EQ(lights[8].states, std::vector<bool>{true});
    for (iDeviceLight* d : devices)
        d->Delete();
}

TEST_F(DisplayTest, SpotLightFollowsTheCamera) {
    open();
    TestLight spot(SPOT_LIGHT);
    spot.cone = {0.6f, 0.2f, 1};
    iDeviceLight* device = CreateDeviceLight(context);
    turnOn(device, spot);
    DeviceLightRecord record;
    ASSERT_TRUE(display->getDevice()->getLight(0, record));
    EXPECT_EQ(record.type, LIGHT_SPOT);
    EXPECT_FLOAT_EQ(record.direction.z, 1);
    context->setVector(CameraPosition, 3, 4, 5);
    context->setVector(CameraHeading, 1, 0, 0);
    update(device, spot);
    ASSERT_TRUE(display->getDevice()->getLight(0, record));
    EXPECT_FLOAT_EQ(record.position.x, 3);
    EXPECT_FLOAT_EQ(record.position.z, 5);
    EXPECT_FLOAT_EQ(record.direction.x, 1);
    EXPECT_FLOAT_EQ(record.direction.z, 0);
    EXPECT_FLOAT_EQ(record.phi, 0.6f);
    EXPECT_FLOAT_EQ(record.theta, 0.2f);
    // A clone follows the camera too.
    iDeviceLight* copy = device->clone();
    TestLight other(SPOT_LIGHT);
    update(copy, other);
    ASSERT_TRUE(display->getDevice()->getLight(1, record));
    EXPECT_FLOAT_EQ(record.position.y, 4);
    copy->Delete();
    device->Delete();
}

// ---------------------------------------------------------------------------------------------
TEST_F(DisplayTest, LitSquareTakesItsMaterialColourAndBackFacesAreCulled) {
    open();
    TestLight sun(DIRECTIONAL_LIGHT);
    iDeviceLight* light = CreateDeviceLight();
    iGraphic* front = square(2, 10);
    iGraphic* back = square(2, 10, false);
    TestObject object({1, 0.5f, 0.25f, 1});
    TestObject moved({0, 1, 0, 1});
    moved.translate(0, 3, 0);
    draw([&] {
        turnOn(light, sun);
        drawShape(front, object, nullptr, 0);
        drawShape(back, moved, nullptr, 0); // moved up by its world matrix, but wound the wrong way
    });
    EXPECT_PIXEL(at(W / 2, H / 2), 255, 128, 64, 2);
    EXPECT_PIXEL(at(10, 10), 200, 200, 200, 0);
    EXPECT_PIXEL(at(W / 2, H / 2 - 250), 200, 200, 200, 0);

    // A square moved up by its world matrix and wound clockwise shows there.
    iGraphic* up = square(2, 10);
    draw([&] { drawShape(up, moved, nullptr, 0); });
    EXPECT_PIXEL(at(W / 2, H / 2 - 250), 0, 255, 0, 2);
    EXPECT_PIXEL(at(W / 2, H / 2), 200, 200, 200, 0);

    // After suspend the buffer is made again and draws the same.
    up->suspend();
    draw([&] { drawShape(up, moved, nullptr, 0); });
    EXPECT_PIXEL(at(W / 2, H / 2 - 250), 0, 255, 0, 2);
    for (iGraphic* g : {front, back, up})
        g->Delete();
    light->Delete();
}

TEST_F(DisplayTest, PointLightOutOfRangeLeavesAmbient) {
    context->setVector(AmbientColour, 0.5f, 0.5f, 0.5f);
    open();
    TestLight lamp(POINT_LIGHT);
    lamp.translate(0, 0, 5);
    lamp.reach = 4;
    iDeviceLight* light = CreateDeviceLight();
    iGraphic* wall = square(3, 10);
    TestObject object({1, 1, 1, 1});
    draw([&] {
        turnOn(light, lamp);
        drawShape(wall, object, nullptr, 0);
    });
    // Ambient 127 of 255 on the material's ambient of 0.7.
    const int ambient = static_cast<int>(std::lround(0.7 * 127 / 255.0 * 255));
    EXPECT_PIXEL(at(W / 2, H / 2), ambient, ambient, ambient, 2);
    light->Delete();

    TestLight near(POINT_LIGHT);
    near.translate(0, 0, 5);
    near.reach = 6;
    near.attenuationFactors = {2, 0, 0}; // half strength
    light = CreateDeviceLight();
    display->restore();
    draw([&] {
        turnOn(light, near);
        drawShape(wall, object, nullptr, 0);
    });
    EXPECT_PIXEL(at(W / 2, H / 2), ambient + 128, ambient + 128, ambient + 128, 3);
    light->Delete();
    wall->Delete();
}

TEST_F(DisplayTest, SpotLightIsBrighterAtTheCentreOfItsCone) {
    open();
    TestLight torch(SPOT_LIGHT);
    torch.cone = {0.6f, 0.2f, 1};
    iDeviceLight* light = CreateDeviceLight(context);
    iGraphic* wall = square(20, 10);
    TestObject object({1, 1, 1, 1});
    draw([&] {
        turnOn(light, torch);
        drawShape(wall, object, nullptr, 0);
    });
    // 0.2 and 0.4 radians off the axis, on the wall 10 units away.
    const float halfWidth = 10 * std::tan(0.45f) * W / H;
    const int edge = W / 2 + static_cast<int>(10 * std::tan(0.2f) / halfWidth * (W / 2));
    const int outside = W / 2 + static_cast<int>(10 * std::tan(0.4f) / halfWidth * (W / 2));
    const Pixel centre = at(W / 2, H / 2), rim = at(edge, H / 2), dark = at(outside, H / 2);
    EXPECT_GE(centre.r, 250);
    const double expected =
        (std::cos(0.2) - std::cos(0.3)) / (std::cos(0.1) - std::cos(0.3)) * std::cos(0.2) * 255;
    EXPECT_NEAR(rim.r, expected, 8);
    EXPECT_LT(rim.r, centre.r - 60);
    EXPECT_EQ(dark.r, 0);
    light->Delete();
    wall->Delete();
}

TEST_F(DisplayTest, TexturedSquareShowsTheBitmapWithItsFilters) {
    writeBmp("resources/textures/quarters.bmp", 2, 2, [](int x, int y) {
        const Pixel colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
        return colours[y * 2 + x];
    });
    open();
    TestLight sun(DIRECTIONAL_LIGHT);
    iDeviceLight* light = CreateDeviceLight();
    iGraphic* g = CreateGraphic(TRIANGLE_LIST, 2);
    // Top left (0, 0) to bottom right (1, 1) of the picture, clockwise on screen.
    g->addVertex(-2, 2, 10, 0, 0, -1, 0, 0);
    g->addVertex(2, 2, 10, 0, 0, -1, 1, 0);
    g->addVertex(2, -2, 10, 0, 0, -1, 1, 1);
    g->addVertex(-2, 2, 10, 0, 0, -1, 0, 0);
    g->addVertex(2, -2, 10, 0, 0, -1, 1, 1);
    g->addVertex(-2, -2, 10, 0, 0, -1, 0, 1);
    iTexture* picture = CreateTexture(L"quarters.bmp");
    TestObject object({1, 1, 1, 1});
    draw([&] {
        turnOn(light, sun);
        drawShape(g, object, picture, TEX_MIN_POINT | TEX_MAG_POINT);
    });
    const int dx = 60, dy = 60;
    EXPECT_PIXEL(at(W / 2 - dx, H / 2 - dy), 255, 0, 0, 2);
    EXPECT_PIXEL(at(W / 2 + dx, H / 2 - dy), 0, 255, 0, 2);
    EXPECT_PIXEL(at(W / 2 - dx, H / 2 + dy), 0, 0, 255, 2);
    EXPECT_PIXEL(at(W / 2 + dx, H / 2 + dy), 255, 255, 255, 2);

    // The filter flags set the stage's filters: the first flag of each group wins, a group
    // without a flag keeps what the stage had.
    auto filters = [&](unsigned flags) {
        picture->attach(0, flags);
        GLint sampler = 0, min = 0, mag = 0;
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        glGetSamplerParameteriv(static_cast<GLuint>(sampler), GL_TEXTURE_MIN_FILTER, &min);
        glGetSamplerParameteriv(static_cast<GLuint>(sampler), GL_TEXTURE_MAG_FILTER, &mag);
        picture->detach(0);
        return std::pair<GLint, GLint>(min, mag);
    };
    EXPECT_EQ(filters(18), std::make_pair(GL_LINEAR, GL_LINEAR));
    EXPECT_EQ(filters(0), std::make_pair(GL_LINEAR, GL_LINEAR));
    EXPECT_EQ(filters(7), std::make_pair(GL_NEAREST, GL_LINEAR));
    EXPECT_EQ(filters(TEX_MAG_POINT | TEX_MAG_LINEAR), std::make_pair(GL_NEAREST, GL_NEAREST));
    picture->Delete();
    g->Delete();
    light->Delete();
}

TEST_F(DisplayTest, SpritesKeyOutBlackAndBlendAtTheirAlpha) {
    writeBmp("resources/textures/keyed.bmp", 64, 64, [](int x, int) {
        return x < 32 ? Pixel{0, 0, 0} : Pixel{255, 0, 0};
    });
    open();
    iTexture* keyed = CreateTexture(L"keyed.bmp");
    draw({}, [&] { keyed->draw(0.5f, 0.5f, 64.0f / W, 64.0f / H, 255); });
    EXPECT_PIXEL(at(W / 2 + 10, H / 2 + 10), 200, 200, 200, 1);
    EXPECT_PIXEL(at(W / 2 + 54, H / 2 + 10), 255, 0, 0, 1);
    EXPECT_PIXEL(at(W / 2 + 80, H / 2 + 10), 200, 200, 200, 0);
    keyed->Delete();
}

TEST_F(DisplayTest, HudBackgroundIsScaledToItsRectangleAndBlendedAtAlpha32) {
    writeBmp("resources/textures/hudBackground.bmp", 100, 50, [](int, int) {
        return Pixel{255, 0, 0};
    });
    open();
    iTexture* background = CreateTexture(L"hudBackground.bmp");
    draw({}, [&] { background->draw(0.01f, 0.01f, 0.43f, 0.43f, 32); });
    // 550 x 344 pixels from (12.8, 8).
    const double a = 32 / 255.0;
    const int r = static_cast<int>(std::lround(200 + (255 - 200) * a));
    const int g = static_cast<int>(std::lround(200 * (1 - a)));
    EXPECT_PIXEL(at(300, 200), r, g, g, 1);
    EXPECT_PIXEL(at(13, 8), r, g, g, 1);
    EXPECT_PIXEL(at(562, 351), r, g, g, 1);
    EXPECT_PIXEL(at(12, 200), 200, 200, 200, 0);
    EXPECT_PIXEL(at(563, 200), 200, 200, 200, 0);
    EXPECT_PIXEL(at(300, 352), 200, 200, 200, 0);
    EXPECT_PIXEL(at(300, 7), 200, 200, 200, 0);

    // Given up and drawn again: loaded anew, the same picture.
    background->suspend();
    draw({}, [&] { background->draw(0.01f, 0.01f, 0.43f, 0.43f, 32); });
    EXPECT_PIXEL(at(562, 351), r, g, g, 1);
    EXPECT_PIXEL(at(563, 200), 200, 200, 200, 0);
    background->Delete();
}

// The box of the text's bright pixels: left, top, right, bottom (exclusive); all -1 for none.
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
};
Box brightBox(const DisplayTest& t, const std::function<Pixel(int, int)>& at) {
    (void)t;
    Box b;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (at(x, y).r > 235) {
                if (b.left < 0 || x < b.left)
                    b.left = x;
                if (b.top < 0)
                    b.top = y;
                b.right = std::max(b.right, x + 1);
                b.bottom = y + 1;
            }
    return b;
}

TEST_F(DisplayTest, TextIsAlignedAndClippedInItsPixelRectangle) {
    open();
    // Box 128..512 x 200..240 pixels.
    const float l = 0.1f, t = 0.25f, r = 0.4f, b = 0.3f;
    auto box = [&](unsigned flags, const wchar_t* s) {
        TestText text{l, t, r, b, flags, s};
        iFont* font = CreateFont();
        draw({}, [&] { drawText(font, text); });
        font->Delete();
        return brightBox(*this, [this](int x, int y) { return at(x, y); });
    };
    const Box left = box(0, L"Hello");
    ASSERT_GE(left.left, 0) << "nothing drawn";
    EXPECT_LE(left.left - 128, 2);
    EXPECT_GE(left.left, 128);
    EXPECT_GE(left.top, 200);
    EXPECT_LE(left.top - 200, 5);
    const int width = left.right - left.left;
    EXPECT_GT(width, 20);

    const Box right = box(TEXT_RIGHT, L"Hello");
    EXPECT_LE(512 - right.right, 2);
    EXPECT_LE(right.right, 512);
    EXPECT_EQ(right.top, left.top);

    const Box centre = box(TEXT_CENTER | TEXT_BOTTOM, L"Hello");
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 320, 2);
    EXPECT_LE(centre.bottom, 240);
    EXPECT_LE(240 - centre.bottom, 5);

    const Box middle = box(TEXT_LEFT | TEXT_RIGHT | TEXT_MIDDLE, L"Hello");
    EXPECT_EQ(middle.left, left.left); // left wins over right
    EXPECT_NEAR((middle.top + middle.bottom) / 2.0, 220, 3);

    const Box lines = box(0, L"Hi\nHi");
    EXPECT_NEAR(lines.bottom - lines.top, (left.bottom - left.top) + 15, 1);

    // A string too long for its box is cut at the box's edges.
    const Box cut = box(TEXT_RIGHT | TEXT_MIDDLE,
                        L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    EXPECT_GE(cut.left, 128);
    EXPECT_LE(cut.left, 130);
    EXPECT_LE(cut.right, 512);
}

// Fonts of two faces made one after the other: the earlier keeps drawing.
TEST_F(DisplayTest, FontsOfOtherFacesLeaveEarlierFontsWhole) {
    open();
    iGraphicsDevice* device = display->getDevice();
    iDeviceFont* first = device->createFont("Arial", 15, 400);
    iDeviceFont* other = device->createFont("Arial", 30, 700);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    draw({}, [&] {
        first->drawText(display->getFontManager(), L"Hello", {100, 100, 600, 200}, 0, 0xFFFFFFFF);
    });
    const Box b = brightBox(*this, [this](int x, int y) { return at(x, y); });
    EXPECT_GE(b.left, 100);
    EXPECT_LE(b.bottom - b.top, 20); // still the small face
    other->Delete();
    first->Delete();
}

TEST_F(DisplayTest, FrameRateTextLandsInItsPixelBox) {
    open();
    // The frame-rate text's box on a 1280 x 800 back buffer is 18, 11, 508, 42.
    TestText text{0.0143f, 0.0143f, 0.397f, 0.053f, TEXT_RIGHT, L" 60 fps"};
    iFont* font = CreateFont();
    draw({}, [&] { drawText(font, text); });
    const Box b = brightBox(*this, [this](int x, int y) { return at(x, y); });
    EXPECT_LE(b.right, 508);
    EXPECT_GE(b.right, 505);
    EXPECT_GE(b.top, 11);
    EXPECT_LE(b.bottom, 42);

    // A text without a string draws nothing, though its font is made.
    iFont* quiet = CreateFont();
    TestText nothing{0.1f, 0.1f, 0.9f, 0.9f, 0, nullptr};
    draw({}, [&] { drawText(quiet, nothing); });
    EXPECT_LT(brightBox(*this, [this](int x, int y) { return at(x, y); }).left, 0);
    EXPECT_TRUE(quiet->restore());
    quiet->Delete();
    font->Delete();
}

// ---------------------------------------------------------------------------------------------
// Two materials, one of them textured; a third face wound counter-clockwise.
const char* const LEVEL = R"(xof 0303txt 0032
Mesh level {
 9;
 -4.0;-2.0;10.0;,
 -4.0;2.0;10.0;,
 -1.0;2.0;10.0;,
 1.0;-2.0;10.0;,
 1.0;2.0;10.0;,
 4.0;2.0;10.0;,
 -1.0;-4.0;10.0;,
 1.0;-4.0;10.0;,
 0.0;-2.5;10.0;;
 3;
 3;0,1,2;,
 3;3,4,5;,
 3;6,7,8;;
 MeshNormals {
  1;
  0.0;0.0;-1.0;;
  3;
  3;0,0,0;,
  3;0,0,0;,
  3;0,0,0;;
 }
 MeshTextureCoords {
  9;
  0.0;1.0;,
  0.0;0.0;,
  1.0;0.0;,
  0.0;1.0;,
  0.0;0.0;,
  1.0;0.0;,
  0.0;0.0;,
  0.0;0.0;,
  0.0;0.0;;
 }
 MeshMaterialList {
  2;
  3;
  0,
  1,
  0;;
  Material {
   1.0;0.0;0.0;1.0;;
   0.0;
   0.0;0.0;0.0;;
   0.0;0.0;0.0;;
  }
  Material {
   1.0;1.0;1.0;1.0;;
   0.0;
   0.0;0.0;0.0;;
   0.0;0.0;0.0;;
   TextureFilename {
    "levelblue.bmp";
   }
  }
 }
}
)";

// Where a point of the plane z = 10 lands on the screen.
std::pair<int, int> onScreen(float x, float y) {
    const float halfHeight = 10 * std::tan(0.45f), halfWidth = halfHeight * W / H;
    return {static_cast<int>(W / 2 + x / halfWidth * (W / 2)),
            static_cast<int>(H / 2 - y / halfHeight * (H / 2))};
}

TEST_F(DisplayTest, LevelDrawsItsMaterialsAndWindingAsWritten) {
    writeText("ostrum_levelv8.X", LEVEL);
    writeBmp("levelblue.bmp", 4, 4, [](int, int) { return Pixel{0, 0, 255}; });
    context->setVector(AmbientColour, 1, 1, 1); // the level's ambient is its diffuse colour
    open();
    EXPECT_TRUE(errorlog::lines().empty()) << errorlog::lines()[0];
    // Not a picture an earlier run left.
    std::remove("level.png");
    std::remove("hud.png");
    SaveNextFrame(display, "level.png");
    draw({}, [&] { EXPECT_TRUE(SaveFrame(display, "hud.png")); });
    // Both pictures are the frame as presented, top row first.
    for (const char* file : {"level.png", "hud.png"}) {
        int w = 0, h = 0, n = 0;
        unsigned char* png = stbi_load(file, &w, &h, &n, 4);
        ASSERT_NE(png, nullptr) << file;
        EXPECT_EQ(w, W);
        EXPECT_EQ(h, H);
        EXPECT_EQ(std::memcmp(png, frame.data(), frame.size()), 0) << file;
        stbi_image_free(png);
    }
    const auto red = onScreen(-3, 0.6f), blue = onScreen(2, 0.6f), culled = onScreen(0, -3.5f);
    EXPECT_PIXEL(at(red.first, red.second), 255, 0, 0, 1);
    EXPECT_PIXEL(at(blue.first, blue.second), 0, 0, 255, 1);
    EXPECT_PIXEL(at(culled.first, culled.second), 200, 200, 200, 0);
    // Just outside the first face's slanted edge: untouched.
    const auto beside = onScreen(-2, -1.5f);
    EXPECT_PIXEL(at(beside.first, beside.second), 200, 200, 200, 0);
}

TEST(LevelFile, CoordinatesAndWindingArriveAsWritten) {
    writeText("coordinates.X", LEVEL);
    LevelData level;
    char message[256] = "";
    ASSERT_TRUE(readLevel("coordinates.X", level, message, sizeof message)) << message;
    ASSERT_EQ(level.materials.size(), 2u);
    EXPECT_EQ(level.materials[1].textureFile, "levelblue.bmp");
    EXPECT_FLOAT_EQ(level.materials[0].material.diffuse.r, 1);
    EXPECT_FLOAT_EQ(level.materials[0].material.diffuse.g, 0);
    // The red faces, in file order: the first is (-4, -2, 10), (-4, 2, 10), (-1, 2, 10).
    size_t first = level.triangleCount();
    for (size_t t = level.triangleCount(); t-- > 0;)
        if (level.triangleMaterials[t] == 0)
            first = t;
    ASSERT_LT(first, level.triangleCount());
    const float expected[3][3] = {{-4, -2, 10}, {-4, 2, 10}, {-1, 2, 10}};
    for (int k = 0; k < 3; ++k) {
        const float* v = &level.vertices[level.indices[first * 3 + k] * 8];
        EXPECT_FLOAT_EQ(v[0], expected[k][0]);
        EXPECT_FLOAT_EQ(v[1], expected[k][1]);
        EXPECT_FLOAT_EQ(v[2], expected[k][2]);
        EXPECT_FLOAT_EQ(v[5], -1); // the normal's z
    }
    EXPECT_FLOAT_EQ(level.vertices[level.indices[first * 3] * 8 + 7], 1); // v of the first
}

// ---------------------------------------------------------------------------------------------
TEST_F(DisplayTest, BadFilesAreReportedAndTheNextFrameStillDraws) {
    std::string truncated = LEVEL;
    truncated.resize(truncated.size() / 2);
    writeText("ostrum_levelv8.X", truncated);
    std::filesystem::create_directories("resources/textures");
    writeText("resources/textures/notabitmap.bmp", "BM this is not a picture at all");
    writeBmp("resources/textures/truncated.bmp", 40, 40, [](int, int) { return Pixel{0, 255, 0}; });
    std::filesystem::resize_file("resources/textures/truncated.bmp", 54 + 40 * 120 * 2 / 3);
    open();
    EXPECT_EQ(errorlog::countPrefix("Display::20 Failed to load the level mesh ostrum_levelv8.X"),
              1);
    TestLight sun(DIRECTIONAL_LIGHT);
    iDeviceLight* light = CreateDeviceLight();
    iGraphic* g = square(2, 10);
    TestObject object({0, 0, 1, 1});
    iTexture* bad = CreateTexture(L"notabitmap.bmp");
    iTexture* missing = CreateTexture(L"missing.bmp");
    iTexture* cut = CreateTexture(L"truncated.bmp");
    for (int frame = 0; frame < 4; ++frame) {
        draw(
            [&] {
                turnOn(light, sun);
                drawShape(g, object, frame % 2 ? missing : bad, 18);
            },
            [&] {
                missing->draw(0, 0, 0.1f, 0.1f, 255);
                cut->draw(0.8f, 0.8f, 0.1f, 0.1f, 255);
            });
        // Drawn without a picture; no half picture of the truncated file either.
        EXPECT_PIXEL(at(W / 2, H / 2), 0, 0, 255, 2);
        EXPECT_PIXEL(at(W * 17 / 20, H * 17 / 20), 200, 200, 200, 0);
    }
    // Each picture is reported once, naming its file and why, and the frames go on.
    const std::string failed = "DeviceTexture::11 Failed to load texture from file ";
    EXPECT_EQ(errorlog::countPrefix(failed), 3);
    EXPECT_EQ(errorlog::countPrefix(failed + "resources/textures/truncated.bmp: picture shorter "
                                             "than its header says"),
              1);
    EXPECT_EQ(errorlog::count(failed + "resources/textures/missing.bmp: No such file or directory"),
              1);
    EXPECT_EQ(errorlog::countPrefix(failed + "resources/textures/notabitmap.bmp: "), 1);
    // A reconfiguration gives it another chance: reported once more, then quiet again.
    missing->release();
    for (int frame = 0; frame < 2; ++frame)
        draw({}, [&] { missing->draw(0, 0, 0.1f, 0.1f, 255); });
    EXPECT_EQ(errorlog::countPrefix(failed), 4);
    cut->Delete();
    bad->Delete();
    missing->Delete();
    g->Delete();
    light->Delete();
}

// Assimp's own damaged test model as the level: its reader writes outside its arrays, in its
// own process. The display reports the level or draws what is valid, and the frames go on.
TEST_F(DisplayTest, ALevelThatCorruptsItsReaderNeverReachesTheGame) {
    std::filesystem::copy_file(FIXTURES "/malformed_skinweights_oob.x", "ostrum_levelv8.X",
                               std::filesystem::copy_options::overwrite_existing);
    open();
    const auto lines = errorlog::lines();
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("Display::20 Failed to load the level mesh ostrum_levelv8.X: the file "
                             "is damaged",
                             0),
                  0u)
            << line;
    EXPECT_LE(lines.size(), 1u);
    for (int frame = 0; frame < 2; ++frame)
        draw({});
    EXPECT_PIXEL(at(5, 5), 200, 200, 200, 0);
}

TEST_F(DisplayTest, SteadyFramesAllocateNothing) {
    if (!COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "allocations are counted in the plain build";
    writeText("ostrum_levelv8.X", LEVEL);
    writeBmp("levelblue.bmp", 4, 4, [](int, int) { return Pixel{0, 0, 255}; });
    writeBmp("resources/textures/hudBackground.bmp", 16, 16, [](int, int) {
        return Pixel{255, 0, 0};
    });
    open();
    TestLight sun(DIRECTIONAL_LIGHT), torch(SPOT_LIGHT);
    torch.cone = {0.6f, 0.2f, 1};
    iDeviceLight* light = CreateDeviceLight();
    iDeviceLight* spot = CreateDeviceLight(context);
    iGraphic* g = square(2, 10);
    TestObject object({0, 1, 0, 0.5f});
    iTexture* background = CreateTexture(L"hudBackground.bmp");
    TestText text{0.1f, 0.1f, 0.9f, 0.2f, TEXT_CENTER, L"Find the way out 123"};
    iFont* font = CreateFont();
    turnOn(light, sun);
    turnOn(spot, torch);
    sun.states.reserve(100);
    torch.states.reserve(100);
    auto oneFrame = [&] {
        display->beginDrawFrame();
        update(light, sun);
        update(spot, torch);
        display->alphaBlendOn();
        drawShape(g, object, background, 18);
        display->alphaBlendOff();
        display->beginDrawHUD();
        background->draw(0.01f, 0.01f, 0.43f, 0.43f, 32);
        drawText(font, text);
        display->endDrawFrame();
    };
    // Frames of an unchanged scene are drawn twice, then shown again from the last picture;
    // both ways, and drawing every frame, are warmed up before counting (twice: the driver makes
    // a last copy program on the second round).
    iGraphicsDevice* const device = display->getDevice();
    auto round = [&](int frames) {
        for (int i = 0; i < frames; ++i)
            oneFrame();
        setSceneReuse(device, false);
        oneFrame();
        setSceneReuse(device, true);
    };
    round(3);
    round(3);
    const long before = allocations.load();
    const unsigned reusedBefore = scenesReused(device);
    round(5);
    EXPECT_EQ(scenesReused(device), reusedBefore + 3);
    EXPECT_EQ(allocations.load() - before, 0);
    font->Delete();
    background->Delete();
    g->Delete();
    spot->Delete();
    light->Delete();
}

} // namespace
