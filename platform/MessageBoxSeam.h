#pragma once
// For tests only: tests that provoke errors on purpose put their own presenter in place of the
// real box, so that no modal box is left open. The game never includes this.
#include "core/Handles.h"

using MessageBoxPresenter = void (*)(WindowHandle owner, const wchar_t* caption,
                                     const wchar_t* text);
// Returns the presenter it replaces; null puts the real box back.
MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter presenter);
