// A small software canvas for drawing the game's bitmaps: anti-aliased shapes in picture
// coordinates, a built-in block font, and a 24-bit BMP writer. Everything here is plain
// arithmetic so that every build writes the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

Rgb rgb(int r, int g, int b);
Rgb mix(Rgb a, Rgb b, float t);

// Deterministic pseudo-random numbers (xorshift); the standard distributions are not
// guaranteed to give the same sequence everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t next();
    float uniform(); // [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

private:
    uint64_t state;
};

struct Box2 {
    float x0, y0, x1, y1;
};

class Canvas {
public:
    Canvas(int width, int height, Rgb fill = {});

    int width() const { return w; }
    int height() const { return h; }

    // Maps picture coordinates to pixels: px = offsetX + scaleX * x (likewise y). Lets the same
    // drawing be rendered whole or enlarged around its centre.
    void setView(float scaleX, float scaleY, float offsetX, float offsetY);

    using Inside = std::function<bool(float, float)>;
    using Paint = std::function<Rgb(float, float)>;

    // Covers every pixel sample inside `bounds` (picture coordinates) for which inside(x, y)
    // holds with paint(x, y), blended by alpha times the covered fraction of the pixel.
    void fill(const Box2& bounds, const Inside& inside, const Paint& paint, float alpha = 1);
    void fill(const Box2& bounds, const Inside& inside, Rgb colour, float alpha = 1);

    void rect(float x0, float y0, float x1, float y1, Rgb c, float alpha = 1);
    void ellipse(float cx, float cy, float rx, float ry, Rgb c, float alpha = 1);
    void circle(float cx, float cy, float r, Rgb c, float alpha = 1) {
        ellipse(cx, cy, r, r, c, alpha);
    }
    void ring(float cx, float cy, float r0, float r1, Rgb c, float alpha = 1);
    void polygon(const std::vector<float>& xy, Rgb c, float alpha = 1);
    void line(float x0, float y0, float x1, float y1, float width, Rgb c, float alpha = 1);

    // Block-font text: each font pixel is `size` units wide and tall (times `stretchX` across).
    static float textWidth(const std::string& text, float size, float stretchX = 1);
    void text(float x, float y, const std::string& text, float size, Rgb c, float stretchX = 1);
    void textCentred(float cx, float y, const std::string& text, float size, Rgb c,
                     float stretchX = 1);
    // Text with a dark drop shadow, for text on busy backgrounds.
    void textShadowed(float cx, float y, const std::string& text, float size, Rgb c,
                      float stretchX = 1);

    Rgb pixel(int x, int y) const;
    void setPixel(int x, int y, Rgb c);

    // 24-bit uncompressed BMP, bottom-up rows. mirrorX writes each row right to left.
    bool writeBmp(const std::string& path, bool mirrorX = false) const;

private:
    int w, h;
    std::vector<Rgb> data;
    float sx = 1, sy = 1, ox = 0, oy = 0;
};

} // namespace assetgen
