#pragma once
// The one error box the game shows, over the game window or the dialog.
#include "core/Handles.h"

void showErrorBox(WindowHandle owner, const wchar_t* caption, const wchar_t* text);
