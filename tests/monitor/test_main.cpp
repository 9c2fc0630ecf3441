// Test entry of the engine's tests: an offscreen Qt application, a private
// ORLIX_HOME, and the layer started as the console starts it.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

#include "testkit/snmp.h"
#include "winsnmp/winsnmp.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  orlix::testkit::TempDir home("orlix-engine");
  setenv("ORLIX_HOME", home.path().c_str(), 1);
  QApplication qapp(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
