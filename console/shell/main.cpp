// The console program: the one application object and the entry. The areas
// that build the server windows, the models and the trap window hand their
// classes and resources to the shell here, before start-up.
#include "app.h"
#include "models/models_wiring.h"
#include "monitor/resource_monitor.h"
#include "shell_wiring.h"
#include "traps/traps_wiring.h"

COrlixApp theApp;

int main(int argc, char** argv) {
  AfxRegisterResources(MonitorResources());
  WireServerModels(GetShellWiring());
  WireTrapWindow(GetShellWiring());
  // The command line is the console password: the arguments after the program
  // name, joined by single blanks (the framework hands it over that way).
  return AfxWinMain(argc, argv);
}
