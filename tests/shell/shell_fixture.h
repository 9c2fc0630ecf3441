// Each shell test runs with its own ORLIX_HOME (registry hives, key files) and
// a fresh application object; message boxes and modal windows go to the test hook.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "framework/framework.h"
#include "framework/test_hook.h"
#include "registry/registry.h"
#include "shell_wiring.h"

class CMainFrame;
class CServerManagerView;

class ShellTestApp : public COrlixApp {
 public:
  ShellTestApp() = default;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the application object (the profile key is set as start-up does).
  ShellTestApp& MakeApp(bool setRegistryKey = true);
  void DestroyMainWindow();
  // The whole start-up of a new application object; when it succeeds the
  // console is shut down (main window first) as the test ends.
  bool StartConsole();
  CMainFrame* MainFrame() const;
  CServerManagerView* ServerManagerView() const;

  // Registry helpers under HKEY_CURRENT_USER "Software\Velkora\Orlix".
  static void WriteServer(const std::string& name, const DWORD* type, const char* address, const char* community);
  static bool ReadValue(const std::string& subkey, const std::string& value, DWORD* type, std::string* data);
  static bool KeyExists(const std::string& subkey);
  static void WriteSetting(const std::string& value, DWORD number);

  std::vector<std::string> MessageTexts() const;

  std::string m_home;
  std::unique_ptr<ShellTestApp> m_app;
  bool m_started = false;
};

std::string LoadTestString(UINT id);
// Saves a widget as PNG in the screenshot folder; returns the path.
std::string SaveScreenshot(QWidget* widget, const std::string& name);

// Chooses an item of the frame's menu bar as a click would: the menu opens (its
// update-UI runs), the item is triggered and the command runs. False when the
// item is missing or disabled.
bool ChooseFromMenuBar(CFrameWnd* frame, const QString& menuTitle, UINT id);

// A UDP port on the loopback address that nothing is bound to just now.
int FreeUdpPort();
