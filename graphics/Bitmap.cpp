/*
 * Turns a picture file into rows of 8-bit RGBA pixels, top row first, decoding BMP here and
 * leaving other formats to stb_image. loadPicture reads the whole file into memory and picks the
 * path by its first two bytes. For a BMP, readHeader checks the header and brings its variants to
 * one form, then Decoder builds the palette and writes the pixels from plain rows or run-length
 * codes. Sides are checked against maxSide before the pixels are decoded. A failure returns false
 * with a reason and leaves the output picture empty.
 */
#include "graphics/Bitmap.h"

#include <stb_image.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// No picture of the game comes near it; a larger file is not a picture the game can hold.
constexpr long MAX_FILE = 256L << 20;

// The values are those of the header's compression field. OS/2 2.x headers give 3 another meaning,
// so readHeader refuses it there.
enum Compression : uint32_t {
    PLAIN = 0,
    RLE8 = 1,
    RLE4 = 2,
    BITFIELDS = 3,
    ALPHABITFIELDS = 6,
};

// Putting the bytes together one at a time reads little-endian values on any host and at any
// alignment.
uint16_t u16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The parameters are long long so that callers' smaller integers convert to what %lld expects.
// Text beyond 159 characters is cut.
std::string text(const char* format, long long a, long long b, long long c = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

std::string shorter(size_t have, size_t need) {
    return text("picture shorter than its header says (%lld of %lld bytes)",
                static_cast<long long>(have), static_cast<long long>(need));
}

// One colour channel held in a bit field of a pixel, widened to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t top = 0; // the field's largest value

    // The mask 0x03E0 gives shift 5 and top 31. A zero mask leaves early, because its 32 trailing
    // zeros would make the shift undefined.
    explicit Channel(uint32_t mask_ = 0) : mask(mask_) {
        if (!mask)
            return;
        shift = std::countr_zero(mask);
        top = mask >> shift;
    }
    unsigned char operator()(uint32_t pixel, unsigned char absent) const {
        if (!mask)
            return absent;
        // The product needs 64 bits, as a field may be up to 32 bits wide. Adding half of top
        // rounds to nearest: 16 in a 5-bit field gives (4080 + 15) / 31 = 132.
        const uint64_t v = (pixel & mask) >> shift;
        return static_cast<unsigned char>((v * 255 + top / 2) / top);
    }
};

// The header in one form for all variants. Once readHeader succeeds, height is not negative and
// topDown holds the row order.
struct Header {
    int64_t width = 0, height = 0;
    bool topDown = false;
    int bits = 0;
    uint32_t compression = PLAIN;
    // paletteAt counts from the start of the file once readHeader is done; paletteEntry is in
    // bytes.
    size_t paletteAt = 0, paletteEntry = 4, paletteCount = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha
    bool haveMasks = false;
};

