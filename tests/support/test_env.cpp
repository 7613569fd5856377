// Gives every test program the folders of the sources and of the built
// programs in its environment, for tests that look them up there.
#include <cstdlib>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("ZOLT206_SOURCE_DIR", ZOLT206_SOURCE_DIR, 0);
    setenv("ZOLT206_BIN_DIR", ZOLT206_BIN_DIR, 0);
  }
} const g_testEnvironment;

}  // namespace

// What ncurses keeps for the life of a process (or after a failed set-up) is
// no leak of ours; the same list as tests/support/lsan.supp, for test
// programs run without it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtinfo\nleak:libncursesw\n"; }
