#include "Sounds.h"

#include "Canvas.h"
#include "Pictures.h"
#include "core/SoundFiles.h"
#include "design/Broadcast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace assetgen {

namespace {

constexpr int rate = 22050;
constexpr double pi = 3.14159265358979323846;

using Samples = std::vector<double>;

bool writeWav(const std::string& path, const Samples& s) {
    std::vector<uint8_t> out;
    out.reserve(44 + s.size() * 2);
    auto put16 = [&](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(t[i]));
    };
    const uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
    tag("RIFF");
    put32(36 + bytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(bytes);
    for (double v : s) {
        const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        put16(static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(q))));
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

// Reads a 16-bit PCM mono wave file at `rate` (what espeak-ng and our sox call produce).
bool readWav(const std::string& path, Samples& s) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> d;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        d.insert(d.end(), buf, buf + n);
    std::fclose(f);
    auto u16 = [&](size_t o) { return static_cast<uint32_t>(d[o] | (d[o + 1] << 8)); };
    auto u32 = [&](size_t o) { return u16(o) | (u16(o + 2) << 16); };
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 ||
        std::memcmp(d.data() + 8, "WAVE", 4) != 0)
        return false;
    bool formatOk = false;
    for (size_t o = 12; o + 8 <= d.size();) {
        const uint32_t len = u32(o + 4);
        if (std::memcmp(d.data() + o, "fmt ", 4) == 0 && o + 24 <= d.size())
            formatOk =
                u16(o + 8) == 1 && u16(o + 10) == 1 && u32(o + 12) == rate && u16(o + 22) == 16;
        if (std::memcmp(d.data() + o, "data", 4) == 0) {
            if (!formatOk)
                return false;
            // espeak-ng leaves the data length open when it writes to a file; take what is there.
            const size_t end = std::min(d.size(), o + 8 + (len == 0xFFFFFFFF ? d.size() : len));
            s.clear();
            for (size_t p = o + 8; p + 1 < end; p += 2)
                s.push_back(static_cast<int16_t>(u16(p)) / 32768.0);
            return true;
        }
        o += 8 + len + (len & 1);
    }
    return false;
}

// Runs a program with arguments, no shell; true when it exits with 0.
bool run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void normalise(Samples& s, double peak) {
    double m = 1e-9;
    for (double v : s)
        m = std::max(m, std::fabs(v));
    for (double& v : s)
        v *= peak / m;
}

