/*
 * Builds the dialog's controls and answers for them by id. Lookups by id go through control(), a
 * linear search of the vector that dialogTemplate() fills in tab order; static texts share NO_ID
 * and are found by their top edge instead. The list functions turn an unknown id or a bad index
 * into an error value or do nothing, so callers need not check first. Pointers handed out point
 * into the vectors, so they last only while those are not resized.
 */
#include "dialog/DialogModel.h"

#include <cwctype>

namespace {

DialogControl makeControl(int id, ControlKind kind, const wchar_t* text, int x, int y, int width,
                          int height, bool enabled = true) {
    DialogControl control;
    control.id = id;
    control.kind = kind;
    control.text = text;
    control.x = x;
    control.y = y;
    control.width = width;
    control.height = height;
    control.enabled = enabled;
    return control;
}

DialogControl label(const wchar_t* text, int x, int y, int width, int height) {
    return makeControl(NO_ID, ControlKind::STATIC, text, x, y, width, height);
}

// The height covers the closed box and its drop-down together. The view takes off 12 units for the
// box, so 64 leaves 52 for the items, though it shows at least three lines.
DialogControl list(int id, int x, int y, int width, int height, bool enabled) {
    return makeControl(id, ControlKind::DROP_DOWN_LIST, L"", x, y, width, height, enabled);
}

// A slider's text is how its value is shown: a printf format of value / scale.
DialogControl slider(int id, const wchar_t* format, int x, int y, int low, int high, int step,
                     int scale) {
    DialogControl control = makeControl(id, ControlKind::SLIDER, format, x, y, 90, 10);
    control.low = low;
    control.high = high;
    // A slider stands at its top value until setValue() is called.
    control.value = high;
    control.step = step;
    control.scale = scale;
    return control;
}

// Covers a null control as well, so callers can pass the result of control() straight in.
bool valid(const DialogControl* control, int index) {
    return control && index >= 0 && index < static_cast<int>(control->items.size());
}

} // namespace

DialogModel dialogTemplate() {
    DialogModel dialog;
    dialog.caption = L"Group Members: Varrow";
    dialog.x = 200;
    dialog.y = 100;
    dialog.width = 300;
    dialog.height = 290;
    auto& c = dialog.controls;
    c.push_back(label(L"Display Device", 10, 5, 50, 10));
    c.push_back(list(DISPLAY_LIST, 10, 15, 180, 64, true));
    c.push_back(label(L"Resolution", 10, 35, 50, 10));
    // Starts disabled, so DialogInput neither focuses nor opens it until enable() is called.
    c.push_back(list(RESOLUTION_LIST, 10, 45, 180, 50, false));
    c.push_back(label(L"Action", 10, 65, 55, 10));
    c.push_back(list(ACTION_LIST, 10, 75, 125, 66, true));
    c.push_back(label(L"Press Key", 138, 65, 52, 10));
    c.push_back(list(KEY_LIST, 138, 75, 52, 127, false));
    c.push_back(label(L"Sound", 10, 95, 55, 10));
    c.push_back(list(SOUND_LIST, 10, 105, 55, 66, true));
    c.push_back(label(L"Sound File", 68, 95, 112, 10));
    c.push_back(list(SOUND_FILE_LIST, 68, 105, 122, 127, false));
    c.push_back(label(L"Controller", 10, 125, 50, 10));
    c.push_back(list(CONTROLLER_LIST, 10, 135, 180, 50, true));
    c.push_back(label(L"Trigger", 10, 155, 50, 10));
    c.push_back(list(TRIGGER_LIST, 10, 165, 180, 50, true));
    c.push_back(
        makeControl(REVERSE_BOX, ControlKind::CHECK_BOX, L"Reverse Y Axis", 10, 185, 65, 10));
    c.push_back(makeControl(Z_AXIS_BOX, ControlKind::CHECK_BOX, L"Use Z Axis (if available)", 85,
                            185, 100, 10));
    // Between the controller's boxes and Go, whose place players and scripts already know.
    c.push_back(makeControl(CAPTIONS_BOX, ControlKind::CHECK_BOX, L"Captions", 10, 194, 65, 10));
    // The player's own options stand in a column of their own, right of everything that was
    // there before, which keeps its place.
    c.push_back(label(L"Volume", 205, 5, 90, 10));
    // The format must suit the scale: the view draws a slider of scale 1 as an integer, which
    // needs %d, and any other scale as a float, which needs a format such as %.2f.
    c.push_back(slider(VOLUME_SLIDER, L"%d %%", 205, 15, 0, 100, 5, 1));
    c.push_back(label(L"Mouse sensitivity", 205, 35, 90, 10));
    // Kept in hundredths: 25 to 400 shows as 0.25 to 4.00, and one arrow key moves it by 0.25.
    c.push_back(slider(SENSITIVITY_SLIDER, L"%.2f", 205, 45, 25, 400, 25, 100));
    c.push_back(
        makeControl(INVERT_MOUSE_BOX, ControlKind::CHECK_BOX, L"Invert mouse", 205, 65, 90, 10));
    // While Go is disabled, Enter does nothing unless a plain button such as Cancel has the focus.
    c.push_back(makeControl(GO_BUTTON, ControlKind::DEFAULT_BUTTON, L"Go", 40, 205, 50, 15, false));
    c.push_back(makeControl(CANCEL_BUTTON, ControlKind::BUTTON, L"Cancel", 110, 205, 50, 15));
    // The notice at the foot: how the game is played. The lines that name keys are written when
    // the dialog opens, from the keys bound at that moment.
    for (const int y : KEY_HELP_TOPS)
        c.push_back(label(L"", 8, y, 200, 10));
    c.push_back(label(L"Press F1 in the game to come back here.", 8, RETURN_NOTICE_TOP, 200, 10));
    return dialog;
}

