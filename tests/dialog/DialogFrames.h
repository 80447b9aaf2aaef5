#pragma once
// A player outside the process acts on the dialog only once it has drawn what the last action
// changed. The wait is for the dialog's frames, so a busy machine makes a test slower, not wrong.
#include "tools/pilot/PadDialog.h"

#include <gtest/gtest.h>

// Waits until the dialog has drawn `count` more frames: enough for an event that X already holds
// to be read, handled and drawn. A failure, and false, after a minute without them.
inline bool dialogDraws(unsigned long count = 4) {
    if (awaitDialogFrames(count))
        return true;
    ADD_FAILURE() << "the dialog drew fewer than " << count << " frames in a minute";
    return false;
}
