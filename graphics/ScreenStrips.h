#pragma once
// The screen less one rectangle, as at most four rectangles (x0, y0, x1, y1, from the bottom
// left, ends exclusive): the bands below and above it across the whole width, and the pieces
// left and right of it at its height. Empty pieces are left out; the result is their number.
// A draw split this way covers every pixel of the screen exactly once with the rectangle.
inline int stripsAround(const int rect[4], int width, int height, int strips[4][4]) {
    const int x0 = rect[0] < 0 ? 0 : (rect[0] > width ? width : rect[0]);
    const int x1 = rect[2] < x0 ? x0 : (rect[2] > width ? width : rect[2]);
    const int y0 = rect[1] < 0 ? 0 : (rect[1] > height ? height : rect[1]);
    const int y1 = rect[3] < y0 ? y0 : (rect[3] > height ? height : rect[3]);
    const int pieces[4][4] = {
        {0, 0, width, y0}, {0, y1, width, height}, {0, y0, x0, y1}, {x1, y0, width, y1}};
    int n = 0;
    for (const auto& p : pieces)
        if (p[2] > p[0] && p[3] > p[1]) {
            for (int k = 0; k < 4; ++k)
                strips[n][k] = p[k];
            ++n;
        }
    return n;
}
