#include "design/Rooms.h"

#include "core/Context.h"
#include "scene/Light.h"
#include "scene/Object.h"
#include "scene/Texture.h"

#include <cstdlib>

using namespace stage;

namespace {

iLight* createRoomLight(iContext* context, const RoomDescription& description) {
    const Colour white(1, 1, 1, 1);
    // The exit's light is wider and stays off until the game ends.
    const bool exit = description.kind == RoomKind::EXIT;
    iLight* const light =
        CreatePointLight(white, white, white, context, exit ? 300 : 150, !exit, 1, 0, 0);
    const Vector home = description.light.vector();
    light->translate(home.x, home.y, home.z);
    return light;
}

Vector heading(const Stage& stage, float k) {
    return k * stage.context->getVector(CameraHeading);
}

} // namespace

namespace stage {

void putInFront(iFrame* x, const Vector& d, const Vector& hk) {
    x->translate(d.x + hk.x, d.y, d.z + hk.z);
}

void hide(iFrame* x) {
    x->translate(0, HIDDEN_OFFSET, 0);
}

} // namespace stage

iTexture* Stage::texture(const std::wstring& file) {
    if (iTexture* const made = madeTexture(file))
        return made;
    iTexture* const created = CreateTexture(file.c_str());
    textures.emplace_back(file, created);
    return created;
}

iTexture* Stage::madeTexture(const std::wstring& file) const {
    for (const auto& [name, made] : textures)
        if (name == file)
            return made;
    return nullptr;
}

Room::Room(Stage& s, const RoomDescription& description, int i)
    : stage(s), desc(description), index(i), roomLight(createRoomLight(s.context, description)) {}

void Room::reset() {
    solved = false;
    firstVisit = true;
}

void Room::bringLight(const Vector& h40) {
    const Vector l = desc.light.vector() - stage.board->position();
    roomLight->translate(-(l.x + h40.x), -l.y, -(l.z + h40.z));
}

void Room::returnLight(const Vector& board, const Vector& h40) {
    // The light stood 7 units ahead of the player and the board 47: it goes back by the board's
    // offset from the light's home and the 40 units between them.
    const Vector l = desc.light.vector() - board;
    roomLight->translate(l.x + h40.x, l.y, l.z + h40.z);
}

DiscPuzzle::DiscPuzzle(Stage& s, const RoomDescription& description, int i)
    : Room(s, description, i) {}

// The disc objects are shared by every puzzle: they take this one's pictures and turns.
void DiscPuzzle::examine() {
    if (stage.discsOwner != this) {
        for (int d = 0; d < 3; ++d)
            stage.discs[d]->attachTexture(stage.texture(desc.discs[d]), 0);
        stage.solvedPlate->attachTexture(stage.texture(desc.solved), 0);
        stage.discsOwner = this;
    }
    matchDiscs();
    if (firstVisit) {
        shuffle();
        firstVisit = false;
        stage.panelShown = false;
    }
}

void DiscPuzzle::toggle(const Vector& p) {
    if (stage.panelShown) {
        stage.hidePanel();
        return;
    }
    const Vector dB = p - stage.board->position();
    Vector dC[3];
    for (int d = 0; d < 3; ++d)
        dC[d] = p - stage.discs[d]->position();
    putInFront(stage.board, dB, heading(stage, 47));
    if (!solved) {
        for (int d = 0; d < 3; ++d)
            putInFront(stage.discs[d], dC[d], heading(stage, 40.0f - static_cast<float>(d)));
    } else {
        // The solved picture keeps its place relative to the board.
        putInFront(stage.solvedPlate, dB, heading(stage, 47));
    }
    stage.panelShown = true;
    bringLight(heading(stage, 40));
}

void DiscPuzzle::hide(const Vector& board) {
    if (solved) {
        stage::hide(stage.solvedPlate);
    } else {
        for (iObject* disc : stage.discs)
            stage::hide(disc);
    }
    returnLight(board, heading(stage, 40));
}

// The discs answer only to a puzzle on show, and only in the room it belongs to.
bool DiscPuzzle::onShow(const Vector& p) const {
    return stage.panelShown && !stage.ended() && stage.room == index && desc.zone.contains(p);
}

