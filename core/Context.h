#pragma once
// The shared parameter store: settings, per-frame values and the game's vocabulary, all addressed
// by small identifiers. No operation checks an index: callers stay within the documented sizes.
#include "core/Math.h"

#include <string>

enum Parameter : int {
    Frequency = 0,
    MaxVolume = 1,
    MinVolume = 2,
    Volume = 3,
    AdapterCount = 4,
    ModeCount = 5,
    FormatCount = 6,
    Adapter = 7,
    Mode = 8,
    Format = 9,
    Windowed = 10,
    Width = 11,
    Height = 12,
    WindowWidth = 15,
    WindowHeight = 16,
    MouseX = 17,
    MouseY = 18,
    MouseZ = 19,
    Controller = 20,
    Trigger = 21,
    ControllerFlags = 22,
    ControllerCount = 23,
    TriggerCount = 24,
    ControllerX = 25,
    ControllerY = 26,
    ControllerZ = 27,
    ControllerRZ = 28,
    ActionCount = 29,
    KeyCount = 30,
    SoundCount = 31,
    // A game pad's sticks, -100 to 100 with the joystick's dead zone, published by the joystick
    // for the camera: the left stick walks, the right stick looks (pitch positive downwards, as
    // the mouse's y is).
    PadForward = 32,
    PadSideways = 33,
    PadYaw = 34,
    PadPitch = 35,
    // 1 while the player wants captions of the sounds (the dialog's "Captions" box), 0 when not.
    Captions = 36,
    // The dialog's "Volume": the whole mix, 0 (silent) to 100 percent (full).
    MasterVolume = 37,
    // The dialog's "Mouse sensitivity" in hundredths: 100 turns as far per mouse count as the game
    // always did; 25 to 400.
    MouseSensitivity = 38,
    // 1 while moving the mouse forward looks down (the dialog's "Invert mouse"), 0 when not.
    InvertMouse = 39,
};
constexpr int PARAMETER_COUNT = 40;

enum VectorId : int { CameraPosition = 0, CameraHeading = 1, CameraUp = 2, AmbientColour = 3 };
constexpr int VECTOR_COUNT = 4;

// PadActions: per action, 1 while a game pad's button for it is down; pressed(action) reads it
// beside the bound key.
enum StateTable : int {
    KeyStates = 0,
    MouseButtons = 1,
    ControllerButtons = 2,
    CameraLock = 3,
    PadActions = 4,
};
constexpr int STATE_TABLE_COUNT = 5;

enum IntegerTable : int { Bindings = 1 };
constexpr int INTEGER_TABLE_COUNT = 4;

enum StringTable : int {
    Adapters = 0,
    Modes = 1,
    Controllers = 2,
    Triggers = 3,
    ActionNames = 4,
    KeyNames = 5,
    SoundNames = 6,
    SoundFiles = 7,
    LevelFiles = 8, // the files of the level being played, named by the design: 0 is its mesh
};
constexpr int STRING_TABLE_COUNT = 9;
constexpr int STRING_LENGTH = 256; // characters per entry, terminator included

constexpr int MAX_ADAPTERS = 10;
constexpr int MAX_MODES = 50;
constexpr int MAX_FORMATS = 20;
constexpr int MAX_CONTROLLERS = 10;
constexpr int MAX_BUTTONS = 128;
constexpr int KEY_STATE_COUNT = 256;
constexpr int ACTION_COUNT = 28;
constexpr int KEY_COUNT = 80;
constexpr int SOUND_COUNT = 6;
constexpr int NO_KEY = -1; // binding of an action that has no key
// The range of MouseSensitivity, in hundredths.
constexpr int MIN_MOUSE_SENSITIVITY = 25;
constexpr int MAX_MOUSE_SENSITIVITY = 400;

class iContext {
public:
    virtual void setString(int table, int index, const wchar_t* text) = 0;
    virtual void setInteger(int table, int index, int value) = 0;
    virtual void set(int parameter, int value) = 0;
    virtual void setVector(int vector, float x, float y, float z) = 0;
    virtual void setBinding(int action, int key) = 0;
    virtual void setState(int table, int index, unsigned char value) = 0;
    virtual int binding(int action) const = 0;
    virtual Vector getVector(int vector) const = 0;
    virtual const wchar_t* getString(int table, int index) const = 0;
    virtual int getInteger(int table, int index) const = 0;
    virtual int get(int parameter) const = 0;
    virtual bool triggerPressed() const = 0;
    virtual bool buttonPressed(int button) const = 0;
    virtual bool mouseButtonPressed(int button) const = 0;
    virtual bool pressed(int action) const = 0;
    virtual bool cameraLocked() const = 0;
    virtual void Delete() = 0;
    virtual ~iContext() = default;
};

iContext* CreateContext();

// The name of the key bound to the action, for help texts that follow the player's bindings.
std::wstring boundKey(const iContext* context, int action);
// The keys of the actions first to last: "1 to 4" when they lie side by side in the key table, in
// order, else each named ("1, 2, 3 and G").
std::wstring boundKeys(const iContext* context, int first, int last);
