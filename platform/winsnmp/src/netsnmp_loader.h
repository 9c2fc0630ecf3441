#pragma once

namespace orlix::winsnmp {

// Loads the SNMP library once (a second caller waits for the first); false when it
// or one of its functions cannot be found.
bool NetSnmpLoaded();

}  // namespace orlix::winsnmp
