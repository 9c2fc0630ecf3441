// Checks of the time and date typed into the date/time dialog.
#pragma once

#include "win32/types.h"

// Days of a month (1..12) of a year; a month outside counts 31 days.
int DaysInMonth(int month, int year);

// 0 when the time and date are valid, else the message id of the last failed
// check (hour, minute, day, month, year are checked in that order).
UINT CheckDateTime(int hour, int minute, int day, int month, int year);
