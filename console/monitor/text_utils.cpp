/*
 * Reads leading numbers and string-table texts for the monitor. Both parsers ignore whatever
 * follows the number and accept a null pointer: the integer one then returns FALSE and leaves
 * nValue alone, the floating one returns 0.0.
 */
#include "monitor/text_utils.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <locale.h>

namespace {

// One C locale object for the *_l calls, so the process's locale never matters.
locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

bool IsSpaceC(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

CString LoadStringText(UINT nId) {
  CString text;
  text.LoadString(nId);
  return text;
}

BOOL ParseLeadingInt(LPCSTR pszText, long& nValue) {
  if (pszText == nullptr) return FALSE;
  const char* p = pszText;
  while (IsSpaceC(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (*p < '0' || *p > '9') return FALSE;
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    // Later digits are consumed but no longer added, which keeps v below 10^11: a digit run of any
    // length cannot overflow and still clamps to INT_MAX or INT_MIN.
    if (v < 10000000000LL) v = v * 10 + (*p - '0');
    ++p;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  nValue = static_cast<long>(v);
  return TRUE;
}

double ParseLeadingDouble(LPCSTR pszText) {
  if (pszText == nullptr) return 0.0;
  return strtod_l(pszText, nullptr, CLocale());
}

