// Starting an outside program by its path.
#pragma once

#include "framework/string.h"

// Starts the program at strPath without arguments and without a shell; FALSE
// when it cannot be started.
BOOL LaunchProgram(const CString& strPath);

// The text with its environment references (%NAME%) expanded; empty when the
// expansion fails.
CString ExpandReferences(const CString& strText);
