/*
 * Turns key presses and the view's reports into model changes and COMMAND messages to
 * DialogProcedure. Keys enter through key(), which shares toggle(), press() and slide() with the
 * pointer but changes list selections through move(). The pointer actions take the focus first, so
 * a list hears KILL_FOCUS or SET_FOCUS before the action's own message. An open list closes in two
 * steps: key() only sets closeRequest, then the view collects it with takeCloseRequest() and
 * reports back through closeUp().
 */
#include "dialog/DialogInput.h"

#include "dialog/UserDialog.h"

#include <cwctype>

namespace {
constexpr int PAGE_ITEMS = 8; // items a page key moves through
}

bool DialogInput::usable(int id) const {
    // An unknown id, a static text and a disabled control all fail here, so code past this check
    // can use the control without a null test.
    const DialogControl* const control = dialog.control(id);
    return control && control->tabStop() && control->enabled;
}

void DialogInput::focus(int id) {
    if (id == focusId || !usable(id))
        return;
    const int previous = focusId;
    focusId = id;
    // Before the first focus, previous is NO_ID and control() gives null, so no KILL_FOCUS is
    // sent.
    const DialogControl* const old = dialog.control(previous);
    if (old && old->kind == ControlKind::DROP_DOWN_LIST)
        DialogProcedure(&dialog, DialogMessage::COMMAND, previous, Notification::KILL_FOCUS);
    if (dialog.control(id)->kind == ControlKind::DROP_DOWN_LIST)
        DialogProcedure(&dialog, DialogMessage::COMMAND, id, Notification::SET_FOCUS);
}

void DialogInput::focusFirst() {
    for (const DialogControl& control : dialog.controls)
        if (usable(control.id)) {
            focus(control.id);
            return;
        }
}

