#pragma once
// For tests only: what a test may change of the dialog that the game never does, and the little
// a test must read of its state. Only the dialog's own sources include this: the state read lives
// in them, and the game itself calls none of it.

// The directory whose files are offered as sounds: "resources\audio" unless a test points the
// listing elsewhere (for a name too long to list); null restores it.
void setSoundDirectory(const wchar_t* directory);

// Called once for each frame the dialog has drawn and shown, from the thread the dialog runs on;
// set it before a dialog opens. Returns the observer it replaces; null for none.
using DialogFrameObserver = void (*)();
DialogFrameObserver setDialogFrameObserver(DialogFrameObserver observer);

// Whether a dialog window is up: a player outside the process knows by it that Go or Cancel took.
bool dialogShowing();

// Whether the dialog window had the keyboard focus when it last drew. SDL gives a pad's presses to
// no window until one of its windows has that focus, and on X it arrives there up to a fifth of a
// second after the window manager gave it: a press before then is lost.
bool dialogFocused();

// Whether the dialog procedure fills the resolutions on the display list's next focus event.
bool dialogFirstFocus();
