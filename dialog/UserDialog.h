#pragma once
// The configuration dialog shown before the game window opens and again at every F1: display
// adapter and resolution or a window, a key for each action, a wave file for each sound, and the
// game controller with its trigger and axis options. The choices go to the shared store.
#include "core/Context.h"
#include "core/Handles.h"
#include "dialog/DialogModel.h"

#include <functional>
#include <string>

// The open dialog, as the dialog's operations address it.
using DialogHandle = DialogModel*;

class iUserDialog {
public:
    virtual void populate(DialogHandle hwnd) = 0;
    virtual void populateDisplays(DialogHandle hwnd) = 0;
    virtual void populateActions(DialogHandle hwnd) = 0;
    virtual void populateSounds(DialogHandle hwnd) = 0;
    virtual void populateControllers(DialogHandle hwnd) = 0;
    virtual void populateKeys(DialogHandle hwnd) = 0;
    virtual bool show() = 0; // false: the player cancelled
    virtual bool populateResolutions(DialogHandle hwnd) = 0;
    virtual void populateTriggers(DialogHandle hwnd) = 0;
    virtual void showKey(DialogHandle hwnd) = 0;
    virtual void storeKey(DialogHandle hwnd) = 0;
    virtual void showSoundFile(DialogHandle hwnd) = 0;
    virtual void storeSoundFile(DialogHandle hwnd) = 0;
    virtual bool store(DialogHandle hwnd) = 0;
    virtual void Delete() = 0;
    virtual ~iUserDialog() = default;
};

// Before the dialog fills its lists it has the engine enumerate the display adapters and game
// controllers over the dialog's window, through this callback.
using DisplayInterrogation = std::function<bool(WindowHandle dialogWindow)>;
iUserDialog* CreateUserDialog(Instance instance, iContext* context,
                              DisplayInterrogation interrogate = {});
iUserDialog* UserDialogAddress();

// What the player did, as the dialog procedure hears it.
enum class DialogMessage { INIT_DIALOG, COMMAND };
enum class Notification {
    NONE,
    CLICKED,          // a button or check box
    SELECTION_CHANGE, // a list's selection changed by the player
    SET_FOCUS,
    KILL_FOCUS,
    DROP_DOWN, // a list opened
    CLOSE_UP,  // a list closed
};

// Reacts to one message of the open dialog; the view calls it for everything the player does.
bool DialogProcedure(DialogHandle dialog, DialogMessage message, int id = NO_ID,
                     Notification notification = Notification::NONE);

// Whether the last show() returned false because the dialog could not open (it said so in the
// log and a box), rather than because the player cancelled.
bool dialogFailedToOpen();

// Keeps the choices between runs in the settings file at path: the dialog adopts those that still
// fit before its lists are first filled, and writes them all at every successful "Go". Without a
// file (the default, and every test's) the choices last as long as the process.
void keepSettingsIn(const std::string& path);
