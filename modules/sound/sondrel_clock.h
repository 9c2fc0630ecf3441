// The module's clock: the system time, or a test's clock set through the
// exported SondrelSetTestClock.
#pragma once

#include <ctime>

#include "framework/time.h"

CTime SondrelCurrentTime();

// Seconds since the epoch; null restores the system clock.
using SondrelClockFn = long long (*)();
extern "C" __attribute__((visibility("default"))) void SondrelSetTestClock(SondrelClockFn clock);
