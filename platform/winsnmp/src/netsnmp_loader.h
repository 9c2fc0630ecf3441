#pragma once

#include <cstddef>

namespace orlix::winsnmp {

// Loads the SNMP library once (waiting for a preload under way); false when it
// or one of its functions cannot be found.
bool NetSnmpLoaded();
// Memory the SNMP library will free itself (it may use another allocator than
// the program's): calloc as the library sees it; null before it is loaded.
void* NetSnmpCalloc(std::size_t count, std::size_t size);

}  // namespace orlix::winsnmp
