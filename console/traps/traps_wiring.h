// Hands the trap window's classes and its entry for trap lines to the shell.
#pragma once

struct ShellWiring;

void WireTrapWindow(ShellWiring& wiring);
