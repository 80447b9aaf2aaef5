#pragma once
// For tests and the bench only: read-only views of the game's state and items. The game never
// includes this; it reads nothing of itself through here.
#include "design/GameDesign.h"

// The rooms of the shipped level as it orders them.
enum ShippedRoom : int { ZOMBIE_ROOM = 0, RIDDLE_ROOM = 1, PYRAMID_ROOM = 2, EXIT_ROOM = 3 };

class DesignProbe {
    const Design& d;

    template <typename Kind> const Kind* room(int r) const {
        return r >= 0 && r < static_cast<int>(d.rooms.size())
                   ? dynamic_cast<const Kind*>(d.rooms[r].get())
                   : nullptr;
    }
    // The level's first riddle wall.
    const RiddleWall* wall() const {
        for (const auto& r : d.rooms)
            if (const auto* w = dynamic_cast<const RiddleWall*>(r.get()))
                return w;
        return nullptr;
    }
    const DiscPuzzle* lastPuzzle() const { return room<DiscPuzzle>(d.room); }

public:
    explicit DesignProbe(const Design& design) : d(design) {}

    iCamera* getCamera() const { return d.camera; }
    iObject* getBoard() const { return d.board; }
    iObject* getDisc(int i) const { return d.discs[i]; }
    iObject* getSolvedPlate() const { return d.solvedPlate; }
    iObject* getRiddlePlate() const { return d.riddlePlate; }
    iLight* getRoomLight(int r) const { return d.rooms[r]->light(); }
    iLight* getZombieRoomLight() const { return getRoomLight(ZOMBIE_ROOM); }
    iLight* getRiddleRoomLight() const { return getRoomLight(RIDDLE_ROOM); }
    iLight* getPyramidRoomLight() const { return getRoomLight(PYRAMID_ROOM); }
    iLight* getExitLight() const { return d.exitLight; }
    iLight* getAlarmLight() const { return d.alarmLight; }
    iLight* getRedLight() const { return d.redLight; }
    iLight* getFlashlight() const { return d.flashlight; }
    iSound* getBackgroundSound() const { return d.backgroundSound; }
    iSound* getNewsSound() const { return d.newsSound; }
    iSound* getGameOverSound() const { return d.gameOverSound; }
    iSound* getLeftSound() const { return d.leftSound; }
    iSound* getRightSound() const { return d.rightSound; }
    // The texture made of a picture file, or of one of the game's own pictures; null until made.
    iTexture* getTexture(const std::wstring& file) const { return d.madeTexture(file); }
    iTexture* getTexture(Picture picture) const { return getTexture(pictureFile(picture)); }
    Picture getBoardPicture() const { return d.boardPicture; }
    // The riddle wall's plate file on show, empty before the first showing.
    std::wstring getRiddlePicture() const { return wall() ? wall()->plateShown() : L""; }
    // Whether the discs carry the pictures of room r.
    bool discsShow(int r) const { return d.discsOwner && d.discsOwner == d.rooms[r].get(); }
    bool zombiePictures() const { return discsShow(ZOMBIE_ROOM); }
    bool pyramidPictures() const { return discsShow(PYRAMID_ROOM); }
    // Of the room last examined (nothing for a room without discs), or of room r.
    int getSelectedDisc() const { return lastPuzzle() ? lastPuzzle()->selectedDisc() : 0; }
    int getDiscTurns(int i) const { return getDiscTurns(d.room, i); }
    int getDiscTurns(int r, int i) const {
        return room<DiscPuzzle>(r) ? room<DiscPuzzle>(r)->discTurns(i) : 0;
    }
    int getShownTurns(int i) const { return d.shownTurns[i]; }
    bool isPanelShown() const { return d.panelShown; }
    bool isSolved(int r) const { return d.rooms[r]->isSolved(); }
    bool isRiddleSolved(int k) const { return wall() && wall()->isAnswered(k); }
    int getCurrentRiddle() const { return wall() ? wall()->currentRiddle() : 0; }
    int getRoom() const { return d.room; }
    Phase getPhase() const { return d.phase; }
    bool hasEnded() const { return d.ended(); }
    bool isDaysLater() const { return d.phase == Phase::DAYS_LATER; }
    bool isNewsStopped() const { return d.newsStopped; }
    bool isTimeUp() const { return d.phase == Phase::TIME_UP; }
    unsigned getLastUpdate() const { return d.lastUpdate; }
    unsigned getPlayedTime() const { return d.played; }
    unsigned timeLeft() const { return d.timeLeft(); }
    iText* getPanelText() const { return d.panelText; }
    iText* getTimeText() const { return d.timeText; }
    iText* getCaptionBox() const { return d.captionBox; }
    unsigned getKeyTime() const { return d.keyTime; }
    Vector getLightHome(int i) const { return d.layout.rooms[i].light.vector(); }
    bool isBackgroundSoundOn() const { return d.backgroundSwitch.on; }
    bool isNewsSoundOn() const { return d.newsSwitch.on; }
    bool isGameOverSoundOn() const { return d.gameOverSwitch.on; }
    bool isLeftSoundOn() const { return d.leftSwitch.on; }
    bool isRightSoundOn() const { return d.rightSwitch.on; }
    bool isExitLightOn() const { return d.exitLightSwitch.on; }
};
