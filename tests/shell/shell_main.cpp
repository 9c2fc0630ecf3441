/*
 * Runs the shell tests, with Qt drawing offscreen unless QT_QPA_PLATFORM is already set.
 */
#include <cstdlib>

#include "shell_fixture.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxEnsureQtApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
