#pragma once
// The rooms of the level, a class per kind: each examines, answers and updates itself on the
// stage the game keeps. The game finds the room the player stands in and hands it the keys.
#include "design/Level.h"
#include "design/Stage.h"

#include <memory>
#include <string>

class iLight;

// The puzzle keys that went down this frame.
struct Presses {
    bool select = false;
    bool rotate = false;
};

class Room {
public:
    Room(Stage& stage, const RoomDescription& description, int index);
    virtual ~Room() = default;
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    const RoomDescription& description() const { return desc; }
    iLight* light() const { return roomLight; }
    bool isSolved() const { return solved; }
    // Whether it is a room to solve (the exit is not).
    virtual bool solvable() const { return true; }
    // Whether examining works at p.
    bool examinable(const Vector& p) const { return solvable() && desc.zone.contains(p); }

    // The examine key in its zone: the room readies its picture before the game shows it.
    virtual void examine() {}
    // Brings its picture before the player at p, or sends it away when it is up.
    virtual void toggle(const Vector& p) = 0;
    // Takes its part of the picture away; `board` is where the board stood.
    virtual void hide(const Vector& board) = 0;
    // The keys the player pressed, standing at p.
    virtual void answer(const Vector& /*p*/, const Presses& /*presses*/, unsigned /*now*/) {}
    // The player walked from `from` to `to` since the last frame.
    virtual void update(const Vector& /*from*/, const Vector& /*to*/, unsigned /*now*/) {}
    // Unsolved and never visited again, as after a reconfiguration.
    virtual void reset();

protected:
    Stage& stage;
    const RoomDescription& desc;
    const int index;
    iLight* roomLight = nullptr;
    bool solved = false;
    bool firstVisit = true;

    // The room's light, from its home to 7 units ahead of the player at p, between the player and
    // the picture; and back again.
    void bringLight(const Vector& heading40);
    void returnLight(const Vector& board, const Vector& heading40);
};

class DiscPuzzle final : public Room {
    int selected = 0;
    int turns[3] = {};

    void rotateDisc(int d);
    void turnDiscObject(int d);
    void shuffle();
    void matchDiscs();
    bool onShow(const Vector& p) const;

public:
    DiscPuzzle(Stage& stage, const RoomDescription& description, int index);
    void examine() override;
    void toggle(const Vector& p) override;
    void hide(const Vector& board) override;
    void answer(const Vector& p, const Presses& presses, unsigned now) override;
    // Its disc turns stay as they are: the next first visit deals from there.

    int selectedDisc() const { return selected; }
    int discTurns(int d) const { return turns[d]; }
};

class RiddleWall final : public Room {
    int answered = 0;
    // The riddle on the plate, from 1; one past the last once all are answered.
    int current = 0;
    std::wstring plate;
    bool lightMoved = false;

public:
    RiddleWall(Stage& stage, const RoomDescription& description, int index);
    void examine() override;
    void toggle(const Vector& p) override;
    void hide(const Vector& board) override;
    void answer(const Vector& p, const Presses& presses, unsigned now) override;
    void reset() override;

    int currentRiddle() const { return current; }
    bool isAnswered(int number) const { return answered >= number; }
    const std::wstring& plateShown() const { return plate; }
};

class Exit final : public Room {
public:
    Exit(Stage& stage, const RoomDescription& description, int index);
    bool solvable() const override { return false; }
    void toggle(const Vector&) override {}
    void hide(const Vector&) override {}
    void update(const Vector& from, const Vector& to, unsigned now) override;
};

std::unique_ptr<Room> makeRoom(Stage& stage, const RoomDescription& description, int index);
