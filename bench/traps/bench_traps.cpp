// Trap recording under a burst: 10,000 unpaced SNMPv1 traps sent at once to the
// console's trap listener and, in the same run, to snmptrapd. Prints how many
// each received and recorded, and the console's recording rate next to the raw
// per-row ODBC insert rate of the same data source, measured in the same run.
//
//   bench_traps [COUNT] [--minimised]
// --minimised runs with the trap window minimised, so the list is not drawn.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app.h"
#include "database/odbc_config.h"
#include "framework/framework.h"
#include "models/models_wiring.h"
#include "monitor/resource_monitor.h"
#include "monitor/server_doc.h"
#include "peers.h"
#include "registry/registry.h"
#include "server_properties.h"
#include "shell_wiring.h"
#include "traps/traps_doc.h"
#include "traps/traps_view.h"
#include "traps/traps_wiring.h"
#include "../../tests/database/odbc_peek.h"
#include "../../tests/database/test_home.h"

namespace {

COrlixApp theApp;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The console's recording is timed from its first trap to the return of its
// last one, as the raw rate is timed from its first insert to its last: the
// sender's start-up and the watch timer's interval are no part of either.
void (*consoleAddTrap)(CView*, const CString&, const CString&, const CString&) = nullptr;
bool firstTrapSeen = false;
Clock::time_point firstTrap, lastTrapDone;

void TimedAddTrap(CView* view, const CString& server, const CString& oid, const CString& line) {
  const Clock::time_point now = Clock::now();
  if (!firstTrapSeen) {
    firstTrapSeen = true;
    firstTrap = now;
  }
  consoleAddTrap(view, server, oid, line);
  lastTrapDone = Clock::now();
}

}  // namespace

int main(int argc, char** argv) {
  int count = 10000;
  bool minimised = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--minimised")
      minimised = true;
    else
      count = std::atoi(argv[i]);
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  orlix::testing::TempHome home;

  std::string out;
  if (orlix::testing::SetUpSqlite(&out) != 0) {
    std::fprintf(stderr, "bench_traps: cannot set up the data source: %s\n", out.c_str());
    return 1;
  }
  {
    HKEY hKey = nullptr;
    DWORD limit = 10000;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                   &hKey, nullptr);
    RegSetValueEx(hKey, "MaxTrapRecords", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&limit), sizeof limit);
    RegCloseKey(hKey);
  }

  // The raw rate first, on the same data source, before the console holds it.
  std::string error;
  orlix::db::UseUserDsnFile();
  const double rawRate = orlix::bench::RawInsertRate("Velkora Orlix Traps", count, &error);
  if (rawRate < 0) {
    std::fprintf(stderr, "bench_traps: raw inserts failed: %s\n", error.c_str());
    return 1;
  }

  const int consolePort = orlix::testing::FreeLoopbackPort(SOCK_DGRAM);
  const int daemonPort = orlix::testing::FreeLoopbackPort(SOCK_DGRAM);
  setenv("ORLIX_SNMP_TRAP_PORT", std::to_string(consolePort).c_str(), 1);
  setenv("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1", 1);
  // No agent answers on this port: the window's polls simply go unanswered.
  setenv("ORLIX_SNMP_AGENT_PORT", std::to_string(orlix::testing::FreeLoopbackPort(SOCK_DGRAM)).c_str(), 1);

  AfxRegisterResources(MonitorResources());
  WireServerModels(GetShellWiring());
  WireTrapWindow(GetShellWiring());
  consoleAddTrap = GetShellWiring().addTrap;
  GetShellWiring().addTrap = &TimedAddTrap;
  // The password gate has tests of its own; here the console just starts.
  GetShellWiring().checkPassword = [](const CString&, const CString&, const BYTE*) -> BOOL { return TRUE; };
  AfxEnsureQtApplication();
  AfxSetCommandLine(&theApp, "");
  if (!theApp.InitInstance()) {
    std::fprintf(stderr, "bench_traps: the console did not start\n");
    return 1;
  }
  const char* agent = "127.0.0.9";
  CServerProperties server("Bench", SERVER_TYPE_RV3100, agent, "public");
  theApp.OpenServer(server);
  AfxPumpMessages();

  CTrapsView* view = nullptr;
  if (theApp.m_pTrapsDoc) {
    POSITION pos = theApp.m_pTrapsDoc->GetFirstViewPosition();
    view = dynamic_cast<CTrapsView*>(theApp.m_pTrapsDoc->GetNextView(pos));
  }
  if (!view) {
    std::fprintf(stderr, "bench_traps: no trap window\n");
    return 1;
  }

  if (minimised) view->GetParentFrame()->ShowWindow(SW_MINIMIZE);
  char folder[] = "/tmp/orlix-bench-XXXXXX";
  mkdtemp(folder);
  orlix::bench::TrapDaemon daemon(folder, daemonPort);

  const Clock::time_point start = Clock::now();
  pid_t sender = fork();
  if (sender == 0) {
    std::string n = std::to_string(count), p1 = std::to_string(consolePort), p2 = std::to_string(daemonPort);
    execl(ORLIX_TRAP_BURST, ORLIX_TRAP_BURST, agent, n.c_str(), p1.c_str(), p2.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  // The console's own event loop runs until its rows stop growing for two
  // seconds after the sender is done (at most two minutes).
  int rows = view->GetCount(), senderStatus = -1;
  Clock::time_point lastChange = start;
  QEventLoop loop;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (sender > 0 && waitpid(sender, &senderStatus, WNOHANG) == sender) sender = -1;
    int now = view->GetCount();
    if (now != rows) {
      rows = now;
      lastChange = Clock::now();
    }
    if ((sender < 0 && Seconds(lastChange, Clock::now()) > 2.0) || Seconds(start, Clock::now()) > 120) loop.quit();
  });
  watch.start(20);
  loop.exec();
  if (sender > 0) {
    kill(sender, SIGKILL);
    waitpid(sender, nullptr, 0);
  }
  const double consoleSecs = firstTrapSeen ? Seconds(firstTrap, lastTrapDone) : 0;

  std::vector<orlix::testing::PeekRow> stored;
  orlix::testing::PeekTraps(stored, &error);
  const int listed = view->GetListCtrl().GetItemCount();
  const int daemonCount = daemon.Count();
  const double consoleRate = consoleSecs > 0 ? stored.size() / consoleSecs : 0;

  std::printf("trap burst: %d SNMPv1 traps, unpaced, to each receiver; trap window %s\n", count,
              minimised ? "minimised" : "shown");
  std::printf("  %-28s %10s %10s\n", "receiver", "received", "recorded");
  std::printf("  %-28s %10d %10zu\n", "console (list / table)", listed, stored.size());
  std::printf("  %-28s %10d %10d\n", "snmptrapd (log)", daemonCount, daemonCount);
  std::printf("  console lost:   %d\n", count - static_cast<int>(stored.size()));
  std::printf("  snmptrapd lost: %d\n", count - daemonCount);
  std::printf("  console: first trap %.0f ms after the sender started, last stored %.0f ms after the first\n",
              firstTrapSeen ? 1000 * Seconds(start, firstTrap) : 0.0, 1000 * consoleSecs);
  std::printf("recording rate: console %.0f rows/s, raw ODBC insert %.0f rows/s, ratio %.0f %% (goal at least 50 %%)\n",
              consoleRate, rawRate, rawRate > 0 ? 100.0 * consoleRate / rawRate : 0.0);

  theApp.ExitInstance();
  std::string cleanup = std::string("rm -rf ") + folder;
  std::system(cleanup.c_str());
  return 0;
}
