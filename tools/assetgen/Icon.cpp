/*
 * Draws the program's icon once per size and saves each as a PNG in its own folder of an icon
 * theme. The drawing uses a fixed 256-unit square that the canvas view scales down. Canvas holds
 * no transparency, so a second canvas records how much of each pixel the panel covers, and
 * writePng combines the two into colour and alpha.
 */
#include "Icon.h"

#include "Canvas.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace assetgen {

namespace {

constexpr float SIDE = 256; // the drawing's own units, whatever the size drawn
constexpr int SIZES[] = {16, 32, 48, 64, 128, 256};

bool insidePanel(float x, float y) {
    constexpr float lo = 8, hi = SIDE - 8, radius = 44;
    if (x < lo || x > hi || y < lo || y > hi)
        return false;
    // Distance past the straight part of the side, or 0 along it. At (8, 128) this gives 44 and 0,
    // just inside; at the corner (8, 8) it gives 44 and 44, which is outside the rounding.
    const float dx = std::max({lo + radius - x, 0.0f, x - (hi - radius)});
    const float dy = std::max({lo + radius - y, 0.0f, y - (hi - radius)});
    return dx * dx + dy * dy <= radius * radius;
}

void drawIcon(Canvas& c) {
    const Box2 all{0, 0, SIDE, SIDE};
    c.fill(all, insidePanel,
           [](float, float y) { return mix(rgb(52, 66, 64), rgb(18, 24, 26), y / SIDE); });
    // Hazard stripes along the foot of the panel, as on the laboratory's doors.
    for (int i = 0; i < 9; ++i) {
        // Stripes are 14 wide and 30 apart, and lean left going down, by 21.6 at y = 248. The
        // ninth starts on the panel's right edge, so only its lower part shows.
        const float x = 8 + 30 * static_cast<float>(i);
        c.fill(
            all,
            [x](float px, float py) {
                return insidePanel(px, py) && py > 212 && px - x > (py - 212) * -0.6f &&
                       px - x < 14 + (py - 212) * -0.6f;
            },
            rgb(226, 176, 32));
    }
    // The puzzle's discs, each turned a little against the others.
    const float cx = 128, cy = 112;
    // This dark disc shows through as the 4-unit gaps between the rings.
    c.circle(cx, cy, 96, rgb(12, 14, 16));
    c.ring(cx, cy, 70, 92, rgb(226, 176, 32));
    c.ring(cx, cy, 44, 66, rgb(112, 168, 72));
    c.circle(cx, cy, 40, rgb(196, 48, 40));
    const float turns[] = {0.35f, 1.9f, 4.1f};
    const float radii[][2] = {{70, 92}, {44, 66}, {0, 40}};
    for (int k = 0; k < 3; ++k) {
        const float a = turns[k];
        // The line's round ends add 3.5 at each end, which stays within the 4-unit gaps: 66 + 3.5
        // stops short of 70.
        c.line(cx + radii[k][0] * std::cos(a), cy + radii[k][0] * std::sin(a),
               cx + radii[k][1] * std::cos(a), cy + radii[k][1] * std::sin(a), 7, rgb(12, 14, 16));
    }
    // Drawn last to cover the inner end of the third line, which starts at the centre.
    c.circle(cx, cy, 9, rgb(236, 232, 220));
}

// Both canvases must be square and of the same size, since the width of the first sets the range
// for both.
bool writePng(const std::string& path, const Canvas& colour, const Canvas& cover) {
    const int n = colour.width();
    std::vector<uint8_t> rgba(static_cast<size_t>(n) * static_cast<size_t>(n) * 4);
    const auto byte = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const Rgb c = colour.pixel(x, y);
            uint8_t* const p =
                &rgba[(static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x)) *
                      4];
            // The colour canvas blended the panel's edge with black: undo that for the edge.
            const float a = cover.pixel(x, y).r;
            // PNG colours are stored without alpha multiplied in. A panel colour of 0.2 on a
            // half-covered pixel was blended to 0.1, and 0.1 / 0.5 restores it; uncovered pixels
            // skip the division.
            p[0] = byte(a > 0 ? c.r / a : 0);
            p[1] = byte(a > 0 ? c.g / a : 0);
            p[2] = byte(a > 0 ? c.b / a : 0);
            p[3] = byte(a);
        }
    return stbi_write_png(path.c_str(), n, n, 4, rgba.data(), n * 4) != 0;
}

} // namespace

// Stops at the first failure, leaving the sizes already written in place.
bool writeIcons(const std::string& themeDirectory) {
    for (const int n : SIZES) {
        const std::filesystem::path folder = std::filesystem::path(themeDirectory) /
                                             (std::to_string(n) + "x" + std::to_string(n)) / "apps";
        std::error_code failure;
        // With the error code passed in, a failure comes back as false rather than an exception; a
        // folder already there is no error.
        std::filesystem::create_directories(folder, failure);
        if (failure)
            return false;
        const float scale = static_cast<float>(n) / SIDE;
        Canvas colour(n, n);
        colour.setView(scale, scale, 0, 0);
        drawIcon(colour);
        Canvas cover(n, n);
        cover.setView(scale, scale, 0, 0);
        // White on the default black makes each channel the covered fraction. The view and shape
        // must match those of the drawing, so that the same samples hit.
        cover.fill({0, 0, SIDE, SIDE}, insidePanel, rgb(255, 255, 255));
        if (!writePng((folder / "quorvel.png").string(), colour, cover))
            return false;
    }
    return true;
}

} // namespace assetgen
