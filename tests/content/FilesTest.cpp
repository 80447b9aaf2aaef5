// The generated pictures and sounds as files: formats the game can load, puzzle pictures whose
// discs fit together and show a wrong turn, sounds that loop cleanly, and the same bytes on every
// run of the generator.
#include "design/Broadcast.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Bitmap {
    int width = 0, height = 0, bits = 0, compression = -1;
    std::vector<float> rgb; // top row first, 0..1

    float at(int x, int y, int c) const {
        return rgb[(static_cast<size_t>(y) * width + x) * 3 + c];
    }
    // Bilinear sample at pixel coordinates (centres at k + 0.5).
    float sample(double x, double y, int c) const {
        const double fx = std::clamp(x - 0.5, 0.0, width - 1.001);
        const double fy = std::clamp(y - 0.5, 0.0, height - 1.001);
        const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        const double tx = fx - ix, ty = fy - iy;
        const double top = at(ix, iy, c) * (1 - tx) + at(ix + 1, iy, c) * tx;
        const double bottom = at(ix, iy + 1, c) * (1 - tx) + at(ix + 1, iy + 1, c) * tx;
        return static_cast<float>(top * (1 - ty) + bottom * ty);
    }
};

std::vector<unsigned char> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bitmap readBmp(const fs::path& p) {
    Bitmap b;
    const auto d = readAll(p);
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M')
        return b;
    auto u32 = [&](size_t o) {
        return static_cast<uint32_t>(d[o] | d[o + 1] << 8 | d[o + 2] << 16 | d[o + 3] << 24);
    };
    const uint32_t offset = u32(10);
    b.width = static_cast<int>(u32(18));
    const int h = static_cast<int>(u32(22));
    b.height = std::abs(h);
    b.bits = d[28] | d[29] << 8;
    b.compression = static_cast<int>(u32(30));
    if (b.bits != 24 || b.compression != 0)
        return b;
    const size_t row = (static_cast<size_t>(b.width) * 3 + 3) & ~size_t(3);
    if (d.size() < offset + row * b.height)
        return b;
    b.rgb.resize(static_cast<size_t>(b.width) * b.height * 3);
    for (int y = 0; y < b.height; ++y) {
        const int fileRow = h > 0 ? b.height - 1 - y : y;
        for (int x = 0; x < b.width; ++x)
            for (int c = 0; c < 3; ++c)
                b.rgb[(static_cast<size_t>(y) * b.width + x) * 3 + c] =
                    d[offset + fileRow * row + x * 3 + (2 - c)] / 255.0f;
    }
    return b;
}

const fs::path textures = fs::path("resources") / "textures";
const fs::path audio = fs::path("resources") / "audio";

const std::vector<std::string> pictures = {
    "black-background", "zombie_1",  "zombie_2",  "zombie_3",  "solved_1", "pyramid",
    "pyramid_2",        "pyramid_3", "solution2", "riddle1",   "riddle2",  "riddle3",
    "riddleu",          "gameover",  "end",       "days_later"};

TEST(Pictures, AreTwentyFourBitBitmapsOfFiveHundredTwelveSquare) {
    std::vector<std::string> all = pictures;
    all.push_back("hudBackground");
    for (const std::string& name : all) {
        SCOPED_TRACE(name);
        const Bitmap b = readBmp(textures / (name + ".bmp"));
        EXPECT_EQ(b.bits, 24);
        EXPECT_EQ(b.compression, 0);
        EXPECT_EQ(b.width, 512);
        EXPECT_EQ(b.height, 512);
        ASSERT_FALSE(b.rgb.empty());
        // Not a blank panel: some contrast across the picture.
        float lo = 1, hi = 0;
        for (float v : b.rgb) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_GT(hi - lo, 0.15f);
    }
}

TEST(Pictures, HudPanelIsDarkButNotKeyedOut) {
    // The panel is drawn with opaque black as its transparent colour: a dark panel must stay
    // just off black to show at all.
    const Bitmap b = readBmp(textures / "hudBackground.bmp");
    ASSERT_FALSE(b.rgb.empty());
    double sum = 0;
    size_t black = 0;
    for (size_t i = 0; i < b.rgb.size(); i += 3) {
        sum += b.rgb[i] + b.rgb[i + 1] + b.rgb[i + 2];
        black += b.rgb[i] == 0 && b.rgb[i + 1] == 0 && b.rgb[i + 2] == 0;
    }
    EXPECT_LT(sum / b.rgb.size(), 0.25);
    EXPECT_EQ(black, 0u);
}

double meanDifference(const Bitmap& a, const Bitmap& b) {
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::fabs(a.rgb[i] - b.rgb[i]);
    return sum / a.rgb.size();
}

struct Puzzle {
    const char* whole;
    const char* middle;
    const char* inner;
    const char* solved;
};
const Puzzle puzzles[] = {{"zombie_1", "zombie_2", "zombie_3", "solved_1"},
                          {"pyramid", "pyramid_2", "pyramid_3", "solution2"}};

