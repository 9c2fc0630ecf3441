#include "monitor/dmi_launch.h"

#include "win32/system.h"

BOOL LaunchProgram(const CString& strPath) {
  // Quoted as one word so a path with blanks stays one program; a quote in the
  // path itself could split it, so such a path is refused.
  if (strPath.IsEmpty() || strPath.Find('"') >= 0) return FALSE;
  CString strCommand = "\"" + strPath + "\"";
  return WinExec(strCommand, SW_SHOW) > 31 ? TRUE : FALSE;
}
