#include "Level.h"

#include "Canvas.h"
#include "Pictures.h"

#include "design/Level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace assetgen {

namespace {

constexpr double ceilingHeight = 200;
// Texture repeat: one bitmap tile covers this many units.
constexpr double tile = 50;
// Decals stand this far in front of their wall so that they never fight it for depth.
constexpr double decalOffset = 0.5;

struct P2 {
    double x, z;
};

struct V3 {
    double x, y, z;
};

V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The materials, in the order of the mesh's material list.
enum Material {
    CONCRETE,
    FLOOR,
    CEILING,
    DOOR,
    HAZARD,
    EQUIPMENT,
    DISPLAY,
    SIGNS,
    EXAMINE_MARK,
    MATERIALS
};

struct MaterialInfo {
    const char* name;
    const char* bitmap;
    float specular;
    float power;
};

const std::array<MaterialInfo, MATERIALS> materialInfo = {{
    {"ConcreteWall", "lab_concrete.bmp", 0.05f, 8},
    {"TiledFloor", "lab_floor.bmp", 0.25f, 20},
    {"CeilingPanels", "lab_ceiling.bmp", 0.05f, 8},
    {"MetalDoor", "lab_door.bmp", 0.5f, 30},
    {"HazardStripes", "lab_hazard.bmp", 0.1f, 10},
    {"LabEquipment", "lab_equipment.bmp", 0.4f, 25},
    {"DisplayWall", "lab_display.bmp", 0.1f, 12},
    {"Signs", "lab_signs.bmp", 0.1f, 12},
    {"ExamineMark", "lab_mark.bmp", 0.2f, 16},
}};

// Marks stand this far above the floor: clear of it for the depth buffer at any distance the
// player sees them, too thin to notice from eye height.
constexpr double markHeight = 0.3;

struct Vertex {
    V3 p, n;
    double u, v;
};

struct Mesh {
    std::vector<Vertex> vertices;
    struct Face {
        unsigned a, b, c;
        Material m;
    };
    std::vector<Face> faces;

    // A planar convex polygon facing `normal`: fanned from its first vertex when it is a quad or
    // triangle, otherwise from its centre. The winding is chosen so that the face is drawn when
    // seen from the side `normal` points to (clockwise on screen in the left-handed world).
    void polygon(const std::vector<Vertex>& ring, V3 normal, Material m, bool fromCentre) {
        const unsigned base = static_cast<unsigned>(vertices.size());
        for (Vertex v : ring) {
            v.n = normal;
            vertices.push_back(v);
        }
        const unsigned n = static_cast<unsigned>(ring.size());
        if (fromCentre) {
            Vertex c{{0, 0, 0}, normal, 0, 0};
            for (const Vertex& v : ring) {
                c.p = c.p + v.p * (1.0 / n);
                c.u += v.u / n;
                c.v += v.v / n;
            }
            const unsigned ci = static_cast<unsigned>(vertices.size());
            vertices.push_back(c);
            for (unsigned i = 0; i < n; ++i)
                triangle(ci, base + i, base + (i + 1) % n, normal, m);
        } else {
            for (unsigned i = 1; i + 1 < n; ++i)
                triangle(base, base + i, base + i + 1, normal, m);
        }
    }

