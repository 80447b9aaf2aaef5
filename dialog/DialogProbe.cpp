#include "dialog/DialogProbe.h"

#include "dialog/UserDialogSeam.h"

#include <atomic>

namespace {

std::atomic<unsigned long> framesDrawn{0};

void countFrame() {
    framesDrawn.fetch_add(1, std::memory_order_relaxed);
}

// Counting starts with the process, before any dialog can open: a program that asks for the
// count links this file, and with it this start.
const bool counting = (setDialogFrameObserver(countFrame), true);

} // namespace

unsigned long dialogFramesDrawn() {
    return framesDrawn.load(std::memory_order_relaxed);
}
