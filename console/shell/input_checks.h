// Checks of the texts typed into the server pages and the Polling page. Each
// returns the string id of the message to show, or 0 when the text passes.
#pragma once

#include <string>
#include <string_view>

#include "win32/types.h"

namespace orlix::shell {

constexpr std::size_t kMaxServerText = 32;  // local names and communities

// Empty, leading blank, too long, or a character that cannot stand in a
// registry key name (the name is also the server's subkey).
UINT CheckLocalNameText(std::string_view name);

UINT CheckCommunityText(std::string_view community);

// Four numbers 0-255 read as "%d.%d.%d.%d" would read them (blanks and a sign
// may precede each, anything may follow the fourth), exactly three dots and at
// most 15 characters. On success *canonical gets the plain dotted decimal form,
// which is what the SNMP layer is given.
bool ParseIPAddressText(std::string_view text, std::string* canonical);

// Whole decimal digits only, 30 to 3600; leading zeros allowed.
bool ParsePollingIntervalText(std::string_view text, UINT* seconds);

}  // namespace orlix::shell
