/*
 * Registers the console's resource tables and then fills the shared ShellWiring, from which the
 * application object takes its document classes, password check and Security page during start-up
 * and later commands.
 */
#include "console_wiring.h"

#include "alerts/resource_alerts.h"
#include "framework/resources.h"
#include "models/models_wiring.h"
#include "models/resource_models.h"
#include "monitor/resource_monitor.h"
#include "password/password_dlg.h"
#include "password/password_gate.h"
#include "resources.h"
#include "shell_wiring.h"
#include "traps/resource_traps.h"
#include "traps/traps_wiring.h"

std::vector<const ResourceTable*> ConsoleResourceTables() {
  return {&ShellResources(), &MonitorResources(), &PasswordResources(), &ModelsResources(), &TrapsResources(),
          &AlertsResources()};
}

void WireConsole() {
  for (const ResourceTable* table : ConsoleResourceTables()) AfxRegisterResources(*table);
  ShellWiring& wiring = GetShellWiring();
  WireServerModels(wiring);
  WireTrapWindow(wiring);
  // COrlixApp falls back to these same three functions when a pointer is null, so setting them
  // matters where another function was wired before.
  wiring.checkPassword = &orlix::password::CheckConsolePassword;
  wiring.loadPasswordKey = &orlix::password::LoadConsolePasswordKey;
  wiring.newSecurityPage = &orlix::password::NewSecurityPage;
}
