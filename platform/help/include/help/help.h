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

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_FINDER = 0x000B;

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
