#pragma once
// The escape game itself: the world it builds and the rules it runs each frame. The engine holds it
// only as an iDesign; the class is visible so that tests can look at the game's state and items.
#include "design/Design.h"
#include "spatial/Math.h"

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

// The information panel shown on the heads-up display from the start.
extern const wchar_t* const INFORMATION_TEXT;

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
    int selectedDisc = 0;
    bool panelShown = false;
    int discTurns[3] = {};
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
    // The clock marks of the time limit and of the key gap. One game runs per process, so they
    // live with it; a second design in the same process (tests) then starts afresh.
    unsigned gameStart = 0;
    unsigned keyTime = 0;
    // One texture per picture, shared by every object that shows it.
    iTexture* textures[PICTURE_COUNT] = {};
    // What the board and the riddle plate carry at the moment.
    Picture boardPicture = NO_PICTURE;
    Picture riddlePicture = NO_PICTURE;
    // The board's upright placement, to bring it back after an ending turned it to the player.
    Matrix boardRest;
    bool boardTurned = false;
    // Whether the sounds and the exit light are switched on, as far as the game asked for it.
    bool backgroundSoundOn = true;
    bool newsSoundOn = false;
    bool gameOverSoundOn = false;
    bool leftSoundOn = true;
    bool rightSoundOn = true;
    bool exitLightOn = false;
    // The hint that examining works here, and what it last said (shown or not, with which key).
    iText* examineHint = nullptr;
    bool hintShown = false;
    int hintKey = NO_KEY;

    iTexture* texture(Picture picture);
    void showPictures(Picture first, Picture second, Picture third, Picture solvedPicture);
    void showPanel(const Vector& p);
    void showEnding(const Vector& p, Picture picture);
    void rotateDisc(int d);
    void shuffle();
    void toggleCameraLock();
    void hideRoomPanel();
    void gameOver(unsigned now, const Vector& p);
    void switchSound(iSound* sound, bool& on, bool wanted, unsigned now);
    void switchLight(iLight* light, bool& on, bool wanted, unsigned now);
    void showExamineHint(const Vector& p);

public:
    explicit Design(iContext* context);
    void initialize(unsigned now) override;
    void reset(unsigned now) override;
    void restore(unsigned now) override;
    void update(unsigned now) override;
    void Delete() override;

    // Read-only views for tests and tools.
    iCamera* getCamera() const { return camera; }
    iObject* getBoard() const { return board; }
    iObject* getDisc(int i) const { return discs[i]; }
    iObject* getSolvedPlate() const { return solvedPlate; }
    iObject* getRiddlePlate() const { return riddlePlate; }
    iLight* getZombieRoomLight() const { return zombieRoomLight; }
    iLight* getRiddleRoomLight() const { return riddleRoomLight; }
    iLight* getPyramidRoomLight() const { return pyramidRoomLight; }
    iLight* getExitLight() const { return exitLight; }
    iLight* getAlarmLight() const { return alarmLight; }
    iLight* getRedLight() const { return redLight; }
    iLight* getFlashlight() const { return flashlight; }
    iSound* getBackgroundSound() const { return backgroundSound; }
    iSound* getNewsSound() const { return newsSound; }
    iSound* getGameOverSound() const { return gameOverSound; }
    iSound* getLeftSound() const { return leftSound; }
    iSound* getRightSound() const { return rightSound; }
    iTexture* getTexture(Picture picture) const { return textures[picture]; }
    Picture getBoardPicture() const { return boardPicture; }
    Picture getRiddlePicture() const { return riddlePicture; }
    bool zombiePictures() const { return zombiePicturesOn; }
    bool pyramidPictures() const { return pyramidPicturesOn; }
    int getSelectedDisc() const { return selectedDisc; }
    int getDiscTurns(int i) const { return discTurns[i]; }
    bool isPanelShown() const { return panelShown; }
    bool isSolved(int r) const { return solved[r]; }
    bool isRiddleSolved(int k) const { return riddleSolved[k - 1]; }
    int getCurrentRiddle() const { return currentRiddle; }
    int getRoom() const { return room; }
    bool hasEnded() const { return ended; }
    bool isDaysLater() const { return daysLater; }
    bool isNewsStopped() const { return newsStopped; }
    bool isTimeUp() const { return timeUp; }
    unsigned getLastUpdate() const { return lastUpdate; }
    unsigned getGameStart() const { return gameStart; }
    unsigned getKeyTime() const { return keyTime; }
    Vector getLightHome(int i) const { return lightHomes[i]; }
    bool isBackgroundSoundOn() const { return backgroundSoundOn; }
    bool isNewsSoundOn() const { return newsSoundOn; }
    bool isGameOverSoundOn() const { return gameOverSoundOn; }
    bool isLeftSoundOn() const { return leftSoundOn; }
    bool isRightSoundOn() const { return rightSoundOn; }
    bool isExitLightOn() const { return exitLightOn; }
};
