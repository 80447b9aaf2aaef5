#pragma once
// A window whose message queue and clock the test scripts.
#include <deque>
#include <functional>

struct Step {
    enum Kind { IDLE, QUIT, DEACTIVATE, ACTIVATE, RECONFIGURE, RUN } kind = IDLE;
    unsigned clock = 0;        // IDLE: the clock the loop sees next
    int code = 0;              // QUIT: the exit code
    std::function<void()> run; // RUN: what happens between two messages

    Step(Kind k = IDLE, unsigned c = 0, int x = 0) : kind(k), clock(c), code(x) {}
    explicit Step(std::function<void()> f) : kind(RUN), run(std::move(f)) {}
};

struct WindowScript {
    std::deque<Step> steps; // an empty queue quits with 0
    unsigned clock = 0;
};

WindowScript& windowScript();