    void triangle(unsigned a, unsigned b, unsigned c, V3 normal, Material m) {
        const V3 g = cross(vertices[b].p - vertices[a].p, vertices[c].p - vertices[a].p);
        if (dot(g, normal) < 0)
            std::swap(b, c);
        faces.push_back({a, b, c, m});
    }
};

// The walkable floor plan: convex polygons (x, z) that meet along shared edges. Where an edge of
// one lies on an edge of another the two rooms are open to each other; every other edge is a wall.
struct Room {
    const char* name;
    std::vector<P2> outline;
    bool displayWall; // its slanted edge is the wall the room's pictures are seen against
};

// Each examine room's display wall is square to the direction the pictures face,
// (cos 30, sin 30): the points q with dot(q, that direction) = c.
constexpr double c30 = 0.86602540378, s30 = 0.5;
double slantX(double c, double z) {
    return (c - s30 * z) / c30;
}
double slantZ(double c, double x) {
    return (c - c30 * x) / s30;
}

std::vector<P2> rectangle(double x0, double z0, double x1, double z1) {
    return {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
}

std::vector<Room> floorPlan() {
    constexpr double zombieWall = 240, riddleWall = 745, pyramidWall = 2000;
    return {
        {"start", rectangle(-250, -150, -40, 100), false},
        {"start corridor", rectangle(-40, -10, 40, 90), false},
        {"zombie room",
         {{40, -40}, {slantX(zombieWall, -40), -40}, {slantX(zombieWall, 200), 200}, {40, 200}},
         true},
        {"north corridor", rectangle(55, 200, 155, 880), false},
        {"pen passage", rectangle(-60, 500, 55, 600), false},
        {"holding pen", rectangle(-260, 420, -60, 680), false},
        {"riddle room",
         {{40, 880}, {slantX(riddleWall, 880), 880}, {slantX(riddleWall, 1140), 1140}, {40, 1140}},
         true},
        {"upper corridor", rectangle(60, 1140, 160, 1900), false},
        {"east corridor", rectangle(160, 1800, 1000, 1900), false},
        {"pyramid room",
         {{1000, 1760},
          {1260, 1760},
          {1260, slantZ(pyramidWall, 1260)},
          {slantX(pyramidWall, 2000), 2000},
          {1000, 2000}},
         true},
        {"pyramid passage", rectangle(1040, 1340, 1140, 1760), false},
        {"machine hall", rectangle(1000, 1200, 1520, 1340), false},
        {"long corridor", rectangle(1420, -200, 1520, 1200), false},
        {"exit corridor", rectangle(540, -200, 1420, -100), false},
        {"exit room", rectangle(340, -420, 540, -100), false},
    };
}

constexpr double eps = 1e-6;

bool onSegment(P2 p, P2 a, P2 b, double& t) {
    const double dx = b.x - a.x, dz = b.z - a.z;
    const double len2 = dx * dx + dz * dz;
    t = ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2;
    const double ex = a.x + t * dx - p.x, ez = a.z + t * dz - p.z;
    return t > eps && t < 1 - eps && ex * ex + ez * ez < 1e-6;
}

bool same(P2 a, P2 b) {
    return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.z - b.z) < 1e-6;
}

// Each outline with the corners of the other rooms that lie on its edges inserted, so that
// shared edges are split at the same points on both sides and the mesh has no T-junctions.
std::vector<std::vector<P2>> splitOutlines(const std::vector<Room>& rooms) {
    std::vector<std::vector<P2>> result;
    for (size_t r = 0; r < rooms.size(); ++r) {
        const auto& o = rooms[r].outline;
        std::vector<P2> ring;
        for (size_t i = 0; i < o.size(); ++i) {
            const P2 a = o[i], b = o[(i + 1) % o.size()];
            std::vector<std::pair<double, P2>> inserts;
            for (size_t k = 0; k < rooms.size(); ++k) {
                if (k == r)
                    continue;
                for (const P2& p : rooms[k].outline) {
                    double t;
                    if (onSegment(p, a, b, t))
                        inserts.push_back({t, p});
                }
            }
            std::sort(inserts.begin(), inserts.end(),
                      [](const auto& x, const auto& y) { return x.first < y.first; });
            ring.push_back(a);
            for (const auto& in : inserts)
                if (!same(ring.back(), in.second))
                    ring.push_back(in.second);
        }
        result.push_back(ring);
    }
    return result;
}

P2 centreOf(const std::vector<P2>& ring) {
    P2 c{0, 0};
    for (const P2& p : ring) {
        c.x += p.x / static_cast<double>(ring.size());
        c.z += p.z / static_cast<double>(ring.size());
    }
    return c;
}

// The direction to the right of a viewer who faces a wall whose inward normal is n (y up,
// left-handed): up x (-n).
V3 rightOf(V3 n) {
    return {-n.z, 0, n.x};
}

// A vertical quad on the wall line through `a` and `b` (inward normal n), from y0 to y1, its
// texture mapped so that it reads left to right for a viewer facing the wall.
void wallQuad(Mesh& mesh, V3 a, V3 b, V3 n, double y0, double y1, Material m, double u0, double u1,
              double v0, double v1, bool tiled) {
    const V3 r = rightOf(n);
    if (dot(b - a, r) < 0)
        std::swap(a, b); // a is the viewer's left end
    auto uv = [&](V3 p, double y, double& u, double& v) {
        if (tiled) {
            u = dot(p, r) / tile;
            v = (ceilingHeight - y) / tile;
        } else {
            const double t = dot(p - a, r) / std::max(dot(b - a, r), eps);
            u = u0 + (u1 - u0) * t;
            v = v0 + (v1 - v0) * (y1 - y) / (y1 - y0);
        }
    };
    std::vector<Vertex> q(4);
    q[0].p = {a.x, y0, a.z};
    q[1].p = {a.x, y1, a.z};
    q[2].p = {b.x, y1, b.z};
    q[3].p = {b.x, y0, b.z};
    for (Vertex& v : q)
        uv(v.p, v.p.y, v.u, v.v);
    mesh.polygon(q, n, m, false);
}

// A flat panel in front of a wall: centre (cx, cz) on the wall line, inward normal n, `width`
// across, from y0 to y1, showing the bitmap rectangle (u0, v0)-(u1, v1) the right way round.
void decal(Mesh& mesh, double cx, double cz, V3 n, double width, double y0, double y1,
           double offset, Material m, double u0 = 0, double v0 = 0, double u1 = 1, double v1 = 1) {
    const V3 r = rightOf(n);
    const V3 c{cx + n.x * offset, 0, cz + n.z * offset};
    wallQuad(mesh, c - r * (width / 2), c + r * (width / 2), n, y0, y1, m, u0, u1, v0, v1, false);
}

// A piece of lab equipment standing on the floor: a closed box seen from outside.
void equipment(Mesh& mesh, double x0, double z0, double x1, double z1, double height) {
    const std::array<V3, 4> sides = {{{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}}};
    const std::array<std::array<P2, 2>, 4> ends = {{{{{x0, z0}, {x1, z0}}},
                                                    {{{x1, z0}, {x1, z1}}},
                                                    {{{x1, z1}, {x0, z1}}},
                                                    {{{x0, z1}, {x0, z0}}}}};
    for (int s = 0; s < 4; ++s) {
        const V3 a{ends[s][0].x, 0, ends[s][0].z}, b{ends[s][1].x, 0, ends[s][1].z};
        // The outward face of a box is a wall whose "inward" normal points away from the box.
        wallQuad(mesh, a, b, sides[s], 0, height, EQUIPMENT, 0, 1, 0, 1, false);
    }
    std::vector<Vertex> top = {{{x0, height, z0}, {}, 0, 1},
                               {{x0, height, z1}, {}, 0, 0},
                               {{x1, height, z1}, {}, 1, 0},
                               {{x1, height, z0}, {}, 1, 1}};
    mesh.polygon(top, {0, 1, 0}, EQUIPMENT, false);
}

// Rows of the sign bitmap, 64 pixels each.
enum Sign {
    SIGN_ZOMBIE_LAB,
    SIGN_EXIT,
    SIGN_EXIT_LEFT,
    SIGN_PYRAMID_LAB,
    SIGN_HOLDING_PEN,
    SIGNS_USED
};
const std::array<const char*, SIGNS_USED> signTexts = {
    {"ZOMBIE LAB >", "EXIT", "< EXIT", "PYRAMID LAB >", "HOLDING PEN"}};

void sign(Mesh& mesh, Sign s, double cx, double cz, V3 n, double y0) {
    const double row = 64.0 / 512.0, index = static_cast<int>(s);
    decal(mesh, cx, cz, n, 96, y0, y0 + 12, decalOffset, SIGNS, 0, row * index, 1,
          row * (index + 1));
}

Mesh buildMesh() {
    Mesh mesh;
    const std::vector<Room> rooms = floorPlan();
    const auto rings = splitOutlines(rooms);

    for (size_t r = 0; r < rooms.size(); ++r) {
        const auto& ring = rings[r];
        const P2 centre = centreOf(rooms[r].outline);
        std::vector<Vertex> floor, ceiling;
        for (const P2& p : ring) {
            floor.push_back({{p.x, 0, p.z}, {}, p.x / tile, -p.z / tile});
            ceiling.push_back({{p.x, ceilingHeight, p.z}, {}, p.x / tile, -p.z / tile});
        }
        mesh.polygon(floor, {0, 1, 0}, FLOOR, true);
        mesh.polygon(ceiling, {0, -1, 0}, CEILING, true);

        for (size_t i = 0; i < ring.size(); ++i) {
            const P2 a = ring[i], b = ring[(i + 1) % ring.size()];
            // Open where another room has the same piece of edge.
            bool open = false;
            for (size_t k = 0; k < rings.size() && !open; ++k) {
                if (k == r)
                    continue;
                const auto& other = rings[k];
                for (size_t j = 0; j < other.size(); ++j)
                    if (same(other[j], b) && same(other[(j + 1) % other.size()], a))
                        open = true;
            }
            if (open)
                continue;
            V3 n{-(b.z - a.z), 0, b.x - a.x};
            const double len = std::sqrt(n.x * n.x + n.z * n.z);
            n = n * (1 / len);
            if ((centre.x - a.x) * n.x + (centre.z - a.z) * n.z < 0)
                n = n * -1;
            const bool slanted = std::fabs(a.x - b.x) > eps && std::fabs(a.z - b.z) > eps;
            const Material m = rooms[r].displayWall && slanted ? DISPLAY : CONCRETE;
            wallQuad(mesh, {a.x, 0, a.z}, {b.x, 0, b.z}, n, 0, ceilingHeight, m, 0, 0, 0, 0, true);
        }
    }

    const V3 facingWest{-1, 0, 0}, facingEast{1, 0, 0}, facingSouth{0, 0, -1}, facingNorth{0, 0, 1};

    // The exit: a heavy door in the exit room's east wall under the blinking alarm light.
    decal(mesh, 540, -336, facingWest, 120, 0, 172, decalOffset * 0.4, HAZARD, 0, 0, 2.4, 3.44);
    decal(mesh, 540, -336, facingWest, 88, 0, 160, decalOffset, DOOR);
    sign(mesh, SIGN_EXIT, 540, -336, facingWest, 176);

    // Sealed doors elsewhere: the lab is locked down.
    decal(mesh, -250, -10, facingEast, 88, 0, 160, decalOffset, DOOR);
    decal(mesh, -190, 680, facingSouth, 88, 0, 160, decalOffset, DOOR);
    decal(mesh, 1520, 1270, facingWest, 104, 0, 172, decalOffset * 0.4, HAZARD, 0, 0, 2.08, 3.44);
    decal(mesh, 1520, 1270, facingWest, 88, 0, 160, decalOffset, DOOR);

    // Signs where the player looks while walking the route.
    sign(mesh, SIGN_ZOMBIE_LAB, -145, 100, facingSouth, 118);
    sign(mesh, SIGN_HOLDING_PEN, 155, 550, facingWest, 150);
    sign(mesh, SIGN_PYRAMID_LAB, 110, 1900, facingSouth, 118);
    sign(mesh, SIGN_EXIT_LEFT, 1090, 1200, facingNorth, 118);

    // Each examine spot is marked on the floor, the whole marking bitmap stretched over it.
    for (const RoomDescription& room : level::LEVEL.rooms) {
        if (room.kind == RoomKind::EXIT)
            continue;
        const Zone& spot = room.zone;
        std::vector<Vertex> mark = {{{spot.x0, markHeight, spot.z0}, {}, 0, 1},
                                    {{spot.x0, markHeight, spot.z1}, {}, 0, 0},
                                    {{spot.x1, markHeight, spot.z1}, {}, 1, 0},
                                    {{spot.x1, markHeight, spot.z0}, {}, 1, 1}};
        mesh.polygon(mark, {0, 1, 0}, EXAMINE_MARK, false);
    }

    // Benches, cabinets and machines against the walls, clear of the route and the zones.
    equipment(mesh, -245, -145, -205, -60, 85);
    equipment(mesh, -245, 40, -195, 95, 170);
    equipment(mesh, 45, 110, 90, 190, 86);
    equipment(mesh, 45, -35, 120, 0, 120);
    equipment(mesh, -255, 425, -180, 470, 100);
    equipment(mesh, -120, 620, -65, 675, 140);
    equipment(mesh, 45, 900, 85, 1010, 86);
    equipment(mesh, 1005, 1925, 1060, 1995, 110);
    equipment(mesh, 1180, 1205, 1260, 1255, 150);
    equipment(mesh, 1005, 1290, 1035, 1335, 80);
    equipment(mesh, 345, -415, 400, -380, 100);
    return mesh;
}

// Fixed-point text keeps the file identical everywhere and never prints "-0".
std::string num(double v) {
    char buf[64];
    double r = std::round(v * 10000.0) / 10000.0;
    if (r == 0)
        r = 0;
    std::snprintf(buf, sizeof buf, "%.4f", r);
    return buf;
}

bool writeX(const std::string& path, const Mesh& mesh) {
    // Faces grouped by material: one draw range per material for the loader.
    std::vector<Mesh::Face> faces = mesh.faces;
    std::stable_sort(faces.begin(), faces.end(),
                     [](const Mesh::Face& a, const Mesh::Face& b) { return a.m < b.m; });
    std::string s;
    s.reserve(4 << 20);
    s += "xof 0302txt 0032\n\n";
    s += "// The laboratory: floor, walls, ceiling, doors, signs and equipment in one mesh.\n\n";
    s += "Mesh Laboratory {\n";
    const size_t nv = mesh.vertices.size(), nf = faces.size();
    s += " " + std::to_string(nv) + ";\n";
    for (size_t i = 0; i < nv; ++i) {
        const V3& p = mesh.vertices[i].p;
        s += " " + num(p.x) + ";" + num(p.y) + ";" + num(p.z) + ";" + (i + 1 < nv ? ",\n" : ";\n");
    }
    s += " " + std::to_string(nf) + ";\n";
    auto faceList = [&] {
        for (size_t i = 0; i < nf; ++i)
            s += " 3;" + std::to_string(faces[i].a) + "," + std::to_string(faces[i].b) + "," +
                 std::to_string(faces[i].c) + ";" + (i + 1 < nf ? ",\n" : ";\n");
    };
    faceList();
    s += "\n MeshMaterialList {\n  " + std::to_string(MATERIALS) + ";\n  " + std::to_string(nf) +
         ";\n";
    for (size_t i = 0; i < nf; ++i)
        s += "  " + std::to_string(faces[i].m) + (i + 1 < nf ? ",\n" : ";\n");
    for (const MaterialInfo& m : materialInfo) {
        const std::string sp = num(m.specular);
        s += "\n  Material " + std::string(m.name) + " {\n";
        s += "   1.0000;1.0000;1.0000;1.0000;;\n";
        s += "   " + num(m.power) + ";\n";
        s += "   " + sp + ";" + sp + ";" + sp + ";;\n";
        s += "   0.0000;0.0000;0.0000;;\n";
        s += "   TextureFilename {\n    \"" + std::string(m.bitmap) + "\";\n   }\n  }\n";
    }
    s += " }\n\n MeshNormals {\n  " + std::to_string(nv) + ";\n";
    for (size_t i = 0; i < nv; ++i) {
        const V3& n = mesh.vertices[i].n;
        s += "  " + num(n.x) + ";" + num(n.y) + ";" + num(n.z) + ";" + (i + 1 < nv ? ",\n" : ";\n");
    }
    s += "  " + std::to_string(nf) + ";\n";
    faceList();
    s += " }\n\n MeshTextureCoords {\n  " + std::to_string(nv) + ";\n";
    for (size_t i = 0; i < nv; ++i)
        s += "  " + num(mesh.vertices[i].u) + ";" + num(mesh.vertices[i].v) + ";" +
             (i + 1 < nv ? ",\n" : ";\n");
    s += " }\n}\n";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
    return std::fclose(f) == 0 && ok;
}

// ---- Material bitmaps. The level is lit only by a few room lights and the flashlight against a
// dim ambient, so every surface is light enough to read in that light. The loader turns opaque
// black into transparent, so no pixel is pure black.

Rgb noisy(Random& rnd, Rgb c, float amount) {
    const float k = 1 + rnd.range(-amount, amount);
    return {c.r * k, c.g * k, c.b * k};
}

void grain(Canvas& c, Random& rnd, float amount) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            c.setPixel(x, y, noisy(rnd, c.pixel(x, y), amount));
}

