#pragma once
// The escape game itself: the world it builds and the rules it runs each frame. The engine holds it
// only as an iDesign; the class is visible so that tests can look at the game's state and items.
#include "core/Math.h"
#include "design/Design.h"
#include "design/Level.h"
#include "design/Rooms.h"
#include "design/Stage.h"

#include <memory>
#include <string>
#include <vector>

class iCamera;
class iLight;
class iSound;
class iText;

// The game's own pictures on the board, whatever the level: its background and the endings. The
// rooms' pictures are the level's.
enum Picture : int {
    BLACK_BACKGROUND,
    GAME_OVER,
    END,
    DAYS_LATER,
    PICTURE_COUNT,
    NO_PICTURE = -1,
};

// The picture's file name under the textures directory.
const wchar_t* pictureFile(Picture picture);

// The information panel shown on the heads-up display: the story and the keys as bound now.
std::wstring informationText(const iContext* context);

// Times in milliseconds.
constexpr unsigned TIME_LIMIT = 500000;
constexpr unsigned ALARM_PAUSE = 100;
constexpr unsigned DAYS_LATER_DELAY = 10000;
constexpr unsigned BROADCAST_LENGTH = 22700;

class Design final : public iDesign, private Stage {
    const LevelDescription& layout;
    // The level's rooms in its order; the exit's light also shines on the endings.
    std::vector<std::unique_ptr<Room>> rooms;
    iLight* exitLight = nullptr;
    iCamera* camera = nullptr;
    iSound* backgroundSound = nullptr;
    iSound* newsSound = nullptr;
    iSound* leftSound = nullptr;
    iSound* rightSound = nullptr;
    iSound* gameOverSound = nullptr;
    iLight* flashlight = nullptr;
    iLight* redLight = nullptr;
    iLight* alarmLight = nullptr;
    unsigned lastUpdate = 0;
    bool newsStopped = false;
    int frameCount = 0;
    // Time played towards the limit: the frames' time only. A pause (focus away) or a
    // reconfiguration ends in restore or reset, which restart the frame clock without counting
    // the gap.
    unsigned played = 0;
    // When the broadcast of the escape began.
    unsigned broadcastStart = 0;
    // Where the player stood at the last update: the exit counts the whole path walked since.
    Vector lastPosition;
    // Whether the key of each action was down at the last update: presses act when a key goes
    // down, not while it is held.
    bool keyHeld[ACTION_COUNT] = {};
    // The information panel on the heads-up display (the HUD owns it).
    iText* panelText = nullptr;
    // What the board carries at the moment.
    Picture boardPicture = NO_PICTURE;
    // The board's upright placement, to bring it back after an ending turned it to the player.
    Matrix boardRest;
    bool boardTurned = false;
    // A sound or the exit light as the game switches it: the state it wants and the state the
    // item is in, as far as its accepted toggles tell. A toggle refused by the item's guard (for
    // 500 ms after the last one, or after a reactivation) is tried again each frame until the
    // item is in the wanted state.
    struct Switch {
        bool on;
        bool wanted;
    };
    Switch backgroundSwitch{true, true};
    Switch newsSwitch{false, false};
    Switch gameOverSwitch{false, false};
    Switch leftSwitch{true, true};
    Switch rightSwitch{true, true};
    Switch exitLightSwitch{false, false};
    // The hint that examining works here, and what it last said (shown or not, with which key).
    iText* examineHint = nullptr;
    bool hintShown = false;
    int hintKey = NO_KEY;
    // The time left on the information panel, and the whole seconds it shows.
    iText* timeText = nullptr;
    unsigned timeShown = ~0u;
    // The captions of the sounds heard, at the bottom of the screen.
    iText* captionBox = nullptr;
    // When the broadcast last started playing from its beginning: its captions count from there.
    unsigned newsOnSince = 0;

    void showPanel(const Vector& p) override;
    void hidePanel() override;
    bool allSolved() const override;
    void escape(const Vector& p, unsigned now) override;
    void showEnding(const Vector& p, Picture picture);
    void toggleCameraLock();
    void gameOver(const Vector& p);
    void settleSwitches(unsigned now);
    bool wentDown(int action);
    void examine(const Vector& p);
    void showExamineHint(const Vector& p);
    void showTimeLeft();
    void showCaptions(unsigned now);

public:
    explicit Design(iContext* context, const LevelDescription& layout = level::LEVEL);
    ~Design();
    void initialize(unsigned now) override;
    void reset(unsigned now) override;
    void restore(unsigned now) override;
    void update(unsigned now) override;
    void Delete() override;

    // Tests and the bench read the game's state through the probe, never the game itself.
    friend class DesignProbe;
    // Milliseconds of play left before the time limit: only time with the game active counts.
    unsigned timeLeft() const { return played >= TIME_LIMIT ? 0 : TIME_LIMIT - played; }
};
