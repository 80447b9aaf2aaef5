#pragma once
// The game on its real coordinators, driven frame by frame with a test clock, key states and camera
// places. Without devices nothing draws and no light reaches a device; with devices (a window,
// the display on it and the sound card on OpenAL's null output) the lights and sounds switch for
// real and report their state.
#include "design/DesignProbe.h"
#include "design/FrameRun.h"
#include "design/GameDesign.h"
#include "platform/MessageBoxSeam.h"

#include "audio/Audio.h"
#include "audio/Sound.h"
#include "audio/SoundCard.h"
#include "core/Context.h"
#include "core/Error.h"
#include "engine/Window.h"
#include "graphics/Display.h"
#include "graphics/FrameCapture.h"
#include "hud/HUD.h"
#include "hud/Text.h"
#include "scene/Light.h"
#include "scene/Lighting.h"
#include "scene/LightingProbe.h"
#include "scene/Object.h"
#include "scene/Scene.h"
#include "scene/Texture.h"
#include "spatial/Camera.h"
#include "spatial/Viewing.h"
#include "tests/audio/AudioRig.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline constexpr int FLASHLIGHT = 5;
inline constexpr int ROTATE = 6;
inline constexpr int SELECT = 7;
inline constexpr int EXAMINE = 8;
inline constexpr int ANSWER_1 = 9;
inline constexpr int ANSWER_2 = 10;
inline constexpr int ANSWER_3 = 11;
inline constexpr int ANSWER_4 = 12;

// A spot inside each zone.
inline const Vector ZOMBIE_SPOT{156, 90, 60};
inline const Vector PYRAMID_SPOT{1150, 90, 1865};
inline const Vector RIDDLE_SPOT{190, 90, 980};
inline const Vector EXIT_SPOT{440, 90, -340};

// The level as the build generated it in the run directory, linked beside the test: its mesh and
// material bitmaps, and with `pictures` its pictures too (a test drawing its own leaves them out).
inline void linkGeneratedLevel(const std::filesystem::path& run, bool pictures) {
    namespace fs = std::filesystem;
    std::error_code exists;
    for (const auto& entry : fs::directory_iterator(run))
        if (entry.path().extension() == ".bmp" || entry.path().extension() == ".X")
            fs::create_symlink(entry.path(), entry.path().filename(), exists);
    fs::create_directories("resources");
    if (pictures)
        fs::create_directory_symlink(run / "resources" / "textures", "resources/textures", exists);
}

