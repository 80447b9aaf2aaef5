/*
 * Keeps the shared values in plain arrays picked by enum number: parameters and vectors inside the
 * object, and the state, integer and string tables on the heap. The constructor allocates the
 * tables at their full size and fills in the default names, bindings and settings, so readers find
 * usable values before anyone has written. Writers and readers meet only through these arrays;
 * nobody is told of a change, and a reader sees it at its next call. The free functions at the end
 * turn bindings into text for the player.
 */
#include "core/Context.h"

#include "core/SoundFiles.h"

#include "core/Error.h"

#include <cstring>

namespace {

// A name's position is the key number that the bindings store and that pressed() looks up in
// KeyStates: A is 0, W is 22 and 1 is 26. Reordering the list would change which key a binding
// names, and boundKeys() relies on neighbouring positions for its ranges.
const wchar_t* const keyNames[KEY_COUNT] = {
    L"A",        L"B",        L"C",        L"D",        L"E",        L"F",        L"G",
    L"H",        L"I",        L"J",        L"K",        L"L",        L"M",        L"N",
    L"O",        L"P",        L"Q",        L"R",        L"S",        L"T",        L"U",
    L"V",        L"W",        L"X",        L"Y",        L"Z",        L"1",        L"2",
    L"3",        L"4",        L"5",        L"6",        L"7",        L"8",        L"9",
    L"0",        L"F1",       L"F2",       L"F3",       L"F4",       L"F5",       L"F6",
    L"F7",       L"F8",       L"F9",       L"F10",      L"F11",      L"F12",      L"Space",
    L"Enter",    L"Up",       L"Down",     L"PageUp",   L"PageDown", L"Left",     L"Right",
    L"NumPad 1", L"NumPad 2", L"NumPad 3", L"NumPad 4", L"NumPad 5", L"NumPad 6", L"NumPad 7",
    L"NumPad 8", L"NumPad 9", L"Escape",   L";",        L"'",        L"[",        L"]",
    L"\\",       L",",        L".",        L"/",        L"*",        L"`",        L"-",
    L"_",        L"=",        L"+",
};

// Each action named by what it does in this game. Actions 13 to 27 do nothing: they keep their
// places in the binding table but have no name, and the dialog does not offer them.
const wchar_t* const actionNames[ACTION_COUNT] = {
    L"Walk forward",
    L"Walk back",
    L"Step left",
    L"Step right",
    L"Information panel",
    L"Flashlight",
    L"Turn the selected disc",
    L"Select the next disc",
    L"Examine",
    L"Answer 1",
    L"Answer 2",
    L"Answer 3",
    L"Answer 4",
};

// Actions 13 to 27 drive nothing in the game, so they start without a key.
const int defaultBindings[ACTION_COUNT] = {
    22,     18,     0,      3,      5,      16,     19,     24,     17,     26,
    27,     28,     29,     NO_KEY, NO_KEY, NO_KEY, NO_KEY, NO_KEY, NO_KEY, NO_KEY,
    NO_KEY, NO_KEY, NO_KEY, NO_KEY, NO_KEY, NO_KEY, NO_KEY, NO_KEY,
};

const wchar_t* const soundNames[SOUND_COUNT] = {
    L"Background", L"Discrete", L"Object", L"Local Left", L"Local Right", L"Game Over",
};

// Matched to soundNames by position; one file serves both Discrete and Local Right.
const wchar_t* const soundFiles[SOUND_COUNT] = {
    sounds::BACKGROUND, sounds::MOANS, sounds::BROADCAST,
    sounds::TEARING,    sounds::MOANS, sounds::GAME_OVER,
};

using Entry = wchar_t[STRING_LENGTH];

class Context : public iContext {
    int parameters[PARAMETER_COUNT];
    Vector vectors[VECTOR_COUNT];
    unsigned char* stateTables[STATE_TABLE_COUNT];
    int* integerTables[INTEGER_TABLE_COUNT];
    Entry* stringTables[STRING_TABLE_COUNT];

