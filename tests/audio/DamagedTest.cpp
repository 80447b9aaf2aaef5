// Damaged and missing sound files on the real output: each file that cannot be played is reported
// once (one line in the log, which is one box in the game), the other sounds play on, and focus
// changes do not bring the report back; a reconfiguration gives the file one more try.
#include "AudioRig.h"
#include "core/Error.h"
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

const bool configured = (configureOpenAL("wave"), true);

constexpr double AUDIBLE = 0.05;
const std::string LOAD_FAILED = "Segment::14 Couldn't load sound file ";
// The sound that keeps playing has a name that is not UTF-8: it is opened by its own bytes.
const char* const GOOD_FILE = "a\xE9_tone.wav";
const char* const GOOD_SHOWN = "a\xEF\xBF\xBD_tone.wav";

void little(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A wave file whose header claims this many channels of 16-bit samples, with a tone in the first.
std::string waveWithChannels(int channels, int frames) {
    const uint32_t rate = 22050, block = static_cast<uint32_t>(channels) * 2;
    const uint32_t data = block * static_cast<uint32_t>(frames);
    std::string w = "RIFF";
    little(w, 36 + data, 4);
    w += "WAVEfmt ";
    little(w, 16, 4);
    little(w, 1, 2);
    little(w, static_cast<uint32_t>(channels), 2);
    little(w, rate, 4);
    little(w, rate * block, 4);
    little(w, block, 2);
    little(w, 16, 2);
    w += "data";
    little(w, data, 4);
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            little(w,
                   c ? 0
                     : static_cast<uint16_t>(
                           static_cast<int16_t>(16000 * std::sin(2 * M_PI * 440 * i / rate))),
                   2);
    return w;
}

struct Damage {
    const char* what;
    std::function<void()> plant; // after the good files are written
    std::vector<std::string> reported;
    bool goodPlays; // the good file is still there to be heard
};

TEST(Damaged, EachBadSoundIsReportedOnceAndTheGameGoesOn) {
    ASSERT_TRUE(configured);
    // Each report names the file and why it could not be played.
    const auto background = [](const char* reason) {
        return LOAD_FAILED + "background.wav: " + reason;
    };
    const std::string missing = "No such file or directory";
    const auto write = [](const std::string& bytes) { writeBytes("background.wav", bytes); };
    const Damage cases[] = {
        {"missing file",
         [] { std::filesystem::remove("resources/audio/background.wav"); },
         {background(missing.c_str())},
         true},
        {"not a sound file",
         [&] { write("this is not a sound file at all"); },
         {background("Format not recognised")},
         true},
        {"cut in the header",
         [&] { write(readBytes("background.wav").substr(0, 20)); },
         {background("Error in WAV/W64/RF64 file. Malformed 'fmt ' chunk")},
         true},
        {"header without samples",
         [&] { write(readBytes("background.wav").substr(0, 44)); },
         {background("it holds no sound")},
         true},
        {"1024 channels claimed",
         [&] { write(waveWithChannels(1024, 200)); },
         {background("it has 1024 channels")},
         true},
        {"empty audio folder",
         [] {
             std::filesystem::remove_all("resources/audio");
             std::filesystem::create_directories("resources/audio");
         },
         {background(missing.c_str()), LOAD_FAILED + GOOD_SHOWN + ": " + missing},
         false},
        {"no audio folder",
         [] { std::filesystem::remove_all("resources/audio"); },
         {background(missing.c_str()), LOAD_FAILED + GOOD_SHOWN + ": " + missing},
         false},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        clearErrors();
        std::filesystem::create_directories("resources/audio");
        writeTone("background.wav", 0.1);
        writeTone(GOOD_FILE, 0.1);
        c.plant();
        Mix mix;
        double onset = 0, end = 0;
        {
            Rig rig;
            ASSERT_TRUE(rig.ready);
            // The same file as the looping background and as a positioned sound.
            iSound* const ambient = CreateSound(L"background.wav", AMBIENT_SOUND, true, true, 0);
            CreateSound(L"background.wav", LOCAL_SOUND, true, true, 0);
            CreateSound(fromUtf8(GOOD_FILE).c_str(), AMBIENT_SOUND, true, true, 0);
            onset = rig.elapsed();
            rig.play(100);
            // Focus lost and regained, three times, and the sound toggled off and on again.
            for (int i = 0; i < 3; i++) {
                rig.audio->suspend();
                rig.clock += 1000;
                rig.audio->restore(rig.clock);
                rig.play(60);
            }
            rig.clock += 1000;
            ASSERT_TRUE(ambient->toggle(rig.clock));
            rig.frame();
            rig.clock += 1000;
            ASSERT_TRUE(ambient->toggle(rig.clock));
            rig.play(250);
            end = rig.elapsed();
            EXPECT_EQ(errors(), c.reported) << "each failing file once, nothing else";

            // A reconfiguration tries the files again, and reports them once more.
            rig.audio->suspend();
            rig.audio->reset(rig.clock);
            rig.clock += 1000;
            rig.audio->restore(rig.clock);
            rig.play(30);
            rig.audio->suspend();
            rig.clock += 1000;
            rig.audio->restore(rig.clock);
            rig.play(30);
            for (const std::string& line : c.reported)
                EXPECT_EQ(countErrors(line), 2) << line;
            rig.close();
            mix = readMix(onset);
        }
        if (c.goodPlays) {
            EXPECT_GT(mix.rms(false, end - 200, end - 80), AUDIBLE) << "the good sound plays on";
        }
    }
}

} // namespace
