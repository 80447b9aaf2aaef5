// The generated level, loaded through Assimp as the game loads it: closed, walkable along the
// route from the start past the three rooms to the exit, every surface facing the player.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

struct V {
    double x, y, z;
};
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator+(V a, V b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator*(V a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(V a, V b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V cross(V a, V b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(V a) {
    return std::sqrt(dot(a, a));
}
V unit(V a) {
    return a * (1 / length(a));
}

struct Triangle {
    V a, b, c, n; // n: the vertex normal of the first corner
    unsigned material;
};

struct Hit {
    double distance;
    const Triangle* triangle;
};

constexpr double eye = 90;

// The route a player walks (x, z at eye height): start, zombie room zone, riddle room zone,
// pyramid room zone, exit zone, with the corners of the corridors between them.
struct Waypoint {
    double x, z;
    const char* what;
};
const std::vector<Waypoint> route = {
    {-145, -50, "camera start"},
    {-145, 40, "start room, by the corridor"},
    {0, 40, "start corridor"},
    {100, 40, "zombie room entrance"},
    {156, 61, "zombie room zone"},
    {105, 150, "zombie room, north side"},
    {105, 250, "north corridor"},
    {105, 900, "riddle room entrance"},
    {193, 979, "riddle room zone"},
    {110, 1100, "riddle room, north side"},
    {110, 1850, "upper corridor corner"},
    {1050, 1850, "pyramid room entrance"},
    {1147, 1865, "pyramid room zone"},
    {1090, 1800, "pyramid room, south side"},
    {1090, 1700, "pyramid passage"},
    {1090, 1270, "machine hall"},
    {1470, 1270, "machine hall, east end"},
    {1470, -150, "long corridor, south end"},
    {480, -150, "exit room entrance"},
    {438, -341, "exit zone"},
};

struct Zone {
    const char* name;
    double x0, x1, z0, z1;
    V light;
    bool examined; // the pictures come up here: a display wall must stand beyond the light
};
const std::vector<Zone> zones = {
    {"zombie room", 137, 175, 48, 75, {205, 95, 69}, true},
    {"riddle room", 158, 229, 950, 1008, {241, 95, 1011}, true},
    {"pyramid room", 1119, 1176, 1854, 1877, {1185, 95, 1887}, true},
    {"exit", 399, 478, -353, -329, {371, 95, -332}, false},
};

// The direction the pictures face (the board and discs are turned 120 degrees about y).
const V pictureFacing = unit({0.866, 0, 0.5});

class Level : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        importer = new Assimp::Importer;
        scene = importer->ReadFile("ostrum_levelv8.X",
                                   aiProcess_Triangulate | aiProcess_ConvertToLeftHanded);
        if (!scene)
            return;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            const aiMesh* mesh = scene->mMeshes[m];
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                const aiFace& face = mesh->mFaces[f];
                if (face.mNumIndices != 3)
                    continue;
                auto at = [&](unsigned k) {
                    const aiVector3D& p = mesh->mVertices[face.mIndices[k]];
                    return V{p.x, p.y, p.z};
                };
                const aiVector3D& n = mesh->mNormals[face.mIndices[0]];
                triangles.push_back({at(0), at(1), at(2), {n.x, n.y, n.z}, mesh->mMaterialIndex});
            }
        }
    }
    static void TearDownTestSuite() {
        delete importer;
        importer = nullptr;
        scene = nullptr;
        triangles.clear();
    }

    // The nearest triangle the ray from o along unit direction d meets (either side). A ray
    // through the very edge where two walls meet touches both: the one facing the ray is seen.
    static std::optional<Hit> cast(V o, V d, double maxDistance = 1e9) {
        std::optional<Hit> best;
        for (const Triangle& t : triangles) {
            const V e1 = t.b - t.a, e2 = t.c - t.a;
            const V p = cross(d, e2);
            const double det = dot(e1, p);
            if (std::fabs(det) < 1e-12)
                continue;
            const V s = o - t.a;
            const double u = dot(s, p) / det;
            if (u < -1e-9 || u > 1 + 1e-9)
                continue;
            const V q = cross(s, e1);
            const double v = dot(d, q) / det;
            if (v < -1e-9 || u + v > 1 + 1e-9)
                continue;
            const double dist = dot(e2, q) / det;
            if (dist <= 1e-6 || dist > maxDistance)
                continue;
            if (!best || dist < best->distance - 1e-6 ||
                (dist < best->distance + 1e-6 && facesViewer(t, d) &&
                 !facesViewer(*best->triangle, d)))
                best = Hit{dist, &t};
        }
        return best;
    }

    // A surface is drawn from the side its triangle winds clockwise on screen (culling of
    // counter-clockwise faces); in the left-handed world that is the side cross(b - a, c - a)
    // points to.
    static bool facesViewer(const Triangle& t, V rayDirection) {
        return dot(cross(t.b - t.a, t.c - t.a), rayDirection) < 0;
    }

    // From a point where the player can stand: the floor right below at y = 0, the ceiling
    // above, and a surface facing the player in every horizontal direction.
    static void expectInside(V p, const std::string& what) {
        SCOPED_TRACE(what);
        const auto first = cast(p, {0, -1, 0});
        ASSERT_TRUE(first) << "no floor below";
        V floorAt{p.x, p.y - first->distance, p.z};
        auto down = first;
        if (bitmapOf(*first->triangle) == "lab_mark.bmp") {
            // An examine spot's marking lies just above the floor.
            EXPECT_GT(floorAt.y, 0.0) << "the marking is under the floor";
            EXPECT_LT(floorAt.y, 0.5) << "the marking floats";
            down = cast({p.x, floorAt.y - 1e-3, p.z}, {0, -1, 0});
            ASSERT_TRUE(down) << "no floor below the marking";
            floorAt.y -= 1e-3 + down->distance;
        }
        EXPECT_NEAR(floorAt.y, 0.0, 1e-3) << "the floor below is not at y = 0";
        EXPECT_TRUE(facesViewer(*down->triangle, {0, -1, 0})) << "the floor faces away";
        const auto up = cast(p, {0, 1, 0});
        ASSERT_TRUE(up) << "no ceiling above";
        EXPECT_GT(p.y + up->distance, 150.0);
        EXPECT_LT(p.y + up->distance, 260.0);
        EXPECT_TRUE(facesViewer(*up->triangle, {0, 1, 0})) << "the ceiling faces away";
        for (int k = 0; k < 16; ++k) {
            const double a = k * 3.14159265358979 / 8;
            const V d{std::sin(a), 0, std::cos(a)};
            const auto h = cast(p, d, 3000);
            ASSERT_TRUE(h) << "no wall within 3000 units towards heading " << k * 22.5 << " deg";
            EXPECT_TRUE(facesViewer(*h->triangle, d))
                << "the wall towards heading " << k * 22.5 << " deg faces away: from (" << p.x
                << ", " << p.z << "), hit at distance " << h->distance << ", triangle ("
                << h->triangle->a.x << ", " << h->triangle->a.y << ", " << h->triangle->a.z
                << ") normal (" << h->triangle->n.x << ", " << h->triangle->n.y << ", "
                << h->triangle->n.z << ")";
        }
    }

    // The bitmap a triangle's material names.
    static std::string bitmapOf(const Triangle& t) {
        aiString file;
        scene->mMaterials[t.material]->GetTexture(aiTextureType_DIFFUSE, 0, &file);
        return file.C_Str();
    }

    static Assimp::Importer* importer;
    static const aiScene* scene;
    static std::vector<Triangle> triangles;
};

