/*
 * Draws shapes and block text into an array of float colours and saves it as a BMP. The shape
 * methods each describe themselves as a bounding box and an inside test, and hand both to fill,
 * which does the sampling, the blending and the mapping from picture coordinates to pixels. The
 * view set by setView therefore applies to whatever is drawn after it, while pixel, setPixel and
 * writeBmp work on raw pixels. Later drawing covers earlier drawing, so the order of calls
 * matters.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace assetgen {

Rgb rgb(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

// A t of 0 gives a and 1 gives b; t is not clamped, so values outside that range run past the two
// colours.
Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A state of 0 would stay 0 for ever, which is why the constructor replaces a zero seed. Changing
// a shift or the order changes every picture drawn from the numbers.
uint64_t Random::next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

float Random::uniform() {
    // The shift keeps the top 24 bits, as many as a float holds exactly, so nothing rounds up: the
    // largest result is 16777215/16777216, still below 1.
    return static_cast<float>(next() >> 40) / static_cast<float>(1 << 24);
}

Canvas::Canvas(int width, int height, Rgb fill)
    : w(width), h(height), data(static_cast<size_t>(width) * height, fill) {}

// Both scales must be other than zero, since fill divides by them. A negative scale flips the
// picture.
void Canvas::setView(float scaleX, float scaleY, float offsetX, float offsetY) {
    sx = scaleX;
    sy = scaleY;
    ox = offsetX;
    oy = offsetY;
}

namespace {
// 4 x 4 samples per pixel: smooth enough edges for text and shapes at 512 pixels.
constexpr int samples = 4;
} // namespace

// Visits the pixels under the box, tests 16 points in each and blends the paint in by the share
// that hit. The box is only a limit on the search: a shape reaching beyond it is cut off.
void Canvas::fill(const Box2& b, const Inside& inside, const Paint& paint, float alpha) {
    const float px0 = ox + sx * b.x0, px1 = ox + sx * b.x1;
    const float py0 = oy + sy * b.y0, py1 = oy + sy * b.y1;
    // The corners are sorted because a negative scale swaps them. A box wholly off the canvas
    // leaves the start above the end, and the loops do not run.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(px0, px1))));
    const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(px0, px1))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(py0, py1))));
    const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max(py0, py1))));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            int hits = 0;
            float cx = 0, cy = 0;
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    // Undoes the view for the centre of a sample cell. With scale 0.5 and no
                    // offset, pixel 10's first sample is (10 + 0.125) / 0.5 = 20.25.
                    const float qx = ((x + (i + 0.5f) / samples) - ox) / sx;
                    const float qy = ((y + (j + 0.5f) / samples) - oy) / sy;
                    if (inside(qx, qy)) {
                        ++hits;
                        cx += qx;
                        cy += qy;
                    }
                }
            }
            // Also keeps the averages below from dividing by zero.
            if (hits == 0)
                continue;
            // The paint is asked once per pixel, at the mean of the samples that hit, so on an
            // edge it gets a point drawn from the covered part.
            const Rgb c = paint(cx / hits, cy / hits);
            // With alpha 0.5 and 4 of 16 samples hit, the new colour gets a weight of 0.125.
            const float a = alpha * hits / (samples * samples);
            Rgb& d = data[static_cast<size_t>(y) * w + x];
            d = mix(d, c, a);
        }
    }
}

void Canvas::fill(const Box2& b, const Inside& inside, Rgb colour, float alpha) {
    fill(
        b, inside, [colour](float, float) { return colour; }, alpha);
}

void Canvas::rect(float x0, float y0, float x1, float y1, Rgb c, float alpha) {
    // The far edges are left out, so two rectangles sharing an edge never both claim a sample on
    // it. Corners must be given in ascending order, or nothing is drawn.
    fill(
        {x0, y0, x1, y1}, [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; },
        c, alpha);
}

void Canvas::ellipse(float cx, float cy, float rx, float ry, Rgb c, float alpha) {
    fill(
        {cx - rx, cy - ry, cx + rx, cy + ry},
        [=](float x, float y) {
            // Dividing by the radii turns the ellipse into a unit circle, so one comparison serves
            // for both radii.
            const float u = (x - cx) / rx, v = (y - cy) / ry;
            return u * u + v * v <= 1;
        },
        c, alpha);
}

void Canvas::ring(float cx, float cy, float r0, float r1, Rgb c, float alpha) {
    fill(
        {cx - r1, cy - r1, cx + r1, cy + r1},
        [=](float x, float y) {
            // Squared distances are compared with squared radii, which saves a square root per
            // sample.
            const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            return d >= r0 * r0 && d <= r1 * r1;
        },
        c, alpha);
}

void Canvas::polygon(const std::vector<float>& xy, Rgb c, float alpha) {
    // Fewer than three points enclose nothing.
    if (xy.size() < 6)
        return;
    Box2 b{xy[0], xy[1], xy[0], xy[1]};
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        b.x0 = std::min(b.x0, xy[i]);
        b.x1 = std::max(b.x1, xy[i]);
        b.y0 = std::min(b.y0, xy[i + 1]);
        b.y1 = std::max(b.y1, xy[i + 1]);
    }
    const size_t n = xy.size() / 2;
    fill(
        b,
        [&xy, n](float x, float y) {
            // Even-odd rule, so any simple polygon works.
            bool in = false;
            // j trails i by one point and starts at the last, so the closing edge is included
            // without repeating the first point.
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                const float xi = xy[2 * i], yi = xy[2 * i + 1];
                const float xj = xy[2 * j], yj = xy[2 * j + 1];
                // Counts edges crossed to the right of the sample. For the edge (0, 0) to (10, 10)
                // at y = 4 the crossing is at x = 4, so a sample at x = 3 flips the result. The
                // first condition rejects level edges, which keeps yj - yi from being zero.
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                    in = !in;
            }
            return in;
        },
        c, alpha);
}

void Canvas::line(float x0, float y0, float x1, float y1, float width, Rgb c, float alpha) {
    const float r = width / 2;
    const float dx = x1 - x0, dy = y1 - y0;
    // The floor lets a line of no length be drawn as a round dot instead of dividing by zero.
    const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    fill(
        {std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r},
        [=](float x, float y) {
            // Finds the nearest point on the segment; clamping t gives the line round ends. For
            // (0, 0) to (10, 0) with width 4, the sample (11, 1) has t = 1 and a squared distance
            // of 2, within 4, so it is inside.
            const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f);
            const float ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
            return ex * ex + ey * ey <= r * r;
        },
        c, alpha);
}

namespace {

// 5 x 7 block font, one string of 35 characters per glyph, row by row from the top.
const std::map<char, const char*>& glyphs() {
    // Built on the first call and shared afterwards. There are no lower-case letters, so those
    // come out blank.
    static const std::map<char, const char*> table = {
        {'A', ".###.#...##...#######...##...##...#"},  {'B', "####.#...##...#####.#...##...#####."},
        {'C', ".###.#...##....#....#....#...#.###."},  {'D', "####.#...##...##...##...##...#####."},
        {'E', "######....#....####.#....#....#####"},  {'F', "######....#....####.#....#....#...."},
        {'G', ".###.#...##....#.####...##...#.###."},  {'H', "#...##...##...#######...##...##...#"},
        {'I', ".###...#....#....#....#....#...###."},  {'J', "..###...#....#....#....#.#..#..##.."},
        {'K', "#...##..#.#.#..##...#.#..#..#.#...#"},  {'L', "#....#....#....#....#....#....#####"},
        {'M', "#...###.###.#.##.#.##...##...##...#"},  {'N', "#...##...###..##.#.##..###...##...#"},
        {'O', ".###.#...##...##...##...##...#.###."},  {'P', "####.#...##...#####.#....#....#...."},
        {'Q', ".###.#...##...##...##.#.##..#..##.#"},  {'R', "####.#...##...#####.#.#..#..#.#...#"},
        {'S', ".#####....#.....###.....#....#####."},  {'T', "#####..#....#....#....#....#....#.."},
        {'U', "#...##...##...##...##...##...#.###."},  {'V', "#...##...##...##...##...#.#.#...#.."},
        {'W', "#...##...##...##.#.##.#.##.#.#.#.#."},  {'X', "#...##...#.#.#...#...#.#.#...##...#"},
        {'Y', "#...##...#.#.#...#....#....#....#.."},  {'Z', "#####....#...#...#...#...#....#####"},
        {'0', ".###.#...##..###.#.###..##...#.###."},  {'1', "..#...##....#....#....#....#...###."},
        {'2', ".###.#...#....#...#...#...#...#####"},  {'3', "#####...#...#.....#.....##...#.###."},
        {'4', "...#...##..#.#.#..#.#####...#....#."},  {'5', "######....####.....#....##...#.###."},
        {'6', "..##..#...#....####.#...##...#.###."},  {'7', "#####....#...#...#...#....#....#..."},
        {'8', ".###.#...##...#.###.#...##...#.###."},  {'9', ".###.#...##...#.####....#...#..##.."},
        {'.', ".........................##...##..."},  {',', "....................##....#...#...."},
        {'!', "..#....#....#....#....#.........#.."},  {'?', ".###.#...#....#...#...#.........#.."},
        {'\'', "..#....#...#......................."}, {'-', "...............###................."},
        {':', "......##...##.........##...##......"},  {'/', ".........#...#...#...#...#........."},
        {'(', "...#...#...#....#....#.....#.....#."},  {')', ".#.....#.....#....#....#...#...#..."},
        {'>', ".#.....#.....#.....#...#...#...#..."},  {'<', "...#...#...#...#.....#.....#.....#."},
        {'"', ".#.#..#.#.........................."},  {'+', ".......#....#..#####..#....#......."},
        {'=', "..........#####.....#####.........."},  {' ', "..................................."},
    };
    return table;
}

bool glyphBit(char ch, int col, int row) {
    const auto& t = glyphs();
    const auto it = t.find(ch);
    if (it == t.end())
        return false;
    // Row 3, column 0 of 'A' is character 15, a '#'. The index reaches 34 and is not checked
    // against the string, so a new glyph needs all 35 characters.
    return it->second[row * 5 + col] == '#';
}

} // namespace

float Canvas::textWidth(const std::string& text, float size, float stretchX) {
    if (text.empty())
        return 0;
    // Each character takes five columns and a gap, without the gap after the last: two characters
    // are 11 columns, or 22 units at size 2. Bytes are counted, so a multi-byte UTF-8 character
    // takes several cells.
    return (static_cast<float>(text.size()) * 6 - 1) * size * stretchX;
}

void Canvas::text(float x, float y, const std::string& s, float size, Rgb c, float stretchX) {
    const float cw = size * stretchX;
    const float width = textWidth(s, size, stretchX);
    fill(
        {x, y, x + width, y + 7 * size},
        [=](float qx, float qy) {
            // Font column 13 belongs to character 13 / 6 = 2, column 1. floor is needed because a
            // plain cast would pull values just below zero into column 0.
            const int cell = static_cast<int>(std::floor((qx - x) / cw));
            const int row = static_cast<int>(std::floor((qy - y) / size));
            if (cell < 0 || row < 0 || row >= 7)
                return false;
            const size_t index = static_cast<size_t>(cell / 6);
            const int col = cell % 6;
            if (index >= s.size() || col == 5)
                return false;
            return glyphBit(s[index], col, row);
        },
        c);
}

void Canvas::textCentred(float cx, float y, const std::string& s, float size, Rgb c,
                         float stretchX) {
    text(cx - textWidth(s, size, stretchX) / 2, y, s, size, c, stretchX);
}

void Canvas::textShadowed(float cx, float y, const std::string& s, float size, Rgb c,
                          float stretchX) {
    // The shadow moves by 0.35 of a font pixel but by at least 1.5 units, so it still shows at
    // small sizes: 1.5 at size 2, 3.5 at size 10. It is drawn first so that the text lies over it.
    const float d = std::max(1.5f, size * 0.35f);
    textCentred(cx + d * stretchX, y + d, s, size, rgb(8, 8, 10), stretchX);
    textCentred(cx, y, s, size, c, stretchX);
}

// Takes pixels, not picture coordinates, and does no range check: x and y must lie on the canvas.
Rgb Canvas::pixel(int x, int y) const {
    return data[static_cast<size_t>(y) * w + x];
}

void Canvas::setPixel(int x, int y, Rgb c) {
    data[static_cast<size_t>(y) * w + x] = c;
}

namespace {
// Writes the low byte first, as BMP requires, whatever the byte order of the machine.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
uint8_t byteOf(float v) {
    // Clamps before scaling so the cast cannot wrap, then rounds: 0.5 becomes 127.5 and is stored
    // as 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
} // namespace

bool Canvas::writeBmp(const std::string& path, bool mirrorX) const {
    // Rows are padded to a multiple of four bytes: 5 pixels make 15 bytes, stored as 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(h);
    std::vector<uint8_t> out;
    out.reserve(54 + imageBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + imageBytes);
    put32(out, 0);
    // The pixels start after the 14-byte file header and the 40-byte info header.
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(w));
    // A positive height means the bottom row comes first, which the loop below has to match.
    put32(out, static_cast<uint32_t>(h));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0); // BI_RGB
    put32(out, imageBytes);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const Rgb& c = data[static_cast<size_t>(y) * w + (mirrorX ? w - 1 - x : x)];
            // BMP stores blue, green, red.
            out.push_back(byteOf(c.b));
            out.push_back(byteOf(c.g));
            out.push_back(byteOf(c.r));
        }
        for (uint32_t p = static_cast<uint32_t>(w) * 3; p < rowBytes; ++p)
            out.push_back(0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose runs whether or not the write succeeded, and its result counts because buffered bytes
    // may only reach the disk there.
    return std::fclose(f) == 0 && ok;
}

} // namespace assetgen
