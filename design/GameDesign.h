#pragma once
// The escape game itself: the world it builds and the rules it runs each frame. The engine holds it
// only as an iDesign; the class is visible so that tests can look at the game's state and items.
#include "core/Math.h"
#include "design/Design.h"

#include <string>

class iCamera;
class iObject;
class iLight;
class iSound;
class iTexture;
class iText;

// Every picture the game shows, one texture each, made on first use and reused from then on.
enum Picture : int {
    ZOMBIE_1,
    ZOMBIE_2,
    ZOMBIE_3,
    BLACK_BACKGROUND,
    SOLVED_1,
    RIDDLE_1,
    PYRAMID_1,
    PYRAMID_2,
    PYRAMID_3,
    SOLUTION_2,
    RIDDLE_2,
    RIDDLE_3,
    RIDDLE_U,
    GAME_OVER,
    END,
    DAYS_LATER,
    PICTURE_COUNT,
    NO_PICTURE = -1,
};

// The picture's file name under the textures directory.
const wchar_t* pictureFile(Picture picture);

// Rooms as the game numbers them.
enum Room : int { ZOMBIE_ROOM = 0, RIDDLE_ROOM = 1, PYRAMID_ROOM = 2, ROOM_COUNT = 3 };

// The information panel shown on the heads-up display: the story and the keys as bound now.
std::wstring informationText(const iContext* context);

// Times in milliseconds.
constexpr unsigned TIME_LIMIT = 500000;
constexpr unsigned KEY_GAP = 200;
constexpr unsigned ALARM_PAUSE = 100;
constexpr unsigned DAYS_LATER_DELAY = 10000;
constexpr unsigned BROADCAST_LENGTH = 22700;

// Objects not in use wait this far above their place.
constexpr float HIDDEN_OFFSET = 500;

class Design final : public iDesign {
    bool zombiePicturesOn = false;
    bool pyramidPicturesOn = false;
    iContext* context;
    iCamera* camera = nullptr;
    iSound* backgroundSound = nullptr;
    iSound* newsSound = nullptr;
    iSound* leftSound = nullptr;
    iSound* rightSound = nullptr;
    iSound* gameOverSound = nullptr;
    iLight* zombieRoomLight = nullptr;
    iLight* riddleRoomLight = nullptr;
    iLight* pyramidRoomLight = nullptr;
    iLight* exitLight = nullptr;
    iLight* flashlight = nullptr;
    iLight* redLight = nullptr;
    iLight* alarmLight = nullptr;
    iObject* discs[3] = {};
    iObject* board = nullptr;
    iObject* solvedPlate = nullptr;
    iObject* riddlePlate = nullptr;
    // Each puzzle room has its own disc turns and selected disc (the riddle room's stay unused);
    // the three disc objects show the turns of the room last examined.
    int selectedDisc[ROOM_COUNT] = {};
    bool panelShown = false;
    int discTurns[ROOM_COUNT][3] = {};
    int shownTurns[3] = {};
    bool solved[ROOM_COUNT] = {};
    int room = ZOMBIE_ROOM;
    bool firstVisit[ROOM_COUNT] = {true, true, true};
    bool riddleSolved[3] = {};
    bool ended = false;
    bool daysLater = false;
    int currentRiddle = 0;
    unsigned lastUpdate = 0;
    Vector lightHomes[4];
    Vector riddleLightMark;
    bool newsStopped = false;
    int frameCount = 0;
    bool timeUp = false;
    // Time played towards the limit: the frames' time only. A pause (focus away) or a
    // reconfiguration ends in restore or reset, which restart the frame clock without counting
    // the gap.
    unsigned played = 0;
    // The clock mark of the key gap. One game runs per process, so it lives with it; a second
    // design in the same process (tests) then starts afresh.
    unsigned keyTime = 0;
    // When the broadcast of the escape began.
    unsigned broadcastStart = 0;
    // Where the player stood at the last update: the exit counts the whole path walked since.
    Vector lastPosition;
    // Whether the key of each action was down at the last update: presses act when a key goes
    // down, not while it is held.
    bool keyHeld[ACTION_COUNT] = {};
    // The information panel on the heads-up display (the HUD owns it).
    iText* panelText = nullptr;
    // One texture per picture, shared by every object that shows it.
    iTexture* textures[PICTURE_COUNT] = {};
    // What the board and the riddle plate carry at the moment.
    Picture boardPicture = NO_PICTURE;
    Picture riddlePicture = NO_PICTURE;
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

    iTexture* texture(Picture picture);
    void showPictures(Picture first, Picture second, Picture third, Picture solvedPicture);
    void showPanel(const Vector& p);
    void showEnding(const Vector& p, Picture picture);
    void rotateDisc(int d);
    void shuffle();
    void toggleCameraLock();
    void hideRoomPanel();
    void gameOver(const Vector& p);
    void settleSwitches(unsigned now);
    bool wentDown(int action);
    bool puzzleOnShow(const Vector& p) const;
    void turnDiscObject(int d);
    void matchDiscs();
    void showExamineHint(const Vector& p);
    void showTimeLeft();
    void showCaptions(unsigned now);

public:
    explicit Design(iContext* context);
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
