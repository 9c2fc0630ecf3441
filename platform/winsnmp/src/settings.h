// The layer's settings, from the environment (see README, "SNMP settings").
#pragma once

#include <cstdint>

namespace orlix::winsnmp {

struct Settings {
  std::uint16_t agentPort = 161;
  std::uint16_t trapPort = 162;
  std::uint32_t trapAddress = 0;  // network order; 0 is every address
  int timeoutMs = 2000;
  int retries = 2;
};

Settings ReadSettings();

}  // namespace orlix::winsnmp
