// Small text helpers of the monitoring engine. Numbers are always read and
// written in the C locale, whatever the user's locale is.
#pragma once

#include "framework/string.h"

// The string-table text of an id (empty when the id is unknown).
CString LoadStringText(UINT nId);

// Reads a signed decimal integer from the start of the text as "%d" does:
// leading white space, an optional sign, digits up to the first other
// character. FALSE when no digit was read. Values beyond int are clamped.
BOOL ParseLeadingInt(LPCSTR pszText, long& nValue);

// Reads a leading floating-point number as atof does; 0 when there is none.
double ParseLeadingDouble(LPCSTR pszText);

