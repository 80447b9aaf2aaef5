#pragma once
// For tests only: the HUD read back: its texts' table (the count includes holes; a hole or a slot
// past the end reads null), whether it is shown and the frame rate it shows. The game never reads
// these; only the real HUD (CreateHUD) answers, any other reads as empty and hidden.
class iHUD;
class iText;

int textCount(const iHUD* hud);
iText* textAt(const iHUD* hud, int slot);
bool hudVisible(const iHUD* hud);
int hudFps(const iHUD* hud);