// The discs (radii 17, 10 and 5) each show their whole bitmap: the middle and inner bitmaps
// must be the middle of the whole picture enlarged 17/10 and 17/5 times, so that the discs
// line up into one picture.
TEST(Pictures, PuzzleDiscsCutFromOnePicture) {
    for (const Puzzle& p : puzzles) {
        SCOPED_TRACE(p.whole);
        const Bitmap whole = readBmp(textures / (std::string(p.whole) + ".bmp"));
        ASSERT_FALSE(whole.rgb.empty());
        const Bitmap solved = readBmp(textures / (std::string(p.solved) + ".bmp"));
        ASSERT_EQ(solved.rgb.size(), whole.rgb.size());
        EXPECT_LT(meanDifference(whole, solved), 1e-6) << "the solved plate shows the picture";
        for (auto [name, zoom] : {std::pair{p.middle, 17.0 / 10}, std::pair{p.inner, 17.0 / 5}}) {
            SCOPED_TRACE(name);
            const Bitmap part = readBmp(textures / (std::string(name) + ".bmp"));
            ASSERT_EQ(part.width, 512);
            double sum = 0;
            size_t count = 0;
            for (int y = 0; y < 512; y += 2)
                for (int x = 0; x < 512; x += 2) {
                    const double dx = x + 0.5 - 256, dy = y + 0.5 - 256;
                    if (dx * dx + dy * dy > 250.0 * 250.0)
                        continue; // only the disc's face shows
                    for (int c = 0; c < 3; ++c)
                        sum += std::fabs(part.at(x, y, c) -
                                         whole.sample(256 + dx / zoom, 256 + dy / zoom, c));
                    count += 3;
                }
            EXPECT_LT(sum / count, 0.05) << "the disc's bitmap is not the middle of the picture";
        }
    }
}

// A ring turned a quarter, half or three quarters must look plainly wrong: inside each ring
// the picture differs strongly from itself turned.
TEST(Pictures, EveryWrongTurnOfARingShows) {
    const double rings[][2] = {
        {0, 256 * 5 / 17.0}, {256 * 5 / 17.0, 256 * 10 / 17.0}, {256 * 10 / 17.0, 250}};
    for (const Puzzle& p : puzzles) {
        const Bitmap b = readBmp(textures / (std::string(p.whole) + ".bmp"));
        ASSERT_FALSE(b.rgb.empty());
        for (const auto& ring : rings)
            for (int turn = 1; turn < 4; ++turn) {
                double sum = 0;
                size_t count = 0;
                for (int y = 0; y < 512; ++y)
                    for (int x = 0; x < 512; ++x) {
                        const double dx = x + 0.5 - 256, dy = y + 0.5 - 256;
                        const double r = std::sqrt(dx * dx + dy * dy);
                        if (r < ring[0] || r >= ring[1])
                            continue;
                        // The pixel a turn of `turn` quarters brings here.
                        double sx = dx, sy = dy;
                        for (int k = 0; k < turn; ++k) {
                            const double t = sx;
                            sx = -sy;
                            sy = t;
                        }
                        for (int c = 0; c < 3; ++c)
                            sum += std::fabs(b.at(x, y, c) - b.sample(256 + sx, 256 + sy, c));
                        count += 3;
                    }
                EXPECT_GT(sum / count, 0.12)
                    << p.whole << ": ring " << ring[0] << ".." << ring[1] << " turned " << turn
                    << " quarter(s) looks too much like the picture";
            }
    }
}

struct Wave {
    SF_INFO info{};
    std::vector<float> samples;
    bool ok = false;
};

Wave readWave(const fs::path& p) {
    Wave w;
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, &w.info);
    if (!f)
        return w;
    w.samples.resize(static_cast<size_t>(w.info.frames * w.info.channels));
    const sf_count_t n = sf_readf_float(f, w.samples.data(), w.info.frames);
    sf_close(f);
    w.ok = n == w.info.frames;
    return w;
}

double seconds(const Wave& w) {
    return static_cast<double>(w.info.frames) / w.info.samplerate;
}

