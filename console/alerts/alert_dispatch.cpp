#include "alerts/alert_dispatch.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

#include "alerts/alert_timetable.h"
#include "alerts/health_alert_page.h"
#include "alerts/trap_module_driver.h"

namespace orlix::alerts {

namespace {

struct PendingAlert {
  CHealthAlertConfigDlg* page;
  CString line;
  std::time_t when;
};

struct State {
  AlertClock clock = nullptr;
  int callDepth = 0;
  bool draining = false;
  std::deque<PendingAlert> waiting;
  std::vector<CDocument*> sources;  // one entry per alert in progress
  std::vector<HWND> deferredCloses;
};

State& S() {
  static State state;
  return state;
}

void DeliverNow(CHealthAlertConfigDlg* pPage, const CString& strLine, std::time_t when) {
  // One scope for the whole alert, so that alerts raised meanwhile reach every
  // module after this one, in the order they were raised.
  ModuleCallScope call;
  const CTime time(when);
  for (int kind = MODULE_KIND_DDE; kind <= MODULE_KIND_SCREEN; ++kind) {
    // The timetable is read afresh for every alert and every kind.
    CAlertTimetableDlg timetable(kind);
    timetable.LoadTimetable(timetable.m_cells);
    if (!pPage->IsAvailable(kind)) continue;
    CTrapModuleDriver* driver = pPage->GetDriver(kind);
    try {
      if (!driver->bIsActive()) continue;
      if (!timetable.IsScheduledAt(time) || !timetable.IsAnyHourSet()) continue;
      driver->Trap(strLine, "", "");
    } catch (const ModuleCallError& e) {
      // Skipped for this alert; the other modules still get it.
      ReportModuleFailure(*driver, "alert", e.what());
    }
  }
}

void AfterLastCall() {
  State& s = S();
  if (s.callDepth != 0 || s.draining) return;
  s.draining = true;
  while (!s.waiting.empty()) {
    PendingAlert next = s.waiting.front();
    s.waiting.pop_front();
    DeliverNow(next.page, next.line, next.when);
  }
  s.draining = false;
  if (!s.sources.empty()) return;
  std::vector<HWND> closes;
  closes.swap(s.deferredCloses);
  // Messages to windows that are gone by now are dropped by the window layer.
  for (HWND h : closes) ::PostMessage(h, WM_CLOSE, 0, 0);
}

}  // namespace

std::time_t Now() { return S().clock ? S().clock() : std::time(nullptr); }
void SetAlertClock(AlertClock clock) { S().clock = clock; }

BOOL ModuleCallRunning() { return S().callDepth > 0 || S().draining; }

ModuleCallScope::ModuleCallScope() { ++S().callDepth; }
ModuleCallScope::~ModuleCallScope() {
  --S().callDepth;
  AfterLastCall();
}

AlertSourceGuard::AlertSourceGuard(CDocument* pDoc) : m_pDoc(pDoc) {
  if (m_pDoc) S().sources.push_back(m_pDoc);
}

AlertSourceGuard::~AlertSourceGuard() {
  if (!m_pDoc) return;
  auto& sources = S().sources;
  auto it = std::find(sources.begin(), sources.end(), m_pDoc);
  if (it != sources.end()) sources.erase(it);
  AfterLastCall();
}

BOOL DeferClose(CDocument* pDoc, CWnd* pWnd) {
  State& s = S();
  const bool busy = pDoc ? std::find(s.sources.begin(), s.sources.end(), pDoc) != s.sources.end()
                         : ModuleCallRunning() || !s.sources.empty();
  if (!busy || !pWnd || !pWnd->GetSafeHwnd()) return FALSE;
  if (std::find(s.deferredCloses.begin(), s.deferredCloses.end(), pWnd->GetSafeHwnd()) == s.deferredCloses.end())
    s.deferredCloses.push_back(pWnd->GetSafeHwnd());
  return TRUE;
}

void DeliverHealthAlert(CHealthAlertConfigDlg* pPage, const CString& strLine, std::time_t when) {
  if (!pPage) return;
  if (ModuleCallRunning()) {
    // A module is busy with an earlier call: this alert follows when it returns.
    S().waiting.push_back({pPage, strLine, when});
    return;
  }
  DeliverNow(pPage, strLine, when);
}

void ReportModuleFailure(const CTrapModuleDriver& driver, const char* member, const CString& why) {
  std::fprintf(stderr, "orlix: alert module %s failed (%s): %s; skipped\n",
               static_cast<const char*>(driver.GetProgId()), member, static_cast<const char*>(why));
  std::fflush(stderr);
}

}  // namespace orlix::alerts
