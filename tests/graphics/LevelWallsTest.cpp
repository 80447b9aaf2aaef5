// The game's own level seen from all over it: leaving out the parts its walls hide must not
// change the depth of one pixel (nothing seen is missing), and must leave out a good share of
// what would be drawn. Colours are compared too, but where two faces of the level lie in one
// plane the depth test keeps whichever came first, and leaving parts out changes the order.
#include "graphics/FrameCapture.h"
#include "graphics/Platform.h"

#include "Views.h"
#include "graphics/DeviceProbe.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int W = 640;
constexpr int H = 400;

TEST(LevelWalls, PartsBehindTheWallsAreLeftOutWithTheSamePicture) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    iGraphicsSystem* system = CreateGraphicsSystem();
    SDL_Window* window = SDL_CreateWindow("level walls test", 0, 0, W, H, SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    PresentSettings settings;
    settings.width = W;
    settings.height = H;
    settings.depthBits = 24;
    iGraphicsDevice* device = system->createDevice(0, 0, window, settings);
    ASSERT_NE(device, nullptr);
    char message[256] = {};
    iMesh* mesh = device->loadMesh("ostrum_levelv8.X", message, sizeof message);
    ASSERT_NE(mesh, nullptr) << message;
    const unsigned count = mesh->materialCount();
    // Each material its own flat colour, so that a part missing or out of place shows.
    std::vector<DeviceMaterial> looks(count);
    std::vector<iSurface*> textures(count, nullptr);
    for (unsigned i = 0; i < count; ++i) {
        const float k = static_cast<float>(i + 1) / static_cast<float>(count + 1);
        looks[i].ambient = looks[i].diffuse = {k, 1 - k, 0.5f + k / 2, 1};
    }
    setSceneReuse(device, false);
    device->setAmbient(0xFFFFFFFFu);
    device->setCullMode(CULL_CCW);
    device->setTransform(TRANSFORM_PROJECTION, perspective(0.9f, W, H, 1, 3000));
    GLuint query = 0;
    glGenQueries(1, &query);
    struct Frame {
        std::vector<unsigned char> colour;
        std::vector<float> depth;
    };
    auto shot = [&](bool occlusion, GLuint64& primitives) {
        setOcclusionCulling(device, occlusion);
        device->clear(0xFF000000u, 1.0f);
        device->beginScene();
        device->setTransform(TRANSFORM_WORLD, Matrix(1));
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        mesh->drawAll(looks.data(), textures.data(), count);
        device->endScene();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        glGetQueryObjectui64v(query, GL_QUERY_RESULT, &primitives);
        Frame f;
        f.colour.resize(static_cast<size_t>(W) * H * 4);
        EXPECT_TRUE(ReadFrame(device, f.colour.data(), W, H));
        f.depth.resize(static_cast<size_t>(W) * H);
        glReadPixels(0, 0, W, H, GL_DEPTH_COMPONENT, GL_FLOAT, f.depth.data());
        device->present();
        return f;
    };
    // Eye height, across the level and a little beyond it, four ways each. Off the level's
    // round coordinates: from within the plane of a face, the face's edge-on sliver may come out
    // as a stray pixel at any depth, and such a face behind a wall is rightly left out.
    GLuint64 allDrawn = 0, wallsDrawn = 0;
    int views = 0, fewer = 0;
    size_t recoloured = 0;
    for (float x = -247; x <= 1550; x += 150)
        for (float z = -393; z <= 2000; z += 200)
            for (int way = 0; way < 4; ++way) {
                const float angle = 1.5708f * static_cast<float>(way) + 0.4f;
                const Vector eye{x, 87, z};
                device->setTransform(TRANSFORM_VIEW,
                                     lookFrom(eye, {std::sin(angle), -0.1f, std::cos(angle)}));
                GLuint64 a = 0, b = 0;
                const Frame all = shot(false, a), walls = shot(true, b);
                size_t deeper = 0;
                for (size_t i = 0; i < all.depth.size(); ++i)
                    deeper += all.depth[i] != walls.depth[i];
                EXPECT_EQ(deeper, 0u) << "from " << x << ", " << z << " way " << way;
                for (size_t i = 0; i < all.colour.size(); i += 4)
                    recoloured += all.colour[i] != walls.colour[i] ||
                                  all.colour[i + 1] != walls.colour[i + 1] ||
                                  all.colour[i + 2] != walls.colour[i + 2];
                allDrawn += a;
                wallsDrawn += b;
                fewer += b < a;
                ++views;
            }
    // A few pixels of ties in all those views, not a part missing.
    EXPECT_LT(recoloured, static_cast<size_t>(W) * H / 100);
    // Seen from within the rooms, much of the level lies behind their walls.
    EXPECT_GT(fewer, views / 4);
    EXPECT_LT(static_cast<double>(wallsDrawn), 0.9 * static_cast<double>(allDrawn));
    glDeleteQueries(1, &query);
    mesh->Delete();
    device->Delete();
    SDL_DestroyWindow(window);
    system->Delete();
}

} // namespace