Assimp::Importer* Level::importer = nullptr;
const aiScene* Level::scene = nullptr;
std::vector<Triangle> Level::triangles;

TEST_F(Level, LoadsAsOneMeshWithTexturedMaterials) {
    ASSERT_NE(scene, nullptr) << importer->GetErrorString();
    const aiMatrix4x4& root = scene->mRootNode->mTransformation;
    EXPECT_TRUE(root.IsIdentity()) << "the game draws the mesh without a frame transform";
    EXPECT_GE(scene->mNumMaterials, 5u);
    EXPECT_GT(triangles.size(), 100u);
    for (unsigned m = 0; m < scene->mNumMaterials; ++m) {
        aiString file;
        ASSERT_EQ(scene->mMaterials[m]->GetTexture(aiTextureType_DIFFUSE, 0, &file), AI_SUCCESS)
            << "material " << m << " names no bitmap";
        const std::string name = file.C_Str();
        SCOPED_TRACE(name);
        EXPECT_EQ(name.find('/'), std::string::npos) << "bitmaps lie beside the level";
        FILE* f = std::fopen(name.c_str(), "rb");
        ASSERT_NE(f, nullptr) << "missing bitmap";
        unsigned char header[54] = {};
        const size_t n = std::fread(header, 1, sizeof header, f);
        std::fclose(f);
        ASSERT_EQ(n, sizeof header);
        EXPECT_EQ(std::memcmp(header, "BM", 2), 0);
        EXPECT_EQ(header[28], 24) << "24-bit bitmap";
        aiColor4D diffuse;
        ASSERT_EQ(scene->mMaterials[m]->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse), AI_SUCCESS);
        // Lit by a few lights in the dark: the surfaces must be bright enough to read.
        EXPECT_GT(diffuse.r + diffuse.g + diffuse.b, 2.0f);
    }
}

