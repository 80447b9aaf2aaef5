#pragma once
// The configuration dialog as data: its controls in tab order with their places in dialog units,
// enabled and checked states, and the drop-down lists' items with their item data. The dialog's
// logic works only on this model; the view draws it and reports what the player does.
#include "core/Handles.h"

#include <string>
#include <vector>

// Control ids of the dialog template.
enum DialogControlId : int {
    NO_ID = -1, // static texts
    CANCEL_BUTTON = 2,
    DISPLAY_LIST = 102,
    RESOLUTION_LIST = 103,
    GO_BUTTON = 104,
    KEY_LIST = 105,
    ACTION_LIST = 106,
    CONTROLLER_LIST = 107,
    TRIGGER_LIST = 108,
    REVERSE_BOX = 109,
    Z_AXIS_BOX = 110,
    SOUND_LIST = 111,
    SOUND_FILE_LIST = 112,
    CAPTIONS_BOX = 113,
    VOLUME_SLIDER = 114,
    SENSITIVITY_SLIDER = 115,
    INVERT_MOUSE_BOX = 116,
};

enum class ControlKind { STATIC, DROP_DOWN_LIST, CHECK_BOX, DEFAULT_BUTTON, BUTTON, SLIDER };

struct ListItem {
    std::wstring text;
    int data = 0;
};

struct DialogControl {
    int id = NO_ID;
    ControlKind kind = ControlKind::STATIC;
    std::wstring text;
    int x = 0, y = 0, width = 0, height = 0; // dialog units
    bool enabled = true;
    bool checked = false;
    std::vector<ListItem> items;
    int selection = -1; // -1: nothing selected
    // A slider's value, its range and the step of one arrow key; shown as value / scale through
    // the printf format in text.
    int value = 0, low = 0, high = 0, step = 1, scale = 1;

    bool tabStop() const { return kind != ControlKind::STATIC; }
};

constexpr int LIST_ERROR = -1; // what a list answers for an item that does not exist

// Where the notice lines that name the game's keys stand, top to bottom, in dialog units.
constexpr int KEY_HELP_LINES = 4;
constexpr int KEY_HELP_TOPS[KEY_HELP_LINES] = {230, 240, 250, 265};
// The last notice line: how to come back to the dialog, or, during play, what Go does.
constexpr int RETURN_NOTICE_TOP = 275;

class DialogModel {
public:
    std::vector<DialogControl> controls; // in tab order
    std::wstring caption;
    int x = 0, y = 0, width = 0, height = 0; // dialog units
    WindowHandle window = nullptr;           // the view's window while it is shown
    bool ended = false;
    int result = 0;

    DialogControl* control(int id);
    const DialogControl* control(int id) const;
    // Notice line 0 to KEY_HELP_LINES - 1.
    DialogControl* keyHelpLine(int line);
    // The static text whose top is at y, or null.
    DialogControl* staticAt(int y);

    // The drop-down lists, answering as the platform's list controls do: an index out of range
    // gives LIST_ERROR and changes nothing.
    void clear(int id);
    int add(int id, const wchar_t* text, int data); // the new item's index
    int count(int id) const;
    bool select(int id, int index); // out of range: nothing selected, false
    int selection(int id) const;
    int itemData(int id, int index) const;
    bool setItemData(int id, int index, int data);
    const wchar_t* itemText(int id, int index) const; // null when there is no such item
    // The first item whose whole text equals text, ignoring case; LIST_ERROR when none does.
    int findExact(int id, const wchar_t* text) const;

    void enable(int id, bool enabled);
    bool isEnabled(int id) const;
    void check(int id, bool checked);
    bool isChecked(int id) const;
    // A slider's value, held to its range; 0 for what is no slider.
    void setValue(int id, int value);
    int value(int id) const;

    void end(int result);
};

// A fresh dialog from the template: every control in its initial state, every list empty.
DialogModel dialogTemplate();

// Case-insensitive whole-text comparison, as the list controls match remembered texts.
bool equalIgnoringCase(const wchar_t* a, const wchar_t* b);
