// Health alerts: the one-line text of a variable's change from OK to warning or
// error, and its hand-over to the alert modules.
#pragma once

#include <ctime>
#include <functional>

#include "framework/collections.h"
#include "framework/object.h"
#include "framework/string.h"

// "[time] Warning|Error on server : component - variable is value"; the time in
// the run-time library's date-and-time form of the current locale.
CString FormatHealthAlertLine(std::time_t when, int nStatus, const CString& strServer, const CString& strComponent,
                              const CString& strVariable, const CString& strValue);

// Hands one alert line to the alert modules of the application's Health Alerts
// page that are available, active and scheduled at `when`. The module calls are
// synchronous; a module that fails is skipped for this alert.
void DispatchHealthAlert(const CString& strLine, std::time_t when);

// Sees every line handed to DispatchHealthAlert before the modules do (tests).
using HealthAlertObserver = std::function<void(const CString& strLine)>;
void SetHealthAlertObserver(HealthAlertObserver observer);
