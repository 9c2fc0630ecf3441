// The module drivers against real modules: the in-process test library loaded
// by the console and the local-server test program started for its object.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "alerts/alert_dispatch.h"
#include "alerts/trap_module_driver.h"
#include "alerts_fixture.h"
#include "monitor/health_alert.h"
#include "registry/registry.h"
#include "testkit/snmp.h"

namespace {

class DriversTest : public AlertsTest {
 protected:
  // The DDE module as a program of its own and the sound module in-process,
  // both scheduled for Monday 9:00.
  void RegisterDdeAndSound() {
    // Uses one module of each server type, so trouble in the separate DDE process can be told
    // apart from the sound module, which comes later in the dispatch order.
    RegisterModule("VelkoraOrlix.Pashel.1", "dde", ModuleServer::LocalServer);
    RegisterModule("VelkoraOrlix.Sondrel.1", "sound", ModuleServer::InProcess);
    StoreTimetable(MODULE_KIND_DDE, {{0, 9}});
    StoreTimetable(MODULE_KIND_SOUND, {{0, 9}});
  }
};

const char* const kScreenNt4 = "VelkoraOrlix.Tevrin.1";
const char* const kScreenNt351 = "VelkoraOrlix.TevrinNT351.1";
const char* const kScreen95 = "VelkoraValdrin.Tevrin.1";

// The version hook is a plain function pointer and cannot capture, so the test passes its values
// through these globals and sets them before the console starts.
DWORD g_platform = 2, g_major = 4;
void ReportedVersion(DWORD* platform, DWORD* major) {
  *platform = g_platform;
  *major = g_major;
}

// Processes running the local-server test program for this test (other tests
// run the same program at the same time; each test has its own record file).
// Zombies do not count.
std::vector<pid_t> ServerProcesses(const std::string& log) {
  // Walks /proc and keeps the processes that run the test program and were started with this
  // test's log path in their environment.
  std::vector<pid_t> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only all-digit names in /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    // The link cannot be read for a process that has just ended or belongs to another user; the
    // error code turns that into a skip instead of an exception.
    const auto exe = std::filesystem::read_symlink(entry.path() / "exe", ec);
    if (ec || exe != std::filesystem::path(ORLIX_TEST_MODULE_SERVER)) continue;
    // The kernel gives the variables parted by NUL bytes, hence the '\0' delimiter. They match
    // because a started server inherits what SetUp put into the environment.
    std::ifstream environ(entry.path() / "environ");
    std::string var;
    bool ours = false;
    while (std::getline(environ, var, '\0')) ours = ours || var == "ORLIX_TEST_MODULE_LOG=" + log;
    if (!ours) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state;
    // The third field of stat is the state letter. Reading it by words relies on the program's
    // name containing no space.
    stat >> pid >> comm >> state;
    if (state != "Z") out.push_back(std::stoi(name));
  }
  return out;
}

// A zombie has already ended and only waits to be collected by its parent, so it counts as gone,
// as does a process without a stat entry.
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string p, comm, state;
  if (!(stat >> p >> comm >> state)) return true;
  return state == "Z";
}

}  // namespace

TEST_F(DriversTest, NoModuleRegistered) {
  COrlixApp& app = StartConsole();
  CHealthAlertConfigDlg* page = app.m_pHealthAlertPage;
  ASSERT_NE(page, nullptr);
  for (int kind = 1; kind <= 4; ++kind) {
    EXPECT_FALSE(page->IsAvailable(kind)) << kind;
    EXPECT_FALSE(page->GetDriver(kind)->HasModule()) << kind;
  }
  // Stores a matching hour, so that the missing module is the only thing left to stop the alert.
  StoreTimetable(MODULE_KIND_SOUND, {{0, 9}});
  orlix::alerts::SetAlertClock([] { return MondayAt(9); });
  DispatchHealthAlert("line", MondayAt(9));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(DriversTest, OnlyTheSoundModuleRegistered) {
  RegisterModule("VelkoraOrlix.Sondrel.1", "sound", ModuleServer::InProcess);
  CHealthAlertConfigDlg* page = StartConsole().m_pHealthAlertPage;
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->m_bSoundAvailable);
  EXPECT_TRUE(page->m_SoundDriver.HasModule());
  EXPECT_FALSE(page->m_bDdeAvailable || page->m_bEMailAvailable || page->m_bScreenAvailable);
  EXPECT_FALSE(page->m_DdeDriver.HasModule() || page->m_EMailDriver.HasModule() || page->m_ScreenDriver.HasModule());
  // In process: the module ran in the console's own process.
  EXPECT_TRUE(page->m_SoundDriver.bIsActive());
  const auto calls = Calls("sound", "bIsActive");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].pid, getpid());
}

