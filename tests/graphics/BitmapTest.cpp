// Every BMP a paint program writes loads with the pixels it was written from: variants written by
// ImageMagick from known pictures (and the few forms it does not write, made here from its
// output), each decoded and compared pixel by pixel. Damaged pictures are refused with a reason.
#include "graphics/Bitmap.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Four bytes a pixel (red, green, blue, alpha), top row first and without row padding, so rgba
// holds width * height * 4 bytes. Variants keep pointers to these sources, so they live at
// namespace scope.
struct Source {
    int width, height;
    std::vector<unsigned char> rgba;
};

// A picture of w x h pixels whose colour at (x, y) is colours[pick(x, y)].
Source picture(int w, int h, const std::vector<uint32_t>& colours, int (*pick)(int, int),
               bool translucent = false) {
    Source s{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colours[static_cast<size_t>(pick(x, y)) % colours.size()];
            // Alpha falls by 9 for each column when translucent: 255 at x = 0, 111 at x = 16. From
            // x = 29 on it would wrap round past zero.
            s.rgba.insert(s.rgba.end(),
                          {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                           static_cast<unsigned char>(c),
                           static_cast<unsigned char>(translucent ? 255 - 9 * x : 255)});
        }
    return s;
}

// Twelve colours fit a 4-bit index, and runLength4 has room for no more than 16. Thirteen columns
// end on half a byte, so a wrong stride shows.
const Source FEW = picture(13, 7,
                           {0x000000, 0xFFFFFF, 0xC81E3C, 0x1EA064, 0x2846DC, 0xF0D214, 0x8C8C8C,
                            0x5A0A78, 0x0A7878, 0xFA8200, 0x3C2814, 0xB4E6FA},
                           [](int x, int y) { return (x * 3 + y * 5 + (x / 4) * (y % 3)) % 12; });
// Too many colours for 4 bits: the top row alone picks 21 different ones. Blue falls by 6 for each
// entry, from 255 to 21, so all 40 entries differ.
const Source MANY = [] {
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 40; ++i)
        colours.push_back((i * 37 % 256) << 16 | (i * 91 % 256) << 8 | (255 - i * 6));
    return picture(21, 9, colours, [](int x, int y) { return (x * 7 + y * 11 + x * y) % 40; });
}();
const Source TWO = picture(19, 5, {0x102030, 0xF0E0D0}, [](int x, int y) { return (x ^ y) & 1; });
const Source TRANSLUCENT = picture(
    17, 6, {0x102030, 0xF0E0D0, 0x20C040}, [](int x, int y) { return (x + y) % 3; }, true);
const Source SIXTEEN = picture(15, 6, {0x000000, 0xFFFFFF, 0xFF3A18, 0x29A558, 0x4A08E6, 0x8CF6FF},
                               [](int x, int y) { return (x * 2 + y * 3) % 6; });

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}
// BMP fields are little-endian. The top byte is widened before its shift because a byte of 0x80 or
// more shifted by 24 does not fit an int.
uint32_t u32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The source written by ImageMagick's convert as out with the given options.
std::vector<unsigned char> converted(const Source& s, const std::string& options,
                                     const std::string& out) {
    const std::string png = out + ".png";
    EXPECT_TRUE(stbi_write_png(png.c_str(), s.width, s.height, 4, s.rgba.data(), s.width * 4));
    const std::string command = "convert " + png + " " + options + " " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // The prefix, as in BMP3:1-bit.bmp, selects the writer and is not part of the file's name, so
    // it is cut off before reading. Without a colon, npos + 1 is 0 and the whole name is used.
    return readFile(out.substr(out.find(':') + 1));
}

// The form the file's header declares: header size, bits a pixel, compression.
struct Form {
    uint32_t header, bits, compression;
};
Form form(const std::vector<unsigned char>& b) {
    if (b.size() < 34)
        return {0, 0, 0};
    const uint32_t header = u32(b, 14);
    // The 12-byte OS/2 header stores width and height in 16 bits each, which puts the bit count at
    // 24 rather than 28, and it has no compression field.
    if (header == 12)
        return {12, static_cast<uint32_t>(b[24] | b[25] << 8), 0};
    return {header, static_cast<uint32_t>(b[28] | b[29] << 8), u32(b, 30)};
}

