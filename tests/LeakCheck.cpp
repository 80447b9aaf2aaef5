// In the sanitizer build, leaks are looked for as soon as the tests are over instead of at exit.
// At exit the GL driver's own handlers are stopping its worker threads, and LeakSanitizer's
// stop-the-world tracer now and then crashes on a thread caught halfway out ("Tracer caught
// signal 11"), which failed a run whose tests had all passed. A check made here runs with every
// thread at rest, and the one at exit is then skipped.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

namespace {

class LeakCheckAtTheEnd : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest&) override { __lsan_do_leak_check(); }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeakCheckAtTheEnd);
    return true;
}();

} // namespace
#endif
