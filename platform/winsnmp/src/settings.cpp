/*
 * Builds the layer's settings from environment variables, starting from the defaults in Settings
 * and replacing each one only when its variable holds a usable value.
 */
#include "settings.h"

#include <arpa/inet.h>

#include <QtGlobal>

#include <cerrno>
#include <cstdlib>

namespace orlix::winsnmp {
namespace {

// A bad value is reported and replaced by the default, so a typo never stops the console.
long Number(const char* name, long def, long lo, long hi) {
  const char* text = std::getenv(name);
  if (!text || !*text) return def;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would reject a
  // good number.
  errno = 0;
  long n = std::strtol(text, &end, 10);
  // The end test refuses trailing text: "20s" stops at the s.
  if (errno != 0 || *end != '\0' || n < lo || n > hi) {
    qWarning("WinSNMP: %s=\"%s\" is not a number from %ld to %ld; using %ld", name, text, lo, hi, def);
    return def;
  }
  return n;
}

}  // namespace

Settings ReadSettings() {
  Settings s;
  // The range given to Number makes the narrowing cast lossless.
  s.agentPort = static_cast<std::uint16_t>(Number("ORLIX_SNMP_AGENT_PORT", s.agentPort, 1, 65535));
  s.trapPort = static_cast<std::uint16_t>(Number("ORLIX_SNMP_TRAP_PORT", s.trapPort, 1, 65535));
  s.timeoutMs = static_cast<int>(Number("ORLIX_SNMP_TIMEOUT", s.timeoutMs, 10, 600000));
  s.retries = static_cast<int>(Number("ORLIX_SNMP_RETRIES", s.retries, 0, 10));
  if (const char* text = std::getenv("ORLIX_SNMP_TRAP_ADDRESS"); text && *text) {
    in_addr a{};
    if (inet_pton(AF_INET, text, &a) == 1)
      s.trapAddress = a.s_addr;
    else
      qWarning("WinSNMP: ORLIX_SNMP_TRAP_ADDRESS=\"%s\" is not a dotted IPv4 address; listening on every address",
               text);
  }
  return s;
}

}  // namespace orlix::winsnmp
