// Health alerts on their way to the trap action modules, and the rules that
// keep module calls safe while they wait: one module call at a time (alerts
// raised meanwhile wait their turn), every failure caught and reported, and no
// window that a running call depends on closed under it.
#pragma once

#include <ctime>

#include "framework/framework.h"

class CTrapModuleDriver;
class CHealthAlertConfigDlg;

namespace orlix::alerts {

// The time that alerts and the page's test go by (tests replace it).
using AlertClock = std::time_t (*)();
std::time_t Now();
void SetAlertClock(AlertClock clock);  // null: the real clock

// Hands one alert line to every module that is available, active and
// scheduled at `when`, on the application's Health Alerts page. An alert
// raised while a module call runs is delivered once that call has returned.
void DeliverHealthAlert(CHealthAlertConfigDlg* pPage, const CString& strLine, std::time_t when);

// TRUE while a module call runs (the page then starts no other).
BOOL ModuleCallRunning();

// One module call: counts as running while it lives; when the last one ends,
// the alerts that waited are delivered and deferred closes go ahead.
class ModuleCallScope {
 public:
  ModuleCallScope();
  ~ModuleCallScope();
  ModuleCallScope(const ModuleCallScope&) = delete;
  ModuleCallScope& operator=(const ModuleCallScope&) = delete;
};

// Keeps a document from closing while an alert raised by one of its
// variables is with the modules.
class AlertSourceGuard {
 public:
  explicit AlertSourceGuard(CDocument* pDoc);
  ~AlertSourceGuard();
  AlertSourceGuard(const AlertSourceGuard&) = delete;
  AlertSourceGuard& operator=(const AlertSourceGuard&) = delete;

 private:
  CDocument* m_pDoc;
};

// TRUE when the window must not close now: the document is an alert's source
// (or, with no document, any module call runs). The close is asked again,
// with WM_CLOSE to the window, once the calls have returned.
BOOL DeferClose(CDocument* pDoc, CWnd* pWnd);

// A failed module call, reported once on standard error with the ProgID.
void ReportModuleFailure(const CTrapModuleDriver& driver, const char* member, const CString& why);

}  // namespace orlix::alerts
