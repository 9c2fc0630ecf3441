// Process start, file deletion, version query, 3-D controls and the run's own
// temporary files.
#pragma once

#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/types.h"

constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOW = 5;

// Starts the program named by the command line's first word, by path, with the
// remaining words as arguments; no shell is involved, so nothing in the text is
// interpreted. Words are split at blanks; double quotes group a word. If the first
// word does not name a program, longer runs of words joined by blanks are tried,
// so an unquoted path with blanks still works. Returns a value above 31 on
// success, otherwise ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_BAD_FORMAT
// or 0 (out of resources). The child is not waited for and leaves no zombie.
UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow);

// Replaces each %NAME% of the text by that environment variable's value; a
// reference to a variable that is not set stays as it stands. Returns the size
// of the result with its terminating zero; when that is more than nSize, the
// buffer is left unwritten. 0 and the last error on bad arguments.
DWORD ExpandEnvironmentStrings(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize);
#define ExpandEnvironmentStringsA ExpandEnvironmentStrings

// Removes one file (never a folder). FALSE and the last error on failure.
BOOL DeleteFile(LPCSTR lpFileName);
#define DeleteFileA DeleteFile

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
using OSVERSIONINFOA = OSVERSIONINFO;
using LPOSVERSIONINFO = OSVERSIONINFO*;

// Reports Windows NT 4.0: the system runs as on the NT family, version 4 or later.
// dwOSVersionInfoSize must be set by the caller.
BOOL GetVersionEx(LPOSVERSIONINFO info);
#define GetVersionExA GetVersionEx

// 3-D dialog controls are the toolkit's own look; these only report success.
BOOL Enable3dControls();
BOOL Enable3dControlsStatic();
BOOL Ctl3dRegister(HINSTANCE instance);
BOOL Ctl3dUnregister(HINSTANCE instance);
BOOL Ctl3dAutoSubclass(HINSTANCE instance);

namespace orlix {

// Temporary files of this run. Whatever creates a temporary file on the run's
// behalf records it here; shut-down removes exactly the recorded ones that still
// exist, so other "*.tmp" files in the folder are never touched.
void RecordTemporaryFile(const std::string& path);      // made absolute when recorded
void ForgetTemporaryFile(const std::string& path);      // the owner removed or kept it
std::vector<std::string> RecordedTemporaryFiles();

// Creates a new, empty, private (0600) file "<prefix>XXXXXX.tmp" in folder (the
// current directory when empty) and records it. Returns its full path, or an empty
// string on failure.
std::string CreateTemporaryFile(const std::string& folder, const std::string& prefix);

// Deletes the recorded files that are still there; failures are ignored. Returns
// how many were removed.
int RemoveTemporaryFiles();

}  // namespace orlix
