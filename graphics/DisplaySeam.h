#pragma once
// For tests and the bench only: a call the display makes with each frame once it is drawn, just
// before it is presented, so that they can keep the picture the player is about to see
// (SaveNextFrame in FrameCapture.h). The game sets none.
class iDisplay;

using PresentObserver = void (*)(iDisplay* display);
// Returns the observer it replaces; null for none.
PresentObserver setPresentObserver(PresentObserver observer);
