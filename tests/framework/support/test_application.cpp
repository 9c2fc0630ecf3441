/*
 * Sets both environment variables before it builds the one QApplication, because Qt picks its
 * platform plugin during construction.
 */
#include "support/test_application.h"

#include <QApplication>
#include <QTemporaryDir>

void StartTestApplication(const char* programName) {
  static QTemporaryDir home;
  qputenv("ORLIX_HOME", home.path().toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(programName), nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}
