// What the player hears of the escape: the game driven frame by frame on the real devices, with
// the sound card mixing in real time into OpenAL Soft's wave-file writer, measured sample by
// sample.
#include "DesignRig.h"

#include "core/Error.h"
#include "design/Level.h"

#include <filesystem>
#include <functional>
#include <thread>

namespace {

constexpr double SILENT = 1e-4;
constexpr double AUDIBLE = 0.05;
// The writer mixes in real time, and a starved mixer catches up later with the state of that
// later moment: measuring windows keep clear of every change on both sides.
constexpr double LEAD = 100, TRAIL = 80;

class DesignHeardTest : public DesignTest {
protected:
    DesignHeardTest() {
        devices = true;
        openALDrivers = "wave";
    }

    // Frames for the given wall time, so that the writer mixes what the game asks for.
    void live(int ms) {
        const double end = wallMs() + ms;
        while (wallMs() < end) {
            frame(clock += 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Milliseconds since the output opened.
    double now() const { return wallMs() - opened; }

    // Closes the output so that the wave file is complete, and reads it.
    Mix heard() {
        audio->Delete();
        audio = nullptr;
        card->Delete();
        card = nullptr;
        return readMix(firstRender - opened);
    }
};

// The broadcast stops 22.7 s (of the game's clock) after its picture every time: in a first
// escape, and in a later one after reconfigurations, one of them between an escape and its
// broadcast.
TEST_F(DesignHeardTest, TheBroadcastStopsAfterEachEscape) {
    double on[2], last[2], off[2];
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            reconfigure(clock += 1000);
            escape();
            reconfigure(clock += 1000);
        }
        escape();
        frame(clock += DAYS_LATER_DELAY);
        ASSERT_TRUE(probe().isDaysLater());
        const unsigned picture = clock;
        on[run] = now();
        live(400);
        frame(clock = picture + BROADCAST_LENGTH);
        live(200);
        last[run] = now();
        frame(clock = picture + BROADCAST_LENGTH + 1);
        off[run] = now();
        live(400);
    }
    const Mix mix = heard();
    ASSERT_GT(mix.rate, 0);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Only the broadcast plays after the second picture: the rest stopped with the escape.
        EXPECT_GT(mix.rms(false, on[run] + LEAD, last[run] - TRAIL), AUDIBLE) << "broadcast heard";
        EXPECT_LT(mix.rms(false, off[run] + LEAD, off[run] + 350), SILENT) << "and then stopped";
        EXPECT_LT(mix.rms(true, off[run] + LEAD, off[run] + 350), SILENT);
    }
}

// With the audio folder empty, and again after a reconfiguration with the folder gone, the three
// sounds the game starts with fail in the same frame: the log has a line for each and the player
// one box that names each file and why.
TEST_F(DesignHeardTest, SoundFilesThatFailTogetherComeInOneBoxWithTheirReasons) {
    const std::string why = ": No such file or directory";
    std::string box;
    for (const int sound : {0, 3, 4}) // the background and the two sounds placed in the level
        box += std::string(box.empty() ? "" : "\n") + "Segment::14 Couldn't load sound file " +
               narrow(context->getString(SoundFiles, sound)) + why;
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"an empty audio folder",
         [] {
             std::filesystem::remove_all("resources/audio");
             std::filesystem::create_directories("resources/audio");
         }},
        {"no audio folder, after a reconfiguration",
         [this] {
             std::filesystem::remove_all("resources/audio");
             reconfigure(clock += 1000);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        for (int i = 0; i < 3; ++i)
            frame(clock += 10);
        EXPECT_EQ(errorLog(), box + "\n");
        ASSERT_EQ(presentedBoxes.size(), 1u);
        EXPECT_EQ(narrow(presentedBoxes[0].c_str()), box);
        std::remove("error.log");
        presentedBoxes.clear();
    }
}

// After an escape and its broadcast the game is silent; a reconfiguration makes the rooms
// playable again, and with them the background and the placed sounds: standing with the right
// speaker 20 units to the right, the right channel carries it over the background.
TEST_F(DesignHeardTest, AReconfigurationAfterAnEscapeBringsTheSoundsOfPlayBack) {
    live(300); // the background from the start: the file's first sound lines it up with the clock
    escape();
    frame(clock += DAYS_LATER_DELAY);
    frame(clock += BROADCAST_LENGTH + 1);
    ASSERT_TRUE(probe().isNewsStopped());
    live(200);
    const double quiet = now();
    live(400);
    const double quietEnd = now();

    reconfigure(clock += 1000);
    const Vector h = heading();
    const Vector right{h.z, 0, -h.x};
    const Vector speaker = level::LEVEL.rightSpeaker.vector();
    standAt({speaker.x - 20 * right.x, speaker.y, speaker.z - 20 * right.z});
    live(200);
    const double playing = now();
    live(500);
    const double playingEnd = now();
    EXPECT_TRUE(probe().isBackgroundSoundOn());
    EXPECT_TRUE(probe().isLeftSoundOn());
    EXPECT_TRUE(probe().isRightSoundOn());

    const Mix mix = heard();
    ASSERT_GT(mix.rate, 0);
    EXPECT_LT(mix.rms(false, quiet + LEAD, quietEnd - TRAIL), SILENT)
        << "silent after the broadcast";
    const double left = mix.rms(false, playing + LEAD, playingEnd - TRAIL);
    const double rightRms = mix.rms(true, playing + LEAD, playingEnd - TRAIL);
    EXPECT_GT(left, AUDIBLE) << "the background again";
    EXPECT_GT(rightRms, 1.5 * left) << "the right speaker again";
}

} // namespace