void DiscPuzzle::answer(const Vector& p, const Presses& presses, unsigned now) {
    if (presses.select && onShow(p) && now - stage.keyTime >= KEY_GAP) {
        stage.keyTime = now;
        selected = selected >= 2 ? 0 : selected + 1;
    }
    if (!presses.rotate || !onShow(p) || now - stage.keyTime < KEY_GAP)
        return;
    stage.keyTime = now;
    if (solved)
        return;
    rotateDisc(selected);
    if (turns[0] == 0 && turns[1] == 0 && turns[2] == 0) {
        // The whole picture replaces the discs, 40 units ahead at eye height.
        const Vector d = p - stage.solvedPlate->position();
        for (iObject* disc : stage.discs)
            stage::hide(disc);
        putInFront(stage.solvedPlate, d, heading(stage, 40));
        solved = true;
    }
}

void DiscPuzzle::shuffle() {
    // The generator is never seeded, so every run deals the same puzzle.
    for (int d = 0; d < 3; ++d) {
        const int n = std::rand() % 4 + 1;
        for (int i = 0; i < n; ++i)
            rotateDisc(d);
    }
}

void DiscPuzzle::turnDiscObject(int d) {
    // Turned upright first, so that the quarter turn is about the disc's own face.
    for (iObject* disc : stage.discs)
        disc->rotateY(degToRad(-level::VIEW_TURN_DEGREES));
    stage.discs[d]->rotateZ(degToRad(90));
    for (iObject* disc : stage.discs)
        disc->rotateY(degToRad(level::VIEW_TURN_DEGREES));
    stage.shownTurns[d] = (stage.shownTurns[d] + 1) % 4;
}

void DiscPuzzle::rotateDisc(int d) {
    turnDiscObject(d);
    turns[d] = (turns[d] + 1) % 4;
}

void DiscPuzzle::matchDiscs() {
    for (int d = 0; d < 3; ++d)
        while (stage.shownTurns[d] != turns[d])
            turnDiscObject(d);
}

RiddleWall::RiddleWall(Stage& s, const RoomDescription& description, int i)
    : Room(s, description, i) {}

void RiddleWall::examine() {
    if (firstVisit)
        stage.panelShown = false;
    firstVisit = false;
}

void RiddleWall::toggle(const Vector& p) {
    const int count = static_cast<int>(desc.riddles.size());
    if (answered < count) {
        current = answered + 1;
        plate = riddlePlateFile(current);
    } else {
        current = count + 1;
        plate = desc.solved;
        solved = true;
    }
    stage.riddlePlate->attachTexture(stage.texture(plate), 0);
    if (stage.panelShown) {
        stage.hidePanel();
        return;
    }
    const Vector dB = p - stage.board->position();
    const Vector dR = p - stage.riddlePlate->position();
    const Vector h40 = heading(stage, 40);
    putInFront(stage.board, dB, heading(stage, 47));
    putInFront(stage.riddlePlate, dR, h40);
    stage.panelShown = true;
    // The first showing brings the room light from its home to 40 units behind the player; it
    // stays there, lighting the room for every later showing.
    if (!lightMoved) {
        lightMoved = true;
        const Vector l = desc.light.vector() - p;
        roomLight->translate(-(l.x + h40.x), -l.y, -(l.z + h40.z));
    }
}

void RiddleWall::hide(const Vector&) {
    stage::hide(stage.riddlePlate);
}

// Answers to the riddle on show; a wrong key simply does nothing.
void RiddleWall::answer(const Vector& p, const Presses&, unsigned) {
    if (!desc.zone.contains(p) || !stage.panelShown)
        return;
    for (int k = 0; k < static_cast<int>(desc.riddles.size()); ++k) {
        if (stage.context->pressed(ANSWER_1_ACTION + desc.riddles[k].answer - 1) &&
            current == k + 1) {
            answered = k + 1;
            stage.panelShown = false;
            stage.showPanel(p);
        }
    }
}

void RiddleWall::reset() {
    Room::reset();
    answered = 0;
    current = 0;
}

Exit::Exit(Stage& s, const RoomDescription& description, int i) : Room(s, description, i) {}

// Reached when the path walked since the last frame touches it, however fast the player walks,
// once every room is solved. Once the game has ended it no longer opens.
void Exit::update(const Vector& from, const Vector& to, unsigned now) {
    if (stage.phase == Phase::PLAYING && stage.allSolved() && desc.zone.meets(from, to))
        stage.escape(to, now);
}

std::unique_ptr<Room> makeRoom(Stage& stage, const RoomDescription& description, int index) {
    switch (description.kind) {
    case RoomKind::DISC_PUZZLE:
        return std::make_unique<DiscPuzzle>(stage, description, index);
    case RoomKind::RIDDLE_WALL:
        return std::make_unique<RiddleWall>(stage, description, index);
    case RoomKind::EXIT:
        return std::make_unique<Exit>(stage, description, index);
    }
    return nullptr;
}
