#pragma once
// For tests only: the moment between a settings write opening its file and writing it, where a
// test saves a second time, as a second game saving at once would. The game never includes this.

// Called once the temporary file is open, before anything is written to it; null for nothing.
void setSettingsWriteHook(void (*hook)());
