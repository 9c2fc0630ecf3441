// The console program: the one application object and the entry.
#include "app.h"
#include "console_wiring.h"

COrlixApp theApp;

int main(int argc, char** argv) {
  // The arguments are the console password: out of the process's memory before
  // the toolkit or any library looks at them.
  AfxTakeCommandLine(argc, argv);
  WireConsole();
  // The command line is the console password: the arguments after the program
  // name, joined by single blanks (the framework hands it over that way).
  return AfxWinMain(argc, argv);
}
