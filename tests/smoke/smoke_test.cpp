// The console as a user meets it: the real binary under a virtual X server,
// started with a stored password, driven with keys and clicks (xdotool) through
// its menus, the New Server wizard and a server window against a real agent,
// and read back from the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "screen.h"
#include "testkit/snmp.h"

using namespace orlix::testkit;
using smoke::FindText;
using smoke::GrabScreen;
using smoke::SaveScreen;
using smoke::Xdo;

namespace {

std::vector<SnmpRecord> LoadDataSet(const std::string& path) {
  std::vector<SnmpRecord> records;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t a = line.find('|');
    const size_t b = a == std::string::npos ? a : line.find('|', a + 1);
    if (b == std::string::npos) continue;
    SnmpRecord r{line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)};
    const std::string cache = ":writecache";
    if (r.type.size() > cache.size() && r.type.ends_with(cache)) {
      r.type.resize(r.type.size() - cache.size());
      r.writable = true;
      if (r.value.rfind("value=", 0) == 0) r.value = r.value.substr(6);
    }
    records.push_back(r);
  }
  return records;
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    m_env = QProcessEnvironment::systemEnvironment();
    // As a user starts it: the toolkit picks its own platform, and no session
    // runtime folder is set (the console must not complain about that).
    m_env.remove("QT_QPA_PLATFORM");
    m_env.remove("XDG_RUNTIME_DIR");
    m_env.insert("ORLIX_HOME", QString::fromStdString(m_home.path()));
  }

  void TearDown() override {
    if (HasFailure()) SaveScreen(GrabScreen(), std::string(CurrentName()) + "-failed.png");
    if (m_console.state() != QProcess::NotRunning) {
      m_console.kill();
      m_console.waitForFinished(5000);
    }
  }

  static const char* CurrentName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

  // The password stored the way scripts/run has orlix-password store it, and the
  // trap log's data source made by orlix-trapdsn.
  void StorePassword(const std::string& password) {
    QProcess tool;
    tool.setProcessEnvironment(m_env);
    tool.start(ORLIX_PASSWORD_TOOL, {"--stdin"});
    ASSERT_TRUE(tool.waitForStarted());
    tool.write(QByteArray::fromStdString(password + "\n" + password + "\n"));
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(20000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    QProcess dsn;
    dsn.setProcessEnvironment(m_env);
    dsn.start(ORLIX_TRAPDSN_TOOL, {});
    ASSERT_TRUE(dsn.waitForFinished(20000));
    ASSERT_EQ(dsn.exitCode(), 0) << dsn.readAllStandardError().toStdString();
  }

  void StartConsole(const QStringList& args) {
    m_console.setProcessEnvironment(m_env);
    m_console.start(ORLIX_BINARY, args);
    ASSERT_TRUE(m_console.waitForStarted(10000));
  }

  // Waits until the text is on the screen; its centre in *at.
  bool WaitForText(const QString& text, int timeoutMs, QPoint* at = nullptr) {
    QElapsedTimer clock;
    clock.start();
    do {
      if (FindText(GrabScreen(), text, at)) return true;
      PumpFor(150);
    } while (clock.elapsed() < timeoutMs && m_console.state() == QProcess::Running);
    return FindText(GrabScreen(), text, at);
  }

  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      ASSERT_TRUE(Xdo({"key", "--clearmodifiers", k})) << k;
      PumpFor(250);
    }
  }
  void Type(const std::string& text) {
    ASSERT_TRUE(Xdo({"type", "--delay", "30", text}));
    PumpFor(250);
  }
  void Click(const QPoint& at, int count = 1) {
    ASSERT_TRUE(Xdo({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "--repeat",
                     std::to_string(count), "--delay", "80", "1"}));
    PumpFor(300);
  }

  // Server > Exit from the menu bar, and the program's own exit status.
  void LeaveThroughServerExit() {
    Keys({"alt+s"});
    Keys({"x"});
    if (m_console.state() != QProcess::NotRunning) m_console.waitForFinished(20000);
    ASSERT_EQ(m_console.state(), QProcess::NotRunning) << "the console did not end after Server > Exit";
    EXPECT_EQ(m_console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_console.exitCode(), 0);
    const std::string err = m_console.readAllStandardError().toStdString();
    EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
  }

  TempDir m_home{"orlix-smoke"};
  QProcessEnvironment m_env;
  QProcess m_console;
};

// A password that looks like a toolkit option, on the command line: it is the
// password, the toolkit never sees it, and it leaves the process's command line.
TEST_F(Console, APasswordOnTheCommandLineIsTakenWholeAndWipedFromTheProcess) {
  StorePassword("-reverse");
  StartConsole({"-reverse"});
  ASSERT_TRUE(WaitForText("Date/Time", 30000)) << "no main window with the trap list";
  std::ifstream in("/proc/" + std::to_string(m_console.processId()) + "/cmdline", std::ios::binary);
  std::stringstream cmdline;
  cmdline << in.rdbuf();
  EXPECT_EQ(cmdline.str(), std::string(ORLIX_BINARY) + std::string(1, '\0'));
  // Left to right as usual: the option reached the password check, not the toolkit.
  QPoint server, exitAt;
  ASSERT_TRUE(FindText(GrabScreen(), "Server", &server));
  EXPECT_LT(server.x(), 100);
  LeaveThroughServerExit();
}