// Run-length coding of 4-bit indices (which ImageMagick does not write): runs of one index,
// pairs of alternating indices, and literal stretches padded to whole 16-bit words.
std::vector<unsigned char> runLength4(const Source& s, const std::vector<uint32_t>& palette) {
    auto indexAt = [&](int x, int y) {
        const unsigned char* p = &s.rgba[(static_cast<size_t>(y) * s.width + x) * 4];
        const uint32_t c = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
        for (size_t i = 0; i < palette.size(); ++i)
            if (palette[i] == c)
                return static_cast<unsigned char>(i);
        ADD_FAILURE() << "colour outside the palette";
        return static_cast<unsigned char>(0);
    };
    std::vector<unsigned char> code;
    for (int y = s.height - 1; y >= 0; --y) {
        int x = 0;
        while (x < s.width) {
            int run = 1;
            while (x + run < s.width && indexAt(x + run, y) == indexAt(x, y))
                ++run;
            if (run >= 3) {
                // A coded run is a count and a byte with two indices used in turn. Multiplying by
                // 17 puts the same index in both halves: 5 * 17 is 0x55.
                code.insert(code.end(), {static_cast<unsigned char>(run),
                                         static_cast<unsigned char>(indexAt(x, y) * 17)});
                x += run;
                continue;
            }
            // A literal stretch needs at least three pixels, because after a zero byte the counts
            // 0, 1 and 2 mean end of row, end of picture and a move. The bottom row of FEW, 13
            // pixels without a run, becomes stretches of 5, 5 and 3.
            const int literal = std::min(s.width - x, 5);
            if (literal >= 3) {
                code.insert(code.end(), {0, static_cast<unsigned char>(literal)});
                const size_t start = code.size();
                for (int k = 0; k < literal; k += 2)
                    code.push_back(static_cast<unsigned char>(
                        indexAt(x + k, y) << 4 | (k + 1 < literal ? indexAt(x + k + 1, y) : 0)));
                // Five indices take three bytes and one of padding; three or four take two bytes
                // and none.
                if ((code.size() - start) % 2)
                    code.push_back(0);
                x += literal;
            } else {
                // Only one or two pixels are left in the row here, too few for a literal stretch,
                // so they are coded as a run with two alternating indices: 3 then 7 becomes 02 37.
                const unsigned char second = literal > 1 ? indexAt(x + 1, y) : 0;
                code.insert(code.end(), {static_cast<unsigned char>(literal),
                                         static_cast<unsigned char>(indexAt(x, y) << 4 | second)});
                x += literal;
            }
        }
        code.insert(code.end(), {0, 0});
    }
    code.insert(code.end(), {0, 1});
    // 14 bytes of file header, 40 of picture header and 16 palette entries of 4 bytes; the pixel
    // code starts at 118. Fields not set below stay zero.
    std::vector<unsigned char> b(54 + 64, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 10, 54 + 64);
    put32(b, 14, 40);
    put32(b, 18, static_cast<uint32_t>(s.width));
    put32(b, 22, static_cast<uint32_t>(s.height));
    b[26] = 1;
    b[28] = 4;
    put32(b, 30, 2);
    put32(b, 34, static_cast<uint32_t>(code.size()));
    put32(b, 46, 16);
    // 0xRRGGBB written little-endian gives blue, green, red, zero, the order of a palette entry.
    // Entries past the colours used stay black.
    for (size_t i = 0; i < palette.size(); ++i)
        put32(b, 54 + 4 * i, palette[i]);
    b.insert(b.end(), code.begin(), code.end());
    put32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

// The same picture with its rows stored top row first, as a negative height says.
std::vector<unsigned char> topDown(std::vector<unsigned char> b) {
    const int32_t w = static_cast<int32_t>(u32(b, 18)), h = static_cast<int32_t>(u32(b, 22));
    // Holds for 24 bits a pixel only: 21 pixels are 63 bytes, rounded up to a stride of 64.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4, offset = u32(b, 10);
    // The rows are copied first, since the loop overwrites them in place and would otherwise read
    // rows it had already replaced.
    std::vector<unsigned char> rows(b.begin() + static_cast<long>(offset), b.end());
    for (int32_t r = 0; r < h; ++r)
        std::copy_n(rows.begin() + static_cast<long>(stride * static_cast<size_t>(h - 1 - r)),
                    stride,
                    b.begin() + static_cast<long>(offset + stride * static_cast<size_t>(r)));
    put32(b, 22, static_cast<uint32_t>(-h));
    return b;
}

struct Variant {
    std::string name;
    const Source* source;
    std::vector<unsigned char> file;
    Form expected;
    int tolerance; // 0: every channel exactly
};

// The order of the first entries matters: v[6], v[9] and v.back() below and variants()[4] in the
// loading test pick them by position, so a row inserted among them shifts what those mean.
std::vector<Variant> make() {
    std::vector<Variant> v;
    auto add = [&](const std::string& name, const Source& s, const std::string& options,
                   const std::string& format, Form expected, int tolerance = 0) {
        v.push_back(
            {name, &s, converted(s, options, format + ":" + name + ".bmp"), expected, tolerance});
    };
    add("1-bit", TWO, "-type Palette -compress none", "BMP3", {40, 1, 0});
    add("4-bit", FEW, "-type Palette -compress none", "BMP3", {40, 4, 0});
    add("4-bit-os2", FEW, "-type Palette", "BMP2", {12, 4, 0});
    add("8-bit", MANY, "-type Palette -compress none", "BMP3", {40, 8, 0});
    add("8-bit-rle", MANY, "-colors 256 -type Palette", "BMP3", {40, 8, 1});
    add("8-bit-os2", MANY, "-type Palette", "BMP2", {12, 8, 0});
    add("24-bit", MANY, "-type TrueColor", "BMP3", {40, 24, 0});
    add("24-bit-os2", MANY, "-type TrueColor", "BMP2", {12, 24, 0});
    add("24-bit-v5", MANY, "-type TrueColor", "BMP", {124, 24, 0});
    add("32-bit", MANY, "-type TrueColorAlpha -define bmp3:alpha=true", "BMP3", {40, 32, 0});
    add("32-bit-fields-alpha", TRANSLUCENT, "-type TrueColorAlpha -define bmp:subtype=ARGB8888",
        "BMP", {124, 32, 3});
    // 16 bits a pixel hold 5 or 6 bits a channel, and ImageMagick narrows by truncating:
    // within one 5-bit step of the source.
    add("16-bit-565", SIXTEEN, "-type TrueColor -define bmp:subtype=RGB565", "BMP", {124, 16, 3},
        8);
    add("16-bit-555", SIXTEEN, "-type TrueColor -define bmp:subtype=RGB555", "BMP", {124, 16, 3},
        8);
    // Forms ImageMagick does not write, made from what it wrote.
    std::vector<unsigned char> plain16 = v.back().file;
    put32(plain16, 30, 0); // 5-5-5 is what 16 bits without fields mean
    v.push_back({"16-bit-plain", &SIXTEEN, plain16, {124, 16, 0}, 8});
    std::vector<unsigned char> unused = v[9].file; // the fourth byte left zero: opaque
    // Rows of 32-bit pixels need no padding, so steps of four from the pixel offset meet every
    // fourth byte. MANY is opaque, so the decoder must read an alpha that is zero throughout as
    // 255.
    for (size_t i = u32(unused, 10) + 3; i < unused.size(); i += 4)
        unused[i] = 0;
    v.push_back({"32-bit-fourth-byte-zero", &MANY, unused, {40, 32, 0}, 0});
    v.push_back({"24-bit-top-down", &MANY, topDown(v[6].file), {40, 24, 0}, 0});
    std::vector<uint32_t> palette;
    for (size_t i = 0; i < FEW.rgba.size(); i += 4) {
        const uint32_t c =
            static_cast<uint32_t>(FEW.rgba[i]) << 16 | FEW.rgba[i + 1] << 8 | FEW.rgba[i + 2];
        if (std::find(palette.begin(), palette.end(), c) == palette.end())
            palette.push_back(c);
    }
    v.push_back({"4-bit-rle", &FEW, runLength4(FEW, palette), {40, 4, 2}, 0});
    return v;
}

// Written once for the whole run.
const std::vector<Variant>& variants() {
    static const std::vector<Variant> all = make();
    return all;
}

TEST(Bitmap, EveryVariantGivesThePixelsItWasWrittenFrom) {
    for (const Variant& v : variants()) {
        SCOPED_TRACE(v.name);
        const Form f = form(v.file);
        // The file is the form it is meant to be, or the row tests nothing.
        EXPECT_EQ(f.header, v.expected.header);
        EXPECT_EQ(f.bits, v.expected.bits);
        EXPECT_EQ(f.compression, v.expected.compression);
        Picture p;
        std::string reason;
        // ASSERT rather than EXPECT: comparing the pixels of a picture that failed or has another
        // size could index out of range. It ends the test at the first such variant.
        ASSERT_TRUE(decodeBitmap(v.file.data(), v.file.size(), 4096, p, reason)) << reason;
        ASSERT_EQ(p.width, v.source->width);
        ASSERT_EQ(p.height, v.source->height);
        int worst = 0, at = -1;
        for (size_t i = 0; i < p.rgba.size(); ++i) {
            // A full or empty channel survives any narrowing exactly.
            const unsigned char want = v.source->rgba[i];
            // A wrong value where 0 or 255 is wanted costs 1000 extra, beyond any tolerance used
            // here: 250 for 255 counts as 1005, whereas 132 for 140 counts as 8 and passes at 16
            // bits.
            const int d = std::abs(p.rgba[i] - want) +
                          (want == 0 || want == 255 ? 1000 * (p.rgba[i] != want) : 0);
            if (d > worst) {
                worst = d;
                at = static_cast<int>(i);
            }
        }
        // The message is evaluated only on failure; worst is then above zero and at has been set,
        // so its initial -1 never serves as an index.
        EXPECT_LE(worst, v.tolerance) << "pixel " << at / 4 << " channel " << at % 4 << ": "
                                      << int(p.rgba[static_cast<size_t>(at)]) << " for "
                                      << int(v.source->rgba[static_cast<size_t>(at)]);
    }
}

TEST(Bitmap, PicturesShorterThanTheirHeaderSaysAreRefused) {
    for (const Variant& v : variants()) {
        SCOPED_TRACE(v.name);
        const size_t offset = u32(v.file, 10);
        // Cut within the pixels, and just after the header.
        for (const size_t keep : {offset + (v.file.size() - offset) * 2 / 3, offset + 2}) {
            // For 576 bytes of pixels the first cut keeps 384 of them, the second two. Run-length
            // files must be refused as well, even though their rows have no fixed length.
            const std::vector<unsigned char> cut(v.file.begin(),
                                                 v.file.begin() + static_cast<long>(keep));
            Picture p;
            std::string reason;
            EXPECT_FALSE(decodeBitmap(cut.data(), cut.size(), 4096, p, reason)) << keep;
            EXPECT_NE(reason.find("shorter than its header says"), std::string::npos) << reason;
            EXPECT_TRUE(p.rgba.empty());
        }
    }
}

TEST(Bitmap, LoadingByNameTakesTheSameRoadAndSaysWhyNot) {
    const Variant& rle = variants()[4];
    writeFile("rle8.bmp", rle.file);
    Picture p;
    std::string reason;
    ASSERT_TRUE(loadPicture("rle8.bmp", 4096, p, reason)) << reason;
    EXPECT_EQ(p.rgba, MANY.rgba);
    // The limit applies to each side: 9 rows fit, 21 columns are one too many.
    EXPECT_FALSE(loadPicture("rle8.bmp", 20, p, reason));
    EXPECT_EQ(reason, "picture too large (21 x 9, at most 20 a side)");
    EXPECT_FALSE(loadPicture("nowhere.bmp", 4096, p, reason));
    EXPECT_EQ(reason, "No such file or directory");
}

} // namespace
