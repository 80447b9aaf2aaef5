#pragma once
// For tests and the pilot only, built into the dialog's probe library, which the game does not
// link.

// How many frames the dialog has drawn since the process started. A test driving the dialog from
// outside waits for frames, not for time: Dear ImGui sees a click only in a frame after it came,
// and a list opened by one click can be picked from only once a frame has laid it out.
unsigned long dialogFramesDrawn();
