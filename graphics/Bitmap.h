#pragma once
// Pictures as the game loads them: every kind of BMP a paint program writes (1, 4, 8, 16, 24 and
// 32 bits, run-length coded 4- and 8-bit pictures, bit fields, OS/2 headers, rows top-down or
// bottom-up), and other formats through stb_image. A picture that claims more than it holds is
// refused, never filled up with black.
#include <cstddef>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba; // top row first, 4 bytes (R, G, B, A) a pixel
};

// Whether the bytes start like a BMP file.
bool isBitmap(const unsigned char* data, size_t size);

// Decodes a BMP file held in memory. Sides beyond maxSide are refused before anything is
// allocated. False with the reason (without the file's name) on failure.
bool decodeBitmap(const unsigned char* data, size_t size, int maxSide, Picture& out,
                  std::string& reason);

// Reads and decodes a picture file of any format the game knows; false with the reason.
bool loadPicture(const char* path, int maxSide, Picture& out, std::string& reason);