Canvas concrete() {
    Random rnd(11);
    Canvas c(128, 128, rgb(172, 170, 162));
    // Two courses of blocks per tile, the upper offset by half a block.
    const Rgb mortar = rgb(128, 126, 120);
    for (int k = 0; k < 2; ++k) {
        c.rect(0, 64.0f * k, 128, 64.0f * k + 3, mortar);
    }
    c.rect(0, 3, 3, 64, mortar);
    c.rect(64, 67, 67, 128, mortar);
    for (int i = 0; i < 40; ++i)
        c.circle(rnd.range(0, 128), rnd.range(0, 128), rnd.range(0.6f, 1.6f), rgb(140, 138, 132));
    grain(c, rnd, 0.06f);
    return c;
}

Canvas floorTiles() {
    Random rnd(12);
    Canvas c(128, 128);
    const Rgb light = rgb(206, 204, 194), dark = rgb(150, 162, 166), grout = rgb(110, 112, 110);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            c.rect(64.0f * i, 64.0f * j, 64.0f * i + 64, 64.0f * j + 64,
                   (i + j) % 2 ? dark : light);
    for (int k = 0; k < 2; ++k) {
        c.rect(0, 64.0f * k, 128, 64.0f * k + 2, grout);
        c.rect(64.0f * k, 0, 64.0f * k + 2, 128, grout);
    }
    grain(c, rnd, 0.04f);
    return c;
}