TEST_F(Level, IsClosedFloorToCeiling) {
    ASSERT_FALSE(triangles.empty());
    double minY = 1e9, maxY = -1e9;
    for (const Triangle& t : triangles)
        for (V p : {t.a, t.b, t.c}) {
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    EXPECT_NEAR(minY, 0.0, 1e-3);
    EXPECT_GT(maxY, 150.0);
    EXPECT_LT(maxY, 260.0);
    // Every look from anywhere on the route ends on a surface that faces the player: no hole
    // shows the clear colour and no wall is seen from behind.
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xFFFF) / 65535.0;
    };
    for (const Waypoint& w : route) {
        SCOPED_TRACE(w.what);
        for (int k = 0; k < 150; ++k) {
            const double zenith = std::acos(2 * next() - 1), azimuth = 6.283185307 * next();
            const V d{std::sin(zenith) * std::cos(azimuth), std::cos(zenith),
                      std::sin(zenith) * std::sin(azimuth)};
            const auto h = cast({w.x, eye, w.z}, d, 4000);
            ASSERT_TRUE(h) << "a look along (" << d.x << ", " << d.y << ", " << d.z
                           << ") leaves the level";
            EXPECT_TRUE(facesViewer(*h->triangle, d))
                << "a surface seen along (" << d.x << ", " << d.y << ", " << d.z << ") faces away";
        }
    }
}

TEST_F(Level, EveryTriangleWindsTheWayItsNormalPoints) {
    ASSERT_FALSE(triangles.empty());
    for (const Triangle& t : triangles) {
        const V g = cross(t.b - t.a, t.c - t.a);
        ASSERT_GT(length(g), 1e-6) << "degenerate triangle at " << t.a.x << ", " << t.a.z;
        EXPECT_GT(dot(unit(g), unit(t.n)), 0.99)
            << "triangle at (" << t.a.x << ", " << t.a.y << ", " << t.a.z << ")";
    }
}

TEST_F(Level, StartZonesLightsAndSoundsAreInsideTheLevel) {
    ASSERT_FALSE(triangles.empty());
    expectInside({-145, eye, -50}, "camera start");
    for (const Zone& z : zones) {
        // The middle and the four corners (1 unit in) of each zone.
        const double xs[] = {(z.x0 + z.x1) / 2, z.x0 + 1, z.x1 - 1, z.x0 + 1, z.x1 - 1};
        const double zs[] = {(z.z0 + z.z1) / 2, z.z0 + 1, z.z0 + 1, z.z1 - 1, z.z1 - 1};
        for (int k = 0; k < 5; ++k)
            expectInside({xs[k], eye, zs[k]},
                         std::string(z.name) + " zone, point " + std::to_string(k));
        expectInside(z.light, std::string(z.name) + " light");
        // The light shines into the zone: nothing stands between them.
        const V middle{(z.x0 + z.x1) / 2, eye, (z.z0 + z.z1) / 2};
        const V toLight = z.light - middle;
        EXPECT_FALSE(cast(middle, unit(toLight), length(toLight)))
            << z.name << ": the light is walled off from its zone";
    }
    expectInside({510, 180, -336}, "alarm light");
    expectInside({-143, eye, 551}, "tearing sound");
    expectInside({1415, eye, 1286}, "moaning sound");
}