// Fades the first and last `seconds` so a one-shot sound starts and ends in silence.
void fadeEnds(Samples& s, double seconds) {
    const size_t n = std::min(s.size() / 2, static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < n; ++i) {
        const double g = 0.5 - 0.5 * std::cos(pi * static_cast<double>(i) / static_cast<double>(n));
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

// A two-pole resonant band-pass filter (constant peak gain).
struct Resonator {
    double a1 = 0, a2 = 0, b0 = 0, y1 = 0, y2 = 0, x1 = 0, x2 = 0;
    void tune(double freq, double q) {
        const double w = 2 * pi * freq / rate, alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        b0 = alpha / a0;
        a1 = -2 * std::cos(w) / a0;
        a2 = (1 - alpha) / a0;
    }
    double step(double x) {
        const double y = b0 * x - b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

double noise(Random& rnd) {
    return rnd.range(-1, 1);
}

// ---- "background.wav": machinery hum, air in the ducts and distant drips. Every component
// repeats exactly over the loop's length (frequencies are whole multiples of 1/length, the noise
// is filtered around the loop, the drips wrap round), so the loop has no seam.
Samples background() {
    const int seconds = 12;
    const size_t n = static_cast<size_t>(seconds) * rate;
    Samples s(n, 0.0);
    Random rnd(101);
    // Air handling: low-passed noise, filtered twice round the loop so it starts where it ends.
    Samples white(n);
    for (double& v : white)
        v = noise(rnd);
    double lp = 0, lp2 = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i) {
            lp += 0.02 * (white[i] - lp);
            lp2 += 0.02 * (lp - lp2);
            if (pass == 1)
                s[i] += 1.6 * lp2;
        }
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Mains hum and its harmonics, swelling slowly with the machines' load.
        const double swell = 1 + 0.25 * std::sin(2 * pi * t * 2 / seconds);
        double hum = 0.30 * std::sin(2 * pi * 50 * t) + 0.22 * std::sin(2 * pi * 100 * t + 0.5) +
                     0.10 * std::sin(2 * pi * 150 * t + 1.1) + 0.05 * std::sin(2 * pi * 200 * t);
        // A compressor's slow beat: 0.5 Hz pulses on 75 Hz.
        const double pulse = std::pow(0.5 + 0.5 * std::sin(2 * pi * 0.5 * t), 6);
        hum += 0.12 * pulse * std::sin(2 * pi * 75 * t);
        s[i] += hum * swell;
    }
    // Drips: short rising plinks with a faint echo off the tiles.
    const double dripTimes[] = {0.7, 2.9, 3.4, 6.1, 8.8, 10.3, 11.6};
    for (double start : dripTimes) {
        const double f0 = rnd.range(900, 1400);
        for (int echo = 0; echo < 3; ++echo) {
            const double gain = 0.35 * std::pow(0.3, echo);
            const size_t at = static_cast<size_t>((start + echo * 0.11) * rate);
            for (size_t k = 0; k < static_cast<size_t>(0.08 * rate); ++k) {
                const double t = static_cast<double>(k) / rate;
                const double f = f0 * (1 + 6 * t);
                s[(at + k) % n] += gain * std::exp(-t * 60) * std::sin(2 * pi * f * t);
            }
        }
    }
    normalise(s, 0.5);
    return s;
}

// ---- "tolmer__rip_tear_FLESH_.wav": wet tearing in bursts, with pauses between.
Samples tearing() {
    const size_t n = static_cast<size_t>(6.5 * rate);
    Samples s(n, 0.0);
    Random rnd(202);
    struct Burst {
        double start, length;
    };
    const Burst bursts[] = {{0.25, 0.9}, {1.9, 0.5}, {2.6, 1.1}, {4.7, 0.7}};
    for (const Burst& b : bursts) {
        Resonator rip, squelch;
        const size_t at = static_cast<size_t>(b.start * rate);
        const size_t len = static_cast<size_t>(b.length * rate);
        double crackle = 0;
        for (size_t k = 0; k < len && at + k < n; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(len);
            // The tear rises in pitch as it runs, in fits and starts.
            rip.tune(900 + 2200 * t + 300 * std::sin(60 * t), 3);
            squelch.tune(220 + 140 * std::sin(9 * pi * t), 6);
            const double envelope = std::sin(pi * t) * (0.6 + 0.4 * std::sin(2 * pi * 11 * t));
            if (rnd.uniform() < 0.004)
                crackle = 1;
            crackle *= 0.97;
            const double grit = noise(rnd) * (0.5 + crackle);
            s[at + k] += envelope * (1.4 * rip.step(grit) + 2.5 * squelch.step(noise(rnd)));
        }
    }
    normalise(s, 0.8);
    fadeEnds(s, 0.02);
    return s;
}

// A voiced sound: band-limited glottal pulses through vowel formants.
void voice(Samples& s, double start, double length, double pitchFrom, double pitchTo, double growl,
           Random& rnd) {
    Resonator f1, f2, f3;
    const size_t at = static_cast<size_t>(start * rate), len = static_cast<size_t>(length * rate);
    double phase = 0;
    for (size_t k = 0; k < len && at + k < s.size(); ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(len);
        const double sec = static_cast<double>(k) / rate;
        const double pitch = (pitchFrom + (pitchTo - pitchFrom) * t) *
                             (1 + 0.03 * std::sin(2 * pi * 5 * sec)) * (1 + 0.01 * noise(rnd));
        phase += pitch / rate;
        phase -= std::floor(phase);
        double src = 0;
        for (int h = 1; h * pitch < 3500; ++h)
            src += std::sin(2 * pi * h * phase) / h;
        src *= 1 + growl * std::sin(2 * pi * 31 * sec); // rough, rattling throat
        src += 0.15 * noise(rnd);                       // breath
        // The mouth opens from "oo" to "ah" and closes again.
        const double open = std::sin(pi * t);
        f1.tune(350 + 400 * open, 5);
        f2.tune(800 + 400 * open, 6);
        f3.tune(2500, 8);
        const double attack = std::min(1.0, sec / 0.35);
        const double release = std::min(1.0, (length - sec) / 0.6);
        s[at + k] += attack * release * (f1.step(src) + 0.6 * f2.step(src) + 0.2 * f3.step(src));
    }
}

// ---- "mallowby__Zombieme.wav": two moans with a pause.
Samples moans() {
    Samples s(static_cast<size_t>(7.5 * rate), 0.0);
    Random rnd(303);
    voice(s, 0.2, 2.8, 118, 84, 0.3, rnd);
    voice(s, 4.0, 3.1, 96, 70, 0.6, rnd);
    normalise(s, 0.8);
    fadeEnds(s, 0.02);
    return s;
}

// ---- "gameover.wav": a low boom and a dark, dissonant chord fading out; ends in silence so the
// loop restarts cleanly.
Samples gameOver() {
    const double seconds = 6;
    Samples s(static_cast<size_t>(seconds * rate), 0.0);
    Random rnd(404);
    const double chord[] = {55.0, 65.41, 77.78, 82.41 * 1.0};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double boomPitch = 45 * std::exp(-t * 1.5) + 30;
        double v = 0.9 * std::exp(-t * 2.2) * std::sin(2 * pi * boomPitch * t);
        const double swell = std::min(1.0, t / 0.4) * std::exp(-t * 0.55);
        for (double f : chord)
            for (int h = 1; h <= 6; ++h)
                v += swell * 0.12 / h * std::sin(2 * pi * f * h * t * (1 + 0.002 * h));
        // A high, thin cluster shivering above.
        v += 0.05 * swell * std::sin(2 * pi * 622.25 * t) * (1 + 0.5 * std::sin(2 * pi * 6 * t));
        v += 0.04 * swell * std::sin(2 * pi * 659.26 * t);
        s[i] = v + 0.01 * swell * noise(rnd);
    }
    normalise(s, 0.85);
    fadeEnds(s, 0.05);
    return s;
}

// Cuts the near-silence espeak-ng leaves before and after the words, so that a line is heard from
// the moment its caption comes up.
void trimSilence(Samples& s) {
    constexpr double quiet = 0.01;
    size_t first = 0, last = s.size();
    while (first < last && std::fabs(s[first]) < quiet)
        ++first;
    while (last > first && std::fabs(s[last - 1]) < quiet)
        --last;
    s = Samples(s.begin() + static_cast<std::ptrdiff_t>(first),
                s.begin() + static_cast<std::ptrdiff_t>(last));
}

// One line of the bulletin, spoken and fitted into its span (sped up when it runs over).
bool speakLine(const SpeechTools& tools, const broadcast::Line& line, int index, Samples& out) {
    const std::string base = tools.scratch + "/bulletin_" + std::to_string(index);
    const std::string speech = base + ".wav";
    // Pinned voice, speed, pitch and word gap: the same speech on every run.
    if (!run({tools.espeak, "-v", "en-us", "-s", "128", "-p", "38", "-g", "3", "-a", "100", "-w",
              speech, line.text})) {
        std::fprintf(stderr, "assetgen: espeak-ng failed (%s)\n", tools.espeak.c_str());
        return false;
    }
    if (!readWav(speech, out)) {
        std::fprintf(stderr, "assetgen: cannot read espeak-ng output %s\n", speech.c_str());
        return false;
    }
    trimSilence(out);
    const double span = (line.end - line.start) / 1000.0;
    const double length = static_cast<double>(out.size()) / rate;
    if (length <= span)
        return true;
    const std::string trimmed = base + "_trimmed.wav", fitted = base + "_fitted.wav";
    char factor[32];
    std::snprintf(factor, sizeof factor, "%.4f", length / span * 1.01);
    if (!writeWav(trimmed, out) ||
        !run({tools.sox, "-R", "-D", trimmed, "-b", "16", fitted, "tempo", "-s", factor, "rate",
              "22050"}) ||
        !readWav(fitted, out)) {
        std::fprintf(stderr, "assetgen: sox could not fit line %d into its span (%s)\n", index,
                     tools.sox.c_str());
        return false;
    }
    out.resize(std::min(out.size(), static_cast<size_t>(span * rate)));
    return true;
}

// ---- "Brisken_zombie_news_slower.wav": the broadcast of the escape ending, each line of
// broadcast::LINES spoken within its span, so that the game's captions keep step with it.
bool broadcastSound(const SpeechTools& tools, Samples& out) {
    const double total = broadcast::LENGTH / 1000.0;
    const size_t samples = static_cast<size_t>(total * rate);
    Samples speech(samples, 0.0);
    for (int i = 0; i < broadcast::LINE_COUNT; ++i) {
        const broadcast::Line& line = broadcast::LINES[i];
        Samples spoken;
        if (!speakLine(tools, line, i, spoken))
            return false;
        const size_t at = static_cast<size_t>(line.start / 1000.0 * rate);
        for (size_t k = 0; k < spoken.size() && at + k < samples; ++k)
            speech[at + k] = spoken[k];
    }
    // A small radio: narrow band, a little overdrive, squeezed dynamics. Nothing here moves the
    // words in time.
    const std::string dry = tools.scratch + "/bulletin_speech.wav";
    const std::string radio = tools.scratch + "/bulletin_radio.wav";
    Samples voiced;
    if (!writeWav(dry, speech) ||
        !run({tools.sox,
              "-R",
              "-D",
              dry,
              "-b",
              "16",
              radio,
              "gain",
              "-6",
              "highpass",
              "350",
              "lowpass",
              "3300",
              "overdrive",
              "8",
              "10",
              "compand",
              "0.01,0.25",
              "-70,-70,-40,-20,0,-6",
              "-3",
              "rate",
              "22050"}) ||
        !readWav(radio, voiced)) {
        std::fprintf(stderr, "assetgen: sox failed (%s)\n", tools.sox.c_str());
        return false;
    }
    normalise(voiced, 0.75);
    // A news jingle, the bulletin, then static as the signal drops.
    out.assign(samples, 0.0);
    const double jingle[] = {880, 1174.66, 1318.51};
    for (int j = 0; j < 3; ++j)
        for (size_t k = 0; k < static_cast<size_t>(0.22 * rate); ++k) {
            const double t = static_cast<double>(k) / rate;
            out[static_cast<size_t>((0.05 + 0.3 * j) * rate) + k] +=
                0.3 * std::exp(-t * 10) * std::sin(2 * pi * jingle[j] * t);
        }
    for (size_t k = 0; k < voiced.size() && k < out.size(); ++k)
        out[k] += voiced[k];
    Random rnd(505);
    Resonator hiss;
    hiss.tune(2500, 0.7);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fadeOut = std::clamp((total - t) / 1.0, 0.0, 1.0);
        const double crackle = rnd.uniform() < 0.0008 ? noise(rnd) * 0.3 : 0;
        out[i] = (out[i] + 0.05 * hiss.step(noise(rnd)) + crackle) * fadeOut;
    }
    fadeEnds(out, 0.01);
    return true;
}

} // namespace

bool writeSounds(const std::string& dir, const SpeechTools& tools) {
    Samples news;
    if (!broadcastSound(tools, news))
        return false;
    const auto file = [&](const wchar_t* name) { return dir + "/" + narrow(name); };
    bool ok = writeWav(file(sounds::BACKGROUND), background());
    ok = writeWav(file(sounds::TEARING), tearing()) && ok;
    ok = writeWav(file(sounds::MOANS), moans()) && ok;
    ok = writeWav(file(sounds::GAME_OVER), gameOver()) && ok;
    ok = writeWav(file(sounds::BROADCAST), news) && ok;
    if (!ok)
        std::fprintf(stderr, "assetgen: cannot write the wave files into %s\n", dir.c_str());
    return ok;
}

} // namespace assetgen
