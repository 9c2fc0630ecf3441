// End to end: the console as it starts, an RV3100 window polling a real
// snmpsimd agent, and a variable of that agent going from OK to error. The
// alert reaches the scheduled, active module once and the unscheduled one not.
#include <ctime>
#include <fstream>
#include <sstream>

#include "alerts/alert_dispatch.h"
#include "alerts_fixture.h"
#include "console_kit.h"
#include <QTimer>

#include "monitor/health_alert.h"
#include "monitor/server_component.h"
#include "monitor/server_doc.h"
#include "monitor/snmp_variable.h"
#include "server_properties.h"
#include "testkit/snmp.h"

using namespace orlix::testkit;

namespace {

// The DPT adapter's sensor state: 5 is Normal, every other value an error.
const char* const kSensorOid = "1.3.6.1.4.1.1597.1.2.1.1.21.0";

std::vector<SnmpRecord> Rv3100Data(const std::string& sensorValue) {
  return consolekit::Rv3100Data(kSensorOid, sensorValue);
}

class AlertEndToEnd : public AlertsTest {
 protected:
  SnmpSimAgent m_agent;
  std::uint16_t m_port = 0;
};

}  // namespace

TEST_F(AlertEndToEnd, VariableTurningBadReachesTheScheduledActiveModuleOnce) {
  ASSERT_NO_FATAL_FAILURE(consolekit::StartAgent(m_agent, m_port, Rv3100Data("5")));

  RegisterModule("VelkoraOrlix.Sondrel.1", "sound", ModuleServer::InProcess);
  RegisterModule("VelkoraOrlix.Pashel.1", "dde", ModuleServer::LocalServer);
  StoreTimetable(MODULE_KIND_SOUND, {{0, 9}});
  StoreTimetable(MODULE_KIND_DDE, {{0, 10}});  // active, but not at this hour
  orlix::alerts::SetAlertClock([] { return MondayAt(9, 30); });

  COrlixApp& app = StartConsole();
  ASSERT_TRUE(Page() && Page()->m_bSoundAvailable && Page()->m_bDdeAvailable);
  CServerDoc* doc = consolekit::OpenRv3100Window(app);
  ASSERT_NE(doc, nullptr);
  CSnmpVariable* sensor = doc->LookupVariable(kSensorOid);
  ASSERT_NE(sensor, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return sensor->HasValue() && !doc->IsScanning(); }, 20000));
  PumpFor(500);
  EXPECT_EQ(sensor->GetStatus(), VARSTATUS_OK);
  // Other variables of the data set raised their own alerts on the first scan.
  for (const auto& trap : Calls("sound", "Trap"))
    EXPECT_EQ(trap.args[0].find(sensor->GetName().str()), std::string::npos) << trap.args[0];
  ClearCalls();

  // The agent now reports the sensor failed.
  m_agent.Stop();
  ASSERT_TRUE(m_agent.Start("127.0.0.1", m_port, {{"public", Rv3100Data("1")}})) << m_agent.error();
  doc->OnScanNow();
  ASSERT_TRUE(PumpUntil([&] { return sensor->GetStatus() == VARSTATUS_ERROR; }, 20000));
  PumpFor(300);

  const auto traps = Calls("sound", "Trap");
  ASSERT_EQ(traps.size(), 1u);
  char stamp[64];
  const std::time_t when = MondayAt(9, 30);
  std::tm local{};
  localtime_r(&when, &local);
  std::strftime(stamp, sizeof stamp, "%c", &local);
  const std::string line = "[" + std::string(stamp) + "] Error on Alpha : " +
                           sensor->m_pOwner->m_strLabel.str() + " - " + sensor->GetName().str() + " is " +
                           sensor->GetValueText().str();
  EXPECT_EQ(traps[0].args, (std::vector<std::string>{line, "", ""}));
  EXPECT_TRUE(Calls("dde", "Trap").empty());
  EXPECT_FALSE(Calls("dde", "bIsActive").empty());

  // Still in error at the next scan: no second alert.
  doc->OnScanNow();
  PumpFor(2500);
  EXPECT_EQ(Calls("sound", "Trap").size(), 1u);
  EXPECT_EQ(sensor->GetStatus(), VARSTATUS_ERROR);
}

// A module that takes its time keeps the console's loop running; a close of the
// server window that raised the alert waits until the call has returned.
TEST_F(AlertEndToEnd, ServerWindowClosedDuringASlowModuleCallClosesAfterIt) {
  ASSERT_NO_FATAL_FAILURE(consolekit::StartAgent(m_agent, m_port, Rv3100Data("1")));
  RegisterModule("VelkoraOrlix.Pashel.1", "dde", ModuleServer::LocalServer);
  StoreTimetable(MODULE_KIND_DDE, {{0, 9}});
  orlix::alerts::SetAlertClock([] { return MondayAt(9, 30); });
  SetSlow("dde", 700);

  COrlixApp& app = StartConsole();
  ASSERT_TRUE(Page() && Page()->m_bDdeAvailable);
  CServerDoc* doc = consolekit::OpenRv3100Window(app);
  ASSERT_NE(doc, nullptr);
  POSITION pos = doc->GetFirstViewPosition();
  CView* view = pos ? doc->GetNextView(pos) : nullptr;
  ASSERT_NE(view, nullptr);
  CFrameWnd* frame = view->GetParentFrame();
  ASSERT_NE(frame, nullptr);
  const HWND hFrame = frame->GetSafeHwnd();

  // The first alert's module call is under way when the window is asked to close.
  int alerts = 0;
  bool openWhileCalled = false;
  SetHealthAlertObserver([&](const CString&) {
    if (++alerts != 1) return;
    QTimer::singleShot(200, [hFrame] { ::PostMessage(hFrame, WM_CLOSE, 0, 0); });
    QTimer::singleShot(500, [&, hFrame] { openWhileCalled = CWnd::FromHandle(hFrame) != nullptr; });
  });
  ASSERT_TRUE(PumpUntil([&] { return alerts > 0; }, 20000));
  ASSERT_TRUE(PumpUntil([&] { return CWnd::FromHandle(hFrame) == nullptr; }, 20000)) << "the window never closed";
  SetHealthAlertObserver(nullptr);
  EXPECT_TRUE(openWhileCalled);
  EXPECT_FALSE(Calls("dde", "Trap").empty());
  POSITION left = app.m_pRV3100Template->GetFirstDocPosition();
  EXPECT_EQ(left, nullptr);  // the document went with its window
}