// Registers one ProgID at a time and starts a console for each of the five versions. Platform 2
// takes the NT 4 name from major 4 upward and the NT 3.51 name for major 3; platforms 1 and 0 take
// the 95 name whatever the major. With only the NT 3.51 name registered, just {2, 3} finds a
// module.
TEST_F(DriversTest, ScreenModuleProgIdFollowsTheReportedVersion) {
  struct Version {
    DWORD platform, major;
    const char* progId;
  } versions[] = {{2, 4, kScreenNt4}, {2, 5, kScreenNt4}, {2, 3, kScreenNt351}, {1, 4, kScreen95}, {0, 3, kScreen95}};
  // The unpatched system reports Windows NT 4.
  EXPECT_STREQ(CurrentScreenModuleProgId(), kScreenNt4);
  for (const char* registered : {kScreenNt4, kScreenNt351, kScreen95}) {
    RegisterModule(registered, "screen", ModuleServer::InProcess);
    for (const Version& v : versions) {
      g_platform = v.platform;
      g_major = v.major;
      SetVersionQuery(&ReportedVersion);
      CHealthAlertConfigDlg* page = StartConsole().m_pHealthAlertPage;
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->m_bScreenAvailable != FALSE, std::string(v.progId) == registered)
          << registered << " on " << v.platform << "." << v.major;
      StopConsole();
    }
    // Without this the earlier ProgIDs would stay registered and make the module available for
    // versions that should miss it.
    orlix::RegDeleteTree(HKEY_CURRENT_USER, (std::string("Software\\Classes\\") + registered).c_str());
  }
}

// The screen class numbers its members the other way round, Configure 3 and Trap 1, so sharing the
// other kinds' ids would call the wrong member. The record shows which member really ran, which
// comparing the ids alone could not.
TEST_F(DriversTest, EachKindInvokesItsDispatchIds) {
  RegisterModule("VelkoraOrlix.Pashel.1", "dde", ModuleServer::InProcess);
  RegisterModule("VelkoraOrlix.Postwick.1", "email", ModuleServer::InProcess);
  RegisterModule("VelkoraOrlix.Sondrel.1", "sound", ModuleServer::InProcess);
  RegisterModule(kScreenNt4, "screen", ModuleServer::InProcess);
  CHealthAlertConfigDlg* page = StartConsole().m_pHealthAlertPage;
  ASSERT_NE(page, nullptr);
  struct Case {
    int kind;
    const char* recorded;
    DISPID configure, isActive, trap;
  } cases[] = {{MODULE_KIND_DDE, "dde", 1, 2, 3},
               {MODULE_KIND_EMAIL, "email", 1, 2, 3},
               {MODULE_KIND_SOUND, "sound", 1, 2, 3},
               {MODULE_KIND_SCREEN, "screen", 3, 2, 1}};
  // Holds 223 characters, 0x20 to 0xFF without 0x7F, to show that each byte survives the trip to
  // the module and back through the log. NUL is left out because the text is passed as a C string.
  std::string latin1;
  for (int c = 0x20; c <= 0xFF; ++c)
    if (c != 0x7F) latin1 += static_cast<char>(c);
  for (const Case& c : cases) {
    CTrapModuleDriver* driver = page->GetDriver(c.kind);
    ASSERT_TRUE(driver->HasModule()) << c.recorded;
    EXPECT_EQ(driver->ConfigureId(), c.configure);
    EXPECT_EQ(driver->IsActiveId(), c.isActive);
    EXPECT_EQ(driver->TrapId(), c.trap);
    ClearCalls();
    driver->Configure(4242);
    SetInactive(c.recorded);
    EXPECT_FALSE(driver->bIsActive());
    SetInactive(c.recorded, false);
    EXPECT_TRUE(driver->bIsActive());
    EXPECT_TRUE(driver->Trap(latin1.c_str(), "\xe9t\xe9", ""));
    // The class behind the ProgID records the member that the invoked id names.
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 4u) << c.recorded;
    for (const auto& call : calls) EXPECT_EQ(call.kind, c.recorded);
    EXPECT_EQ(calls[0].member, "Configure");
    // The handle is recorded as decimal text and, unlike Trap's texts, is not hex-decoded by
    // Calls.
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"4242"});
    EXPECT_EQ(calls[1].member, "bIsActive");
    EXPECT_EQ(calls[1].args, std::vector<std::string>{"FALSE"});
    EXPECT_EQ(calls[2].member, "bIsActive");
    EXPECT_EQ(calls[3].member, "Trap");
    ASSERT_EQ(calls[3].args.size(), 3u);
    // Comparing the hex forms keeps a failure message readable when the bytes are not valid UTF-8.
    EXPECT_EQ(Hex(calls[3].args[0]), Hex(latin1)) << c.recorded;
    EXPECT_EQ(calls[3].args[1], "\xe9t\xe9");
    EXPECT_EQ(calls[3].args[2], "");
  }
}

