// Bitmaps whose headers claim more than any picture of the game, or no picture at all: refused
// with a message, before gigabytes are allocated and decoded from a file of a few bytes, and
// before an empty picture reaches the scaler.
#include "core/Context.h"
#include "engine/Window.h"
#include "graphics/Display.h"
#include "graphics/Platform.h"
#include "platform/MessageBoxSeam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

void recordBox(WindowHandle, const wchar_t*, const wchar_t*) {}

// An uncompressed 24-bit bitmap header of the given size followed by only a few pixel bytes.
void writeBitmap(const char* path, int32_t width, int32_t height, size_t pixelBytes) {
    std::vector<unsigned char> b(54 + pixelBytes, 0x40);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(6, 0);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[27] = 0;
    b[28] = 24;
    b[29] = 0;
    put32(30, 0);
    put32(34, 0);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The game's window and device, without the level: only the loaders count.
class LoaderLimits : public ::testing::Test {
protected:
    MessageBoxPresenter previous = nullptr;
    iContext* context = nullptr;
    iWindow* window = nullptr;
    iDisplay* display = nullptr;
    iGraphicsDevice* device = nullptr;

    void SetUp() override {
        previous = setMessageBoxPresenter(recordBox);
        context = CreateContext();
        context->set(Windowed, 1);
        window = CreateAppWindow(nullptr, SHOW_NORMAL, context);
        display = CreateDisplay(context);
        display->configure();
        const WindowHandle hwnd = window->setup();
        ASSERT_NE(nullptr, hwnd);
        ASSERT_TRUE(display->setup(hwnd));
        device = display->getDevice();
        ASSERT_NE(nullptr, device);
    }
    void TearDown() override {
        display->Delete();
        window->Delete();
        context->Delete();
        setMessageBoxPresenter(previous);
    }
};

TEST_F(LoaderLimits, HugeClaimsAreRefusedQuicklyAndSmallPicturesStillLoad) {
    const struct {
        int32_t width, height; // as the header claims
        int forcedWidth, forcedHeight;
        bool loads;
    } cases[] = {
        {128, 2097280, 0, 0, false}, // found by fuzzing: a gigabyte claimed by 15 KB
        {2097280, 2, 0, 0, false},
        {4, 4, 0, 0, true},
        {4, 4, 100000, 4, false}, // a forced size beyond the limit
        {4, 4, 64, 32, true},
        {128, 0, 64, 32, false}, // found by fuzzing: no rows, then scaled, failed an assertion
        {128, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        writeBitmap("claim.bmp", c.width, c.height, 48);
        char message[512] = "";
        const auto start = std::chrono::steady_clock::now();
        iSurface* const s =
            device->createTexture("claim.bmp", c.forcedWidth, c.forcedHeight, 0, message, 512);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(c.loads, s != nullptr) << c.width << " x " << c.height << ": " << message;
        if (s)
            s->Delete();
        else
            EXPECT_TRUE(std::string(message).find("too large") != std::string::npos ||
                        std::string(message).find("empty picture") != std::string::npos)
                << message;
        EXPECT_LT(seconds, 2.0) << c.width << " x " << c.height;
    }
}

// Found by fuzzing: a normal's index far outside the normals took Assimp's reader, and the game
// with it, down. The file is refused with a reason, and a sound one still loads after it.
TEST_F(LoaderLimits, ALevelWithWildIndicesIsRefusedAndTheGameGoesOn) {
    const char* const mesh = R"(xof 0302txt 0032
Mesh Piece {
 3;
 0.0;0.0;0.0;,
 1.0;0.0;0.0;,
 0.0;1.0;0.0;;
 1;
 3;0,1,2;;
 MeshNormals {
  1;
  0.0;0.0;1.0;;
  1;
  3;0,0,%s;;
 }
}
)";
    const struct {
        const char* index;
        bool loads;
    } cases[] = {{"2000000000", false}, {"0", true}};
    for (const auto& c : cases) {
        char text[512];
        std::snprintf(text, sizeof text, mesh, c.index);
        std::ofstream("piece.X") << text;
        char message[512] = "";
        iMesh* const loaded = device->loadMesh("piece.X", message, 512);
        EXPECT_EQ(c.loads, loaded != nullptr) << c.index << ": " << message;
        if (loaded) {
            EXPECT_EQ(1u, loaded->materialCount());
            loaded->Delete();
        } else {
            EXPECT_NE(std::string(message).find("damaged"), std::string::npos) << message;
        }
    }
}

} // namespace
