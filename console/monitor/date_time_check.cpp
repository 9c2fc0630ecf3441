/*
 * Validates a typed time and date field by field in plain integer arithmetic; CheckDateTime takes
 * its upper day limit from DaysInMonth, and neither keeps any state.
 */
#include "monitor/date_time_check.h"

#include "monitor/resource_monitor.h"

int DaysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  if (month == 2) {
    // 1900 divides by 100 but not by 400, so its February has 28 days; 2000 has 29.
    bool leap = year >= 0 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0);
    return leap ? 29 : 28;
  }
  return kDays[month - 1];
}

UINT CheckDateTime(int hour, int minute, int day, int month, int year) {
  UINT nMessage = 0;
  if (hour < 0 || hour > 23) nMessage = IDS_HOURS_INVALID;
  if (minute < 0 || minute > 59) nMessage = IDS_MINUTES_INVALID;
  if (day < 1 || day > DaysInMonth(month, year)) nMessage = IDS_DATE_INVALID;
  if (month < 1 || month > 12) nMessage = IDS_MONTH_INVALID;
  if (year < 0) nMessage = IDS_YEAR_INVALID;
  return nMessage;
}