// The server must be absent before the console starts, be the same single process for later calls,
// and end with the console.
TEST_F(DriversTest, LocalServerModuleRunsAsOneProcessForTheConsolesRun) {
  RegisterModule("VelkoraOrlix.Pashel.1", "dde", ModuleServer::LocalServer);
  ASSERT_TRUE(ServerProcesses(m_log).empty());
  CHealthAlertConfigDlg* page = StartConsole().m_pHealthAlertPage;
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->m_bDdeAvailable);
  const std::vector<pid_t> running = ServerProcesses(m_log);
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(CoGetServerProcessId(page->m_DdeDriver.m_lpDispatch), long(running[0]));

  StoreTimetable(MODULE_KIND_DDE, {{0, 9}});
  // The byte 0xB0 lies outside ASCII, so the text also tests the conversion on the way to another
  // process.
  DispatchHealthAlert("[now] Error on Alpha : Fans - Fan 1 is Failed \xb0", MondayAt(9));
  auto traps = Calls("dde", "Trap");
  ASSERT_EQ(traps.size(), 1u);
  EXPECT_EQ(traps[0].pid, running[0]);
  EXPECT_EQ(traps[0].args, (std::vector<std::string>{"[now] Error on Alpha : Fans - Fan 1 is Failed \xb0", "", ""}));
  EXPECT_EQ(ServerProcesses(m_log), running);  // no second process for later calls

  StopConsole();
  // The server ends on its own time after the console lets go, so this polls for up to ten seconds
  // instead of checking once.
  EXPECT_TRUE(orlix::testkit::PumpUntil([&] { return Gone(running[0]); }, 10000)) << "the module outlived the console";
}

TEST_F(DriversTest, KilledModuleFailsAndTheOthersAreStillAlerted) {
  RegisterDdeAndSound();
  COrlixApp& app = StartConsole();
  CHealthAlertConfigDlg* page = app.m_pHealthAlertPage;
  ASSERT_TRUE(page && page->m_bDdeAvailable && page->m_bSoundAvailable);
  const pid_t pid = CoGetServerProcessId(page->m_DdeDriver.m_lpDispatch);
  ASSERT_GT(pid, 0);
  DispatchHealthAlert("first", MondayAt(9));
  EXPECT_EQ(Calls("dde", "Trap").size(), 1u);

  ASSERT_EQ(kill(pid, SIGKILL), 0);
  // Lets the console's loop run between the kill and the next alert.
  orlix::testkit::PumpFor(300);
  testing::internal::CaptureStderr();
  DispatchHealthAlert("second", MondayAt(9));
  const std::string err = testing::internal::GetCapturedStderr();
  // The log is not cleared in this test, so counts add up: DDE stays at the one call made before
  // the kill while sound grows to two.
  EXPECT_EQ(Calls("dde", "Trap").size(), 1u);
  const auto sound = Calls("sound", "Trap");
  ASSERT_EQ(sound.size(), 2u);
  EXPECT_EQ(sound[1].args[0], "second");
  // Reported once, with the module's ProgID.
  EXPECT_NE(err.find("VelkoraOrlix.Pashel.1"), std::string::npos) << err;
  // The first and the last occurrence being the same means that the ProgID appears exactly once.
  EXPECT_EQ(err.find("VelkoraOrlix.Pashel.1"), err.rfind("VelkoraOrlix.Pashel.1")) << err;
  // The console goes on, and so does its page.
  ASSERT_NE(app.m_pMainWnd, nullptr);
  EXPECT_TRUE(app.m_pMainWnd->IsWindowVisible());
  DispatchHealthAlert("third", MondayAt(9));
  EXPECT_EQ(Calls("sound", "Trap").size(), 3u);
}

// A stopped process still exists but answers nothing, so only the time-out can end the wait,
// unlike with a killed one.
TEST_F(DriversTest, StoppedModuleIsGivenUpAfterTheTimeOut) {
  setenv("ORLIX_COM_TIMEOUT", "1500", 1);
  RegisterDdeAndSound();
  COrlixApp& app = StartConsole();
  CHealthAlertConfigDlg* page = app.m_pHealthAlertPage;
  ASSERT_TRUE(page && page->m_bDdeAvailable);
  const pid_t pid = CoGetServerProcessId(page->m_DdeDriver.m_lpDispatch);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  DispatchHealthAlert("while stopped", MondayAt(9));
  const auto waited = std::chrono::steady_clock::now() - start;
  const std::string err = testing::internal::GetCapturedStderr();
  // The server has to run again before it can react to the console's shutdown in TearDown.
  kill(pid, SIGCONT);
  // The lower bound leaves 100 ms of slack under the 1500 ms limit and shows that the dispatch
  // really waited; the upper one catches a wait that ignores the setting.
  EXPECT_GE(waited, std::chrono::milliseconds(1400));
  EXPECT_LT(waited, std::chrono::seconds(8));
  EXPECT_NE(err.find("VelkoraOrlix.Pashel.1"), std::string::npos) << err;
  EXPECT_EQ(Calls("sound", "Trap").size(), 1u);
  // SetUp does not reset this variable, and later tests in the same process would inherit the
  // short limit.
  unsetenv("ORLIX_COM_TIMEOUT");
}