TEST_F(Level, EveryExamineSpotIsMarkedOnTheFloorAndNothingElseIs) {
    ASSERT_FALSE(triangles.empty());
    const auto markedAt = [](double x, double z) {
        const auto down = cast({x, eye, z}, {0, -1, 0});
        return down && bitmapOf(*down->triangle) == "lab_mark.bmp" &&
               facesViewer(*down->triangle, {0, -1, 0});
    };
    for (const Zone& z : zones) {
        SCOPED_TRACE(z.name);
        // Inside, 1 unit in from each corner and at the middle; outside, 2 units beyond each side.
        const double mx = (z.x0 + z.x1) / 2, mz = (z.z0 + z.z1) / 2;
        const double inside[][2] = {{mx, mz},
                                    {z.x0 + 1, z.z0 + 1},
                                    {z.x1 - 1, z.z0 + 1},
                                    {z.x0 + 1, z.z1 - 1},
                                    {z.x1 - 1, z.z1 - 1}};
        for (const auto& q : inside)
            EXPECT_EQ(markedAt(q[0], q[1]), z.examined) << "at " << q[0] << ", " << q[1];
        const double outside[][2] = {
            {z.x0 - 2, mz}, {z.x1 + 2, mz}, {mx, z.z0 - 2}, {mx, z.z1 + 2}};
        for (const auto& q : outside)
            EXPECT_FALSE(markedAt(q[0], q[1])) << "at " << q[0] << ", " << q[1];
    }
}

TEST_F(Level, DisplayWallsStandSquareBeyondTheRoomLights) {
    ASSERT_FALSE(triangles.empty());
    for (const Zone& z : zones) {
        if (!z.examined)
            continue;
        SCOPED_TRACE(z.name);
        const V middle{(z.x0 + z.x1) / 2, eye, (z.z0 + z.z1) / 2};
        const auto wall = cast(middle, pictureFacing);
        ASSERT_TRUE(wall);
        // Beyond the light (about 44 units out) and behind the board (47 units in front of the
        // player), yet close enough to fill the view.
        EXPECT_GT(wall->distance, dot(z.light - middle, pictureFacing) + 10);
        EXPECT_GT(wall->distance, 55.0);
        EXPECT_LT(wall->distance, 150.0);
        const V n = unit(
            cross(wall->triangle->b - wall->triangle->a, wall->triangle->c - wall->triangle->a));
        EXPECT_LT(dot(n, pictureFacing), -0.99) << "the wall is not square to the pictures";
    }
}

TEST_F(Level, RouteRunsFromStartPastTheRoomsToTheExitWithoutCrossingAWall) {
    ASSERT_FALSE(triangles.empty());
    ASSERT_EQ(route.front().x, -145);
    ASSERT_EQ(route.front().z, -50);
    // The zones lie on the route in the order of the game: zombie, riddle, pyramid, exit.
    size_t next = 0;
    for (const Waypoint& w : route)
        if (next < zones.size() && w.x >= zones[next].x0 && w.x <= zones[next].x1 &&
            w.z >= zones[next].z0 && w.z <= zones[next].z1)
            ++next;
    EXPECT_EQ(next, zones.size()) << "the route does not meet every zone in order";
    for (size_t i = 0; i + 1 < route.size(); ++i) {
        const V a{route[i].x, eye, route[i].z}, b{route[i + 1].x, eye, route[i + 1].z};
        const auto h = cast(a, unit(b - a), length(b - a));
        EXPECT_FALSE(h) << "a wall stands between " << route[i].what << " and "
                        << route[i + 1].what;
        // Every step of the way is under the ceiling and above the floor.
        for (double t = 0; t <= 1; t += 0.125)
            expectInside(a + (b - a) * t,
                         std::string("between ") + route[i].what + " and " + route[i + 1].what);
    }
}

} // namespace
