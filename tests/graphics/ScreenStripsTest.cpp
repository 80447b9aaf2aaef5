// The screen less the flashlight's rectangle: every pixel is covered exactly once by the
// rectangle and its pieces, whatever the rectangle's place.
#include "graphics/ScreenStrips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(ScreenStrips, RectangleAndPiecesCoverTheScreenOnce) {
    constexpr int W = 40, H = 25;
    const struct {
        int rect[4];
        int pieces;
    } cases[] = {
        {{10, 5, 30, 20}, 4},  // inside
        {{0, 0, 40, 25}, 0},   // the whole screen
        {{0, 5, 30, 20}, 3},   // on the left edge
        {{10, 0, 40, 25}, 1},  // the right part, full height
        {{-8, -3, 12, 30}, 1}, // reaching past the screen
        {{20, 10, 20, 15}, 4}, // no width: the screen, in four pieces
        {{50, 30, 60, 40}, 1}, // off the screen
    };
    for (const auto& c : cases) {
        int strips[4][4] = {};
        const int n = stripsAround(c.rect, W, H, strips);
        EXPECT_EQ(c.pieces, n) << c.rect[0] << "," << c.rect[1];
        std::vector<int> covered(W * H, 0);
        auto fill = [&](const int r[4]) {
            for (int y = std::max(0, r[1]); y < std::min(H, r[3]); ++y)
                for (int x = std::max(0, r[0]); x < std::min(W, r[2]); ++x)
                    ++covered[y * W + x];
        };
        fill(c.rect);
        for (int i = 0; i < n; ++i)
            fill(strips[i]);
        for (int i = 0; i < W * H; ++i)
            ASSERT_EQ(1, covered[i])
                << "pixel " << i % W << "," << i / W << " of rectangle " << c.rect[0] << ","
                << c.rect[1] << "," << c.rect[2] << "," << c.rect[3];
    }
}
