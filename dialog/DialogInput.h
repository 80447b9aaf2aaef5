#pragma once
// What the player does to the dialog, whether with the mouse or the keyboard, turned into changes
// of the model and messages to the dialog procedure, as the platform's dialog manager does: the
// focus moves through the tab stops, lists change their selection, check boxes toggle themselves
// and buttons send their command.
#include "dialog/DialogModel.h"
#include "platform/Events.h"

class DialogInput {
    DialogModel& dialog;
    int focusId = NO_ID;
    int openId = NO_ID; // the list whose drop-down is open
    bool closeRequest = false;

    bool usable(int id) const;
    void move(int id, int index); // a new selection chosen from the keyboard
    void command(int id);
    bool slideByKey(int id, GameKey key); // arrows, Home and End on a slider

public:
    explicit DialogInput(DialogModel& dialog_) : dialog(dialog_) {}

    int focused() const { return focusId; }
    // Gives the control the focus; lists hear about losing and gaining it.
    void focus(int id);
    // The first tab stop takes the focus, as when the dialog opens.
    void focusFirst();
    void tab(bool backwards);
    // One key pressed while the dialog has the keyboard; false when the dialog has no use for it.
    bool key(GameKey key, int modifiers);

    // The pointer's doings.
    void choose(int id, int index); // an item picked in an open list
    void toggle(int id);            // a check box clicked
    void slide(int id, int value);  // a slider dragged
    void press(int id);             // a button clicked
    void dropDown(int id);          // a list opened
    void closeUp(int id);           // a list closed

    int openList() const { return openId; }
    // Whether the open list was asked to close from the keyboard (Enter, Escape, Tab); clears it.
    bool takeCloseRequest();
};
