// The sound module's settings as its configuration dialog stores them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "registry/registry.h"

namespace sondreltest {

constexpr const char* kSettings = "Software\\Velkora\\Orlix\\TrapTargetModules\\Sound";

// A failed assertion returns from this helper only, so a caller that has to stop checks for the
// failure itself.
inline void WriteSettings(const std::string& filename, DWORD interval) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kSettings, &k), ERROR_SUCCESS);
  // The length counts the terminating NUL, as REG_SZ data does: "a.wav" is stored as 6 bytes.
  RegSetValueExA(k, "Filename", 0, REG_SZ, reinterpret_cast<const BYTE*>(filename.c_str()),
                 static_cast<DWORD>(filename.size() + 1));
  RegSetValueExA(k, "WavTimePeriod", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&interval), 4);
  RegCloseKey(k);
}

}  // namespace sondreltest
