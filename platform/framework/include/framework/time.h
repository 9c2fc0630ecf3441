// CTime: seconds since the epoch, broken down in local time. Format takes
// strftime directives and is independent of the process locale (English names).
#pragma once

#include <ctime>

#include "framework/string.h"

// Two value types that each wrap one count of seconds: a point in time and a signed difference
// between two points. Subtracting two times yields a span, and adding or subtracting a span yields
// a new time. Arithmetic and comparisons work on the raw seconds; local time matters only when a
// time is built from or split into calendar fields.
class CTimeSpan {
 public:
  CTimeSpan() = default;
  explicit CTimeSpan(std::time_t s) : m_span(s) {}
  // The cast makes the whole sum run in time_t. 1 day, 2 h, 3 min, 4 s gives 93784. Parts are not
  // range-checked, so 90 minutes simply carries over.
  CTimeSpan(LONG days, int hours, int mins, int secs)
      : m_span(((static_cast<std::time_t>(days) * 24 + hours) * 60 + mins) * 60 + secs) {}
  std::time_t GetTotalSeconds() const { return m_span; }
  // Whole 86400-second days, truncated toward zero: 93784 gives 1, and -3600 gives 0.
  LONG GetDays() const { return static_cast<LONG>(m_span / 86400); }
  LONG GetTotalHours() const { return static_cast<LONG>(m_span / 3600); }
  LONG GetTotalMinutes() const { return static_cast<LONG>(m_span / 60); }

 private:
  std::time_t m_span = 0;
};

class CTime {
 public:
  CTime() = default;
  // Implicit, unlike the span's constructor, so t - 60 treats 60 as a time and yields a CTimeSpan,
  // not an earlier CTime.
  CTime(std::time_t t) : m_time(t) {}
  // Local time; nDST < 0 lets the C library decide daylight saving.
  CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);

  static CTime GetCurrentTime();

  std::time_t GetTime() const { return m_time; }
  int GetYear() const;
  int GetMonth() const;      // 1..12
  int GetDay() const;        // 1..31
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday .. 7 = Saturday
  struct tm* GetLocalTm(struct tm* ptm) const;

  CString Format(const char* pszFormat) const;
  CString FormatGmt(const char* pszFormat) const;

  CTime& operator=(std::time_t t) { m_time = t; return *this; }
  CTimeSpan operator-(CTime o) const { return CTimeSpan(m_time - o.m_time); }
  CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTotalSeconds()); }
  // Adds elapsed seconds, so one day added across a daylight saving change shifts the local hour.
  CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTotalSeconds()); }
  bool operator==(CTime o) const { return m_time == o.m_time; }
  bool operator!=(CTime o) const { return m_time != o.m_time; }
  bool operator<(CTime o) const { return m_time < o.m_time; }
  bool operator<=(CTime o) const { return m_time <= o.m_time; }
  bool operator>(CTime o) const { return m_time > o.m_time; }
  bool operator>=(CTime o) const { return m_time >= o.m_time; }

 private:
  // A default-constructed time equals the epoch itself; there is no separate unset state.
  std::time_t m_time = 0;
};