// The first minutes of a user: the start-up window and the Password dialog, a new
// server through Server > New..., its window against the agent, the tree opened
// out, a component's variables, and Server > Exit.
TEST_F(Console, ANewServerIsAddedOpenedAndReadThroughTheScreen) {
  StorePassword("smoke-pw");
  const std::string address = "127.0.0.7";
  const std::uint16_t agentPort = PickFreeUdpPort({address});
  const std::uint16_t trapPort = PickFreeUdpPort({"127.0.0.1"});
  ASSERT_NE(agentPort, 0);
  SnmpSimAgent agent;
  ASSERT_TRUE(agent.Start(address, agentPort, {{"public", LoadDataSet(ORLIX_RV5300_DATA)}})) << agent.error();
  m_env.insert("ORLIX_SNMP_AGENT_PORT", QString::number(agentPort));
  m_env.insert("ORLIX_SNMP_TRAP_PORT", QString::number(trapPort));
  m_env.insert("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1");
  m_env.insert("ORLIX_SNMP_TIMEOUT", "1000");
  StartConsole({});

  // With no password given, the start-up window waits at its first step.
  ASSERT_TRUE(WaitForText("Loading application settings...", 30000));
  ASSERT_TRUE(WaitForText("Please enter your password", 10000));
  SaveScreen(GrabScreen(), "startup-window.png");
  Type("smoke-pw");
  Keys({"Return"});
  ASSERT_TRUE(WaitForText("Date/Time", 30000)) << "no main window after the password";
  SaveScreen(GrabScreen(), "main-window.png");
  // Room for a whole tree: the main window made as large as the screen.
  ASSERT_TRUE(Xdo({"search", "--onlyvisible", "--name", "Orlix", "windowsize", "%@", "1270", "1000"}));
  PumpFor(500);

  // Server > New... from the menu bar with the keyboard.
  Keys({"alt+s"});
  Keys({"n"});
  ASSERT_TRUE(WaitForText("Please enter a name for the server being added.", 10000));
  Type("Alpha");
  Keys({"alt+n"});
  QPoint rv5300;
  ASSERT_TRUE(WaitForText("RV5300", 10000, &rv5300));
  Click(rv5300);
  Keys({"alt+n"});
  ASSERT_TRUE(WaitForText("Please enter the IP Address of this machine", 10000));
  Type(address);
  Keys({"alt+n"});
  ASSERT_TRUE(WaitForText("SNMP Community", 10000));
  Keys({"ctrl+a"});
  Type("public");
  SaveScreen(GrabScreen(), "wizard-community.png");
  Keys({"Return"});

  // The new server in the Server Manager; a double-click opens its window.
  QPoint alpha;
  ASSERT_TRUE(WaitForText("Alpha", 10000, &alpha));
  Click(alpha, 2);
  ASSERT_TRUE(WaitForText("Variable Name", 20000)) << "no server window";
  // Its title bar double-clicked (the name there, not the selected one in the
  // Server Manager): the window fills the main window.
  QPoint title;
  for (const QPoint& p : smoke::FindLightText(GrabScreen(), "Alpha"))
    if ((p - alpha).manhattanLength() > 12) title = p;
  ASSERT_FALSE(title.isNull()) << "the server's name is not in its window's title bar";
  Click(title, 2);

  // Opened out with the keypad's '*' on the selected root, once the agent's rows are in.
  QElapsedTimer clock;
  clock.start();
  bool grown = false;
  while (!grown && clock.elapsed() < 60000) {
    Keys({"KP_Multiply"});
    const QImage screen = GrabScreen();
    grown = FindText(screen, "Storage") && FindText(screen, "Drives") && FindText(screen, "Physical") &&
            FindText(screen, "Logical");
  }
  SaveScreen(GrabScreen(), "server-window-tree.png");
  ASSERT_TRUE(grown) << "the tree did not show Storage, Drives, Physical and Logical";
  EXPECT_FALSE(FindText(GrabScreen(), "tarnel"));
  EXPECT_FALSE(FindText(GrabScreen(), "Default Community"));

  // One component's variables: a row of the first serial port, decoded.
  QPoint motherboard;
  ASSERT_TRUE(FindText(GrabScreen(), "Motherboard", &motherboard));
  Click(motherboard);
  ASSERT_TRUE(WaitForText("SN5300-0042", 20000));
  const QImage rows = GrabScreen();
  QPoint name, value;
  ASSERT_TRUE(FindText(rows, "Serial Port 1", &name));
  ASSERT_TRUE(FindText(rows, "COM1 3F8 IRQ4", &value));
  EXPECT_NEAR(name.y(), value.y(), 3) << "name and value are not on one row";
  EXPECT_LT(name.x(), value.x());
  SaveScreen(rows, "server-window-variables.png");

  LeaveThroughServerExit();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  std::string error;
  if (!smoke::StartXServer(&error)) {
    std::fprintf(stderr, "smoke test: %s\n", error.c_str());
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int qtArgc = 1;
  char arg0[] = "test_smoke";
  char* qtArgv[] = {arg0, nullptr};
  int rc = 1;
  {
    QApplication app(qtArgc, qtArgv);
    rc = RUN_ALL_TESTS();
  }
  smoke::StopXServer();
  return rc;
}
