#include "monitor/health_alert.h"

#include "monitor/resource_monitor.h"
#include "monitor/snmp_variable.h"
#include "monitor/text_utils.h"

namespace {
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
  CString strKind = LoadStringText(nStatus == VARSTATUS_ERROR ? IDS_ALERT_ERROR : IDS_ALERT_WARNING);
  CString line;
  line = CString("[") + stamp + "] " + strKind + " on " + strServer + " : " + strComponent + " - " + strVariable +
         " is " + strValue;
  return line;
}

void DispatchHealthAlert(const CString& strLine, std::time_t when) {
  (void)when;
  if (Observer()) Observer()(strLine);
  // The alert modules are reached through the Health Alerts page; until it
  // exists the line goes no further.
}

void SetHealthAlertObserver(HealthAlertObserver observer) { Observer() = std::move(observer); }
