// Hands the server models to the shell: the document classes of the three
// server window templates, and the models' string table.
#pragma once

struct ShellWiring;

// Call once at start-up, before the shell makes its templates.
void WireServerModels(ShellWiring& wiring);
