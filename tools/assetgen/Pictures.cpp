#include "Pictures.h"

#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace assetgen {

namespace {

constexpr int size = 512;
constexpr float centre = 256;

// The game's picture panels (boxes turned half a turn about x, and discs whose textured face is
// turned towards the player) show a bitmap's columns right to left. Every picture is therefore
// stored mirrored, so that it reads the right way round in the game. The heads-up display's
// panel is drawn flat on the screen and is not mirrored.
constexpr bool mirrorPanels = true;

// The ending pictures and the board cover the 80 x 50 board: they are drawn on a virtual canvas
// 1.6 times as wide as it is tall and squeezed into the square bitmap.
constexpr float boardAspect = 80.0f / 50.0f;
constexpr float boardWidth = size * boardAspect;

// A smooth, deterministic value noise in [0, 1] over picture coordinates.
float hashNoise(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float valueNoise(float x, float y, float cell, int seed) {
    const float gx = x / cell, gy = y / cell;
    const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
    const float fx = gx - ix, fy = gy - iy;
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = hashNoise(ix, iy, seed), b = hashNoise(ix + 1, iy, seed);
    const float c = hashNoise(ix, iy + 1, seed), d = hashNoise(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

Rgb scaled(Rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}

using Drawing = std::function<void(Canvas&)>;

// Renders a drawing in picture coordinates (0..512) enlarged by `zoom` about the centre: zoom 1 is
// the whole picture, 17/10 the part inside radius 10/17 of it filling the square, and so on.
Canvas render(const Drawing& draw, float zoom, Rgb background) {
    Canvas c(size, size, background);
    c.setView(zoom, zoom, centre - centre * zoom, centre - centre * zoom);
    draw(c);
    return c;
}

// ---- The zombie: a lab-coated zombie scientist. Strong features cross both ring borders
// (radius 75 and 150 of 256): the eyes straddle the inner disc, the grin and the eyebrows the
// middle ring, the stitched scar runs through all three, so any ring turned a quarter breaks the
// face at a glance.
void drawZombie(Canvas& c) {
    // Night sky above, blood-red glow below.
    c.fill(
        {0, 0, size, size}, [](float, float) { return true; },
        [](float x, float y) {
            const float t = y / size;
            const Rgb top = rgb(24, 44, 70), bottom = rgb(110, 24, 22);
            return scaled(mix(top, bottom, t), 0.9f + 0.2f * valueNoise(x, y, 40, 1));
        });
    c.circle(118, 112, 38, rgb(236, 232, 200)); // moon
    c.circle(104, 102, 9, rgb(200, 196, 170));
    c.circle(130, 128, 6, rgb(200, 196, 170));
    // Lab coat and collar.
    c.polygon({60, 512, 150, 430, 256, 470, 362, 430, 452, 512}, rgb(232, 232, 226));
    c.polygon({200, 455, 256, 512, 312, 455, 256, 470}, rgb(70, 110, 150)); // shirt
    c.polygon({214, 500, 226, 470, 236, 505}, rgb(150, 20, 20));            // blood on the coat
    // Ears, the right one bitten.
    c.ellipse(96, 292, 28, 46, rgb(104, 150, 78));
    c.ellipse(416, 300, 24, 40, rgb(104, 150, 78));
    c.circle(430, 276, 14, rgb(60, 30, 40));
    // Head with shading.
    c.fill(
        {91, 85, 421, 485},
        [](float x, float y) {
            const float u = (x - 256) / 165, v = (y - 285) / 200;
            return u * u + v * v <= 1;
        },
        [](float x, float y) {
            const float u = (x - 256) / 165, v = (y - 285) / 200;
            const float k = 1.05f - 0.35f * (u * u + v * v) + 0.08f * valueNoise(x, y, 18, 2);
            return scaled(rgb(126, 176, 92), k);
        });
    // Ragged hair.
    c.polygon({92,  250, 96,  150, 120, 96,  150, 112, 170, 62,  205, 100, 232, 54,  262, 96,
               296, 48,  318, 98,  352, 66,  370, 110, 404, 98,  420, 170, 418, 240, 396, 180,
               360, 160, 320, 176, 280, 150, 240, 172, 200, 150, 160, 176, 124, 168, 106, 200},
              rgb(52, 40, 36));
    // Stitched scar from the forehead through the middle of the face to the jaw.
    c.line(170, 150, 330, 420, 7, rgb(120, 30, 40));
    for (int i = 1; i < 12; ++i) {
        const float t = i / 12.0f;
        const float x = 170 + 160 * t, y = 150 + 270 * t;
        c.line(x - 13, y + 8, x + 13, y - 8, 4, rgb(40, 30, 30));
    }
    // Sunken eye sockets, then mismatched eyes.
    c.ellipse(190, 246, 62, 50, rgb(70, 60, 90));
    c.ellipse(326, 240, 70, 58, rgb(70, 60, 90));
    c.ellipse(190, 246, 46, 36, rgb(240, 236, 190));
    c.ellipse(326, 240, 54, 44, rgb(240, 236, 190));
    c.circle(200, 252, 20, rgb(200, 30, 30));
    c.circle(312, 230, 24, rgb(200, 30, 30));
    c.circle(203, 254, 8, rgb(14, 10, 10));
    c.circle(306, 226, 10, rgb(14, 10, 10));
    c.line(150, 244, 176, 250, 2, rgb(200, 40, 40)); // bloodshot veins
    c.line(358, 250, 376, 262, 2, rgb(200, 40, 40));
    // Heavy eyebrows, one raised.
    c.line(126, 192, 236, 206, 14, rgb(40, 30, 26));
    c.line(276, 196, 396, 166, 14, rgb(40, 30, 26));
    // Nose: a dark hollow pointing up.
    c.polygon({256, 262, 226, 330, 286, 330}, rgb(84, 120, 60));
    c.ellipse(242, 322, 9, 7, rgb(30, 24, 20));
    c.ellipse(270, 322, 9, 7, rgb(30, 24, 20));
    // Wide grin reaching past the middle ring, with broken teeth and a drip of blood.
    c.polygon(
        {140, 360, 200, 378, 256, 382, 312, 376, 372, 352, 350, 410, 300, 436, 220, 438, 170, 412},
        rgb(90, 16, 24));
    for (int i = 0; i < 8; ++i) {
        const float x = 176 + 22.0f * i;
        const float len = (i % 3 == 1) ? 14 : 24;
        c.rect(x, 374, x + 16, 374 + len, rgb(236, 226, 170));
    }
    for (int i = 0; i < 6; ++i) {
        const float x = 200 + 22.0f * i;
        c.rect(x, 416, x + 16, 432, rgb(220, 208, 150));
    }
    c.line(300, 434, 304, 480, 8, rgb(170, 14, 20));
    c.circle(305, 482, 7, rgb(170, 14, 20));
}

// ---- The pyramid: a desert at sunset. The horizon and the pyramid's edges run through every
// ring; sky above and sand below, the sun on one side and the camel on the other.
void drawPyramid(Canvas& c) {
    const float horizon = 340;
    c.fill(
        {0, 0, size, horizon + 1}, [&](float, float y) { return y <= horizon; },
        [](float, float y) {
            return mix(rgb(40, 80, 170), rgb(246, 170, 100), std::pow(y / 340.0f, 1.6f));
        });
    c.fill(
        {0, horizon, size, size}, [&](float, float y) { return y > horizon; },
        [](float x, float y) {
            const float t = (y - 340) / 172.0f;
            const Rgb sand = mix(rgb(232, 190, 110), rgb(190, 128, 60), t);
            return scaled(sand, 0.95f + 0.08f * valueNoise(x, y, 14, 3));
        });
    c.circle(130, 150, 60, rgb(250, 210, 120), 0.35f); // sun and its glow
    c.circle(130, 150, 40, rgb(255, 236, 140));
    c.ellipse(360, 110, 60, 12, rgb(250, 230, 230), 0.7f); // clouds on the other side
    c.ellipse(400, 124, 44, 10, rgb(250, 230, 230), 0.6f);
    // Two small pyramids in the distance, left.
    c.polygon({20, 342, 78, 282, 130, 342}, rgb(200, 150, 90));
    c.polygon({78, 282, 130, 342, 104, 342}, rgb(150, 100, 56));
    // The great pyramid: a sunlit face and a shaded face.
    const float ax = 280, ay = 66;
    c.polygon({ax, ay, 50, 372, 330, 392}, rgb(236, 196, 116));
    c.polygon({ax, ay, 330, 392, 480, 350}, rgb(156, 108, 58));
    // Stone courses across both faces.
    for (int i = 1; i < 13; ++i) {
        const float t = i / 13.0f;
        const float lx = ax + (50 - ax) * t, ly = ay + (372 - ay) * t;
        const float mx = ax + (330 - ax) * t, my = ay + (392 - ay) * t;
        const float rx = ax + (480 - ax) * t, ry = ay + (350 - ay) * t;
        c.line(lx, ly, mx, my, 2.5f, rgb(176, 136, 76));
        c.line(mx, my, rx, ry, 2.5f, rgb(110, 74, 40));
    }
    // The eye above the entrance, and the entrance itself.
    c.ellipse(240, 230, 40, 20, rgb(250, 246, 230));
    c.circle(240, 230, 13, rgb(30, 70, 150));
    c.circle(240, 230, 5, rgb(10, 10, 20));
    c.line(200, 208, 280, 206, 5, rgb(40, 30, 40));
    c.line(226, 250, 214, 282, 5, rgb(40, 30, 40)); // the eye's tear mark
    c.polygon({196, 320, 218, 298, 240, 322, 240, 370, 196, 368}, rgb(60, 36, 24));
    // Dunes and a camel walking right.
    c.polygon({0, 430, 120, 404, 260, 440, 400, 420, 512, 450, 512, 512, 0, 512},
              rgb(204, 146, 70));
    const Rgb camel = rgb(70, 44, 26);
    c.ellipse(380, 428, 44, 20, camel);
    c.ellipse(372, 406, 18, 16, camel);
    c.line(416, 424, 438, 392, 10, camel);
    c.ellipse(446, 388, 13, 8, camel);
    for (float x : {350.0f, 362.0f, 398.0f, 410.0f})
        c.line(x, 438, x + 2, 476, 6, camel);
    // A palm tree, bottom left.
    c.line(96, 480, 110, 376, 9, rgb(96, 64, 36));
    for (int i = 0; i < 5; ++i) {
        const float a = -2.8f + i * 0.7f;
        c.line(110, 376, 110 + 50 * std::cos(a), 376 + 28 * std::sin(a) + 18, 8, rgb(40, 120, 50));
    }
}

// ---- Text pictures.

struct Line {
    std::string text;
    float size;
    Rgb colour;
    float gapAfter;
};

// Lines stacked from `top` down, each centred at cx.
void stack(Canvas& c, float cx, float top, const std::vector<Line>& lines, float stretchX = 1) {
    float y = top;
    for (const Line& l : lines) {
        c.textShadowed(cx, y, l.text, l.size, l.colour, stretchX);
        y += 7 * l.size + l.gapAfter;
    }
}

void monitorFrame(Canvas& c, Rgb screen) {
    c.rect(0, 0, size, size, rgb(70, 76, 84));
    c.rect(10, 10, size - 10, size - 10, rgb(30, 34, 38));
    c.fill(
        {16, 16, size - 16, size - 16}, [](float, float) { return true; },
        [screen](float, float y) {
            // Faint scan lines.
            const bool line = static_cast<int>(y) % 4 == 0;
            return scaled(screen, line ? 0.85f : 1.0f);
        });
}

// What the player sees of a picture. The view is 0.9 radians tall: the board 47 units ahead
// shows the middle 90 % of its height, and of its width 90 % at 16:10 and all of it at 16:9.
// The plates 40 units ahead are seen whole. The information panel covers the upper left of the
// screen (to 44 % of its width and height): on a plate that is the part left of x 200 and above
// y 222 of the bitmap, on the board (in its 819 x 512 canvas) left of x 365 and above y 228.
// What matters is drawn outside those parts; the corners hold only scenery.
constexpr float plateCornerX = 205, plateCornerY = 228;
constexpr float boardCornerY = 236;

// A large question mark, the plate's scenery in the covered corner.
void questionMark(Canvas& c, float cx, float cy, Rgb colour, Rgb screen) {
    c.ring(cx, cy, 40, 62, colour);
    c.rect(cx - 70, cy - 4, cx - 30, cy + 70, screen); // open the ring to a hook
    c.rect(cx - 11, cy + 50, cx + 11, cy + 92, colour);
    c.circle(cx, cy + 120, 14, colour);
}

Canvas riddle(int number, int count, const Riddle& row) {
    Canvas c(size, size);
    monitorFrame(c, rgb(14, 38, 44));
    const Rgb title = rgb(250, 200, 80), text = rgb(236, 240, 230), answer = rgb(130, 240, 160);
    questionMark(c, 110, 70, rgb(40, 90, 100), rgb(14, 38, 44));
    c.textShadowed((plateCornerX + size - 16) / 2, 40, "RIDDLE " + std::to_string(number), 5,
                   title);
    c.textShadowed((plateCornerX + size - 16) / 2, 92, "OF " + std::to_string(count), 5, title);
    c.rect(plateCornerX, 150, size - 40, 153, title);
    float y = plateCornerY;
    for (const char* const q : row.question) {
        if (!q)
            break;
        c.textShadowed(centre, y, q, 3.2f, text);
        y += 31;
    }
    // The answers in two columns, 1 and 2 above 3 and 4.
    y = std::max(y + 10, 360.0f);
    for (size_t i = 0; i < std::size(row.choices); ++i) {
        const float x = i % 2 == 0 ? 36 : 266, top = y + 40.0f * static_cast<float>(i / 2);
        c.rect(x, top - 4, x + 30, top + 26, answer);
        c.text(x + 6, top + 1, std::to_string(i + 1), 3, rgb(14, 38, 44));
        c.text(x + 38, top + 1, row.choices[i], 3, answer);
    }
    c.textShadowed(centre, 462, "PRESS 1, 2, 3 OR 4", 3, title);
    return c;
}

Canvas riddlesSolved() {
    Canvas c(size, size);
    monitorFrame(c, rgb(14, 44, 28));
    const Rgb green = rgb(120, 250, 140), text = rgb(236, 240, 230);
    questionMark(c, 110, 70, rgb(30, 80, 50), rgb(14, 44, 28));
    // A big tick, right of the covered corner.
    c.line(250, 120, 310, 180, 24, green);
    c.line(310, 180, 450, 40, 24, green);
    stack(c, centre, 250, {{"ALL RIDDLES", 6, green, 14}, {"SOLVED", 6, green, 40}});
    stack(c, centre, 410, {{"THE RIDDLE LOCK", 3.5f, text, 10}, {"IS OPEN", 3.5f, text, 0}});
    return c;
}

// Ending pictures are drawn on the board's 819 x 512 canvas.
Canvas boardCanvas(Rgb background) {
    Canvas c(size, size, background);
    c.setView(1 / boardAspect, 1, 0, 0);
    return c;
}

Canvas gameOver() {
    Canvas c = boardCanvas(rgb(20, 6, 8));
    c.fill(
        {0, 0, boardWidth, size}, [](float, float) { return true; },
        [](float x, float y) {
            const float t = y / size;
            return scaled(mix(rgb(18, 6, 8), rgb(110, 12, 12), t * t),
                          0.85f + 0.3f * valueNoise(x, y, 30, 4));
        });
    // A clock run down to nothing, right of the panel's corner.
    const float cx = 590, cy = 130;
    c.circle(cx, cy, 86, rgb(60, 20, 20));
    c.circle(cx, cy, 76, rgb(230, 222, 200));
    for (int h = 0; h < 12; ++h) {
        const float a = static_cast<float>(h) * 3.14159265f / 6;
        c.line(cx + 62 * std::sin(a), cy - 62 * std::cos(a), cx + 72 * std::sin(a),
               cy - 72 * std::cos(a), 5, rgb(40, 20, 20));
    }
    c.line(cx, cy, cx, cy - 60, 8, rgb(150, 10, 10));
    c.line(cx, cy, cx, cy - 42, 12, rgb(40, 20, 20));
    c.circle(cx, cy, 8, rgb(40, 20, 20));
    // Hands clawing up from below, between and beside the lines.
    const Rgb hand = rgb(96, 136, 80);
    for (int k = 0; k < 4; ++k) {
        const float x = 110 + 190.0f * static_cast<float>(k), top = 440 + 12.0f * (k % 2);
        c.rect(x, top + 40, x + 60, size, hand);
        c.rect(x - 4, top + 20, x + 64, top + 70, hand);
        for (int f = 0; f < 4; ++f)
            c.line(x + 4 + 18.0f * f, top + 30, x + 8 + 18.0f * f - 6, top - 30 + 6.0f * (f % 2),
                   12, hand);
    }
    stack(c, boardWidth / 2, boardCornerY + 8,
          {{"GAME OVER", 10, rgb(230, 30, 30), 22},
           {"TIME IS UP", 5, rgb(240, 230, 220), 12},
           {"THE DEAD GOT IN.", 4, rgb(240, 230, 220), 0}});
    return c;
}

Canvas escaped() {
    Canvas c = boardCanvas(rgb(14, 18, 34));
    // Daylight pours in through the open exit door, right of the panel's corner.
    c.polygon({470, 70, 610, 70, 760, 400, 330, 400}, rgb(250, 214, 120), 0.25f);
    c.rect(470, 70, 610, 400, rgb(255, 250, 224));
    c.rect(444, 50, 470, 400, rgb(90, 100, 110));
    c.rect(610, 50, 636, 400, rgb(90, 100, 110));
    c.rect(444, 50, 636, 70, rgb(90, 100, 110));
    // The scientist walking out, in silhouette.
    const Rgb shadow = rgb(24, 24, 30);
    c.circle(540, 230, 20, shadow);
    c.polygon({512, 252, 568, 252, 578, 334, 502, 334}, shadow);
    c.line(522, 332, 512, 392, 15, shadow);
    c.line(558, 332, 572, 392, 15, shadow);
    // The words on a dark band across the bottom, below the door.
    c.rect(0, 340, boardWidth, size, rgb(14, 18, 34), 0.85f);
    stack(c, boardWidth / 2, 352,
          {{"YOU ESCAPED!", 7, rgb(250, 220, 90), 14},
           {"OUT OF THE LAB AT LAST", 3.5f, rgb(236, 236, 230), 0}});
    return c;
}

Canvas daysLater() {
    Canvas c = boardCanvas(rgb(20, 22, 28));
    // A television in a dark room; its upper left is only the burning sky.
    const float left = 150, top = 40, right = 670, bottom = 372;
    c.rect(left, top, right, bottom, rgb(50, 52, 58));
    const float sl = left + 24, st = top + 20, sr = right - 24, sb = bottom - 18;
    c.fill(
        {sl, st, sr, sb}, [](float, float) { return true; },
        [=](float, float y) {
            return mix(rgb(200, 120, 60), rgb(60, 40, 50), (sb - y) / (sb - st));
        });
    Random rnd(5);
    const float street = 258;
    for (int i = 0; i < 7; ++i) // smoke behind the skyline
        c.circle(rnd.range(sl + 40, sr - 40), rnd.range(st + 40, st + 120), rnd.range(26, 44),
                 rgb(84, 64, 64), 0.6f);
    for (float x = sl; x < sr;) {
        const float w = rnd.range(24, 60), hgt = rnd.range(50, 150);
        c.rect(x, street - hgt, std::min(sr, x + w), street, rgb(36, 30, 36));
        for (float wy = street + 10 - hgt; wy < street - 10; wy += 16) // a few lit windows
            if (rnd.uniform() < 0.3f)
                c.rect(x + 6, wy, x + 12, wy + 6, rgb(250, 200, 90));
        x += w + rnd.range(0, 8);
    }
    // Breaking-news banner, below the panel's corner.
    c.rect(sl, street, sr, street + 44, rgb(200, 20, 24));
    c.text(sl + 16, street + 8, "BREAKING NEWS", 4, rgb(255, 255, 255));
    c.rect(sl, street + 44, sr, sb, rgb(240, 240, 236));
    c.text(sl + 16, street + 54, "OUTBREAK SPREADS TO CITY", 3, rgb(20, 20, 24));
    stack(c, boardWidth / 2, 384,
          {{"3 DAYS LATER...", 6, rgb(240, 236, 220), 12},
           {"THE NEWS ON EVERY CHANNEL", 3, rgb(200, 200, 196), 0}});
    return c;
}

Canvas boardBackground() {
    Canvas c = boardCanvas(rgb(12, 12, 15));
    c.rect(0, 0, boardWidth, 14, rgb(76, 80, 88));
    c.rect(0, size - 14, boardWidth, size, rgb(76, 80, 88));
    c.rect(0, 0, 14, size, rgb(76, 80, 88));
    c.rect(boardWidth - 14, 0, boardWidth, size, rgb(76, 80, 88));
    c.rect(22, 22, boardWidth - 22, 24, rgb(40, 42, 48));
    c.rect(22, size - 24, boardWidth - 22, size - 22, rgb(40, 42, 48));
    c.rect(22, 22, 24, size - 22, rgb(40, 42, 48));
    c.rect(boardWidth - 24, 22, boardWidth - 22, size - 22, rgb(40, 42, 48));
    return c;
}

Canvas hudPanel() {
    Canvas c(size, size);
    c.fill(
        {0, 0, size, size}, [](float, float) { return true; },
        [](float, float y) { return mix(rgb(30, 38, 52), rgb(12, 16, 24), y / size); });
    c.rect(0, 0, size, 6, rgb(70, 84, 110));
    c.rect(0, size - 6, size, size, rgb(70, 84, 110));
    c.rect(0, 0, 6, size, rgb(70, 84, 110));
    c.rect(size - 6, 0, size, size, rgb(70, 84, 110));
    return c;
}

} // namespace

std::string narrow(const std::wstring& name) {
    return std::string(name.begin(), name.end());
}

bool writePictures(const std::string& dir, const LevelDescription& level) {
    bool ok = true;
    auto save = [&](const Canvas& c, const std::wstring& name, bool mirror = mirrorPanels) {
        ok = c.writeBmp(dir + "/" + narrow(name), mirror) && ok;
    };
    // The discs show their whole bitmap on their face: the outer disc (radius 17) the whole
    // picture, the middle one (radius 10) the part inside 10/17 of it, the inner one (radius 5)
    // the part inside 5/17. The level's disc puzzles take the drawings in turn.
    const float zooms[3] = {1, 17.0f / 10.0f, 17.0f / 5.0f};
    const Rgb none = rgb(0, 0, 0);
    const Drawing drawings[] = {drawZombie, drawPyramid};
    size_t puzzles = 0;
    for (const RoomDescription& room : level.rooms) {
        if (room.kind == RoomKind::DISC_PUZZLE) {
            const Drawing& draw = drawings[puzzles++ % std::size(drawings)];
            for (int d = 0; d < 3; ++d)
                save(render(draw, zooms[d], none), room.discs[d]);
            save(render(draw, 1, none), room.solved);
        } else if (room.kind == RoomKind::RIDDLE_WALL) {
            const int count = static_cast<int>(room.riddles.size());
            for (int k = 0; k < count; ++k)
                save(riddle(k + 1, count, room.riddles[k]), riddlePlateFile(k + 1));
            save(riddlesSolved(), room.solved);
        }
    }
    save(gameOver(), L"gameover.bmp");
    save(escaped(), L"end.bmp");
    save(daysLater(), L"days_later.bmp");
    save(boardBackground(), L"black-background.bmp");
    save(hudPanel(), L"hudBackground.bmp", false);
    return ok;
}

} // namespace assetgen
