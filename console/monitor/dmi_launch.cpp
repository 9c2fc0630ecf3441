#include "monitor/dmi_launch.h"

#include <vector>

#include "win32/system.h"

BOOL LaunchProgram(const CString& strPath) {
  // Quoted as one word so a path with blanks stays one program; a quote in the
  // path itself could split it, so such a path is refused.
  if (strPath.IsEmpty() || strPath.Find('"') >= 0) return FALSE;
  CString strCommand = "\"" + strPath + "\"";
  return WinExec(strCommand, SW_SHOW) > 31 ? TRUE : FALSE;
}

CString ExpandReferences(const CString& strText) {
  DWORD nNeeded = ExpandEnvironmentStrings(strText, nullptr, 0);
  if (nNeeded == 0) return CString();
  std::vector<char> expanded(nNeeded);
  if (ExpandEnvironmentStrings(strText, expanded.data(), nNeeded) != nNeeded) return CString();
  return CString(expanded.data());
}
