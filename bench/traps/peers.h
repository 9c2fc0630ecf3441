// Peers of the trap benchmark: a burst sender of SNMPv1 traps (net-snmp's
// library, one socket per destination, bound to the agent's loopback address),
// snmptrapd as the reference receiver, and a raw ODBC insert loop.
#pragma once

#include <string>

namespace orlix::bench {

struct BurstTarget {
  int port = 0;
  std::string community = "public";
};

// Sends `count` v1 traps from `source` (a 127.x address) to every target in
// turn, as fast as the socket takes them. Each trap carries one OCTET STRING
// binding "burst trap <n>". Returns the number sent to each target.
int SendBurst(const std::string& source, const BurstTarget* targets, int nTargets, int count, std::string* error);

// snmptrapd on 127.0.0.1:port, logging one line per trap to a file.
class TrapDaemon {
 public:
  TrapDaemon(const std::string& folder, int port);
  ~TrapDaemon();
  bool running() const { return pid_ > 0; }
  int Count() const;  // traps logged so far
 private:
  std::string log_;
  int pid_ = -1;
};

// Rows per second of plain prepared inserts, one statement per row in
// autocommit, into a scratch table shaped like the trap table, through the
// given data source. Negative on failure.
double RawInsertRate(const std::string& dsn, int rows, std::string* error);

}  // namespace orlix::bench
