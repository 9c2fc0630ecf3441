#pragma once

namespace orlix::winsnmp {

// Loads the SNMP library once (waiting for a preload under way); false when it
// or one of its functions cannot be found.
bool NetSnmpLoaded();

}  // namespace orlix::winsnmp
