/*
 * Keeps one error code per thread, starting at 0 (ERROR_SUCCESS).
 */
#include "win32/errors.h"

namespace {
thread_local DWORD lastError = 0;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }
