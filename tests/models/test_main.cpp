// Runs the model tests in an offscreen Qt application with a fresh ORLIX_HOME.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "test_support.h"
#include "testkit/snmp.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  orlix::testkit::TempDir home("orlix-models");
  setenv("ORLIX_HOME", home.path().c_str(), 1);
  QApplication app(argc, argv);
  modeltest::App();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
