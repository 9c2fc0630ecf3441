/*
 * Builds the text line of a health alert and hands finished lines first to an optional observer,
 * then to the alert delivery. The observer is a single process-wide function, which a new one
 * replaces.
 */
#include "monitor/health_alert.h"

#include "alerts/alert_dispatch.h"
#include "app.h"
#include "monitor/resource_monitor.h"
#include "monitor/snmp_variable.h"
#include "monitor/text_utils.h"

namespace {
// A static inside the function is built on first use, so it does not depend on the initialisation
// order of other files.
HealthAlertObserver& Observer() {
  static HealthAlertObserver observer;
  return observer;
}
}  // namespace

CString FormatHealthAlertLine(std::time_t when, int nStatus, const CString& strServer, const CString& strComponent,
                              const CString& strVariable, const CString& strValue) {
  char stamp[128] = {0};
  std::tm local{};
  localtime_r(&when, &local);
  std::strftime(stamp, sizeof(stamp), "%c", &local);
  // Any status other than VARSTATUS_ERROR is worded as a warning.
  CString strKind = LoadStringText(nStatus == VARSTATUS_ERROR ? IDS_ALERT_ERROR : IDS_ALERT_WARNING);
  CString line;
  line = CString("[") + stamp + "] " + strKind + " on " + strServer + " : " + strComponent + " - " + strVariable +
         " is " + strValue;
  return line;
}

void DispatchHealthAlert(const CString& strLine, std::time_t when) {
  if (Observer()) Observer()(strLine);
  COrlixApp* app = GetOrlixApp();
  orlix::alerts::DeliverHealthAlert(app ? app->m_pHealthAlertPage : nullptr, strLine, when);
}

void SetHealthAlertObserver(HealthAlertObserver observer) { Observer() = std::move(observer); }