inline std::string errorLog() {
    std::ifstream in("error.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

#define EXPECT_VECTOR_NEAR(expected, actual, tolerance)                                            \
    do {                                                                                           \
        const Vector e_ = (expected), a_ = (actual);                                               \
        EXPECT_NEAR(e_.x, a_.x, tolerance);                                                        \
        EXPECT_NEAR(e_.y, a_.y, tolerance);                                                        \
        EXPECT_NEAR(e_.z, a_.z, tolerance);                                                        \
    } while (0)

// v lifted to where hidden things wait.
inline Vector raised(const Vector& v) {
    return {v.x, v.y + 500, v.z};
}

// k units ahead of p along the heading h, at p's height.
inline Vector ahead(const Vector& p, const Vector& h, float k) {
    return {p.x + k * h.x, p.y, p.z + k * h.z};
}

// Error boxes of a test with a window are recorded here instead of shown.
inline std::vector<std::wstring> presentedBoxes;
inline void recordBox(WindowHandle, const wchar_t*, const wchar_t* text) {
    presentedBoxes.push_back(text);
}

inline double wallMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A frame read back from the display.
struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

// How many pixels of the two shots differ by more than tolerance in some colour; every pixel when
// their sizes differ.
inline int differing(const Shot& a, const Shot& b, int tolerance = 24) {
    if (a.width != b.width || a.height != b.height || a.rgba.empty())
        return std::max(a.width * a.height, 1);
    int n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > tolerance) {
                ++n;
                break;
            }
    return n;
}

// The shipped level with other rooms or lamps.
constexpr LevelDescription shippedLevelWith(std::span<const RoomDescription> rooms,
                                            std::span<const Lamp> lamps = {}) {
    LevelDescription l = level::LEVEL;
    l.rooms = rooms;
    l.lamps = lamps;
    return l;
}

class DesignTest : public testing::Test {
protected:
    // The game's parts, made and ended as the engine makes and ends them; a test may delete the
    // sounds early and leave them null.
    GameParts parts;
    bool devices = false;
    const char* openALDrivers = "null";
    double opened = 0;      // wall time when the sound card opened its output
    double firstRender = 0; // wall time of the first sound render
    iWindow* window = nullptr;
    iDisplay*& display = parts.display;
    iSoundCard*& card = parts.soundCard;
    MessageBoxPresenter previous = nullptr;
    iContext* context = nullptr;
    iScene*& scene = parts.scene;
    iViewing*& viewing = parts.viewing;
    iLighting*& lighting = parts.lighting;
    iAudio*& audio = parts.audio;
    iHUD*& hud = parts.hud;
    Design* design = nullptr;
    // The level played: the game's own unless a test brings another.
    const LevelDescription* played = &level::LEVEL;
    // What the tests read of the game.
    DesignProbe probe() const { return DesignProbe(*design); }
    unsigned clock = 1000;
    unsigned viewClock = 0;
    std::string setupLog; // what error.log held when the devices were set up

    void SetUp() override {
        std::remove("error.log");
        if (devices) {
            presentedBoxes.clear();
            previous = setMessageBoxPresenter(recordBox);
            configureOpenAL(openALDrivers);
        }
        context = CreateContext();
        if (devices) {
            // A short tone in place of each sound the game plays from the store's defaults.
            for (int sound = 0; sound < SOUND_COUNT; ++sound)
                writeTone(narrow(context->getString(SoundFiles, sound)).c_str(), 0.2);
            context->set(Windowed, 1);
            window = CreateAppWindow(nullptr, SHOW_NORMAL, context);
        }
        parts = GameParts::make(context, devices, [this](iContext* c) {
            design = new Design(c, *played);
            return design;
        });
        if (devices) {
            display->configure();
            const WindowHandle hwnd = window->setup();
            ASSERT_NE(nullptr, hwnd);
            ASSERT_TRUE(display->setup(hwnd));
            ASSERT_TRUE(card->setup(hwnd));
            opened = wallMs();
            // The level mesh is not the game's business here: only what the game reports counts.
            setupLog = (std::ostringstream() << std::ifstream("error.log").rdbuf()).str();
            std::remove("error.log");
            presentedBoxes.clear();
        }
        parts.initialize(clock);
        publish();
    }

    void TearDown() override {
        parts.Delete();
        if (window)
            window->Delete();
        context->Delete();
        EXPECT_EQ("", errorLog());
        if (devices) {
            EXPECT_TRUE(presentedBoxes.empty());
            setMessageBoxPresenter(previous);
        }
    }

    // The camera publishes its vectors, as it does after the design's update each frame.
    void publish() { viewing->update(viewClock += 16); }

    // Walks straight to the spot (the camera must be free, as it is while exploring).
    void standAt(const Vector& spot) {
        ASSERT_FALSE(context->cameraLocked());
        iCamera* const camera = probe().getCamera();
        const Vector p = camera->position();
        camera->translate(spot.x - p.x, 0, spot.z - p.z);
        publish();
    }

    // Turns the view by mouse counts (0.0675 degrees each).
    void turn(int counts) {
        context->set(MouseX, counts);
        publish();
        context->set(MouseX, 0);
    }

    void hold(int action, bool down) {
        context->setState(KeyStates, context->binding(action), down ? 1 : 0);
    }

    // One frame at the given time in the engine's order: the design's rules, then (with devices)
    // the sounds and lights carry out their switches.
    void frame(unsigned t) {
        if (!devices) {
            runFrame({.design = design}, t);
            return;
        }
        if (!firstRender)
            firstRender = wallMs();
        runFrame(
            {.design = design, .audio = audio, .lighting = lighting, .hud = hud, .soundCard = card},
            t);
    }

    // What the engine does around the dialog after F1 (the window and display are left as they
    // are): the sounds stop, then the game and the coordinators start again.
    void reconfigure(unsigned t) {
        if (devices)
            audio->suspend();
        parts.reset(t);
    }

    // What the engine does when the focus goes and comes back at t.
    void reactivate(unsigned t) {
        if (devices) {
            audio->suspend();
            lighting->suspend();
        }
        parts.restore(t);
    }

    // Draws the frame as the engine does (the heads-up display when asked) and reads it back.
    Shot draw(const std::string& name, bool withHud = false) {
        int code = 0;
        bool going = true;
        while (window->processMessage(code, going)) {
        }
        const std::string file = name + ".png";
        drawFrame({.hud = hud, .display = display, .scene = scene}, withHud,
                  [&] { SaveNextFrame(display, file.c_str()); });
        Shot shot;
        int channels = 0;
        if (unsigned char* data =
                stbi_load(file.c_str(), &shot.width, &shot.height, &channels, 4)) {
            shot.rgba.assign(data, data + 4 * shot.width * shot.height);
            stbi_image_free(data);
        }
        EXPECT_FALSE(shot.rgba.empty()) << "no frame read back as " << file;
        return shot;
    }

    // A frame with the action's key down, the clock moved on by step, and one at the same time
    // with it up again: a press acts when its key goes down, so the game has to see it released.
    void press(int action, unsigned step = 250) {
        clock += step;
        hold(action, true);
        frame(clock);
        hold(action, false);
        frame(clock);
    }

    Vector position() const { return probe().getCamera()->position(); }
    Vector heading() const { return context->getVector(CameraHeading); }

    // Turns the selected disc back to zero quarter turns, selecting it first.
    void turnHome(int disc) {
        while (probe().getSelectedDisc() != disc)
            press(SELECT);
        while (probe().getDiscTurns(disc) != 0)
            press(ROTATE);
    }

    // Examines the puzzle room at the spot, solves it, and puts the picture away again.
    void solvePuzzle(const Vector& spot) {
        standAt(spot);
        press(EXAMINE);
        ASSERT_TRUE(probe().isPanelShown());
        if (probe().getDiscTurns(0) == 0 && probe().getDiscTurns(1) == 0 &&
            probe().getDiscTurns(2) == 0) {
            for (int i = 0; i < 4; ++i) // a full turn of the outer disc also solves it
                press(ROTATE);
        }
        for (int d = 0; d < 3; ++d)
            turnHome(d);
        press(EXAMINE);
        ASSERT_FALSE(context->cameraLocked());
    }

    // Solves every room and steps into the exit.
    void escape() {
        solvePuzzle(ZOMBIE_SPOT);
        solveRiddles();
        solvePuzzle(PYRAMID_SPOT);
        standAt(EXIT_SPOT);
        frame(clock += 20);
        ASSERT_TRUE(probe().hasEnded());
    }

    void solveRiddles() {
        standAt(RIDDLE_SPOT);
        press(EXAMINE);
        for (const RoomDescription& room : played->rooms)
            for (const Riddle& riddle : room.riddles)
                press(ANSWER_1 + riddle.answer - 1, 20);
        press(EXAMINE);
        ASSERT_FALSE(context->cameraLocked());
    }

    std::wstring textureFile(const std::wstring& picture) const {
        return probe().getTexture(picture) ? probe().getTexture(picture)->file() : L"";
    }
};
