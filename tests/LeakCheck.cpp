// Linked into every test program. In the sanitizer build it makes the leak check trustworthy:
//
// - The GL driver stays loaded until the check. SDL unloads it with the last GL context, and the
//   driver keeps caches for the life of the process (Mesa's software rasteriser reallocates one
//   per context it makes); once unloaded, its allocations name no module, and no suppression
//   can tell them from ours. Held open here, they name the driver and the suppressions below
//   match them, while a leak in our code still fails the test.
// - The suppressions are the one list in tests/lsan.supp, built in, so a test program run by hand
//   judges leaks as CTest does.
// - Leaks are looked for as soon as the tests are over instead of at exit. At exit the GL driver's
//   own handlers are stopping its worker threads, and LeakSanitizer's stop-the-world tracer now
//   and then crashes on a thread caught halfway out ("Tracer caught signal 11"). A check made
//   here runs with every thread at rest, and the one at exit is then skipped.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include "LeakSuppressions.h"

#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <cstdio>

extern "C" const char* __lsan_default_suppressions() {
    return LEAK_SUPPRESSIONS;
}

namespace {

// Never closed: the handles are what keeps the libraries in the process.
const bool driverKept = [] {
    for (const char* library : {GL_DRIVER, "libGLX_mesa.so.0"}) {
        if (library[0] != '\0' && !dlopen(library, RTLD_LAZY | RTLD_NODELETE))
            std::fprintf(stderr, "LeakCheck: %s stays unloaded: %s\n", library, dlerror());
    }
    return true;
}();

class LeakCheckAtTheEnd : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest&) override { __lsan_do_leak_check(); }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeakCheckAtTheEnd);
    return true;
}();

} // namespace
#endif
