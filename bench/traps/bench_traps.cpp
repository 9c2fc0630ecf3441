// Trap recording against real peers, in two runs:
//
//   bench_traps burst [COUNT] [--minimised]
//     COUNT (10,000) unpaced SNMPv1 traps sent at once to the console's trap
//     listener and, in the same run, to snmptrapd with the same receive buffer.
//     Prints how many each received and recorded, and the console's recording
//     rate next to the raw per-row ODBC insert rate of the same data source,
//     measured in the same run. --minimised: the trap window minimised.
//
//   bench_traps outage KIND [SECONDS]
//     A steady stream of traps (200 a second) while the trap table is out of
//     reach for SECONDS (15): KIND is sqlite-lock (another program holds the
//     file), sqlite-delete (the file deleted, the data source written again
//     at the end), pg-stop (the server stopped, then started) or pg-freeze
//     (the server's processes stopped with SIGSTOP, then resumed). Prints the
//     lines sent, received, stored and lost, whether the table kept them in
//     order, and the longest stall of the console's user-interface thread.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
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

extern char** environ;

namespace {

COrlixApp theApp;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The console's own receive buffer for traps, asked of snmptrapd too.
constexpr int kTrapReceiveBuffer = 4 * 1024 * 1024;
constexpr const char* kAgent = "127.0.0.9";

// Every line the console hands to its trap window is counted on the way.
void (*consoleAddTrap)(CView*, const CString&, const CString&, const CString&) = nullptr;
int received = 0;
Clock::time_point firstTrap, lastTrap;

void CountedAddTrap(CView* view, const CString& server, const CString& oid, const CString& line) {
  if (received++ == 0) firstTrap = Clock::now();
  consoleAddTrap(view, server, oid, line);
  lastTrap = Clock::now();
}

void SetMaxRecords(DWORD limit) {
  HKEY hKey = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                 &hKey, nullptr);
  RegSetValueEx(hKey, "MaxTrapRecords", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&limit), sizeof limit);
  RegCloseKey(hKey);
}

// The console as it starts, with one server window for the sending agent.
CTrapsView* StartConsole(int consolePort) {
  setenv("ORLIX_SNMP_TRAP_PORT", std::to_string(consolePort).c_str(), 1);
  setenv("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1", 1);
  // No agent answers on this port: the window's polls simply go unanswered.
  setenv("ORLIX_SNMP_AGENT_PORT", std::to_string(orlix::testing::FreeLoopbackPort(SOCK_DGRAM)).c_str(), 1);
  AfxRegisterResources(MonitorResources());
  WireServerModels(GetShellWiring());
  WireTrapWindow(GetShellWiring());
  consoleAddTrap = GetShellWiring().addTrap;
  GetShellWiring().addTrap = &CountedAddTrap;
  // The password gate has tests of its own; here the console just starts.
  GetShellWiring().checkPassword = [](const CString&, const CString&, const BYTE*) -> BOOL { return TRUE; };
  AfxEnsureQtApplication();
  AfxSetCommandLine(&theApp, "");
  if (!theApp.InitInstance()) {
    std::fprintf(stderr, "bench_traps: the console did not start\n");
    return nullptr;
  }
  static CServerProperties server("Bench", SERVER_TYPE_RV3100, kAgent, "public");
  theApp.OpenServer(server);
  AfxPumpMessages();
  CTrapsView* view = nullptr;
  if (theApp.m_pTrapsDoc) {
    POSITION pos = theApp.m_pTrapsDoc->GetFirstViewPosition();
    view = dynamic_cast<CTrapsView*>(theApp.m_pTrapsDoc->GetNextView(pos));
  }
  if (!view) std::fprintf(stderr, "bench_traps: no trap window\n");
  return view;
}

pid_t StartSender(int count, double rate, const std::vector<int>& ports) {
  std::vector<std::string> args = {ORLIX_TRAP_BURST, kAgent, std::to_string(count)};
  for (int p : ports) args.push_back(std::to_string(p));
  if (rate > 0) {
    args.push_back("--rate");
    args.push_back(std::to_string(rate));
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, ORLIX_TRAP_BURST, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Runs the console's event loop until `done` holds (checked every 5 ms) or
// `limitSecs` pass, and gives the longest gap between two of those checks:
// how long the user-interface thread was held at most.
double RunLoop(const std::function<bool()>& done, double limitSecs, double* longestStallMs) {
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  double longest = 0;
  QEventLoop loop;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, 1000 * Seconds(last, now));
    last = now;
    if (done() || Seconds(start, now) > limitSecs) loop.quit();
  });
  tick.start(5);
  loop.exec();
  if (longestStallMs) *longestStallMs = longest;
  return Seconds(start, Clock::now());
}

