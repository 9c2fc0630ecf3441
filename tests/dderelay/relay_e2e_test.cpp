// End to end: the console as it starts, with the relay registered by its own
// start, an RV3100 window polling a real snmpsimd agent, and a dde_peer process
// as the relay's DDE partner. A variable going from OK to error reaches the
// partner as exactly one execute with the alert line.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "alerts/alert_dispatch.h"
#include "alerts/trap_module_driver.h"
#include "alerts_fixture.h"
#include "console_kit.h"
#include "dde_testkit.h"
#include "monitor/server_component.h"
#include "monitor/server_doc.h"
#include "monitor/snmp_variable.h"
#include "registry/registry.h"
#include "server_properties.h"
#include "testkit/snmp.h"

using namespace orlix::testkit;

namespace {

const char* const kSensorOid = "1.3.6.1.4.1.1597.1.2.1.1.21.0";  // 5 Normal, other values an error
constexpr const char* kSettings = "Software\\Velkora\\Orlix\\TrapTargetModules\\DDE";

std::vector<SnmpRecord> Rv3100Data(const std::string& sensorValue) {
  return consolekit::Rv3100Data(kSensorOid, sensorValue);
}

// Running relay processes on this test's bus (zombies do not count).
std::vector<pid_t> RelayProcesses() {
  const std::string mark = "DBUS_SESSION_BUS_ADDRESS=" + std::string(qgetenv("DBUS_SESSION_BUS_ADDRESS").constData());
  std::vector<pid_t> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path() / "exe", ec) != std::filesystem::path(ORLIX_PASHEL)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state;
    stat >> pid >> comm >> state;
    std::ifstream environ(entry.path() / "environ", std::ios::binary);
    std::string var;
    bool ours = false;
    while (std::getline(environ, var, '\0')) ours = ours || var == mark;
    if (state != "Z" && ours) out.push_back(std::stoi(name));
  }
  return out;
}

void Text(HKEY k, const char* name, const std::string& v) {
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>(v.size() + 1));
}

class RelayEndToEnd : public AlertsTest {
 protected:
  void SetSensor(const char* value) {
    m_agent.Stop();
    ASSERT_TRUE(m_agent.Start("127.0.0.1", m_port, {{"public", Rv3100Data(value)}})) << m_agent.error();
  }
  static QList<QByteArray> Executes(const ddetest::Peer& p) {
    QList<QByteArray> out;
    for (auto& l : p.Lines())
      if (l.startsWith("EXECUTE ")) out << QByteArray::fromHex(l.mid(8));
    return out;
  }
  SnmpSimAgent m_agent;
  std::uint16_t m_port = 0;
};

}  // namespace

TEST_F(RelayEndToEnd, AlertReachesTheDdePartnerOnceAndAgainAfterItCameBack) {
  ddetest::PrivateBus bus;  // the console's bus, handed on to the relay
  ASSERT_TRUE(bus.ok());
  QByteArray out;
  ASSERT_EQ(ddetest::RunToEnd(QStringLiteral(ORLIX_PASHEL), {"REGISTER"}, &out), 0) << out.constData();

  ASSERT_NO_FATAL_FAILURE(consolekit::StartAgent(m_agent, m_port, Rv3100Data("5")));

  auto peer = std::make_unique<ddetest::Peer>(QStringList{"--service", "Watcher", "--topic", "Alerts"});
  ASSERT_TRUE(peer->ready());
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kSettings, &k), ERROR_SUCCESS);
  Text(k, "DDEServer", "Watcher");
  Text(k, "Topic", "Alerts");
  Text(k, "Command", "[alert(\"$ALERT$\")]");
  DWORD mode = 0;
  RegSetValueExA(k, "DDEClient", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), 4);
  RegCloseKey(k);
  StoreTimetable(MODULE_KIND_DDE, {{0, 9}});
  orlix::alerts::SetAlertClock([] { return MondayAt(9, 30); });

  COrlixApp& app = StartConsole();
  ASSERT_TRUE(Page() && Page()->m_bDdeAvailable);
  const std::vector<pid_t> relays = RelayProcesses();
  ASSERT_EQ(relays.size(), 1u);
  ASSERT_TRUE(peer->WaitForLine("CONNECT Alerts"));
  CServerDoc* doc = consolekit::OpenRv3100Window(app);
  ASSERT_NE(doc, nullptr);
  CSnmpVariable* sensor = doc->LookupVariable(kSensorOid);
  ASSERT_NE(sensor, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return sensor->HasValue() && !doc->IsScanning(); }, 20000));
  PumpFor(500);
  ASSERT_EQ(sensor->GetStatus(), VARSTATUS_OK);
  // Other variables of the data set raise their own alerts on the first scan.
  const int before = Executes(*peer).size();

  SetSensor("1");
  doc->OnScanNow();
  ASSERT_TRUE(PumpUntil([&] { return sensor->GetStatus() == VARSTATUS_ERROR; }, 20000));
  PumpFor(300);
  char stamp[64];
  const std::time_t when = MondayAt(9, 30);
  std::tm local{};
  localtime_r(&when, &local);
  std::strftime(stamp, sizeof stamp, "%c", &local);
  const std::string line = "[" + std::string(stamp) + "] Error on Alpha : " + sensor->m_pOwner->m_strLabel.str() +
                           " - " + sensor->GetName().str() + " is " + sensor->GetValueText().str();
  QList<QByteArray> sent = Executes(*peer).mid(before);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0], QByteArray::fromStdString("[alert(\"" + line + "\")]") + '\0');

  // The partner goes away and comes back: the next alert reaches it.
  peer.reset();
  peer = std::make_unique<ddetest::Peer>(QStringList{"--service", "Watcher", "--topic", "Alerts"});
  ASSERT_TRUE(peer->ready());
  SetSensor("5");
  doc->OnScanNow();
  ASSERT_TRUE(PumpUntil([&] { return sensor->GetStatus() == VARSTATUS_OK && !doc->IsScanning(); }, 20000));
  SetSensor("1");
  doc->OnScanNow();
  ASSERT_TRUE(PumpUntil([&] { return sensor->GetStatus() == VARSTATUS_ERROR; }, 20000));
  PumpFor(300);
  // Restarting the agent lets other failed variables answer anew and alert again;
  // the sensor's own line comes exactly once.
  sent.clear();
  for (const QByteArray& e : Executes(*peer))
    if (e.contains(QByteArray::fromStdString(" - " + sensor->GetName().str() + " is "))) sent << e;
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0], QByteArray::fromStdString("[alert(\"" + line + "\")]") + '\0');

  // The console's shut-down ends the relay.
  StopConsole();
  EXPECT_TRUE(PumpUntil([&] { return RelayProcesses().empty(); }, 10000)) << "the relay outlived the console";
}