bool readHeader(const unsigned char* d, size_t n, Header& h, std::string& reason) {
    // The 14-byte file header and the 4-byte size of the next header must be there before that
    // size can be read.
    if (n < 18) {
        reason = shorter(n, 18);
        return false;
    }
    const uint32_t size = u32(d + 14);
    if (size < 12 || size > 1024 || (size > 12 && size < 16)) {
        reason = "damaged picture (unknown header)";
        return false;
    }
    if (n < 14 + static_cast<size_t>(size)) {
        reason = shorter(n, 14 + size);
        return false;
    }
    const unsigned char* info = d + 14;
    bool os2 = false;
    if (size == 12) {
        // The OS/2 1.x header: 16-bit sides, three bytes a palette entry.
        h.width = u16(info + 4);
        h.height = u16(info + 6);
        h.bits = u16(info + 10);
        h.paletteEntry = 3;
    } else {
        // Later headers share their first fields; shorter OS/2 2.x headers leave the rest zero.
        unsigned char field[64] = {};
        // Copying at most 64 bytes over zeros makes absent fields harmless: a 16-byte header reads
        // as PLAIN with a palette count of 0, which becomes the full palette below.
        std::memcpy(field, info, std::min<size_t>(size, sizeof field));
        h.width = static_cast<int32_t>(u32(field + 4));
        h.height = static_cast<int32_t>(u32(field + 8));
        h.bits = u16(field + 14);
        h.compression = u32(field + 16);
        h.paletteCount = u32(field + 32);
        os2 = size == 16 || size == 64;
        if (h.compression == BITFIELDS || h.compression == ALPHABITFIELDS) {
            if (os2) {
                reason = "picture in an unsupported compression (OS/2 Huffman or RLE24)";
                return false;
            }
            h.haveMasks = true;
            // Headers of 52 bytes or more hold the masks themselves, at offset 40, and from 56
            // bytes on also the alpha mask.
            if (size >= 52) {
                for (int i = 0; i < (size >= 56 ? 4 : 3); ++i)
                    h.masks[i] = u32(field + 40 + 4 * i);
            } else {
                // The masks follow a 40-byte header, before the palette.
                const int count = h.compression == ALPHABITFIELDS ? 4 : 3;
                if (n < 14 + size + 4u * count) {
                    reason = shorter(n, 14 + size + 4u * count);
                    return false;
                }
                for (int i = 0; i < count; ++i)
                    h.masks[i] = u32(info + size + 4 * i);
                // Only the length of the masks for now; the header's own length is added below. A
                // 40-byte header with three masks puts the palette at 12 + 54 = 66.
                h.paletteAt = 4u * count;
            }
        }
    }
    h.paletteAt += 14 + size;
    // A negative height marks rows stored from the top down. In 64 bits even -2147483648 can be
    // negated, and decodeBitmap then refuses it as too large.
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    const bool paletted = h.bits == 1 || h.bits == 4 || h.bits == 8;
    // Run-length coding goes only with its own depth, and bit masks only with 16 or 32 bits.
    const bool valid =
        (paletted && (h.compression == PLAIN || (h.compression == RLE8 && h.bits == 8) ||
                      (h.compression == RLE4 && h.bits == 4))) ||
        ((h.bits == 16 || h.bits == 32) && (h.compression == PLAIN || h.compression == BITFIELDS ||
                                            h.compression == ALPHABITFIELDS)) ||
        (h.bits == 24 && h.compression == PLAIN);
    if (!valid) {
        reason = text("picture in an unsupported form (%lld bits, compression %lld)", h.bits,
                      h.compression);
        return false;
    }
    if (paletted) {
        // A count of 0 means a full palette, and larger counts are cut to it, so the count stays
        // within Decoder's 256 entries.
        const size_t full = size_t{1} << h.bits;
        if (h.paletteCount == 0 || h.paletteCount > full)
            h.paletteCount = full;
        // An OS/2 1.x palette may be cut short by where the pixels begin.
        const size_t offset = u32(d + 10);
        // With the palette at 26 and the pixels at 50, only (50 - 26) / 3 = 8 entries are taken.
        if (size == 12 && offset > h.paletteAt)
            h.paletteCount = std::min(h.paletteCount, (offset - h.paletteAt) / 3);
        // Decoder's constructor reads the palette without checks of its own, so all of it must lie
        // within the file.
        if (h.paletteAt + h.paletteCount * h.paletteEntry > n) {
            reason = shorter(n, h.paletteAt + h.paletteCount * h.paletteEntry);
            return false;
        }
    } else {
        h.paletteCount = 0;
    }
    return true;
}

// Writes one picture from a checked header. It keeps references to the header and the picture, so
// both must outlive it, and the picture's rgba must have its full size before any pixel is
// written.
class Decoder {
    const Header& h;
    Picture& out;
    unsigned char palette[256][4] = {};

public:
    Decoder(const Header& header, const unsigned char* d, Picture& picture)
        : h(header), out(picture) {
        for (size_t i = 0; i < h.paletteCount; ++i) {
            const unsigned char* p = d + h.paletteAt + i * h.paletteEntry;
            // The file stores blue, green, red; a fourth byte, where there is one, is not used.
            palette[i][0] = p[2];
            palette[i][1] = p[1];
            palette[i][2] = p[0];
            palette[i][3] = 255;
        }
        // Entries the file does not give are opaque black.
        for (size_t i = h.paletteCount; i < 256; ++i)
            palette[i][3] = 255;
    }
    // The pixel at column x of the file's row r.
    unsigned char* pixel(int64_t x, int64_t r) {
        // Unless topDown is set the file begins with the bottom row: at height 3, file row 0 is
        // picture row 2.
        const int64_t y = h.topDown ? r : h.height - 1 - r;
        return &out.rgba[static_cast<size_t>((y * h.width + x) * 4)];
    }
    // Positions outside the picture are ignored, so run-length data may run past a row's end or
    // jump too far without writing out of bounds.
    void index(int64_t x, int64_t r, unsigned i) {
        if (x >= 0 && x < h.width && r >= 0 && r < h.height)
            std::memcpy(pixel(x, r), palette[i & 0xFF], 4);
    }

