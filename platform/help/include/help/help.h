// Help calls. The help viewer is a program named by the ORLIX_HELP_VIEWER
// setting; with none configured a call opens nothing and returns FALSE. Every
// call is recorded, so tests can see what the console asked for.
//
// The viewer is started by path, without a shell, as
//   <viewer> <help file> [--window <name>] --context <id>   HELP_CONTEXT
//   <viewer> <help file> [--window <name>] --contents       HELP_FINDER, HELP_CONTENTS
// A file given as "name.hlp>window" names the window after the '>'. A relative
// help file is looked up in ORLIX_HELP_DIR when set, else beside the program.
// HELP_QUIT ends the viewers that this process started.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

// Macros, so that the framework's own copy of these values (which it skips when
// HELP_CONTEXT is defined) and this header can be included in either order.
#define HELP_CONTEXT static_cast<UINT>(0x0001)
#define HELP_QUIT static_cast<UINT>(0x0002)
#define HELP_INDEX static_cast<UINT>(0x0003)
#define HELP_CONTENTS static_cast<UINT>(0x0003)
#define HELP_HELPONHELP static_cast<UINT>(0x0004)
#define HELP_CONTEXTPOPUP static_cast<UINT>(0x0008)
#define HELP_FINDER static_cast<UINT>(0x000B)

BOOL WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, DWORD_PTR dwData);
#define WinHelpA WinHelp

namespace orlix {

struct HelpCall {
  HWND window;
  std::string file;  // as given, "orlix.hlp>how to"
  UINT command;
  DWORD_PTR data;
};

std::vector<HelpCall> RecordedHelpCalls();
void ClearRecordedHelpCalls();

}  // namespace orlix