    // The old table is deleted first, so the pointer must be null or a live table; the constructor
    // nulls them all before its first allocation. The () zeroes the new entries.
    void allocateStates(int table, int count) {
        delete[] stateTables[table];
        stateTables[table] = new unsigned char[count]();
    }
    void allocateIntegers(int table, int count, const int* values) {
        delete[] integerTables[table];
        integerTables[table] = new int[count]();
        if (values)
            std::memcpy(integerTables[table], values, sizeof(int) * static_cast<size_t>(count));
    }
    // Copies each text into its own entry of 256 characters, so the source array is not needed
    // afterwards. A null text leaves an empty entry, which is how actions 13 to 27 end up without
    // a name.
    void allocateStrings(int table, int count, const wchar_t* const* values) {
        delete[] stringTables[table];
        stringTables[table] = new Entry[count]();
        if (values)
            for (int i = 0; i < count; ++i)
                copy(stringTables[table][i], values[i], STRING_LENGTH - 1);
    }

public:
    Context() {
        for (int& p : parameters)
            p = 0;
        for (auto& t : stateTables)
            t = nullptr;
        for (auto& t : integerTables)
            t = nullptr;
        for (auto& t : stringTables)
            t = nullptr;
        allocateStates(KeyStates, KEY_STATE_COUNT);
        allocateStates(MouseButtons, 3);
        allocateStates(ControllerButtons, MAX_BUTTONS);
        set(TriggerCount, MAX_BUTTONS);
        allocateStates(CameraLock, 1);
        allocateStates(PadActions, ACTION_COUNT);
        allocateStrings(Adapters, MAX_ADAPTERS, nullptr);
        // One flat block of 10 * 50 * 20 = 10000 entries; callers have to work out the single
        // index themselves.
        allocateStrings(Modes, MAX_ADAPTERS * MAX_MODES * MAX_FORMATS, nullptr);
        allocateStrings(Controllers, MAX_CONTROLLERS, nullptr);
        allocateStrings(Triggers, MAX_CONTROLLERS * MAX_BUTTONS, nullptr);
        allocateStrings(KeyNames, KEY_COUNT, keyNames);
        set(KeyCount, KEY_COUNT);
        allocateStrings(ActionNames, ACTION_COUNT, actionNames);
        set(ActionCount, ACTION_COUNT);
        allocateIntegers(Bindings, ACTION_COUNT, defaultBindings);
        allocateStrings(SoundNames, SOUND_COUNT, soundNames);
        allocateStrings(SoundFiles, SOUND_COUNT, soundFiles);
        allocateStrings(LevelFiles, 1, nullptr);
        set(SoundCount, SOUND_COUNT);
        set(Captions, 1);
        set(MasterVolume, 100);
        set(MouseSensitivity, 100);
    }
    ~Context() override {
        for (auto* t : stateTables)
            delete[] t;
        for (auto* t : integerTables)
            delete[] t;
        for (auto* t : stringTables)
            delete[] t;
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Keeps at most 255 characters and the terminator; a null text empties the entry.
    void setString(int table, int index, const wchar_t* text) override {
        copy(stringTables[table][index], text, STRING_LENGTH - 1);
    }
    void setInteger(int table, int index, int value) override {
        integerTables[table][index] = value;
    }
    void set(int parameter, int value) override { parameters[parameter] = value; }
    void setVector(int vector, float x, float y, float z) override { vectors[vector] = {x, y, z}; }
    void setBinding(int action, int key) override { integerTables[Bindings][action] = key; }
    void setState(int table, int index, unsigned char value) override {
        stateTables[table][index] = value;
    }
    int binding(int action) const override { return integerTables[Bindings][action]; }
    Vector getVector(int vector) const override { return vectors[vector]; }
    // Points into the table itself, so a later setString() on the same entry changes the text the
    // caller holds.
    const wchar_t* getString(int table, int index) const override {
        return stringTables[table][index];
    }
    int getInteger(int table, int index) const override { return integerTables[table][index]; }
    int get(int parameter) const override { return parameters[parameter]; }
    // Trigger holds a button number, not a state; it starts at 0, so button 0 is read until
    // another is set.
    bool triggerPressed() const override { return buttonPressed(get(Trigger)); }
    bool buttonPressed(int button) const override {
        return stateTables[ControllerButtons][button] != 0;
    }
    bool mouseButtonPressed(int button) const override {
        return stateTables[MouseButtons][button] != 0;
    }
    bool pressed(int action) const override {
        // An unbound action, or one bound outside the key table, is simply not pressed.
        // A pad's button stands beside the key: either one down is the action pressed.
        const int key = binding(action);
        // NO_KEY is -1 and fails the first test, so KeyStates is not indexed with it. The limit is
        // the 256 states, not the 80 names: key 100 can count as pressed although boundKey() shows
        // it as "(none)".
        const bool keyDown = key >= 0 && key < KEY_STATE_COUNT && stateTables[KeyStates][key] != 0;
        return keyDown || (action >= 0 && action < ACTION_COUNT && stateTables[PadActions][action]);
    }
    bool cameraLocked() const override { return stateTables[CameraLock][0] != 0; }
    void Delete() override { delete this; }
};

} // namespace

// The caller owns the context and ends it with Delete().
iContext* CreateContext() {
    return new Context();
}

std::wstring boundKey(const iContext* context, int action) {
    const int key = context->binding(action);
    return key >= 0 && key < KEY_COUNT ? context->getString(KeyNames, key) : L"(none)";
}

std::wstring boundKeys(const iContext* context, int first, int last) {
    bool neighbours = true;
    // Once false, neighbours stays false. The >= 0 test matters when an unbound action comes
    // before one on A: -1 + 1 is 0, which would otherwise pass for neighbours and read "(none) to
    // A".
    for (int action = first; action < last; ++action)
        neighbours = neighbours && context->binding(action) >= 0 &&
                     context->binding(action + 1) == context->binding(action) + 1;
    if (neighbours)
        return boundKey(context, first) + L" to " + boundKey(context, last);
    std::wstring keys;
    // With the default bindings, actions 0 to 3 hold keys 22, 18, 0 and 3, which are not
    // neighbours, and give "W, S, A and D".
    for (int action = first; action <= last; ++action)
        keys += (action == first  ? L""
                 : action == last ? L" and "
                                  : L", ") +
                boundKey(context, action);
    return keys;
}
