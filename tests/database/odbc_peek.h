// Reads and writes the trap table with plain ODBC calls, apart from the
// console's own database layer: what another program sees and does.
#pragma once

#include <string>
#include <vector>

namespace orlix::testing {

struct PeekRow {
  long id = 0;
  long severity = 0;
  std::string server, event, time;  // time as the driver gives it: "YYYY-MM-DD HH:MM:SS"
};

// Rows of "Traps" in ID order; false and *error when the table cannot be read.
bool PeekTraps(std::vector<PeekRow>& rows, std::string* error = nullptr,
               const std::string& dsn = "Velkora Orlix Traps");

// Runs one statement (identifiers in double quotes); false and *error on failure.
bool ExecRaw(const std::string& sql, std::string* error = nullptr, const std::string& dsn = "Velkora Orlix Traps");

}  // namespace orlix::testing
