#pragma once
// A player outside the process acts on the dialog only once it has drawn what the last action
// changed. The wait is for the dialog's frames, so a busy machine makes a test slower, not wrong.
#include "dialog/UserDialogSeam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Waits until the dialog has drawn `count` more frames: enough for an event that X already holds
// to be read, handled and drawn. A failure, and false, after a minute without them.
inline bool dialogDraws(unsigned long count = 4) {
    const unsigned long target = dialogFramesDrawn() + count;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (dialogFramesDrawn() < target) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the dialog drew " << dialogFramesDrawn() + count - target << " of "
                          << count << " frames in a minute";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
