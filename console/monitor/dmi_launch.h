// Starting an outside program by its path.
#pragma once

#include "framework/string.h"

// Starts the program at strPath without arguments and without a shell; FALSE
// when it cannot be started.
BOOL LaunchProgram(const CString& strPath);
