// The one place where the console's areas are put together: every resource
// table the program uses is registered and the shell's wiring is filled in
// (server models, trap window, password gate, Security page). The program's
// main calls it before start-up, and so does every test that starts the
// console, so both see the same windows, texts and checks.
#pragma once

#include <vector>

struct ResourceTable;

void WireConsole();

// Every resource table WireConsole registers, in registration order.
std::vector<const ResourceTable*> ConsoleResourceTables();