Canvas ceilingPanels() {
    Random rnd(13);
    Canvas c(128, 128, rgb(214, 214, 208));
    const Rgb frame = rgb(150, 152, 150);
    c.rect(0, 0, 128, 4, frame);
    c.rect(0, 0, 4, 128, frame);
    for (int y = 14; y < 128; y += 12)
        for (int x = 14; x < 128; x += 12)
            c.circle(static_cast<float>(x), static_cast<float>(y), 1.2f, rgb(180, 180, 176));
    grain(c, rnd, 0.03f);
    return c;
}

Canvas door() {
    Random rnd(14);
    Canvas c(128, 256, rgb(150, 160, 170));
    // Brushed steel: faint horizontal streaks.
    for (int y = 0; y < 256; ++y) {
        const float k = 1 + rnd.range(-0.05f, 0.05f);
        for (int x = 0; x < 128; ++x) {
            Rgb p = c.pixel(x, y);
            c.setPixel(x, y, {p.r * k, p.g * k, p.b * k});
        }
    }
    const Rgb edge = rgb(96, 104, 112);
    c.rect(0, 0, 128, 6, edge);
    c.rect(0, 0, 6, 256, edge);
    c.rect(122, 0, 128, 256, edge);
    c.rect(62, 0, 66, 256, edge);              // two leaves
    c.rect(20, 40, 50, 110, rgb(70, 86, 100)); // wired glass
    c.rect(78, 40, 108, 110, rgb(70, 86, 100));
    c.rect(50, 130, 58, 170, rgb(210, 206, 190)); // handles
    c.rect(70, 130, 78, 170, rgb(210, 206, 190));
    c.rect(6, 200, 122, 214, rgb(230, 190, 40)); // kick plate stripe
    for (int x = 12; x < 128; x += 20)
        c.circle(static_cast<float>(x), 12, 2, rgb(200, 205, 210));
    grain(c, rnd, 0.03f);
    return c;
}

