// The level drawn all at once (merged draws, nearest first, the flashlight's cone drawn apart)
// must give the very picture that drawing it subset by subset gives, each part with the lights
// that reach it; and both must give the picture of every part lit by every enabled light, with
// no light left out by the device's choice of which lights reach a part.
#include "graphics/FrameCapture.h"
#include "graphics/Platform.h"

#include "BoxVertices.h"
#include "Views.h"
#include "graphics/DeviceProbe.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int W = 1280;
constexpr int H = 800;
constexpr float FIELD_OF_VIEW = 0.9f;

// A wall at z = 400 across the view, cut at the 250-unit cells the device groups faces by, its
// squares alternating between a plain and a textured material; one more square behind the eye.
std::string levelText() {
    struct Quad {
        float x0, y0, x1, y1, z;
        int material;
    };
    std::vector<Quad> quads;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            quads.push_back({-500.0f + 250 * i, -250.0f + 250 * j, -250.0f + 250 * i, 250.0f * j,
                             400, (i + j) % 2});
    quads.push_back({-100, -100, 100, 100, -400, 0});
    std::ostringstream x;
    x << "xof 0303txt 0032\nMesh wall {\n " << quads.size() * 4 << ";\n";
    for (size_t q = 0; q < quads.size(); ++q) {
        const Quad& k = quads[q];
        const float corners[4][2] = {{k.x0, k.y0}, {k.x0, k.y1}, {k.x1, k.y1}, {k.x1, k.y0}};
        for (int c = 0; c < 4; ++c)
            x << " " << corners[c][0] << ";" << corners[c][1] << ";" << k.z << ";"
              << (q + 1 == quads.size() && c == 3 ? ";\n" : ",\n");
    }
    // Bottom left, top left, top right: clockwise on the screen, as the device keeps faces.
    x << " " << quads.size() * 2 << ";\n";
    for (size_t q = 0; q < quads.size(); ++q) {
        const size_t b = q * 4;
        x << " 3;" << b << "," << b + 1 << "," << b + 2 << ";,\n 3;" << b << "," << b + 2 << ","
          << b + 3 << ";" << (q + 1 == quads.size() ? ";\n" : ",\n");
    }
    x << " MeshNormals {\n  1;\n  0.0;0.0;-1.0;;\n  " << quads.size() * 2 << ";\n";
    for (size_t f = 0; f < quads.size() * 2; ++f)
        x << "  3;0,0,0;" << (f + 1 == quads.size() * 2 ? ";\n" : ",\n");
    x << " }\n MeshTextureCoords {\n  " << quads.size() * 4 << ";\n";
    for (size_t v = 0; v < quads.size() * 4; ++v) {
        const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        x << "  " << uv[v % 4][0] << ";" << uv[v % 4][1] << ";"
          << (v + 1 == quads.size() * 4 ? ";\n" : ",\n");
    }
    x << " }\n MeshMaterialList {\n  2;\n  " << quads.size() * 2 << ";\n";
    for (size_t f = 0; f < quads.size() * 2; ++f)
        x << "  " << quads[f / 2].material << (f + 1 == quads.size() * 2 ? ";;\n" : ",\n");
    x << "  Material {\n   0.8;0.7;0.6;1.0;;\n   8.0;\n   0.3;0.3;0.3;;\n   0.0;0.0;0.0;;\n  }\n";
    x << "  Material {\n   1.0;1.0;1.0;1.0;;\n   20.0;\n   0.5;0.5;0.5;;\n   0.0;0.0;0.0;;\n"
         "   TextureFilename {\n    \"stripes.bmp\";\n   }\n  }\n }\n}\n";
    return x.str();
}

Matrix projection() {
    return perspective(FIELD_OF_VIEW, W, H, 1, 2000);
}

// Where a point of the wall lands for the camera at the origin looking along +z.
std::pair<int, int> onScreen(float x, float y) {
    const float t = std::tan(FIELD_OF_VIEW / 2);
    return {static_cast<int>(W / 2 + x / 400 / (t * W / H) * (W / 2)),
            static_cast<int>(H / 2 - y / 400 / t * (H / 2))};
}

