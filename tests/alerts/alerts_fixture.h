// Each health-alert test runs with its own ORLIX_HOME (registry hives), its own
// D-Bus (the automation layer starts a private bus when the test has none) and
// its own module record file. Modules are the test modules of modules/,
// registered under the ProgIDs the console looks for.
#pragma once

#include <gtest/gtest.h>

#include <QPoint>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alerts/alert_timetable.h"
#include "alerts/health_alert_page.h"
#include "app.h"
#include "framework/framework.h"
#include "framework/test_hook.h"

class QWidget;

// One call that a test module received.
struct ModuleCall {
  std::string kind;    // the class that answered: dde, email, sound, screen
  long pid = 0;        // the process it ran in
  std::string member;  // Configure, bIsActive, Trap
  std::vector<std::string> args;  // Trap: the three texts as bytes; Configure: the handle; bIsActive: TRUE/FALSE
};

enum class ModuleServer { InProcess, LocalServer };

class AlertsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers the test module class `kind` (dde, email, sound, screen) under progId.
  void RegisterModule(const std::string& progId, const std::string& kind, ModuleServer server);
  // Makes a kind's bIsActive answer FALSE (or TRUE again).
  void SetInactive(const std::string& kind, bool inactive = true);
  // Makes a kind's Trap take this long.
  void SetSlow(const std::string& kind, int ms);

  // Starts the console as the program does (the Health Alerts page is made at
  // start-up step 16); stops it in TearDown or with StopConsole.
  COrlixApp& StartConsole();
  void StopConsole();
  CHealthAlertConfigDlg* Page() const { return m_app ? m_app->m_pHealthAlertPage : nullptr; }

  std::vector<ModuleCall> Calls() const;
  std::vector<ModuleCall> Calls(const std::string& kind, const std::string& member) const;
  void ClearCalls();

  // Stores a timetable for a kind with the given (day, hour) cells set.
  static void StoreTimetable(int nKind, const std::vector<std::pair<int, int>>& hours);
  static std::string ReadStoredTimetable(int nKind, DWORD* type = nullptr);

  std::string m_home;
  std::string m_log;
  std::unique_ptr<COrlixApp> m_app;
  bool m_started = false;
};

// A fixed local time for the alert clock: Monday 2026-12-21 at the given hour.
std::time_t MondayAt(int hour, int minute = 30);
// The Qt side of user actions.
void ClickWidget(QWidget* w);
class QAbstractItemView;
QAbstractItemView* ListView(CListCtrl& list);
void DoubleClickListRow(CListCtrl& list, int row);
// Presses at `from`, drags through `to` and releases there, as a user's mouse
// does over a window (the press lands on the child under the point, if any).
void DragMouse(QWidget* window, QPoint from, QPoint to, bool escapeBeforeRelease = false);
// Runs the Options sheet from the main window's menu; the handler gets the sheet.
void RunOptionsFromMenu(COrlixApp& app, const std::function<void(CPropertySheet&)>& body);
std::string SaveScreenshot(QWidget* widget, const std::string& name);
// The text as lower-case hexadecimal bytes ("-" when empty), as the module records it.
std::string Hex(const std::string& text);