TEST(Sounds, AreSixteenBitMonoWaveFilesThatPlay) {
    for (const char* name : {"background", "tolmer__rip_tear_FLESH_", "mallowby__Zombieme",
                             "Brisken_zombie_news_slower", "gameover"}) {
        SCOPED_TRACE(name);
        const Wave w = readWave(audio / (std::string(name) + ".wav"));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // Mono above all for the two positioned sounds, which could not be placed otherwise.
        EXPECT_EQ(w.info.channels, 1);
        EXPECT_TRUE(w.info.samplerate == 22050 || w.info.samplerate == 44100);
        EXPECT_GT(seconds(w), 2.0);
        double energy = 0;
        float peak = 0;
        for (float v : w.samples) {
            energy += v * v;
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_GT(std::sqrt(energy / w.samples.size()), 0.03) << "too quiet";
        EXPECT_LT(peak, 0.999f) << "clipped";
    }
}

TEST(Sounds, BroadcastLastsAsLongAsTheEndingPlaysIt) {
    const Wave w = readWave(audio / "Brisken_zombie_news_slower.wav");
    ASSERT_TRUE(w.ok);
    EXPECT_GE(seconds(w), 20.0);
    EXPECT_LE(seconds(w), 25.0);
    // The ending stops it 22.7 s in; a shorter file would start over just before that.
    EXPECT_GT(seconds(w), 22.7);
    // Speech throughout the middle: no stretch of a second or more without sound.
    const int window = w.info.samplerate / 4;
    int quiet = 0, longestQuiet = 0;
    for (size_t i = static_cast<size_t>(1.5 * w.info.samplerate);
         i + window < static_cast<size_t>(20.0 * w.info.samplerate); i += window) {
        double e = 0;
        for (int k = 0; k < window; ++k)
            e += w.samples[i + k] * w.samples[i + k];
        quiet = std::sqrt(e / window) < 0.03 ? quiet + 1 : 0;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    EXPECT_LT(longestQuiet, 4);
}

// The captions show each line of the broadcast for its span: the words start as the line comes up
// and the line before has ended by then.
TEST(Sounds, TheBroadcastSpeaksEachLineAsItsCaptionComesUp) {
    const Wave w = readWave(audio / "Brisken_zombie_news_slower.wav");
    ASSERT_TRUE(w.ok);
    const auto loudness = [&w](unsigned from, unsigned to) { // milliseconds into the sound
        const size_t a = static_cast<size_t>(from) * w.info.samplerate / 1000;
        const size_t b = static_cast<size_t>(to) * w.info.samplerate / 1000;
        double e = 0;
        for (size_t i = a; i < b; ++i)
            e += w.samples[i] * w.samples[i];
        return std::sqrt(e / static_cast<double>(b - a));
    };
    for (const broadcast::Line& line : broadcast::LINES) {
        SCOPED_TRACE(line.text);
        EXPECT_LT(loudness(line.start - 150, line.start), 0.03) << "quiet just before";
        EXPECT_GT(loudness(line.start, line.start + 150), 0.05) << "spoken from the start";
    }
}

TEST(Sounds, LoopWithoutAClick) {
    // The ambience loops continuously: its end must run on into its start like any other pair
    // of neighbouring samples.
    {
        const Wave w = readWave(audio / "background.wav");
        ASSERT_TRUE(w.ok);
        double steps = 0;
        for (size_t i = 1; i < w.samples.size(); ++i)
            steps += std::fabs(w.samples[i] - w.samples[i - 1]);
        const double typical = steps / (w.samples.size() - 1);
        const double seam = std::fabs(w.samples.front() - w.samples.back());
        EXPECT_LT(seam, 4 * typical + 1e-4) << "typical step " << typical;
    }
    // The other looping sounds start and end in silence.
    for (const char* name : {"tolmer__rip_tear_FLESH_", "mallowby__Zombieme", "gameover",
                             "Brisken_zombie_news_slower"}) {
        SCOPED_TRACE(name);
        const Wave w = readWave(audio / (std::string(name) + ".wav"));
        ASSERT_TRUE(w.ok);
        EXPECT_LT(std::fabs(w.samples.front()), 0.01);
        EXPECT_LT(std::fabs(w.samples.back()), 0.01);
    }
}

// The generator run again writes the very same bytes as the build did.
TEST(Generator, WritesTheSameBytesEveryRun) {
    const fs::path out =
        fs::temp_directory_path() / ("quorvel_assetgen_" + std::to_string(getpid()));
    fs::remove_all(out);
    const std::string command = std::string("'") + QUORVEL_ASSETGEN + "' '" + out.string() +
                                "/run' '" + QUORVEL_ESPEAK + "' '" + QUORVEL_SOX + "' '" +
                                out.string() + "/scratch'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    size_t compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out / "run")) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), out / "run");
        SCOPED_TRACE(relative.string());
        ASSERT_TRUE(fs::exists(relative)) << "the build did not write it";
        EXPECT_TRUE(readAll(entry.path()) == readAll(relative)) << "different bytes";
        ++compared;
    }
    // As many as the build made: the level and its bitmaps, the pictures, the sounds.
    size_t made = 0;
    for (const auto& entry : fs::recursive_directory_iterator(".")) {
        const fs::path extension = entry.path().extension();
        made += entry.is_regular_file() &&
                (extension == ".X" || extension == ".bmp" || extension == ".wav");
    }
    EXPECT_GE(made, 10u + 17u + 5u);
    EXPECT_EQ(compared, made);
    fs::remove_all(out);
}

} // namespace