Canvas hazard() {
    Random rnd(15);
    Canvas c(128, 128, rgb(236, 190, 30));
    for (int k = -2; k < 4; ++k) {
        const float x = 64.0f * k;
        c.polygon({x, 128, x + 32, 128, x + 160, 0, x + 128, 0}, rgb(36, 34, 30));
    }
    grain(c, rnd, 0.05f);
    return c;
}

Canvas equipmentPanel() {
    Random rnd(16);
    Canvas c(128, 128, rgb(150, 170, 182));
    c.rect(0, 0, 128, 5, rgb(100, 116, 126));
    c.rect(0, 123, 128, 128, rgb(100, 116, 126));
    c.rect(12, 14, 70, 50, rgb(40, 70, 60)); // screen
    c.rect(16, 18, 66, 46, rgb(60, 170, 110));
    for (int i = 0; i < 4; ++i)
        c.rect(20, 22.0f + 6 * i, 30.0f + 8 * i, 24.0f + 6 * i, rgb(190, 250, 200));
    c.circle(88, 24, 6, rgb(220, 60, 50));
    c.circle(106, 24, 6, rgb(80, 210, 90));
    c.circle(88, 44, 5, rgb(235, 200, 60));
    c.circle(106, 44, 5, rgb(235, 235, 235));
    for (int i = 0; i < 6; ++i)
        c.rect(14, 66.0f + 8 * i, 114, 69.0f + 8 * i, rgb(96, 110, 120)); // vents
    grain(c, rnd, 0.03f);
    return c;
}