void DialogInput::tab(bool backwards) {
    const int n = static_cast<int>(dialog.controls.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (dialog.controls[static_cast<size_t>(i)].id == focusId)
            at = i;
    // Forward with nothing focused starts from -1 + 1, the first control. Step n comes back to the
    // focused control itself, so a lone tab stop keeps the focus.
    for (int step = 1; step <= n; ++step) {
        int i = backwards ? at - step : at + step;
        // In C++ the remainder of a negative number is negative, hence the second round: with n =
        // 5, one step back from 0 gives -1, then -1 + 5 = 4, the last control.
        i = ((i % n) + n) % n;
        const int id = dialog.controls[static_cast<size_t>(i)].id;
        if (usable(id)) {
            focus(id);
            return;
        }
    }
}

void DialogInput::command(int id) {
    DialogProcedure(&dialog, DialogMessage::COMMAND, id, Notification::CLICKED);
}

void DialogInput::move(int id, int index) {
    const int count = dialog.count(id);
    // Stops both an empty list (0) and an unknown id (LIST_ERROR); the clamping below needs at
    // least one item.
    if (count <= 0)
        return;
    if (index < 0)
        index = 0;
    // Callers may overshoot: with 10 items and item 6 selected, Page Down asks for 14 and lands on
    // 9. Pressed again it lands on 9 once more, and no message goes out.
    if (index >= count)
        index = count - 1;
    if (index == dialog.selection(id))
        return;
    dialog.select(id, index);
    DialogProcedure(&dialog, DialogMessage::COMMAND, id, Notification::SELECTION_CHANGE);
}

bool DialogInput::slideByKey(int id, GameKey key) {
    // Not tested for null, because key() calls this only after finding an enabled slider under the
    // focus.
    const DialogControl* const slider = dialog.control(id);
    switch (key) {
    case KEY_LEFT:
    case KEY_DOWN:
        slide(id, slider->value - slider->step);
        return true;
    case KEY_RIGHT:
    case KEY_UP:
        slide(id, slider->value + slider->step);
        return true;
    case KEY_HOME:
        slide(id, slider->low);
        return true;
    case KEY_END:
        slide(id, slider->high);
        return true;
    default:
        return false;
    }
}

bool DialogInput::key(GameKey key, int modifiers) {
    const DialogControl* const control = dialog.control(focusId);
    const bool onList = control && control->kind == ControlKind::DROP_DOWN_LIST && control->enabled;
    const int selection = onList ? dialog.selection(focusId) : -1;
    switch (key) {
    case KEY_TAB:
        // Tab asks the open list to close and still moves on. Escape and Enter stop after the
        // request, so they reach Cancel or Go only when no list is open.
        if (openId != NO_ID)
            closeRequest = true;
        tab((modifiers & MODIFIER_SHIFT) != 0);
        return true;
    case KEY_ESCAPE:
        if (openId != NO_ID) {
            closeRequest = true;
            return true;
        }
        command(CANCEL_BUTTON);
        return true;
    case KEY_RETURN:
    case KEY_KEYPAD_ENTER:
        if (openId != NO_ID) {
            closeRequest = true;
            return true;
        }
        if (control && control->kind == ControlKind::BUTTON)
            command(focusId);
        else if (dialog.isEnabled(GO_BUTTON))
            command(GO_BUTTON);
        return true;
    case KEY_SPACE:
        if (control && control->kind == ControlKind::CHECK_BOX)
            toggle(focusId);
        else if (control && (control->kind == ControlKind::BUTTON ||
                             control->kind == ControlKind::DEFAULT_BUTTON))
            press(focusId);
        // Space is used up here whatever has the focus, so it never reaches the search by first
        // letter below.
        return true;
    default:
        break;
    }
    if (control && control->kind == ControlKind::SLIDER && control->enabled)
        return slideByKey(focusId, key);
    if (!onList)
        return false;
    switch (key) {
    case KEY_UP:
    case KEY_LEFT:
        move(focusId, selection < 0 ? 0 : selection - 1);
        return true;
    case KEY_DOWN:
    case KEY_RIGHT:
        // With nothing selected, -1 + 1 selects the first item.
        move(focusId, selection + 1);
        return true;
    case KEY_HOME:
        move(focusId, 0);
        return true;
    case KEY_END:
        move(focusId, dialog.count(focusId) - 1);
        return true;
    case KEY_PAGE_UP:
        move(focusId, selection < 0 ? 0 : selection - PAGE_ITEMS);
        return true;
    case KEY_PAGE_DOWN:
        move(focusId, selection + PAGE_ITEMS);
        return true;
    default:
        break;
    }
    // A printable key selects the next item that starts with it, going round.
    if (key < 32 || key >= 127 || (modifiers & (MODIFIER_CTRL | MODIFIER_ALT | MODIFIER_GUI)))
        return false;
    const wint_t wanted = std::towlower(static_cast<wint_t>(key));
    const int count = dialog.count(focusId);
    for (int step = 1; step <= count; ++step) {
        // With 5 items and item 3 selected, the steps try 4, 0, 1, 2 and last 3 itself, where
        // move() finds nothing to change. With nothing selected the search starts at 0.
        const int i = (selection + step + count) % count;
        const wchar_t* const text = dialog.itemText(focusId, i);
        if (text && text[0] && std::towlower(static_cast<wint_t>(text[0])) == wanted) {
            move(focusId, i);
            return true;
        }
    }
    return true;
}

void DialogInput::choose(int id, int index) {
    if (!usable(id))
        return;
    focus(id);
    // An index out of range is dropped here, where move() would clamp it.
    if (index == dialog.selection(id) || index < 0 || index >= dialog.count(id))
        return;
    dialog.select(id, index);
    DialogProcedure(&dialog, DialogMessage::COMMAND, id, Notification::SELECTION_CHANGE);
}

void DialogInput::toggle(int id) {
    DialogControl* const box = dialog.control(id);
    if (!usable(id) || box->kind != ControlKind::CHECK_BOX)
        return;
    focus(id);
    // Flipped before the message, so DialogProcedure reads the new state from the model.
    box->checked = !box->checked;
    command(id);
}

void DialogInput::slide(int id, int value) {
    const DialogControl* const slider = dialog.control(id);
    if (!usable(id) || slider->kind != ControlKind::SLIDER)
        return;
    focus(id);
    // Copied first because slider points at the live control, which setValue() changes. A slider
    // already at 100 and asked for 105 stays at 100, and no message is sent.
    const int before = slider->value;
    dialog.setValue(id, value);
    if (slider->value != before)
        command(id);
}

void DialogInput::press(int id) {
    if (!usable(id))
        return;
    focus(id);
    command(id);
}

void DialogInput::dropDown(int id) {
    if (!usable(id))
        return;
    focus(id);
    openId = id;
    DialogProcedure(&dialog, DialogMessage::COMMAND, id, Notification::DROP_DOWN);
}

void DialogInput::closeUp(int id) {
    // A close reported for a list that is no longer the open one is ignored.
    if (openId != id)
        return;
    openId = NO_ID;
    // A request left over from this list would otherwise close the next one opened.
    closeRequest = false;
    DialogProcedure(&dialog, DialogMessage::COMMAND, id, Notification::CLOSE_UP);
}

bool DialogInput::takeCloseRequest() {
    const bool request = closeRequest;
    closeRequest = false;
    return request;
}
