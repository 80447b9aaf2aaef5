#pragma once
// A window whose message queue and clock the test scripts.
#include <deque>

struct Step {
    enum Kind { IDLE, QUIT, DEACTIVATE, ACTIVATE, RECONFIGURE } kind = IDLE;
    unsigned clock = 0; // IDLE: the clock the loop sees next
    int code = 0;       // QUIT: the exit code
};

struct WindowScript {
    std::deque<Step> steps; // an empty queue quits with 0
    unsigned clock = 0;
};

WindowScript& windowScript();
