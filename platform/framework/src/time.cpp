/*
 * Converts between calendar fields and a time_t, and formats times with English names. The getters
 * and Format break m_time down as local time on each call, and FormatGmt does so as UTC. Both
 * formatters hand the broken-down time to FormatTm, which expands the locale-dependent directives
 * itself.
 */
#include "framework/time.h"

#include <cstring>

namespace {
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// strftime with English names whatever the locale: the name directives are
// expanded here, the rest goes to strftime in the C locale's sense.
CString FormatTm(const struct tm& t, const char* fmt) {
  if (!fmt) return CString();
  std::string out;
  char buf[64];
  for (const char* p = fmt; *p; ++p) {
    // A lone '%' at the very end has no directive after it and is copied as text.
    if (*p != '%' || !p[1]) {
      out += *p;
      continue;
    }
    const char* spec = ++p;
    bool alt = *spec == '#';
    // A '#' flag is skipped, so "%#d" gives the same text as "%d".
    if (alt && spec[1]) spec = ++p;
    switch (*spec) {
      // The short name is the first three letters of the long one: "Wednesday" gives "Wed". The
      // remainder keeps an index past the end inside the table.
      case 'a': out.append(kDays[t.tm_wday % 7], 3); break;
      case 'A': out += kDays[t.tm_wday % 7]; break;
      case 'b': case 'h': out.append(kMonths[t.tm_mon % 12], 3); break;
      case 'B': out += kMonths[t.tm_mon % 12]; break;
      case 'p': out += t.tm_hour < 12 ? "AM" : "PM"; break;
      case '%': out += '%'; break;
      case 'c': {
        // tm_year counts from 1900, so 2024 is stored as 124 and 124 % 100 prints as 24.
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100,
                      t.tm_hour, t.tm_min, t.tm_sec);
        out += buf;
        break;
      }
      case 'x':
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
        out += buf;
        break;
      case 'X':
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
        out += buf;
        break;
      default: {
        char one[4] = {'%', *spec, 0, 0};
        // One directive is passed at a time. strftime returns 0 when the text does not fit, and
        // then nothing is added.
        size_t n = std::strftime(buf, sizeof buf, one, &t);
        out.append(buf, n);
        break;
      }
    }
  }
  return CString(std::move(out));
}
}  // namespace

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
  struct tm t {};
  // struct tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
  t.tm_year = nYear - 1900;
  t.tm_mon = nMonth - 1;
  t.tm_mday = nDay;
  t.tm_hour = nHour;
  t.tm_min = nMin;
  t.tm_sec = nSec;
  t.tm_isdst = nDST;
  // Reads the fields as local time and carries values out of range, so 32 January becomes 1
  // February. It yields -1 for a time it cannot express. A negative nDST lets the library decide
  // on summer time.
  m_time = std::mktime(&t);
}

CTime CTime::GetCurrentTime() { return CTime(std::time(nullptr)); }

struct tm* CTime::GetLocalTm(struct tm* ptm) const {
  // The result lives in the caller's struct, so there is nothing to return without one.
  if (!ptm) return nullptr;
  return localtime_r(&m_time, ptm);
}

namespace {
struct tm Local(std::time_t t) {
  struct tm r {};
  localtime_r(&t, &r);
  return r;
}
}  // namespace

int CTime::GetYear() const { return Local(m_time).tm_year + 1900; }
int CTime::GetMonth() const { return Local(m_time).tm_mon + 1; }
int CTime::GetDay() const { return Local(m_time).tm_mday; }
int CTime::GetHour() const { return Local(m_time).tm_hour; }
int CTime::GetMinute() const { return Local(m_time).tm_min; }
int CTime::GetSecond() const { return Local(m_time).tm_sec; }
// tm_wday starts with Sunday as 0; callers get Sunday as 1 and Saturday as 7.
int CTime::GetDayOfWeek() const { return Local(m_time).tm_wday + 1; }

CString CTime::Format(const char* pszFormat) const { return FormatTm(Local(m_time), pszFormat); }

CString CTime::FormatGmt(const char* pszFormat) const {
  struct tm r {};
  gmtime_r(&m_time, &r);
  return FormatTm(r, pszFormat);
}