int Burst(int count, bool minimised) {
  orlix::testing::TempHome home;
  std::string out;
  if (orlix::testing::SetUpSqlite(&out) != 0) {
    std::fprintf(stderr, "bench_traps: cannot set up the data source: %s\n", out.c_str());
    return 1;
  }
  SetMaxRecords(10000);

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
  CTrapsView* view = StartConsole(consolePort);
  if (!view) return 1;
  if (minimised) view->GetParentFrame()->ShowWindow(SW_MINIMIZE);
  char folder[] = "/tmp/orlix-bench-XXXXXX";
  mkdtemp(folder);
  orlix::bench::TrapDaemon daemon(folder, daemonPort, kTrapReceiveBuffer);
  const long consoleBuffer = orlix::bench::UdpReceiveBuffer(consolePort);
  const long daemonBuffer = orlix::bench::UdpReceiveBuffer(daemonPort);

  const Clock::time_point start = Clock::now();
  pid_t sender = StartSender(count, 0, {consolePort, daemonPort});
  // Until the sender is done and the console's rows stop growing for two
  // seconds (at most two minutes).
  int rows = view->GetCount(), senderStatus = -1;
  Clock::time_point lastChange = start;
  double stall = 0;
  RunLoop(
      [&] {
        if (sender > 0 && waitpid(sender, &senderStatus, WNOHANG) == sender) sender = -1;
        const int now = view->GetCount();
        if (now != rows) {
          rows = now;
          lastChange = Clock::now();
        }
        return sender < 0 && view->IsRecordingIdle() && Seconds(lastChange, Clock::now()) > 2.0;
      },
      120, &stall);
  if (sender > 0) {
    kill(sender, SIGKILL);
    waitpid(sender, nullptr, 0);
  }
  // From the first line handed over to the last shown as stored, as the raw
  // rate runs from its first insert to its last.
  const double consoleSecs = received > 0 ? Seconds(firstTrap, lastChange) : 0;

  std::vector<orlix::testing::PeekRow> stored;
  orlix::testing::PeekTraps(stored, &error);
  const int listed = view->GetListCtrl().GetItemCount();
  const int daemonCount = daemon.Count();
  const double consoleRate = consoleSecs > 0 ? stored.size() / consoleSecs : 0;

  std::printf("trap burst: %d SNMPv1 traps, unpaced, to each receiver; trap window %s\n", count,
              minimised ? "minimised" : "shown");
  std::printf("  receive buffer: console %ld bytes, snmptrapd %ld bytes\n", consoleBuffer, daemonBuffer);
  std::printf("  %-28s %10s %10s\n", "receiver", "received", "recorded");
  std::printf("  %-28s %10d %10zu   (list %d)\n", "console (table)", received, stored.size(), listed);
  std::printf("  %-28s %10d %10d\n", "snmptrapd (log)", daemonCount, daemonCount);
  std::printf("  console lost:   %d\n", count - static_cast<int>(stored.size()));
  std::printf("  snmptrapd lost: %d\n", count - daemonCount);
  std::printf("  console: last line handed to the trap table %.0f ms after the first, last stored %.0f ms after it\n",
              received > 0 ? 1000 * Seconds(firstTrap, lastTrap) : 0.0, 1000 * consoleSecs);
  std::printf("  longest stall of the console's user-interface thread: %.0f ms\n", stall);
  std::printf("recording rate: console %.0f rows/s, raw ODBC insert %.0f rows/s, ratio %.0f %% (goal at least 80 %%)\n",
              consoleRate, rawRate, rawRate > 0 ? 100.0 * consoleRate / rawRate : 0.0);

  if (theApp.m_pMainWnd) theApp.m_pMainWnd->DestroyWindow();
  theApp.m_pMainWnd = nullptr;
  theApp.ExitInstance();
  std::filesystem::remove_all(folder);
  return 0;
}

