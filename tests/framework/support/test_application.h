// A private ORLIX_HOME and one offscreen QApplication for a test program. The
// application lives until the program exits and is never torn down.
#pragma once

void StartTestApplication(const char* programName);