DeviceLightRecord point(Vector at, Colour colour) {
    DeviceLightRecord l;
    l.type = LIGHT_POINT;
    l.diffuse = l.specular = colour;
    l.ambient = {0.1f, 0.1f, 0.1f, 1};
    l.position = at;
    l.range = 100;
    l.attenuation0 = 1;
    return l;
}

class LevelDrawTest : public ::testing::Test {
protected:
    SDL_Window* window = nullptr;
    iGraphicsSystem* system = nullptr;
    iGraphicsDevice* device = nullptr;
    iMesh* mesh = nullptr;
    iSurface* stripes = nullptr;

    void SetUp() override {
        std::ofstream("wall.X") << levelText();
        std::vector<unsigned char> bmp(8 * 8 * 3);
        for (int i = 0; i < 64; ++i) {
            const bool band = (i % 8) / 2 % 2 == 0;
            bmp[static_cast<size_t>(i) * 3] = band ? 40 : 250;
            bmp[static_cast<size_t>(i) * 3 + 1] = band ? 200 : 250;
            bmp[static_cast<size_t>(i) * 3 + 2] = band ? 90 : 250;
        }
        ASSERT_TRUE(stbi_write_bmp("stripes.bmp", 8, 8, 3, bmp.data()));
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        system = CreateGraphicsSystem();
        window = SDL_CreateWindow("level draw test", 0, 0, W, H, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        PresentSettings settings;
        settings.width = W;
        settings.height = H;
        settings.depthBits = 24;
        device = system->createDevice(0, 0, window, settings);
        ASSERT_NE(device, nullptr);
        char message[256] = {};
        mesh = device->loadMesh("wall.X", message, sizeof message);
        ASSERT_NE(mesh, nullptr) << message;
        ASSERT_EQ(mesh->materialCount(), 2u);
        stripes = device->createTexture("stripes.bmp", 0, 0, 0, message, sizeof message);
        ASSERT_NE(stripes, nullptr) << message;
    }
    void TearDown() override {
        if (stripes)
            stripes->Delete();
        if (mesh)
            mesh->Delete();
        if (device)
            device->Delete();
        if (window)
            SDL_DestroyWindow(window);
        if (system)
            system->Delete();
    }

    enum Way { EVERY_LIGHT, BY_SUBSET, ALL_AT_ONCE };
    // One frame of the wall, drawn subset by subset (with every enabled light, or with those
    // the device finds reaching each part) or all at once, read back.
    std::vector<unsigned char> frame(Way way) {
        const bool allAtOnce = way == ALL_AT_ONCE;
        setLightCulling(device, way != EVERY_LIGHT);
        DeviceMaterial looks[2];
        iSurface* textures[2] = {nullptr, stripes};
        for (unsigned i = 0; i < 2; ++i) {
            looks[i] = mesh->material(i).material;
            looks[i].ambient = looks[i].diffuse;
        }
        device->setCullMode(CULL_CCW);
        device->clear(0xFF202020u, 1.0f);
        device->beginScene();
        device->setTransform(TRANSFORM_WORLD, Matrix(1));
        if (allAtOnce) {
            mesh->drawAll(looks, textures, 2);
        } else {
            for (unsigned i = 0; i < 2; ++i) {
                device->setMaterial(looks[i]);
                device->setTexture(0, textures[i]);
                mesh->drawSubset(i);
            }
        }
        device->setTexture(0, nullptr);
        return endFrame();
    }

    // Ends the scene and gives the frame as read back before it is presented.
    std::vector<unsigned char> endFrame() {
        device->endScene();
        std::vector<unsigned char> pixels(static_cast<size_t>(W) * H * 4);
        EXPECT_TRUE(ReadFrame(device, pixels.data(), W, H));
        device->present();
        return pixels;
    }
};

TEST_F(LevelDrawTest, AllAtOnceLooksExactlyLikeSubsetBySubset) {
    struct Case {
        const char* name;
        Vector eye, heading, torch; // the flashlight's place
    };
    const Case cases[] = {
        {"flashlight at the eye", {0, 0, 0}, {0, 0, 1}, {0, 0, 0}},
        {"turned and moved", {60, 40, 20}, {0.3f, -0.1f, 1}, {60, 40, 20}},
        {"flashlight ahead of the eye", {0, 0, 0}, {0, 0, 1}, {0, 0, 30}},
        // The same parts in view as the last frame, in another order: the frame's indices must
        // not be the last frame's.
        {"flashlight back at the eye", {0, 0, 0}, {0, 0, 1}, {0, 0, 0}},
    };
    device->setSpecular(true);
    device->setAmbient(0xFF101010u);
    device->setTransform(TRANSFORM_PROJECTION, projection());
    // Each room light reaches one square of the wall only.
    ASSERT_TRUE(device->setLight(0, point({-150, 120, 330}, {0.9f, 0.9f, 0.8f, 1})));
    ASSERT_TRUE(device->setLight(1, point({150, -150, 330}, {0.9f, 0.2f, 0.1f, 1})));
    DeviceLightRecord sky;
    sky.type = LIGHT_DIRECTIONAL;
    sky.diffuse = {0.05f, 0.05f, 0.2f, 1};
    sky.direction = {0.2f, -0.3f, 1};
    ASSERT_TRUE(device->setLight(2, sky));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(device->lightEnable(i, i < 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceLightRecord light = torch(c.torch, c.heading);
        light.range = 1000;
        light.attenuation0 = 1;
        ASSERT_TRUE(device->setLight(3, light));
        ASSERT_TRUE(device->lightEnable(3, true));
        device->setTransform(TRANSFORM_VIEW, lookFrom(c.eye, c.heading));
        const std::vector<unsigned char> reference = frame(EVERY_LIGHT),
                                         bySubset = frame(BY_SUBSET), atOnce = frame(ALL_AT_ONCE);
        // Pixels farther apart than the tolerance in any channel.
        auto differing = [](const std::vector<unsigned char>& a,
                            const std::vector<unsigned char>& b, int tolerance) {
            int count = 0;
            for (size_t i = 0; i < a.size(); i += 4)
                for (size_t k = i; k < i + 3; ++k)
                    if (std::abs(a[k] - b[k]) > tolerance) {
                        ++count;
                        break;
                    }
            return count;
        };
        EXPECT_EQ(differing(bySubset, atOnce, 0), 0);
        // Programs made for other numbers of lights may round a last bit differently.
        EXPECT_EQ(differing(reference, bySubset, 2), 0);
        EXPECT_EQ(differing(reference, atOnce, 2), 0);
        if (c.eye.x != 0)
            continue;
        // The picture is lit as meant: the first room light's pool on its (plain) square, and
        // the flashlight's middle on the next, each far brighter than their squares' corners.
        auto brightness = [&](std::pair<int, int> p) {
            const unsigned char* q = &atOnce[(static_cast<size_t>(p.second) * W + p.first) * 4];
            return q[0] + q[1] + q[2];
        };
        EXPECT_GT(brightness(onScreen(-150, 120)), brightness(onScreen(-240, 185)) + 60);
        EXPECT_GT(brightness(onScreen(-30, 30)), brightness(onScreen(-240, 185)) + 60);
    }
}

// A spot that fades with the distance alone, as the flashlight does, is shaded by a program
// of its own; it must light the wall as the general one does (here chosen by a constant term
// too small to matter).
TEST_F(LevelDrawTest, ASpotFadingWithDistanceAloneLightsAsTheGeneralOne) {
    device->setAmbient(0xFF202020u);
    device->setTransform(TRANSFORM_PROJECTION, projection());
    device->setTransform(TRANSFORM_VIEW, lookFrom({0, 0, 0}, {0, 0, 1}));
    DeviceMaterial looks[2];
    iSurface* textures[2] = {nullptr, stripes};
    for (unsigned i = 0; i < 2; ++i) {
        looks[i] = mesh->material(i).material;
        looks[i].ambient = looks[i].diffuse;
    }
    auto shot = [&](float constant) {
        DeviceLightRecord light = torch({0, 0, 0}, {0.1f, -0.05f, 1});
        // The cone's rim lies beyond the range on the wall: the range cuts the pool too.
        light.range = 425;
        light.attenuation0 = constant;
        light.attenuation1 = 0.005f;
        EXPECT_TRUE(device->setLight(0, light));
        EXPECT_TRUE(device->lightEnable(0, true));
        device->clear(0xFF000000u, 1.0f);
        device->beginScene();
        device->setTransform(TRANSFORM_WORLD, Matrix(1));
        mesh->drawAll(looks, textures, 2);
        return endFrame();
    };
    const std::vector<unsigned char> own = shot(0), general = shot(1e-12f);
    int differing = 0, lit = 0;
    for (size_t i = 0; i < own.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c)
            differing += std::abs(own[i + c] - general[i + c]) > 1;
        lit += own[i] + own[i + 1] + own[i + 2] > 3 * 0x40;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, W * H / 20) << "the spot lights too little of the wall to compare";
}

// A board brought up before the wall: the wall's parts wholly behind it are left out before they
// reach the rasteriser, and the picture is the one the depth test alone gives, the wall showing
// on either side of the board.
TEST_F(LevelDrawTest, PartsWhollyBehindABoardAreLeftOutWithTheSamePicture) {
    device->setAmbient(0xFF909090u);
    device->setTransform(TRANSFORM_PROJECTION, projection());
    device->setTransform(TRANSFORM_VIEW, lookFrom({0, 0, 0}, {0, 0, 1}));
    // 130 x 130 and 1 deep, 100 ahead: it covers the wall's middle cells (a quarter of their
    // size at that distance), not those at the sides.
    iVertexBuffer* board = device->createVertexBuffer(36 * 32);
    ASSERT_NE(board, nullptr);
    const std::vector<float> vertices = boxVertices({-65, -65, 100}, {65, 65, 101});
    std::copy(vertices.begin(), vertices.end(), static_cast<float*>(board->lock()));
    board->unlock();
    DeviceMaterial looks[2], white;
    iSurface* textures[2] = {nullptr, stripes};
    for (unsigned i = 0; i < 2; ++i) {
        looks[i] = mesh->material(i).material;
        looks[i].ambient = looks[i].diffuse;
    }
    white.ambient = white.diffuse = {1, 1, 1, 1};
    auto shot = [&](bool occlusion) {
        setOcclusionCulling(device, occlusion);
        device->setCullMode(CULL_CCW);
        device->clear(0xFF202020u, 1.0f);
        device->beginScene();
        device->setTransform(TRANSFORM_WORLD, Matrix(1));
        device->setMaterial(white);
        device->setTexture(0, nullptr);
        device->setStreamSource(board, 32);
        EXPECT_TRUE(device->drawPrimitive(4, 0, 12));
        mesh->drawAll(looks, textures, 2);
        return endFrame();
    };
    const std::vector<unsigned char> leftOut = shot(true), depthTested = shot(false);
    int differing = 0, wall = 0;
    for (size_t i = 0; i < leftOut.size(); i += 4) {
        differing += leftOut[i] != depthTested[i] || leftOut[i + 1] != depthTested[i + 1] ||
                     leftOut[i + 2] != depthTested[i + 2];
        wall += leftOut[i] != leftOut[static_cast<size_t>(W / 2 + H / 2 * W) * 4];
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(wall, W * H / 10) << "the wall does not show beside the board";
    board->Delete();
}

// A scene drawn twice the same is shown a third time from the last picture of it, pixel for
// pixel; any change to what it draws (the view, a light, a transform, a material, a picture, a
// buffer's vertices, the clear) draws it anew, giving the picture drawing it anew gives.
TEST_F(LevelDrawTest, AnUnchangedSceneIsShownAgainAndAnyChangeDrawsItAnew) {
    device->setAmbient(0xFF303030u);
    device->setTransform(TRANSFORM_PROJECTION, projection());
    // From far enough that the clear colour shows above and below the wall.
    device->setTransform(TRANSFORM_VIEW, lookFrom({0, 0, -400}, {0, 0, 1}));
    ASSERT_TRUE(device->setLight(0, point({-150, 120, 330}, {0.9f, 0.9f, 0.8f, 1})));
    ASSERT_TRUE(device->lightEnable(0, true));
    iVertexBuffer* board = device->createVertexBuffer(36 * 32);
    ASSERT_NE(board, nullptr);
    auto fillBoard = [&](float size) {
        const std::vector<float> v = boxVertices({-size, -size, 100}, {size, size, 101});
        std::copy(v.begin(), v.end(), static_cast<float*>(board->lock()));
        board->unlock();
    };
    fillBoard(40);
    // Another picture: the stripes in other colours.
    std::vector<unsigned char> bmp(8 * 8 * 3);
    for (size_t i = 0; i < bmp.size(); ++i)
        bmp[i] = static_cast<unsigned char>(i % 3 == 0 ? 230 : (i / 6) % 2 ? 20 : 120);
    ASSERT_TRUE(stbi_write_bmp("other.bmp", 8, 8, 3, bmp.data()));
    char message[256] = {};
    iSurface* other = device->createTexture("other.bmp", 0, 0, 0, message, sizeof message);
    ASSERT_NE(other, nullptr) << message;
    DeviceMaterial looks[2];
    iSurface* textures[2] = {nullptr, stripes};
    for (unsigned i = 0; i < 2; ++i) {
        looks[i] = mesh->material(i).material;
        looks[i].ambient = looks[i].diffuse;
    }
    DeviceMaterial boardLook;
    boardLook.ambient = boardLook.diffuse = {1, 1, 1, 1};
    Matrix boardAt(1);
    iSurface* boardPicture = stripes;
    unsigned clearColour = 0xFF202020u;
    auto shot = [&]() {
        device->setCullMode(CULL_CCW);
        device->clear(clearColour, 1.0f);
        device->beginScene();
        device->setTransform(TRANSFORM_WORLD, boardAt);
        device->setMaterial(boardLook);
        device->setTexture(0, boardPicture);
        device->setStreamSource(board, 32);
        EXPECT_TRUE(device->drawPrimitive(4, 0, 12));
        device->setTransform(TRANSFORM_WORLD, Matrix(1));
        mesh->drawAll(looks, textures, 2);
        device->setTexture(0, nullptr);
        return endFrame();
    };
    auto drawnAnew = [&]() {
        setSceneReuse(device, false);
        const std::vector<unsigned char> pixels = shot();
        setSceneReuse(device, true);
        return pixels;
    };
    auto differing = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int count = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        return count;
    };
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const DeviceLightRecord moved = point({150, -150, 330}, {0.9f, 0.9f, 0.8f, 1});
    const Change changes[] = {
        {"nothing", [] {}},
        {"the view turned",
         [&] {
             device->setTransform(TRANSFORM_VIEW, lookFrom({0, 0, -400}, {0.05f, 0, 1}));
         }},
        {"a light moved", [&] { device->setLight(0, moved); }},
        {"a light switched off", [&] { device->lightEnable(0, false); }},
        {"the board moved", [&] { boardAt.m[3][0] = 30; }},
        {"the board's material",
         [&] {
             boardLook.diffuse = boardLook.ambient = {1, 0.3f, 0.3f, 1};
         }},
        {"the board's picture", [&] { boardPicture = other; }},
        {"the board's vertices", [&] { fillBoard(60); }},
        {"a material of the level",
         [&] {
             looks[0].diffuse = looks[0].ambient = {0.2f, 0.8f, 0.9f, 1};
         }},
        {"the clear colour", [&] { clearColour = 0xFF402010u; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // Shown twice the same, then the third frame reused.
        shot();
        shot();
        unsigned reused = scenesReused(device);
        const std::vector<unsigned char> kept = shot();
        EXPECT_EQ(scenesReused(device), reused + 1);
        EXPECT_EQ(differing(kept, drawnAnew()), 0);
        // The change comes on the frame after a reused one.
        shot();
        shot();
        c.apply();
        reused = scenesReused(device);
        const std::vector<unsigned char> changed = shot();
        const bool same = std::string(c.name) == "nothing";
        EXPECT_EQ(scenesReused(device), reused + (same ? 1 : 0));
        const std::vector<unsigned char> reference = drawnAnew();
        EXPECT_EQ(differing(changed, reference), 0);
        if (!same) {
            EXPECT_GT(differing(changed, kept), 100) << "the change does not show";
        }
    }
    other->Delete();
    board->Delete();
}

} // namespace