    bool plain(const unsigned char* data, size_t have, std::string& reason) {
        const uint64_t rowBits = static_cast<uint64_t>(h.width) * h.bits;
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so the stride is 16
        // although the pixels fill 15.
        const uint64_t stride = (rowBits + 31) / 32 * 4;
        // The last row's padding may be left out.
        const uint64_t need = stride * static_cast<uint64_t>(h.height - 1) + (rowBits + 7) / 8;
        if (have < need) {
            reason = shorter(have, need);
            return false;
        }
        // Defaults when the header gives no masks: 5 bits a colour in 16-bit pixels, 8 bits a
        // channel in 32-bit ones.
        uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
        if (h.bits == 32)
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000;
        if (h.haveMasks)
            std::copy(h.masks, h.masks + 4, masks);
        // A mask left at zero makes its channel absent: colours then read 0 and alpha 255.
        const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
        bool anyAlpha = false;
        for (int64_t r = 0; r < h.height; ++r) {
            const unsigned char* row = data + stride * static_cast<uint64_t>(r);
            for (int64_t x = 0; x < h.width; ++x) {
                switch (h.bits) {
                case 1:
                case 4:
                case 8: {
                    const uint64_t bit = static_cast<uint64_t>(x) * h.bits;
                    // The leftmost pixel sits in the highest bits. In a 4-bit row, x = 3 starts at
                    // bit 12, so it is byte 1 with shift 0, the low half.
                    const unsigned shift = 8 - h.bits - bit % 8;
                    index(x, r, (row[bit / 8] >> shift) & ((1u << h.bits) - 1));
                    break;
                }
                case 24: {
                    unsigned char* p = pixel(x, r);
                    const unsigned char* s = row + x * 3;
                    p[0] = s[2];
                    p[1] = s[1];
                    p[2] = s[0];
                    p[3] = 255;
                    break;
                }
                default: {
                    const uint32_t v = h.bits == 16 ? u16(row + x * 2) : u32(row + x * 4);
                    unsigned char* p = pixel(x, r);
                    p[0] = red(v, 0);
                    p[1] = green(v, 0);
                    p[2] = blue(v, 0);
                    p[3] = alpha(v, 255);
                    anyAlpha |= p[3] != 0;
                }
                }
            }
        }
        // Many programs leave the fourth byte of 32-bit pixels zero: such a picture is opaque.
        if (h.bits == 32 && !anyAlpha)
            for (size_t i = 3; i < out.rgba.size(); i += 4)
                out.rgba[i] = 255;
        return true;
    }

    // Runs of one index (or, in 4-bit pictures, two alternating ones), literal stretches, and
    // escapes for the end of a row, the end of the picture and a jump ahead.
    bool runLength(const unsigned char* data, size_t have, std::string& reason) {
        const bool four = h.compression == RLE4;
        int64_t x = 0, r = 0;
        size_t at = 0;
        // Advances x even past the row's end, where index drops the pixel; only an escape starts a
        // new row.
        auto put = [&](unsigned i) { index(x++, r, i); };
        while (r < h.height) {
            // at never passes have, so this unsigned difference cannot wrap. Data that ends here
            // leads to the check of finished rows after the loop.
            if (have - at < 2)
                break;
            const unsigned count = data[at], value = data[at + 1];
            at += 2;
            if (count > 0) {
                // In RLE4 the two halves of the byte take turns: count 5 with value 0x12 gives 1,
                // 2, 1, 2, 1.
                for (unsigned k = 0; k < count; ++k)
                    put(four ? (k % 2 ? value & 0xF : value >> 4) : value);
                continue;
            }
            if (value == 0) {
                x = 0;
                ++r;
            } else if (value == 1) {
                // The rest of the picture may be left out; it keeps the colour decodeBitmap filled
                // in beforehand.
                return true;
            } else if (value == 2) {
                if (have - at < 2)
                    break;
                // Jumps go only right and onward in file order, as both bytes are unsigned.
                x += data[at];
                r += data[at + 1];
                at += 2;
            } else {
                // Literal stretches are padded to an even length: 5 four-bit indices take 3 bytes
                // and are followed by one of padding.
                const size_t bytes = four ? (value + 1) / 2 : value;
                const size_t padded = bytes + bytes % 2;
                if (have - at < bytes)
                    break;
                for (unsigned k = 0; k < value; ++k) {
                    const unsigned char b = data[at + (four ? k / 2 : k)];
                    put(four ? (k % 2 ? b & 0xF : b >> 4) : b);
                }
                // The padding byte may be missing at the very end of the data; the limit keeps at
                // from passing have.
                at += std::min(padded, have - at);
            }
        }
        // Every row was ended, though the end of the picture was not marked.
        if (r >= h.height)
            return true;
        reason = text("picture shorter than its header says (its coded rows stop at %lld of "
                      "%lld)",
                      r, h.height);
        return false;
    }
};

} // namespace

