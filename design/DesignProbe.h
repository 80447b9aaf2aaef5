#pragma once
// For tests and the bench only: read-only views of the game's state and items. The game never
// includes this; it reads nothing of itself through here.
#include "design/GameDesign.h"

class DesignProbe {
    const Design& d;

public:
    explicit DesignProbe(const Design& design) : d(design) {}

    iCamera* getCamera() const { return d.camera; }
    iObject* getBoard() const { return d.board; }
    iObject* getDisc(int i) const { return d.discs[i]; }
    iObject* getSolvedPlate() const { return d.solvedPlate; }
    iObject* getRiddlePlate() const { return d.riddlePlate; }
    iLight* getZombieRoomLight() const { return d.zombieRoomLight; }
    iLight* getRiddleRoomLight() const { return d.riddleRoomLight; }
    iLight* getPyramidRoomLight() const { return d.pyramidRoomLight; }
    iLight* getExitLight() const { return d.exitLight; }
    iLight* getAlarmLight() const { return d.alarmLight; }
    iLight* getRedLight() const { return d.redLight; }
    iLight* getFlashlight() const { return d.flashlight; }
    iSound* getBackgroundSound() const { return d.backgroundSound; }
    iSound* getNewsSound() const { return d.newsSound; }
    iSound* getGameOverSound() const { return d.gameOverSound; }
    iSound* getLeftSound() const { return d.leftSound; }
    iSound* getRightSound() const { return d.rightSound; }
    iTexture* getTexture(Picture picture) const { return d.textures[picture]; }
    Picture getBoardPicture() const { return d.boardPicture; }
    Picture getRiddlePicture() const { return d.riddlePicture; }
    bool zombiePictures() const { return d.zombiePicturesOn; }
    bool pyramidPictures() const { return d.pyramidPicturesOn; }
    // Of the room last examined, or of room r.
    int getSelectedDisc() const { return d.selectedDisc[d.room]; }
    int getDiscTurns(int i) const { return d.discTurns[d.room][i]; }
    int getDiscTurns(int r, int i) const { return d.discTurns[r][i]; }
    int getShownTurns(int i) const { return d.shownTurns[i]; }
    bool isPanelShown() const { return d.panelShown; }
    bool isSolved(int r) const { return d.solved[r]; }
    bool isRiddleSolved(int k) const { return d.riddleSolved[k - 1]; }
    int getCurrentRiddle() const { return d.currentRiddle; }
    int getRoom() const { return d.room; }
    bool hasEnded() const { return d.ended; }
    bool isDaysLater() const { return d.daysLater; }
    bool isNewsStopped() const { return d.newsStopped; }
    bool isTimeUp() const { return d.timeUp; }
    unsigned getLastUpdate() const { return d.lastUpdate; }
    unsigned getPlayedTime() const { return d.played; }
    unsigned timeLeft() const { return d.timeLeft(); }
    iText* getPanelText() const { return d.panelText; }
    iText* getTimeText() const { return d.timeText; }
    iText* getCaptionBox() const { return d.captionBox; }
    unsigned getKeyTime() const { return d.keyTime; }
    Vector getLightHome(int i) const { return d.lightHomes[i]; }
    bool isBackgroundSoundOn() const { return d.backgroundSwitch.on; }
    bool isNewsSoundOn() const { return d.newsSwitch.on; }
    bool isGameOverSoundOn() const { return d.gameOverSwitch.on; }
    bool isLeftSoundOn() const { return d.leftSwitch.on; }
    bool isRightSoundOn() const { return d.rightSwitch.on; }
    bool isExitLightOn() const { return d.exitLightSwitch.on; }
};
