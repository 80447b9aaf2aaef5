#pragma once
// What the rooms of the game share: the close-ups that come before the player (one board, one set
// of discs, the plates), the phase of the game, the last key action's time and the pictures made
// so far. The game keeps it; each room reads and moves it through here.
#include "core/Math.h"

#include <string>
#include <utility>
#include <vector>

class iContext;
class iFrame;
class iObject;
class iTexture;

// The game's phases, one after the other: playing until every room is solved and the exit
// reached, then the escape's pictures; or the time runs out first. A reconfiguration starts
// playing again.
enum class Phase { PLAYING, ESCAPED, DAYS_LATER, TIME_UP };

// Objects not in use wait this far above their place.
constexpr float HIDDEN_OFFSET = 500;

// Key actions closer together than this (milliseconds) after the last one are let go.
constexpr unsigned KEY_GAP = 200;

// The actions the rooms answer to.
constexpr int ANSWER_1_ACTION = 9;

class Stage {
public:
    iContext* context = nullptr;
    iObject* board = nullptr;
    iObject* discs[3] = {};
    iObject* solvedPlate = nullptr;
    iObject* riddlePlate = nullptr;
    // The quarter turns the three disc objects show, and the room whose pictures they carry: the
    // disc puzzles take turns with them.
    int shownTurns[3] = {};
    const void* discsOwner = nullptr;
    // Whether the picture of the room last examined is up, and which room that is.
    bool panelShown = false;
    int room = 0;
    Phase phase = Phase::PLAYING;
    // The clock mark of the key gap. One game runs per process, so it lives with it; a second
    // design in the same process (tests) then starts afresh.
    unsigned keyTime = 0;

    bool ended() const { return phase != Phase::PLAYING; }
    // One texture per picture file, shared by every object that shows it, made on first use.
    iTexture* texture(const std::wstring& file);
    iTexture* madeTexture(const std::wstring& file) const;

    // Brings the picture of the room last examined up, or sends it away; once the game has ended,
    // its ending picture instead.
    virtual void showPanel(const Vector& p) = 0;
    // Sends the picture of the room last examined away.
    virtual void hidePanel() = 0;
    // Every room that can be solved is.
    virtual bool allSolved() const = 0;
    // The player stepped through the exit at p.
    virtual void escape(const Vector& p, unsigned now) = 0;

protected:
    ~Stage() = default;

private:
    std::vector<std::pair<std::wstring, iTexture*>> textures;
};

namespace stage {

// x brought k units ahead of the player at eye height: d is the player's position less x's, hk the
// heading scaled to k.
void putInFront(iFrame* x, const Vector& d, const Vector& hk);
void hide(iFrame* x);
inline Vector operator-(const Vector& a, const Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector operator+(const Vector& a, const Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

} // namespace stage
