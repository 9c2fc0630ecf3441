/*
 * Reads the time through a replaceable function pointer; null selects the system clock.
 */
#include "sondrel_clock.h"

namespace {
SondrelClockFn g_testClock = nullptr;
}  // namespace

CTime SondrelCurrentTime() {
  return g_testClock ? CTime(static_cast<time_t>(g_testClock())) : CTime::GetCurrentTime();
}

void SondrelSetTestClock(SondrelClockFn clock) { g_testClock = clock; }
