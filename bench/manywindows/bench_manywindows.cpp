// The console as it starts, with N server windows open on N agents, timing
// whole poll cycles: every window's Scan Now is sent through its command route
// at once, and the cycle ends when every walk has ended (no request waits for
// its reply and no reply waits for its window). For each cycle it prints one
// line: "cycle WALL_MS REPLIES CPU_US" (processor time of the whole process,
// user and system). With --memory it instead prints the resident memory of the
// console before and after the windows have opened and answered:
// "memory WINDOWS RSS_BEFORE_KB RSS_AFTER_KB".
//
//   bench_manywindows --type 1|2 --windows N --first 127.0.0.10 [--cycles R] [--memory]
// The agents listen on ORLIX_SNMP_AGENT_PORT, on N consecutive loopback
// addresses from --first.
#include <arpa/inet.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app.h"
#include "framework/framework.h"
#include "internal.h"
#include "models/models_wiring.h"
#include "monitor/resource_monitor.h"
#include "monitor/server_doc.h"
#include "monitor/snmp_variable.h"
#include "registry/registry.h"
#include "server_properties.h"
#include "shell_wiring.h"
#include "traps/traps_wiring.h"
#include "../../tests/database/test_home.h"

namespace {

COrlixApp theApp;

using Clock = std::chrono::steady_clock;

double CpuMicros() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

long ResidentKb() {
  std::ifstream in("/proc/self/statm");
  long size = 0, resident = 0;
  in >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool Idle() {
  const orlix::winsnmp::LayerCounts c = orlix::winsnmp::Counts();
  return c.pending == 0 && c.queued == 0;
}

// Runs the console's event loop until every walk has ended (checked each
// millisecond) or the limit passes; false on the limit.
bool WaitIdle(int limitMs) {
  const Clock::time_point start = Clock::now();
  QEventLoop loop;
  QTimer check;
  bool idle = false;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (Idle()) {
      idle = true;
      loop.quit();
    } else if (Clock::now() - start > std::chrono::milliseconds(limitMs)) {
      loop.quit();
    }
  });
  check.start(1);
  loop.exec();
  return idle;
}

void SetDword(const char* name, DWORD value) {
  HKEY hKey = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                 &hKey, nullptr);
  RegSetValueEx(hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(hKey);
}

}  // namespace

int main(int argc, char** argv) {
  int type = SERVER_TYPE_RV5300, windows = 1, cycles = 5;
  bool memory = false;
  std::string first = "127.0.0.10";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--memory") memory = true;
    else if (i + 1 < argc && a == "--type") type = std::atoi(argv[++i]);
    else if (i + 1 < argc && a == "--windows") windows = std::atoi(argv[++i]);
    else if (i + 1 < argc && a == "--cycles") cycles = std::atoi(argv[++i]);
    else if (i + 1 < argc && a == "--first") first = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s --type 1|2 --windows N --first ADDRESS [--cycles R] [--memory]\n", argv[0]);
      return 2;
    }
  }
  in_addr base{};
  if (windows < 1 || inet_pton(AF_INET, first.c_str(), &base) != 1) {
    std::fprintf(stderr, "bench_manywindows: bad --windows or --first\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  orlix::testing::TempHome home;
  std::string out;
  if (orlix::testing::SetUpSqlite(&out) != 0) {
    std::fprintf(stderr, "bench_manywindows: cannot set up the data source: %s\n", out.c_str());
    return 1;
  }
  // No tick-started cycle may fall into a measured one.
  SetDword("Polling Interval", 3600);
  setenv("ORLIX_SNMP_TRAP_PORT", std::to_string(orlix::testing::FreeLoopbackPort(SOCK_DGRAM)).c_str(), 1);
  setenv("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1", 1);

  AfxRegisterResources(MonitorResources());
  WireServerModels(GetShellWiring());
  WireTrapWindow(GetShellWiring());
  GetShellWiring().checkPassword = [](const CString&, const CString&, const BYTE*) -> BOOL { return TRUE; };
  AfxEnsureQtApplication();
  AfxSetCommandLine(&theApp, "");
  if (!theApp.InitInstance()) {
    std::fprintf(stderr, "bench_manywindows: the console did not start\n");
    return 1;
  }
  AfxPumpMessages();

  std::set<CServerDoc*> docs;
  long requests = 0;
  SetSnmpRequestObserver([&](CServerDoc* pDoc, smiINT32, const CString&) {
    docs.insert(pDoc);
    ++requests;
  });

  malloc_trim(0);
  const long rssBefore = ResidentKb();
  for (int i = 0; i < windows; ++i) {
    in_addr a{};
    a.s_addr = htonl(ntohl(base.s_addr) + static_cast<uint32_t>(i));
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    CServerProperties server(("Bench " + std::to_string(i + 1)).c_str(), type, text, "public");
    theApp.OpenServer(server);
  }
  // The first cycle starts as each window opens.
  if (!WaitIdle(120000)) {
    std::fprintf(stderr, "bench_manywindows: the first cycle did not end\n");
    return 1;
  }
  if (static_cast<int>(docs.size()) != windows) {
    std::fprintf(stderr, "bench_manywindows: %zu of %d windows polled\n", docs.size(), windows);
    return 1;
  }
  if (memory) {
    AfxPumpMessages();
    malloc_trim(0);
    std::printf("memory %d %ld %ld\n", windows, rssBefore, ResidentKb());
    // What one window's variables hold, for the reader of the figure.
    CServerDoc* pDoc = *docs.begin();
    size_t strings = 0;
    for (POSITION pos = pDoc->m_oidMap.GetStartPosition(); pos != nullptr;) {
      CString key;
      CObject* p = nullptr;
      pDoc->m_oidMap.GetNextAssoc(pos, key, p);
      auto* v = static_cast<CSnmpVariable*>(p);
      strings += v->m_strName.str().capacity() + v->m_strOid.str().capacity() + v->m_strUnits.str().capacity() +
                 v->m_strDescription.str().capacity() + v->m_strEditText.str().capacity() +
                 v->m_strValueText.str().capacity() + key.str().capacity();
    }
    std::fprintf(stderr, "one window: %lld variables in its OID map, %zu bytes of variable texts, %zu bytes per object\n",
                 static_cast<long long>(pDoc->m_oidMap.GetCount()), strings, sizeof(CSnmpVariable));
  } else {
    std::vector<CWnd*> frames;
    for (CServerDoc* pDoc : docs) {
      POSITION pos = pDoc->GetFirstViewPosition();
      CView* pView = pos ? pDoc->GetNextView(pos) : nullptr;
      if (pView && pView->GetParentFrame()) frames.push_back(pView->GetParentFrame());
    }
    for (int c = 0; c < cycles; ++c) {
      requests = 0;
      const double cpu0 = CpuMicros();
      const Clock::time_point t0 = Clock::now();
      for (CWnd* pFrame : frames) pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_SCAN_NOW, 0), 0);
      if (!WaitIdle(120000)) {
        std::fprintf(stderr, "bench_manywindows: a cycle did not end\n");
        return 1;
      }
      const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      // Every request had its reply: the walks end at a reply, never at a time-out here.
      std::printf("cycle %.3f %ld %.0f\n", wallMs, requests, CpuMicros() - cpu0);
      std::fflush(stdout);
    }
  }
  SetSnmpRequestObserver(nullptr);
  theApp.ExitInstance();
  return 0;
}
