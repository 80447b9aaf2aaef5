// The escape from the laboratory: the world it is played in and the rules of every frame.
#include "design/GameDesign.h"

#include "design/Level.h"

#include "audio/Sound.h"
#include "design/Captions.h"
#include "hud/Text.h"
#include "scene/Light.h"
#include "scene/Object.h"
#include "scene/Shapes.h"
#include "scene/Texture.h"
#include "spatial/Camera.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <iterator>

namespace {

const wchar_t* const PICTURE_FILES[PICTURE_COUNT] = {
    L"zombie_1.bmp",  L"zombie_2.bmp",  L"zombie_3.bmp", L"black-background.bmp",
    L"solved_1.bmp",  L"riddle1.bmp",   L"pyramid.bmp",  L"pyramid_2.bmp",
    L"pyramid_3.bmp", L"solution2.bmp", L"riddle2.bmp",  L"riddle3.bmp",
    L"riddleu.bmp",   L"gameover.bmp",  L"end.bmp",      L"days_later.bmp",
};

// The actions the game reads (the camera and the HUD read the others).
constexpr int FLASHLIGHT_ACTION = 5;
constexpr int ROTATE_ACTION = 6;
constexpr int SELECT_ACTION = 7;
constexpr int EXAMINE_ACTION = 8;
constexpr int ANSWER_1_ACTION = 9;
constexpr int ANSWER_2_ACTION = 10;
constexpr int ANSWER_3_ACTION = 11;

// Sound types of the audio coordinator.
constexpr int POSITIONED = 0;
constexpr int AMBIENT = 2;

Vector operator-(const Vector& a, const Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector operator+(const Vector& a, const Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// Moves x so that it stands k units ahead of the player at eye height: d is the player's position
// less x's, hk the heading scaled to k.
void putInFront(iFrame* x, const Vector& d, const Vector& hk) {
    x->translate(d.x + hk.x, d.y, d.z + hk.z);
}

void hide(iFrame* x) {
    x->translate(0, HIDDEN_OFFSET, 0);
}

// A matrix whose rotation is m's and whose translation is t.
Matrix placedAt(Matrix m, const Vector& t) {
    m.m[3][0] = t.x;
    m.m[3][1] = t.y;
    m.m[3][2] = t.z;
    return m;
}

} // namespace

const wchar_t* pictureFile(Picture picture) {
    return picture >= 0 && picture < PICTURE_COUNT ? PICTURE_FILES[picture] : nullptr;
}

std::wstring informationText(const iContext* context) {
    std::wstring text = L"Welcome to the zombie game\n"
                        L"\n"
                        L"Your character is a scientist in a secret underground military lab.\n"
                        L"The vaccine you were testing failed: it turned every test subject into "
                        L"a zombie.\n"
                        L"The infection ran through the laboratory overnight, and now you are the "
                        L"only one left.\n"
                        L"The doors sealed themselves when the alarm went off. The air will last "
                        L"500 seconds.\n"
                        L"Three rooms hold the codes of the exit: two picture puzzles and a wall "
                        L"of riddles.\n"
                        L"Solve all three rooms, then reach the exit door before the time runs "
                        L"out.\n"
                        L"Keep your flashlight close. Listen for them in the dark. Do not stop "
                        L"moving.\n"
                        L"You must solve all the puzzles to unlock the exit door and earn your "
                        L"freedom.\n"
                        L"\n"
                        L"Keys:";
    // Two columns set apart by runs of spaces: the second column starts where it does with the
    // default keys, and a longer key name at the start of a line takes its room from the run.
    auto key = [context](int action) { return boundKey(context, action); };
    const struct {
        std::wstring first;
        size_t column; // where the second column starts, after the indent
        std::wstring second;
    } lines[] = {
        {L"Movement:", 47, L"Toggle light: " + key(5)},
        {key(0) + L" - Forward", 47, L"Info textbox toggle: " + key(4)},
        {key(1) + L" - Backward", 46, L"Display/hide the puzzle/riddle: " + key(8)},
        {key(2) + L" - Move left", 50, L"Rotate puzzle section: " + key(6)},
        {key(3) + L" - Move right", 47, L"Change puzzle section: " + key(7)},
        {L"Freelook: Mouse", 43, L"Answer the riddle: " + boundKeys(context, 9, 12)},
    };
    for (const auto& line : lines) {
        const size_t spaces = line.column > line.first.size() ? line.column - line.first.size() : 1;
        text += L"\n   " + line.first + std::wstring(spaces, L' ') + line.second;
    }
    return text;
}

Design::Design(iContext* c) : context(c) {
    // The display loads the level this names when it is set up, which follows.
    context->setString(LevelFiles, 0, level::MESH_FILE);
    for (int i = 0; i < 4; ++i)
        lightHomes[i] = level::LIGHT_HOMES[i].vector();
    riddleLightMark = lightHomes[3];
}

iTexture* Design::texture(Picture picture) {
    if (!textures[picture])
        textures[picture] = CreateTexture(PICTURE_FILES[picture]);
    return textures[picture];
}

void Design::initialize(unsigned now) {
    // Sounds.
    backgroundSound = CreateSound(context->getString(SoundFiles, 0), AMBIENT, true, true, 0);
    newsSound = CreateSound(context->getString(SoundFiles, 2), AMBIENT, true, false, 500);
    gameOverSound = CreateSound(context->getString(SoundFiles, 5), AMBIENT, true, false, 500);
    leftSound = CreateSound(context->getString(SoundFiles, 3), POSITIONED, true, true, 500);
    leftSound->translate(level::LEFT_SPEAKER.x, level::LEFT_SPEAKER.y, level::LEFT_SPEAKER.z);
    leftSound->rotateY(3.14f);
    rightSound = CreateSound(context->getString(SoundFiles, 4), POSITIONED, true, true, 500);
    rightSound->translate(level::RIGHT_SPEAKER.x, level::RIGHT_SPEAKER.y, level::RIGHT_SPEAKER.z);
    rightSound->rotateY(3.14f);

    const Colour white(1, 1, 1, 1);
    const Colour grey(0.7f, 0.7f, 0.7f, 1);
    const Colour red(1, 0, 0, 1);

    context->setVector(AmbientColour, 0.09f, 0.09f, 0.09f);

    // Lights.
    zombieRoomLight = CreatePointLight(white, white, white, context, 150, true, 1, 0, 0);
    zombieRoomLight->translate(lightHomes[0].x, lightHomes[0].y, lightHomes[0].z);
    riddleRoomLight = CreatePointLight(white, white, white, context, 150, true, 1, 0, 0);
    riddleRoomLight->translate(lightHomes[1].x, lightHomes[1].y, lightHomes[1].z);
    pyramidRoomLight = CreatePointLight(white, white, white, context, 150, true, 1, 0, 0);
    pyramidRoomLight->translate(lightHomes[2].x, lightHomes[2].y, lightHomes[2].z);
    exitLight = CreatePointLight(white, white, white, context, 300, false, 1, 0, 0);
    exitLight->translate(lightHomes[3].x, lightHomes[3].y, lightHomes[3].z);
    alarmLight = CreatePointLight(red, red, red, context, 40, true, 1, 0, 0);
    alarmLight->translate(level::ALARM_LIGHT.x, level::ALARM_LIGHT.y, level::ALARM_LIGHT.z);
    redLight = CreateDirectionalLight(red, red, red, context, false);
    redLight->translate(level::RED_LIGHT.x, level::RED_LIGHT.y, level::RED_LIGHT.z);
    // The flashlight follows the camera through the context, so it is never placed.
    flashlight = CreateSpotLight(white, white, white, context, 500, true, 0, 0.005f, 0,
                                 degToRad(40), degToRad(20), 1);

    // Textures of the first room and of the first riddle, in the order they are first needed.
    texture(ZOMBIE_1);
    texture(ZOMBIE_2);
    texture(ZOMBIE_3);
    texture(BLACK_BACKGROUND);
    texture(SOLVED_1);
    texture(RIDDLE_1);

    camera = CreateCamera(context);

    board = CreateBox(0, 0, 0, 80, 50, 1, grey);
    board->attachTexture(texture(BLACK_BACKGROUND), 0);
    boardPicture = BLACK_BACKGROUND;
    board->translate(level::BOARD_VIEW.x, level::BOARD_VIEW.y + HIDDEN_OFFSET, level::BOARD_VIEW.z);
    board->rotateX(degToRad(180));
    board->rotateY(degToRad(level::VIEW_TURN_DEGREES));

    const Picture discPictures[3] = {ZOMBIE_1, ZOMBIE_2, ZOMBIE_3};
    const float radii[3] = {17, 10, 5};
    const float heights[3] = {0.1f, 1, 1};
    for (int i = 0; i < 3; ++i) {
        discs[i] = CreateCylinder(radii[i], heights[i], 100, grey);
        discs[i]->attachTexture(texture(discPictures[i]), 0);
        discs[i]->translate(level::DISCS_VIEW.x, level::DISCS_VIEW.y + HIDDEN_OFFSET,
                            level::DISCS_VIEW.z);
        discs[i]->rotateX(degToRad(90));
        if (i == 0) {
            zombiePicturesOn = true;
            pyramidPicturesOn = false;
        }
    }
    for (iObject* disc : discs)
        disc->rotateY(degToRad(level::VIEW_TURN_DEGREES));

    solvedPlate = CreateBox(0, 0, 0, 32, 32, 1, grey);
    solvedPlate->attachTexture(texture(SOLVED_1), 0);
    solvedPlate->translate(level::PLATE_VIEW.x, level::PLATE_VIEW.y + HIDDEN_OFFSET,
                           level::PLATE_VIEW.z);
    solvedPlate->rotateX(degToRad(180));
    solvedPlate->rotateY(degToRad(level::VIEW_TURN_DEGREES));

    riddlePlate = CreateBox(0, 0, 0, 32, 32, 1, grey);
    riddlePlate->translate(level::PLATE_VIEW.x, level::PLATE_VIEW.y + HIDDEN_OFFSET,
                           level::PLATE_VIEW.z);
    riddlePlate->rotateX(degToRad(180));
    riddlePlate->rotateY(degToRad(level::VIEW_TURN_DEGREES));

    context->setState(CameraLock, 0, 0);
    camera->translate(level::START.x, level::START.y, level::START.z);

    // The HUD owns the text and shows it until the player hides the display.
    panelText = CreateText(0.02f, 0.2f, 1.0f, 0.99f, TEXT_CENTER, informationText(context).c_str());
    lastPosition = camera->position();
    // Below the middle of the screen, clear of the pictures' words and above the captions.
    examineHint = CreateScreenText(0.3f, 0.8f, 0.7f, 0.86f, TEXT_CENTER | TEXT_MIDDLE, nullptr);
    // On the panel's position line, under the frame rate, so that it comes and goes with the panel.
    timeText = CreateText(0.55f, 0.1f, 0.9f, 0.2f, TEXT_RIGHT | TEXT_TOP, nullptr);
    timeShown = ~0u;
    showTimeLeft();
    // The bottom of the screen, where captions are looked for; the lines grow upwards.
    captionBox = CreateScreenText(0.05f, 0.87f, 0.95f, 0.98f, TEXT_CENTER | TEXT_BOTTOM, nullptr);

    boardRest = board->world();
    boardTurned = false;
    lastUpdate = now;
}

void Design::reset(unsigned now) {
    // A reconfiguration can come while a picture is up: put its room light back and take the
    // riddle down, or the next showing would start from the wrong place.
    if (panelShown)
        hideRoomPanel();

    panelShown = false;
    for (int r = 0; r < ROOM_COUNT; ++r) {
        solved[r] = false;
        firstVisit[r] = true;
    }
    room = ZOMBIE_ROOM;
    for (bool& answered : riddleSolved)
        answered = false;
    ended = false;
    daysLater = false;
    timeUp = false;

    context->setState(CameraLock, 0, 0);
    currentRiddle = 0;
    // The dialog may have bound other keys: the panel names those.
    panelText->set(informationText(context).c_str());
    // The sounds stopped for the dialog and a playing broadcast starts over.
    newsOnSince = now;
    // The rooms are playable again while time is left: so are the sounds of play that an ending
    // stopped (the broadcast still ends after its length).
    if (timeLeft() > 0) {
        backgroundSwitch.wanted = true;
        leftSwitch.wanted = true;
        rightSwitch.wanted = true;
    }

    // An ending turned the board towards the player; the puzzles need it upright again.
    if (boardTurned) {
        board->setMatrix(boardRest);
        boardTurned = false;
    }
    hide(board);
    for (iObject* disc : discs)
        hide(disc);
    hide(solvedPlate);

    lastUpdate = now;
}

void Design::restore(unsigned now) {
    // The sounds stopped while the game was away and a playing broadcast starts over.
    newsOnSince = now;
    lastUpdate = now;
}

void Design::hideRoomPanel() {
    const Vector b = board->position();
    hide(board);
    if (room == RIDDLE_ROOM) {
        hide(riddlePlate);
    } else {
        if (solved[room]) {
            hide(solvedPlate);
        } else {
            for (iObject* disc : discs)
                hide(disc);
        }
        // The light stood 7 units ahead of the player and the board 47: it goes back by the
        // board's offset from the light's home and the 40 units between them.
        iLight* const light = room == ZOMBIE_ROOM ? zombieRoomLight : pyramidRoomLight;
        const Vector l = lightHomes[room] - b;
        const Vector h40 = 40.0f * context->getVector(CameraHeading);
        light->translate(l.x + h40.x, l.y, l.z + h40.z);
    }
    panelShown = false;
}

void Design::toggleCameraLock() {
    context->setState(CameraLock, 0, context->cameraLocked() ? 0 : 1);
}

void Design::showPictures(Picture first, Picture second, Picture third, Picture solvedPicture) {
    discs[0]->attachTexture(texture(first), 0);
    discs[1]->attachTexture(texture(second), 0);
    discs[2]->attachTexture(texture(third), 0);
    solvedPlate->attachTexture(texture(solvedPicture), 0);
}

// The endings only say what they want of the sounds and the exit light. Other steps may already
// have switched an item (a second game over after a reconfiguration, a game over after an
// escape), so an item is toggled only while it is not in the wanted state; and a toggle that its
// guard refuses is tried again on the next frame, until it goes through.
void Design::settleSwitches(unsigned now) {
    const struct {
        iSound* sound;
        Switch& state;
    } sounds[] = {{gameOverSound, gameOverSwitch},
                  {backgroundSound, backgroundSwitch},
                  {leftSound, leftSwitch},
                  {rightSound, rightSwitch},
                  {newsSound, newsSwitch}};
    for (const auto& s : sounds)
        if (s.state.on != s.state.wanted && s.sound->toggle(now))
            s.state.on = s.state.wanted;
    if (exitLightSwitch.on != exitLightSwitch.wanted)
        exitLightSwitch.on = exitLight->toggle(now);
}

bool Design::wentDown(int action) {
    const bool down = context->pressed(action);
    const bool fresh = down && !keyHeld[action];
    keyHeld[action] = down;
    return fresh;
}

// The discs answer only to a puzzle on show, and only in the room it belongs to.
bool Design::puzzleOnShow(const Vector& p) const {
    if (!panelShown || ended)
        return false;
    return (room == ZOMBIE_ROOM && level::ZOMBIE_ZONE.contains(p)) ||
           (room == PYRAMID_ROOM && level::PYRAMID_ZONE.contains(p));
}

void Design::update(unsigned now) {
    const Vector p = camera->position();
    // Each press acts once, when its key goes down: a held key does not repeat.
    const bool examine = wentDown(EXAMINE_ACTION);
    const bool select = wentDown(SELECT_ACTION);
    const bool rotate = wentDown(ROTATE_ACTION);
    const bool flashlightKey = wentDown(FLASHLIGHT_ACTION);

    // The time limit counts the time played from the first frame; a player who has escaped is not
    // caught by it.
    if (!timeUp) {
        if (frameCount > 0)
            played += now - lastUpdate;
        ++frameCount;
        if (played >= TIME_LIMIT && !ended)
            gameOver(p);
    }

    // The alarm blinks on the light's own 500 ms guard and pauses briefly after each key action.
    if (now - keyTime >= ALARM_PAUSE)
        alarmLight->toggle(now);

    // The exit, once every room is solved: reached when the path walked since the last frame
    // touches it, however fast the player walks. Once the time is up it no longer opens.
    if (!timeUp && !ended && solved[0] && solved[1] && solved[2] &&
        level::EXIT_ZONE.meets(lastPosition, p)) {
        ended = true;
        context->setState(CameraLock, 0, 1);
        leftSwitch.wanted = false;
        rightSwitch.wanted = false;
        showPanel(p);
        exitLightSwitch.wanted = true;
        keyTime = now;
    }
    // The escape goes on to its second picture and the broadcast; the camera stays locked where
    // the step into the exit ended.
    if (ended && !timeUp && !daysLater && now - keyTime >= DAYS_LATER_DELAY) {
        daysLater = true;
        showPanel(p);
        backgroundSwitch.wanted = false;
        newsSwitch.wanted = true;
        newsStopped = false;
        broadcastStart = now;
        keyTime = now;
    }
    // The broadcast stops after its length, whatever came meanwhile: a reconfiguration, a second
    // escape.
    if (newsSwitch.wanted && now - broadcastStart > BROADCAST_LENGTH) {
        newsSwitch.wanted = false;
        newsStopped = true;
    }
    lastPosition = p;

    if (flashlightKey)
        flashlight->toggle(now);

    // Examine: bring the room's picture up or send it away.
    if (examine && now - keyTime >= KEY_GAP) {
        keyTime = now;
        if (level::ZOMBIE_ZONE.contains(p)) {
            if (!ended)
                toggleCameraLock();
            if (pyramidPicturesOn) {
                showPictures(ZOMBIE_1, ZOMBIE_2, ZOMBIE_3, SOLVED_1);
                pyramidPicturesOn = false;
                zombiePicturesOn = true;
            }
            room = ZOMBIE_ROOM;
            matchDiscs();
            if (firstVisit[ZOMBIE_ROOM]) {
                shuffle();
                firstVisit[ZOMBIE_ROOM] = false;
                panelShown = false;
            }
            showPanel(p);
        } else if (level::PYRAMID_ZONE.contains(p)) {
            if (!ended)
                toggleCameraLock();
            if (zombiePicturesOn) {
                showPictures(PYRAMID_1, PYRAMID_2, PYRAMID_3, SOLUTION_2);
                pyramidPicturesOn = true;
                zombiePicturesOn = false;
            }
            room = PYRAMID_ROOM;
            matchDiscs();
            if (firstVisit[PYRAMID_ROOM]) {
                shuffle();
                firstVisit[PYRAMID_ROOM] = false;
                panelShown = false;
            }
            showPanel(p);
        } else if (level::RIDDLE_ZONE.contains(p)) {
            if (!ended)
                toggleCameraLock();
            room = RIDDLE_ROOM;
            if (firstVisit[RIDDLE_ROOM])
                panelShown = false;
            showPanel(p);
            firstVisit[RIDDLE_ROOM] = false;
        }
    }

    // Answers to the riddle on show; a wrong key simply does nothing.
    if (level::RIDDLE_ZONE.contains(p) && panelShown) {
        const int answers[3] = {ANSWER_2_ACTION, ANSWER_1_ACTION, ANSWER_3_ACTION};
        for (int k = 0; k < 3; ++k) {
            if (context->pressed(answers[k]) && currentRiddle == k + 1) {
                riddleSolved[k] = true;
                panelShown = false;
                showPanel(p);
            }
        }
    }

    if (select && puzzleOnShow(p) && now - keyTime >= KEY_GAP) {
        keyTime = now;
        int& selected = selectedDisc[room];
        selected = selected >= 2 ? 0 : selected + 1;
    }

    if (rotate && puzzleOnShow(p) && now - keyTime >= KEY_GAP) {
        keyTime = now;
        if (!solved[room]) {
            rotateDisc(selectedDisc[room]);
            const int* const turns = discTurns[room];
            if (turns[0] == 0 && turns[1] == 0 && turns[2] == 0) {
                // The whole picture replaces the discs, 40 units ahead at eye height.
                const Vector d = p - solvedPlate->position();
                const Vector h = 40.0f * context->getVector(CameraHeading);
                for (iObject* disc : discs)
                    hide(disc);
                solvedPlate->translate(d.x + h.x, d.y, d.z + h.z);
                solved[room] = true;
            }
        }
    }

    const bool newsWasOn = newsSwitch.on;
    settleSwitches(now);
    if (newsSwitch.on && !newsWasOn)
        newsOnSince = now;
    showExamineHint(p);
    showTimeLeft();
    showCaptions(now);
    lastUpdate = now;
}

// The clock on the panel stops with an escape; it changes only when its whole seconds do.
void Design::showTimeLeft() {
    if (!timeText || (ended && !timeUp))
        return;
    const unsigned left = timeLeft();
    if (shownSeconds(left) == timeShown)
        return;
    timeShown = shownSeconds(left);
    wchar_t line[32];
    timeLeftText(left, line, std::size(line));
    timeText->set(line);
    timeText->setColour(timeLeftColour(left));
}

// The captions follow the sounds as their switches stand: a sound not playing has none.
void Design::showCaptions(unsigned now) {
    if (!captionBox)
        return;
    Hearing hearing;
    hearing.enabled = context->get(Captions) != 0;
    hearing.eye = camera->position();
    hearing.heading = context->getVector(CameraHeading);
    const struct {
        const iSound* sound;
        const Switch& state;
        bool placed;
    } sounds[] = {{newsSound, newsSwitch, false},
                  {gameOverSound, gameOverSwitch, false},
                  {leftSound, leftSwitch, true},
                  {rightSound, rightSwitch, true}};
    for (const auto& s : sounds) {
        Heard& heard = hearing.sounds[hearing.count++];
        heard.file = s.sound->fileName();
        heard.on = s.state.on;
        heard.placed = s.placed;
        heard.at = s.sound->position();
        heard.played = s.sound == newsSound ? now - newsOnSince : 0; // only its words go by time
    }
    wchar_t text[512];
    captionText(hearing, text, std::size(text));
    const wchar_t* const shown = captionBox->getText();
    if (std::wcscmp(text, shown ? shown : L"") != 0)
        captionBox->set(text[0] ? text : nullptr);
}

// While the player stands where examining works and nothing is up, the screen says so, naming
// the key the examine action is bound to now. The text changes only when that does.
void Design::showExamineHint(const Vector& p) {
    const bool inSpot = level::ZOMBIE_ZONE.contains(p) || level::PYRAMID_ZONE.contains(p) ||
                        level::RIDDLE_ZONE.contains(p);
    const int key = context->binding(EXAMINE_ACTION);
    const bool wanted = inSpot && !panelShown && !ended && key >= 0 && key < KEY_COUNT;
    if (!examineHint || (wanted == hintShown && key == hintKey))
        return;
    hintShown = wanted;
    hintKey = key;
    if (!wanted) {
        examineHint->set(nullptr);
        return;
    }
    wchar_t line[STRING_LENGTH + 16];
    std::swprintf(line, std::size(line), L"%ls: examine", context->getString(KeyNames, key));
    examineHint->set(line);
}

void Design::gameOver(const Vector& p) {
    context->setState(CameraLock, 0, 1);
    timeUp = true;
    // The ending picture takes the place of whatever the player was looking at.
    if (panelShown)
        hideRoomPanel();
    exitLightSwitch.wanted = true;
    showPanel(p);
    gameOverSwitch.wanted = true;
    backgroundSwitch.wanted = false;
    leftSwitch.wanted = false;
    rightSwitch.wanted = false;
    ended = true;
}

void Design::shuffle() {
    // The generator is never seeded, so every run deals the same puzzle.
    for (int d = 0; d < 3; ++d) {
        const int n = std::rand() % 4 + 1;
        for (int i = 0; i < n; ++i)
            rotateDisc(d);
    }
}

void Design::turnDiscObject(int d) {
    // Turned upright first, so that the quarter turn is about the disc's own face.
    for (iObject* disc : discs)
        disc->rotateY(degToRad(-level::VIEW_TURN_DEGREES));
    discs[d]->rotateZ(degToRad(90));
    for (iObject* disc : discs)
        disc->rotateY(degToRad(level::VIEW_TURN_DEGREES));
    shownTurns[d] = (shownTurns[d] + 1) % 4;
}

// Turns disc d of the room last examined a quarter turn.
void Design::rotateDisc(int d) {
    turnDiscObject(d);
    discTurns[room][d] = (discTurns[room][d] + 1) % 4;
}

// The disc objects are shared by both puzzle rooms: they take the turns of the room examined.
void Design::matchDiscs() {
    for (int d = 0; d < 3; ++d)
        while (shownTurns[d] != discTurns[room][d])
            turnDiscObject(d);
}

void Design::showEnding(const Vector& p, Picture picture) {
    board->attachTexture(texture(picture), 0);
    boardPicture = picture;
    const Vector eye = context->getVector(CameraPosition);
    const Vector heading = context->getVector(CameraHeading);
    const Vector up = context->getVector(CameraUp);
    // Square to the player: the view turned round, 47 units ahead, lit from behind the player.
    const Matrix m = view(-eye, -heading, -up);
    board->setMatrix(placedAt(m, p + 47.0f * heading));
    exitLight->setMatrix(placedAt(m, p - 40.0f * heading));
    boardTurned = true;
}

void Design::showPanel(const Vector& p) {
    const Vector b = board->position();
    const Vector r = riddlePlate->position();
    Vector dC[3];
    for (int i = 0; i < 3; ++i)
        dC[i] = p - discs[i]->position();
    const Vector dB = p - b;
    const Vector dR = p - r;
    const Vector h = context->getVector(CameraHeading);
    const Vector h47 = 47.0f * h, h40 = 40.0f * h, h39 = 39.0f * h, h38 = 38.0f * h;

    if (timeUp) {
        showEnding(p, GAME_OVER);
        return;
    }
    if (ended) {
        showEnding(p, daysLater ? DAYS_LATER : END);
        return;
    }

    if (room == ZOMBIE_ROOM || room == PYRAMID_ROOM) {
        const Vector home = lightHomes[room];
        iLight* const light = room == ZOMBIE_ROOM ? zombieRoomLight : pyramidRoomLight;
        if (!panelShown) {
            putInFront(board, dB, h47);
            if (!solved[room]) {
                putInFront(discs[0], dC[0], h40);
                putInFront(discs[1], dC[1], h39);
                putInFront(discs[2], dC[2], h38);
            } else {
                // The solved picture keeps its place relative to the board.
                putInFront(solvedPlate, dB, h47);
            }
            panelShown = true;
            // The light comes from its home to 7 units ahead, between the player and picture.
            const Vector lNow = home - board->position();
            light->translate(-(lNow.x + h40.x), -lNow.y, -(lNow.z + h40.z));
        } else {
            hideRoomPanel();
        }
        return;
    }

    // The riddle room.
    Picture picture;
    if (!riddleSolved[0]) {
        picture = RIDDLE_1;
        currentRiddle = 1;
    } else if (!riddleSolved[1]) {
        picture = RIDDLE_2;
        currentRiddle = 2;
    } else if (!riddleSolved[2]) {
        picture = RIDDLE_3;
        currentRiddle = 3;
    } else {
        picture = RIDDLE_U;
        currentRiddle = 4;
        solved[RIDDLE_ROOM] = true;
    }
    riddlePlate->attachTexture(texture(picture), 0);
    riddlePicture = picture;
    if (!panelShown) {
        putInFront(board, dB, h47);
        putInFront(riddlePlate, dR, h40);
        panelShown = true;
        // The first showing brings the room light from its home to 40 units behind the player;
        // it stays there, lighting the room for every later showing.
        if (riddleLightMark.x != lightHomes[1].x) {
            riddleLightMark = lightHomes[1];
            const Vector l = lightHomes[1] - p;
            riddleRoomLight->translate(-(l.x + h40.x), -l.y, -(l.z + h40.z));
        }
    } else {
        hideRoomPanel();
    }
}

void Design::Delete() {
    delete this;
}

iDesign* CreateDesign(iContext* context) {
    return new Design(context);
}
