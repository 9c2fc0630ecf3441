// The alert dispatch over the four kinds: which module gets an alert, in which
// order, with which texts, and what a failing or busy module changes.
#include <QTimer>

#include "alerts/alert_dispatch.h"
#include "alerts/trap_module_driver.h"
#include "alerts_fixture.h"
#include "registry/registry.h"
#include "monitor/health_alert.h"
#include "testkit/snmp.h"

namespace {

class DispatchTest : public AlertsTest {};

// Where the stored hours lie relative to the alert, which this test raises on Monday at 9:45.
enum class Schedule { NowSet, OtherHourSet, NoneStored };

}  // namespace

// Of the nine combinations only the first may reach Trap. Each case gets a fresh console, but all
// share one home and one log, so what the previous case left is removed by hand.
TEST_F(DispatchTest, ModuleIsCalledOnlyWhenAvailableActiveAndScheduled) {
  struct Case {
    bool available;
    bool active;
    Schedule schedule;
    bool called;
  } cases[] = {
      {true, true, Schedule::NowSet, true},        {true, true, Schedule::OtherHourSet, false},
      {true, true, Schedule::NoneStored, false},   {true, false, Schedule::NowSet, false},
      {true, false, Schedule::OtherHourSet, false}, {true, false, Schedule::NoneStored, false},
      {false, true, Schedule::NowSet, false},      {false, true, Schedule::NoneStored, false},
      {false, false, Schedule::NowSet, false},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.available ? "available" : "missing") + (c.active ? " active " : " inactive ") +
                              std::to_string(static_cast<int>(c.schedule));
    orlix::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Classes");
    orlix::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\TrapModules");
    if (c.available) RegisterModule("VelkoraOrlix.Sondrel.1", "sound", ModuleServer::InProcess);
    SetInactive("sound", !c.active);
    if (c.schedule == Schedule::NowSet) StoreTimetable(MODULE_KIND_SOUND, {{0, 9}});
    // The two cells are near misses, the right day with the next hour and the right hour on the
    // next day, so a match on day or hour alone would show up as a wrong call.
    if (c.schedule == Schedule::OtherHourSet) StoreTimetable(MODULE_KIND_SOUND, {{0, 10}, {1, 9}});
    StartConsole();
    // The log outlives the console; without this the counts of earlier cases would be added to
    // this one.
    ClearCalls();
    DispatchHealthAlert("alert", MondayAt(9, 45));
    EXPECT_EQ(Calls("sound", "Trap").size(), c.called ? 1u : 0u) << label;
    // bIsActive is asked of every available module, and of no other.
    EXPECT_EQ(Calls("sound", "bIsActive").size(), c.available ? 1u : 0u) << label;
    StopConsole();
  }
}

// The alert falls on Sunday at 23:10, the last cell of the week, {6, 23}, so this also covers the
// far corner of the grid.
TEST_F(DispatchTest, KindsInOrderWithTheLineAndTwoEmptyTexts) {
  RegisterModule("VelkoraOrlix.Pashel.1", "dde", ModuleServer::InProcess);
  RegisterModule("VelkoraOrlix.Postwick.1", "email", ModuleServer::InProcess);
  RegisterModule("VelkoraOrlix.Sondrel.1", "sound", ModuleServer::InProcess);
  RegisterModule("VelkoraOrlix.Tevrin.1", "screen", ModuleServer::InProcess);
  for (int kind = 1; kind <= 4; ++kind) StoreTimetable(kind, {{6, 23}});
  StartConsole();
  ClearCalls();
  const std::string line = "[Sun Dec 27 23:10:00 2026] Warning on Alpha : Power - +5V is 5.4 volts";
  DispatchHealthAlert(line.c_str(), CTime(2026, 12, 27, 23, 10, 0).GetTime());
  const auto calls = Calls();
  std::vector<std::string> order;
  for (const auto& c : calls) order.push_back(c.kind + " " + c.member);
  // Each kind is asked and called before the next kind is asked; asking all four first and then
  // calling them would fail here.
  EXPECT_EQ(order, (std::vector<std::string>{"dde bIsActive", "dde Trap", "email bIsActive", "email Trap",
                                             "sound bIsActive", "sound Trap", "screen bIsActive", "screen Trap"}));
  for (const auto& c : calls) {
    if (c.member != "Trap") continue;
    EXPECT_EQ(c.args, (std::vector<std::string>{line, "", ""})) << c.kind;
  }
}