int Outage(const std::string& kind, int outageSecs) {
  const bool postgres = kind.rfind("pg-", 0) == 0;
  if (kind != "sqlite-lock" && kind != "sqlite-delete" && kind != "pg-stop" && kind != "pg-freeze") {
    std::fprintf(stderr, "bench_traps: unknown outage %s\n", kind.c_str());
    return 2;
  }
  orlix::testing::TempHome home;
  std::unique_ptr<orlix::testing::PgServer> pg;
  std::string out;
  if (postgres) {
    pg = std::make_unique<orlix::testing::PgServer>();
    if (!pg->running() || orlix::testing::SetUpPostgres(*pg, &out) != 0) {
      std::fprintf(stderr, "bench_traps: no PostgreSQL server: %s %s\n", pg->why().c_str(), out.c_str());
      return 1;
    }
  } else if (orlix::testing::SetUpSqlite(&out) != 0) {
    std::fprintf(stderr, "bench_traps: cannot set up the data source: %s\n", out.c_str());
    return 1;
  }
  SetMaxRecords(10000);
  const std::string file = home.path() + "/data/traps.db";

  constexpr double kRate = 200;
  constexpr int kLead = 5;  // seconds of stream before and after the outage
  const int count = static_cast<int>(kRate * (outageSecs + 2 * kLead));
  const int consolePort = orlix::testing::FreeLoopbackPort(SOCK_DGRAM);
  CTrapsView* view = StartConsole(consolePort);
  if (!view) return 1;

  // The outage runs beside the console, as another program's doing would.
  std::unique_ptr<orlix::bench::TableCounter> oldFile;
  std::atomic<bool> outageDone{false};
  std::thread outage([&] {
    std::this_thread::sleep_for(std::chrono::seconds(kLead));
    if (kind == "sqlite-lock") {
      std::string cmd = "(echo 'BEGIN EXCLUSIVE;'; sleep " + std::to_string(outageSecs) + "; echo 'COMMIT;') | sqlite3 " +
                        orlix::testing::Quote(file);
      orlix::testing::Run(cmd);
    } else if (kind == "sqlite-delete") {
      // The deleted file's rows are counted through a connection that holds it.
      oldFile = std::make_unique<orlix::bench::TableCounter>(
          orlix::db::DirectConnectString("DSN=Velkora Orlix Traps"));
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
      std::this_thread::sleep_for(std::chrono::seconds(outageSecs));
      orlix::testing::SetUpSqlite();
    } else if (kind == "pg-stop") {
      pg->Stop();
      std::this_thread::sleep_for(std::chrono::seconds(outageSecs));
      pg->Restart();
    } else {
      pg->Freeze(true);
      std::this_thread::sleep_for(std::chrono::seconds(outageSecs));
      pg->Freeze(false);
    }
    outageDone = true;
  });

  pid_t sender = StartSender(count, kRate, {consolePort});
  int senderStatus = -1;
  double stall = 0;
  RunLoop(
      [&] {
        if (sender > 0 && waitpid(sender, &senderStatus, WNOHANG) == sender) sender = -1;
        return sender < 0 && outageDone && view->IsRecordingIdle();
      },
      outageSecs + 2 * kLead + 120, &stall);
  if (sender > 0) {
    kill(sender, SIGKILL);
    waitpid(sender, nullptr, 0);
  }
  outage.join();

  std::vector<orlix::testing::PeekRow> rows;
  std::string error;
  orlix::testing::PeekTraps(rows, &error);
  long before = 0;
  if (oldFile) before = std::max(0L, oldFile->Count());
  // In order and each once: the trap numbers rise by exactly one row by row.
  bool inOrder = true;
  long previous = 0;
  for (const auto& r : rows) {
    long n = std::atol(r.event.c_str() + r.event.rfind(' ') + 1);
    if (previous != 0 && n != previous + 1) inOrder = false;
    previous = n;
  }
  const long stored = before + static_cast<long>(rows.size());
  std::printf("trap outage: %s for %d s, a steady %.0f traps/s for %d s\n", kind.c_str(), outageSecs, kRate,
              outageSecs + 2 * kLead);
  std::printf("  sent %d, received %d, stored %ld", count, received, stored);
  if (oldFile) std::printf(" (%ld in the deleted file, %zu in the new one)", before, rows.size());
  std::printf(", lost %ld\n", count - stored);
  std::printf("  table rows in arrival order, each once: %s\n", inOrder ? "yes" : "NO");
  std::printf("  longest stall of the console's user-interface thread: %.0f ms (goal at most 100 ms)\n", stall);
  if (!error.empty()) std::printf("  reading the table: %s\n", error.c_str());
  oldFile.reset();
  if (theApp.m_pMainWnd) theApp.m_pMainWnd->DestroyWindow();
  theApp.m_pMainWnd = nullptr;
  theApp.ExitInstance();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "outage") {
    if (args.size() < 2) {
      std::fprintf(stderr, "usage: bench_traps outage sqlite-lock|sqlite-delete|pg-stop|pg-freeze [SECONDS]\n");
      return 2;
    }
    return Outage(args[1], args.size() > 2 ? std::atoi(args[2].c_str()) : 15);
  }
  if (!args.empty() && args[0] == "burst") args.erase(args.begin());
  int count = 10000;
  bool minimised = false;
  for (const auto& a : args) {
    if (a == "--minimised")
      minimised = true;
    else
      count = std::atoi(a.c_str());
  }
  return Burst(count, minimised);
}
