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
// turn, as fast as the socket takes them, or `rate` traps a second when it is
// above 0. Each trap carries one OCTET STRING binding "<prefix> <n>". Returns
// the number sent to each target.
int SendBurst(const std::string& source, const BurstTarget* targets, int nTargets, int count, std::string* error,
              double rate = 0, const std::string& prefix = "burst trap");

// snmptrapd on 127.0.0.1:port, logging one line per trap to a file, with a
// receive buffer of `recvBuffer` bytes asked for (0: its own default).
class TrapDaemon {
 public:
  TrapDaemon(const std::string& folder, int port, int recvBuffer = 0);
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

// The receive buffer (bytes, as the kernel reports it) of the UDP socket bound
// to 127.0.0.1:port; 0 when not found.
long UdpReceiveBuffer(int port);

// A connection of its own to a data source's trap table, kept open, so rows
// can be counted in a file that has since been deleted.
class TableCounter {
 public:
  explicit TableCounter(const std::string& connect);
  ~TableCounter();
  long Count();  // rows of "Traps"; -1 on failure
  const std::string& error() const { return error_; }

 private:
  void* env_ = nullptr;
  void* dbc_ = nullptr;
  std::string error_;
};

}  // namespace orlix::bench
