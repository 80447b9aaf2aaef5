// The escape from the laboratory: the world it is played in and the rules of every frame.
#include "design/GameDesign.h"

#include "audio/Sound.h"
#include "design/Captions.h"
#include "hud/Text.h"
#include "scene/Light.h"
#include "scene/Object.h"
#include "scene/Shapes.h"
#include "scene/Texture.h"
#include "spatial/Camera.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

using namespace stage;

namespace {

const wchar_t* const PICTURE_FILES[PICTURE_COUNT] = {
    L"black-background.bmp",
    L"gameover.bmp",
    L"end.bmp",
    L"days_later.bmp",
};

// The actions the game reads (the camera and the HUD read the others).
constexpr int FLASHLIGHT_ACTION = 5;
constexpr int ROTATE_ACTION = 6;
constexpr int SELECT_ACTION = 7;
constexpr int EXAMINE_ACTION = 8;

// Sound types of the audio coordinator.
constexpr int POSITIONED = 0;
constexpr int AMBIENT = 2;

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

Design::Design(iContext* c, const LevelDescription& l) : layout(l) {
    context = c;
    // The display loads the level this names when it is set up, which follows.
    context->setString(LevelFiles, 0, layout.mesh);
}

Design::~Design() = default;

void Design::initialize(unsigned now) {
    // Sounds.
    backgroundSound = CreateSound(context->getString(SoundFiles, 0), AMBIENT, true, true, 0);
    newsSound = CreateSound(context->getString(SoundFiles, 2), AMBIENT, true, false, 500);
    gameOverSound = CreateSound(context->getString(SoundFiles, 5), AMBIENT, true, false, 500);
    const struct {
        iSound*& sound;
        int file;
        Place at;
    } speakers[] = {{leftSound, 3, layout.leftSpeaker}, {rightSound, 4, layout.rightSpeaker}};
    for (const auto& speaker : speakers) {
        speaker.sound =
            CreateSound(context->getString(SoundFiles, speaker.file), POSITIONED, true, true, 500);
        speaker.sound->translate(speaker.at.x, speaker.at.y, speaker.at.z);
        speaker.sound->rotateY(3.14f);
    }

    const Colour white(1, 1, 1, 1);
    const Colour grey(0.7f, 0.7f, 0.7f, 1);
    const Colour red(1, 0, 0, 1);

    context->setVector(AmbientColour, 0.09f, 0.09f, 0.09f);

    // Lights: each room's, in the level's order, then the alarm's, the red wash, the flashlight
    // and the level's lamps (the lighting owns them).
    for (int r = 0; r < static_cast<int>(layout.rooms.size()); ++r) {
        rooms.push_back(makeRoom(*this, layout.rooms[r], r));
        if (layout.rooms[r].kind == RoomKind::EXIT)
            exitLight = rooms.back()->light();
    }
    alarmLight = CreatePointLight(red, red, red, context, 40, true, 1, 0, 0);
    alarmLight->translate(layout.alarmLight.x, layout.alarmLight.y, layout.alarmLight.z);
    redLight = CreateDirectionalLight(red, red, red, context, false);
    redLight->translate(layout.redLight.x, layout.redLight.y, layout.redLight.z);
    // The flashlight follows the camera through the context, so it is never placed.
    flashlight = CreateSpotLight(white, white, white, context, 500, true, 0, 0.005f, 0,
                                 degToRad(40), degToRad(20), 1);
    for (const Lamp& lamp : layout.lamps) {
        const Colour colour(lamp.red, lamp.green, lamp.blue, 1);
        iLight* const light =
            CreatePointLight(colour, colour, colour, context, lamp.range, true, 1, 0, 0);
        light->translate(lamp.at.x, lamp.at.y, lamp.at.z);
    }

    // Textures of the first puzzle and of the first riddle, in the order they are first needed.
    const RoomDescription* firstPuzzle = nullptr;
    for (const RoomDescription& room : layout.rooms)
        if (room.kind == RoomKind::DISC_PUZZLE && !firstPuzzle)
            firstPuzzle = &room;
    if (firstPuzzle)
        for (const wchar_t* const disc : firstPuzzle->discs)
            texture(disc);
    texture(pictureFile(BLACK_BACKGROUND));
    if (firstPuzzle)
        texture(firstPuzzle->solved);
    for (const RoomDescription& room : layout.rooms)
        if (room.kind == RoomKind::RIDDLE_WALL && !room.riddles.empty())
            texture(riddlePlateFile(1));

    camera = CreateCamera(context);

    board = CreateBox(0, 0, 0, 80, 50, 1, grey);
    board->attachTexture(texture(pictureFile(BLACK_BACKGROUND)), 0);
    boardPicture = BLACK_BACKGROUND;
    board->translate(level::BOARD_VIEW.x, level::BOARD_VIEW.y + HIDDEN_OFFSET, level::BOARD_VIEW.z);
    board->rotateX(degToRad(180));
    board->rotateY(degToRad(level::VIEW_TURN_DEGREES));

    // The discs carry the first puzzle's pictures until another puzzle is examined.
    const float radii[3] = {17, 10, 5};
    const float heights[3] = {0.1f, 1, 1};
    for (int i = 0; i < 3; ++i) {
        discs[i] = CreateCylinder(radii[i], heights[i], 100, grey);
        if (firstPuzzle)
            discs[i]->attachTexture(texture(firstPuzzle->discs[i]), 0);
        discs[i]->translate(level::DISCS_VIEW.x, level::DISCS_VIEW.y + HIDDEN_OFFSET,
                            level::DISCS_VIEW.z);
        discs[i]->rotateX(degToRad(90));
    }
    for (iObject* disc : discs)
        disc->rotateY(degToRad(level::VIEW_TURN_DEGREES));
    for (const auto& room : rooms)
        if (&room->description() == firstPuzzle)
            discsOwner = room.get();

    // The plates of a solved puzzle and of the riddles.
    solvedPlate = CreateBox(0, 0, 0, 32, 32, 1, grey);
    if (firstPuzzle)
        solvedPlate->attachTexture(texture(firstPuzzle->solved), 0);
    riddlePlate = CreateBox(0, 0, 0, 32, 32, 1, grey);
    for (iObject* const p : {solvedPlate, riddlePlate}) {
        p->translate(level::PLATE_VIEW.x, level::PLATE_VIEW.y + HIDDEN_OFFSET, level::PLATE_VIEW.z);
        p->rotateX(degToRad(180));
        p->rotateY(degToRad(level::VIEW_TURN_DEGREES));
    }

    context->setState(CameraLock, 0, 0);
    camera->translate(layout.start.x, layout.start.y, layout.start.z);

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
        hidePanel();

    panelShown = false;
    for (const auto& r : rooms)
        r->reset();
    room = 0;
    phase = Phase::PLAYING;

    context->setState(CameraLock, 0, 0);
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
    stage::hide(board);
    for (iObject* disc : discs)
        stage::hide(disc);
    stage::hide(solvedPlate);

    lastUpdate = now;
}

void Design::restore(unsigned now) {
    // The sounds stopped while the game was away and a playing broadcast starts over.
    newsOnSince = now;
    lastUpdate = now;
}

void Design::hidePanel() {
    const Vector b = board->position();
    stage::hide(board);
    rooms[room]->hide(b);
    panelShown = false;
}

bool Design::allSolved() const {
    for (const auto& r : rooms)
        if (r->solvable() && !r->isSolved())
            return false;
    return true;
}

void Design::escape(const Vector& p, unsigned now) {
    phase = Phase::ESCAPED;
    context->setState(CameraLock, 0, 1);
    leftSwitch.wanted = false;
    rightSwitch.wanted = false;
    showPanel(p);
    exitLightSwitch.wanted = true;
    keyTime = now;
}

void Design::toggleCameraLock() {
    context->setState(CameraLock, 0, context->cameraLocked() ? 0 : 1);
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

// Examine: bring the picture of the room the player stands in up, or send it away.
void Design::examine(const Vector& p) {
    for (int r = 0; r < static_cast<int>(rooms.size()); ++r) {
        if (!rooms[r]->examinable(p))
            continue;
        if (!ended())
            toggleCameraLock();
        room = r;
        rooms[r]->examine();
        showPanel(p);
        return;
    }
}

void Design::update(unsigned now) {
    const Vector p = camera->position();
    // Each press acts once, when its key goes down: a held key does not repeat.
    const bool examineKey = wentDown(EXAMINE_ACTION);
    Presses presses;
    presses.select = wentDown(SELECT_ACTION);
    presses.rotate = wentDown(ROTATE_ACTION);
    const bool flashlightKey = wentDown(FLASHLIGHT_ACTION);

    // The time limit counts the time played from the first frame; a player who has escaped is not
    // caught by it.
    if (phase != Phase::TIME_UP) {
        if (frameCount > 0)
            played += now - lastUpdate;
        ++frameCount;
        if (played >= TIME_LIMIT && !ended())
            gameOver(p);
    }

    // The alarm blinks on the light's own 500 ms guard and pauses briefly after each key action.
    if (now - keyTime >= ALARM_PAUSE)
        alarmLight->toggle(now);

    for (const auto& r : rooms)
        r->update(lastPosition, p, now);
    // The escape goes on to its second picture and the broadcast; the camera stays locked where
    // the step into the exit ended.
    if (phase == Phase::ESCAPED && now - keyTime >= DAYS_LATER_DELAY) {
        phase = Phase::DAYS_LATER;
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

    if (examineKey && now - keyTime >= KEY_GAP) {
        keyTime = now;
        examine(p);
    }
    for (const auto& r : rooms)
        r->answer(p, presses, now);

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
    if (!timeText || phase == Phase::ESCAPED || phase == Phase::DAYS_LATER)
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
    bool inSpot = false;
    for (const auto& r : rooms)
        inSpot = inSpot || r->examinable(p);
    const int key = context->binding(EXAMINE_ACTION);
    const bool wanted = inSpot && !panelShown && !ended() && key >= 0 && key < KEY_COUNT;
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
    phase = Phase::TIME_UP;
    // The ending picture takes the place of whatever the player was looking at.
    if (panelShown)
        hidePanel();
    exitLightSwitch.wanted = true;
    showPanel(p);
    gameOverSwitch.wanted = true;
    backgroundSwitch.wanted = false;
    leftSwitch.wanted = false;
    rightSwitch.wanted = false;
}

void Design::showEnding(const Vector& p, Picture picture) {
    board->attachTexture(texture(pictureFile(picture)), 0);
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
    switch (phase) {
    case Phase::TIME_UP:
        showEnding(p, GAME_OVER);
        return;
    case Phase::ESCAPED:
        showEnding(p, END);
        return;
    case Phase::DAYS_LATER:
        showEnding(p, DAYS_LATER);
        return;
    case Phase::PLAYING:
        rooms[room]->toggle(p);
        return;
    }
}

void Design::Delete() {
    delete this;
}

iDesign* CreateDesign(iContext* context) {
    return new Design(context);
}
