// The shell's calls into the help and process layers, kept in their own unit
// so that their declarations stay apart from the framework's.
#pragma once

#include "win32/types.h"

namespace orlix::shell {

// The help call with a file name ("orlix.hlp>how to"), a command and its data.
void CallHelp(HWND owner, const char* file, UINT command, DWORD_PTR data);
// 3-D dialog controls for this program.
void SwitchOn3dControls(HINSTANCE instance);
// Removes the temporary files that this run created; other files stay.
void RemoveRunTemporaryFiles();

}  // namespace orlix::shell
