// Entry point of every Windows test program: crash guard first, then GoogleTest.
#include <gtest/gtest.h>

#include "crash_guard.h"

int main(int argc, char** argv) {
  kov::test::installCrashGuard();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