// One console run sees three alerts for the same Monday hour: the first has no timetable, the
// second has {0, 9} stored, and the third finds it replaced by {0, 8}. Only the second may arrive,
// which a timetable cached at start-up or at first use would break.
TEST_F(DispatchTest, TimetableIsReadAfreshForEveryAlert) {
  RegisterModule("VelkoraOrlix.Sondrel.1", "sound", ModuleServer::InProcess);
  StartConsole();
  DispatchHealthAlert("before", MondayAt(9));
  StoreTimetable(MODULE_KIND_SOUND, {{0, 9}});
  DispatchHealthAlert("scheduled", MondayAt(9));
  StoreTimetable(MODULE_KIND_SOUND, {{0, 8}});
  DispatchHealthAlert("moved", MondayAt(9));
  const auto traps = Calls("sound", "Trap");
  ASSERT_EQ(traps.size(), 1u);
  EXPECT_EQ(traps[0].args[0], "scheduled");
}

TEST_F(DispatchTest, AlertRaisedDuringAModuleCallFollowsIt) {
  // The DDE module is a program: while the console waits for it, its loop runs,
  // and an alert raised then must not call a module that is still busy.
  RegisterModule("VelkoraOrlix.Pashel.1", "dde", ModuleServer::LocalServer);
  RegisterModule("VelkoraOrlix.Sondrel.1", "sound", ModuleServer::InProcess);
  StoreTimetable(MODULE_KIND_DDE, {{0, 9}});
  StoreTimetable(MODULE_KIND_SOUND, {{0, 9}});
  StartConsole();
  ASSERT_TRUE(Page()->m_bDdeAvailable);
  // The delay must outlast the 300 ms timer below, so that the second alert is raised about 500 ms
  // before the first DDE call returns.
  SetSlow("dde", 800);
  bool raised = false;
  QTimer::singleShot(300, [&] {
    // This runs inside the outer dispatch, on the loop that waits for the module, and therefore
    // has to return before the outer call can.
    DispatchHealthAlert("second", MondayAt(9));
    raised = true;
  });
  testing::internal::CaptureStderr();
  DispatchHealthAlert("first", MondayAt(9));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(raised);
  EXPECT_TRUE(err.empty()) << err;  // no call was refused
  std::vector<std::string> traps;
  for (const auto& c : Calls())
    if (c.member == "Trap") traps.push_back(c.kind + " " + c.args[0]);
  // The first alert reaches both kinds before the second starts, and both are finished when the
  // outer dispatch returns, since the log is read without pumping any further.
  EXPECT_EQ(traps, (std::vector<std::string>{"dde first", "sound first", "dde second", "sound second"}));
}

// The module call lasts 800 ms, the close is posted at 200 ms and the look at the window comes at
// 500 ms. The window and the page must still exist then, because the driver is in the middle of a
// call.
TEST_F(DispatchTest, ConsoleClosedDuringAModuleCallEndsOnceTheCallReturns) {
  RegisterModule("VelkoraOrlix.Pashel.1", "dde", ModuleServer::LocalServer);
  StoreTimetable(MODULE_KIND_DDE, {{0, 9}});
  COrlixApp& app = StartConsole();
  ASSERT_TRUE(Page()->m_bDdeAvailable);
  SetSlow("dde", 800);
  // The handle is kept because the window object may be gone by the last check; FromHandle giving
  // null for it is the sign that the window was destroyed.
  const HWND main = app.m_pMainWnd->GetSafeHwnd();
  bool openWhileCalled = false;
  QTimer::singleShot(200, [main] { ::PostMessage(main, WM_CLOSE, 0, 0); });
  QTimer::singleShot(500, [&] { openWhileCalled = CWnd::FromHandle(main) != nullptr && Page() != nullptr; });
  DispatchHealthAlert("closing", MondayAt(9));
  EXPECT_TRUE(openWhileCalled);
  // Closing must not cut the running call short or repeat it.
  EXPECT_EQ(Calls("dde", "Trap").size(), 1u);
  // The close asked for during the call goes ahead now.
  EXPECT_TRUE(orlix::testkit::PumpUntil([&] { return CWnd::FromHandle(main) == nullptr; }, 5000));
}