Canvas displayPanel() {
    Random rnd(17);
    Canvas c(128, 128, rgb(196, 202, 210));
    const Rgb seam = rgb(120, 128, 140);
    c.rect(0, 0, 128, 2, seam);
    c.rect(0, 0, 2, 128, seam);
    for (float x : {8.0f, 120.0f})
        for (float y : {8.0f, 120.0f})
            c.circle(x, y, 2.5f, rgb(150, 156, 166));
    grain(c, rnd, 0.02f);
    return c;
}

// The floor marking of an examine spot: a hazard-striped border around an eye, the sign for
// "look here", in the lab's safety yellow. No key is written on it: keys can be bound anew.
Canvas examineMark() {
    Random rnd(18);
    Canvas c(256, 256, rgb(60, 62, 66));
    const Rgb yellow = rgb(240, 196, 40), dark = rgb(40, 38, 34);
    c.rect(0, 0, 256, 256, yellow);
    for (int k = -8; k < 10; ++k) { // diagonal stripes, later covered in the middle
        const float x = 32.0f * static_cast<float>(k);
        c.polygon({x, 256, x + 16, 256, x + 272, 0, x + 256, 0}, dark);
    }
    c.rect(22, 22, 234, 234, rgb(60, 62, 66));
    c.rect(30, 30, 226, 226, rgb(74, 78, 84));
    // The eye.
    c.fill(
        {48, 78, 208, 178},
        [](float x, float y) {
            const float dx = (x - 128) / 80, dy = (y - 128) / 50;
            return dx * dx + dy * dy <= 1 && std::fabs(y - 128) <= 50 * (1 - dx * dx) + 1;
        },
        yellow);
    c.circle(128, 128, 30, dark);
    c.circle(128, 128, 14, yellow);
    grain(c, rnd, 0.04f);
    return c;
}

