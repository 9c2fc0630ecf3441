// The version query lives apart from the framework's headers, whose window
// constants the Win32 layer also defines.
#include <cstring>

#include "win32/system.h"

void QueryWindowsVersion(DWORD* pdwPlatformId, DWORD* pdwMajorVersion) {
  OSVERSIONINFO version;
  std::memset(&version, 0, sizeof version);
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionEx(&version)) version.dwPlatformId = version.dwMajorVersion = 0;
  *pdwPlatformId = version.dwPlatformId;
  *pdwMajorVersion = version.dwMajorVersion;
}