bool isBitmap(const unsigned char* data, size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

// Decodes a whole BMP file held in memory. The header, the sides and the pixel offset are all
// checked before the pixel buffer gets its size.
bool decodeBitmap(const unsigned char* d, size_t n, int maxSide, Picture& out,
                  std::string& reason) {
    out = Picture{};
    if (!isBitmap(d, n)) {
        reason = "not a bitmap";
        return false;
    }
    Header h;
    if (!readHeader(d, n, h, reason))
        return false;
    if (h.width > maxSide || h.height > maxSide) {
        reason = text("picture too large (%lld x %lld, at most %lld a side)", h.width, h.height,
                      maxSide);
        return false;
    }
    if (h.width <= 0 || h.height <= 0) {
        reason = text("empty picture (%lld x %lld)", h.width, h.height);
        return false;
    }
    const size_t offset = u32(d + 10);
    // At least one byte must follow the offset, which also keeps n - offset from wrapping below.
    if (offset >= n) {
        reason = shorter(n, offset + 1);
        return false;
    }
    out.width = static_cast<int>(h.width);
    out.height = static_cast<int>(h.height);
    Decoder decoder(h, d, out);
    // Pixels a coded picture skips take the first palette colour.
    out.rgba.resize(static_cast<size_t>(h.width * h.height) * 4);
    if (h.compression == RLE8 || h.compression == RLE4) {
        for (int64_t r = 0; r < h.height; ++r)
            for (int64_t x = 0; x < h.width; ++x)
                decoder.index(x, r, 0);
    }
    const bool ok = h.compression == RLE8 || h.compression == RLE4
                        ? decoder.runLength(d + offset, n - offset, reason)
                        : decoder.plain(d + offset, n - offset, reason);
    // Rows decoded before the failure are thrown away, so no caller sees half a picture.
    if (!ok)
        out = Picture{};
    return ok;
}

bool loadPicture(const char* path, int maxSide, Picture& out, std::string& reason) {
    out = Picture{};
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0 &&
           bytes.size() + got <= static_cast<size_t>(MAX_FILE))
        bytes.insert(bytes.end(), chunk, chunk + got);
    // At the end of the file the last read returns 0. A count above 0 means the loop stopped
    // because that chunk would have passed MAX_FILE.
    const bool tooLong = got > 0;
    std::fclose(f);
    if (tooLong) {
        reason = "file too large for a picture";
        return false;
    }
    if (isBitmap(bytes.data(), bytes.size()))
        return decodeBitmap(bytes.data(), bytes.size(), maxSide, out, reason);
    // Other formats: the header's size is checked before anything is decoded.
    int w = 0, h = 0, channels = 0;
    // MAX_FILE is 256 MiB, so the size fits the int that stb_image takes.
    const int size = static_cast<int>(bytes.size());
    // If the header cannot be read here, nothing is reported yet; the load below fails as well and
    // supplies the reason.
    if (stbi_info_from_memory(bytes.data(), size, &w, &h, &channels) &&
        (w > maxSide || h > maxSide)) {
        reason = text("picture too large (%lld x %lld, at most %lld a side)", w, h, maxSide);
        return false;
    }
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own number.
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), size, &w, &h, &channels, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        reason = why ? why : "unreadable";
        return false;
    }
    if (w <= 0 || h <= 0) {
        stbi_image_free(pixels);
        reason = text("empty picture (%lld x %lld)", w, h);
        return false;
    }
    out.width = w;
    out.height = h;
    // The cast comes first so that the product is taken in size_t and not in int. The picture gets
    // its own copy, after which stb_image's buffer must be freed.
    out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}