Canvas signs() {
    Canvas c(512, 512, rgb(40, 44, 50));
    const std::array<Rgb, SIGNS_USED> backs = {
        {rgb(30, 60, 130), rgb(20, 130, 60), rgb(20, 130, 60), rgb(30, 60, 130), rgb(150, 30, 30)}};
    for (int s = 0; s < SIGNS_USED; ++s) {
        const float y = 64.0f * s;
        c.rect(0, y, 512, y + 64, rgb(230, 230, 225));
        c.rect(4, y + 4, 508, y + 60, backs[s]);
        const float size = 6;
        c.textCentred(256, y + 32 - 3.5f * size, signTexts[s], size, rgb(250, 250, 240));
    }
    return c;
}

} // namespace

bool writeLevel(const std::string& dir) {
    const Mesh mesh = buildMesh();
    bool ok = writeX(dir + "/" + narrow(level::LEVEL.mesh), mesh);
    const std::array<Canvas, MATERIALS> bitmaps = {concrete(),     floorTiles(), ceilingPanels(),
                                                   door(),         hazard(),     equipmentPanel(),
                                                   displayPanel(), signs(),      examineMark()};
    for (int m = 0; m < MATERIALS; ++m)
        ok = bitmaps[m].writeBmp(dir + "/" + materialInfo[m].bitmap) && ok;
    return ok;
}

} // namespace assetgen
