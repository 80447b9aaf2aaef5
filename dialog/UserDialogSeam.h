#pragma once
// For tests only: what a test may change of the dialog that the game never does. The game never
// includes this.

// The directory whose files are offered as sounds: "resources\audio" unless a test points the
// listing elsewhere (for a name too long to list); null restores it.
void setSoundDirectory(const wchar_t* directory);
