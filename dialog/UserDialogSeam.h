#pragma once
// For tests only: what a test may change of the dialog that the game never does. The game never
// includes this.

// The directory whose files are offered as sounds: "resources\audio" unless a test points the
// listing elsewhere (for a name too long to list); null restores it.
void setSoundDirectory(const wchar_t* directory);

// How many frames the dialog has drawn since the process started. A test driving the dialog from
// outside waits for frames, not for time: Dear ImGui sees a click only in a frame after it came,
// and a list opened by one click can be picked from only once a frame has laid it out.
unsigned long dialogFramesDrawn();

// Whether a dialog window is up: a player outside the process knows by it that Go or Cancel took.
bool dialogShowing();
