// End to end: the console as it starts, an RV3100 window polling a real
// snmpsimd agent, and a variable of that agent going from OK to error. The
// alert reaches the scheduled, active module once and the unscheduled one not.
#include <fstream>
#include <sstream>

#include "alerts/alert_dispatch.h"
#include "alerts_fixture.h"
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
  std::vector<SnmpRecord> records;
  std::ifstream in(std::string(ORLIX_MODELS_DATA_DIR) + "/rv3100.snmprec");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    SnmpRecord r;
    if (!std::getline(fields, r.oid, '|') || !std::getline(fields, r.type, '|') || !std::getline(fields, r.value))
      continue;
    if (r.oid == kSensorOid) r.value = sensorValue;
    records.push_back(r);
  }
  return records;
}

class AlertEndToEnd : public AlertsTest {
 protected:
  CServerDoc* OpenWindow(COrlixApp& app) {
    CServerProperties server("Alpha", SERVER_TYPE_RV3100, "127.0.0.1", "public");
    app.OpenServer(server);
    POSITION pos = app.m_pRV3100Template ? app.m_pRV3100Template->GetFirstDocPosition() : nullptr;
    return pos ? dynamic_cast<CServerDoc*>(app.m_pRV3100Template->GetNextDoc(pos)) : nullptr;
  }
  SnmpSimAgent m_agent;
  std::uint16_t m_port = 0;
};

}  // namespace

TEST_F(AlertEndToEnd, VariableTurningBadReachesTheScheduledActiveModuleOnce) {
  m_port = PickFreeUdpPort({"127.0.0.1"});
  ASSERT_NE(m_port, 0);
  ASSERT_TRUE(m_agent.Start("127.0.0.1", m_port, {{"public", Rv3100Data("5")}})) << m_agent.error();
  setenv("ORLIX_SNMP_AGENT_PORT", std::to_string(m_port).c_str(), 1);
  setenv("ORLIX_SNMP_TIMEOUT", "1000", 1);

  RegisterModule("VelkoraOrlix.Sondrel.1", "sound", ModuleServer::InProcess);
  RegisterModule("VelkoraOrlix.Pashel.1", "dde", ModuleServer::LocalServer);
  StoreTimetable(MODULE_KIND_SOUND, {{0, 9}});
  StoreTimetable(MODULE_KIND_DDE, {{0, 10}});  // active, but not at this hour
  orlix::alerts::SetAlertClock([] { return MondayAt(9, 30); });

  COrlixApp& app = StartConsole();
  ASSERT_TRUE(Page() && Page()->m_bSoundAvailable && Page()->m_bDdeAvailable);
  CServerDoc* doc = OpenWindow(app);
  ASSERT_NE(doc, nullptr);
  CSnmpVariable* sensor = doc->LookupVariable(kSensorOid);
  ASSERT_NE(sensor, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return sensor->HasValue(); }, 20000));
  EXPECT_EQ(sensor->GetStatus(), VARSTATUS_OK);
  EXPECT_TRUE(Calls("sound", "Trap").empty());

  // The agent now reports the sensor failed.
  m_agent.Stop();
  ASSERT_TRUE(m_agent.Start("127.0.0.1", m_port, {{"public", Rv3100Data("1")}})) << m_agent.error();
  doc->OnScanNow();
  ASSERT_TRUE(PumpUntil([&] { return sensor->GetStatus() == VARSTATUS_ERROR; }, 20000));
  PumpFor(300);

  const auto traps = Calls("sound", "Trap");
  ASSERT_EQ(traps.size(), 1u);
  const std::string line = "[" + std::string(CTime(MondayAt(9, 30)).Format("%c")) + "] Error on Alpha : " +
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