bool equalIgnoringCase(const wchar_t* a, const wchar_t* b) {
    // Null equals nothing, not even another null.
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b)))
            return false;
    // The loop stops where the shorter text ends, so both must end there: "Go" against "Gone"
    // compares the terminator with 'n' and fails.
    return *a == *b;
}

DialogControl* DialogModel::control(int id) {
    // Without this test NO_ID would match the first static text.
    if (id == NO_ID)
        return nullptr;
    for (DialogControl& control : controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

const DialogControl* DialogModel::control(int id) const {
    // The cast only reuses the search above, which changes nothing, and the result is const again.
    return const_cast<DialogModel*>(this)->control(id);
}

DialogControl* DialogModel::keyHelpLine(int line) {
    return staticAt(KEY_HELP_TOPS[line]);
}

DialogControl* DialogModel::staticAt(int top) {
    for (DialogControl& control : controls)
        if (control.kind == ControlKind::STATIC && control.y == top)
            return &control;
    return nullptr;
}

void DialogModel::clear(int id) {
    if (DialogControl* const list = control(id)) {
        list->items.clear();
        // The old index would point at an item that is gone.
        list->selection = -1;
    }
}

int DialogModel::add(int id, const wchar_t* text, int data) {
    DialogControl* const list = control(id);
    if (!list)
        return LIST_ERROR;
    // An item holds at most 255 characters, as every text of the store does.
    std::wstring item = text ? text : L"";
    if (item.size() > 255)
        item.resize(255);
    list->items.push_back({item, data});
    // Items go on the end, so a selection made earlier still names the same item.
    return static_cast<int>(list->items.size()) - 1;
}

int DialogModel::count(int id) const {
    const DialogControl* const list = control(id);
    return list ? static_cast<int>(list->items.size()) : LIST_ERROR;
}

bool DialogModel::select(int id, int index) {
    DialogControl* const list = control(id);
    if (!list)
        return false;
    // A bad index drops the old selection instead of keeping it, so select(id, -1) leaves nothing
    // selected.
    if (!valid(list, index)) {
        list->selection = -1;
        return false;
    }
    list->selection = index;
    return true;
}

int DialogModel::selection(int id) const {
    const DialogControl* const list = control(id);
    // LIST_ERROR is -1 too, so an unknown id reads the same as a list with nothing selected.
    return list ? list->selection : LIST_ERROR;
}

int DialogModel::itemData(int id, int index) const {
    const DialogControl* const list = control(id);
    // The result of selection() can be passed in unchecked, as -1 gives LIST_ERROR. An item whose
    // data is -1 cannot be told from a missing one.
    return valid(list, index) ? list->items[static_cast<size_t>(index)].data : LIST_ERROR;
}

bool DialogModel::setItemData(int id, int index, int data) {
    DialogControl* const list = control(id);
    if (!valid(list, index))
        return false;
    list->items[static_cast<size_t>(index)].data = data;
    return true;
}

const wchar_t* DialogModel::itemText(int id, int index) const {
    const DialogControl* const list = control(id);
    // The text belongs to the item: copy it before calling add() or clear() on the same list.
    return valid(list, index) ? list->items[static_cast<size_t>(index)].text.c_str() : nullptr;
}

int DialogModel::findExact(int id, const wchar_t* text) const {
    const DialogControl* const list = control(id);
    if (!list || !text)
        return LIST_ERROR;
    // A text of more than 255 characters finds nothing, because add() stored its item cut short.
    for (size_t i = 0; i < list->items.size(); ++i)
        if (equalIgnoringCase(list->items[i].text.c_str(), text))
            return static_cast<int>(i);
    return LIST_ERROR;
}

void DialogModel::enable(int id, bool enabled) {
    // Disabling a control does not move the focus away from it, which is why DialogInput::key()
    // tests enabled for itself.
    if (DialogControl* const c = control(id))
        c->enabled = enabled;
}

bool DialogModel::isEnabled(int id) const {
    const DialogControl* const c = control(id);
    return c && c->enabled;
}

void DialogModel::check(int id, bool checked) {
    if (DialogControl* const c = control(id))
        c->checked = checked;
}

void DialogModel::setValue(int id, int value) {
    // On a slider from 0 to 100, 105 becomes 100 and -5 becomes 0. The value is not rounded to a
    // step.
    if (DialogControl* const c = control(id); c && c->kind == ControlKind::SLIDER)
        c->value = value < c->low ? c->low : (value > c->high ? c->high : value);
}

int DialogModel::value(int id) const {
    const DialogControl* const c = control(id);
    return c && c->kind == ControlKind::SLIDER ? c->value : 0;
}

bool DialogModel::isChecked(int id) const {
    const DialogControl* const c = control(id);
    return c && c->checked;
}

void DialogModel::end(int value) {
    // Only marks the end: DialogView::run() leaves its loop when it next looks at ended, and the
    // model stays usable until then. A second call replaces the result.
    ended = true;
    result = value;
}
