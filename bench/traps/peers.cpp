/*
 * Supplies what the trap benchmark measures the console against: a sender of numbered SNMPv1
 * traps, an snmptrapd child whose log is counted, and a plain ODBC insert loop that gives the
 * yardstick rate. Two further helpers read the receive buffer of a UDP port and count trap rows
 * through a connection kept open. Failures come back as return values and error texts, not as
 * exceptions. A TrapDaemon must outlive the burst sent to it, since its destructor ends the
 * process.
 */
#include "peers.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <signal.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include <arpa/inet.h>

namespace orlix::bench {

// Sends one trap to each target per round and gives the number of rounds, not of datagrams: 10,000
// rounds to two ports are 20,000 traps. A session that cannot be opened ends the call with 0
// before anything is sent; a failed send is told through error alone.
int SendBurst(const std::string& source, const BurstTarget* targets, int nTargets, int count, std::string* error,
              double rate, const std::string& prefix) {
  static bool initialised = false;
  if (!initialised) {
    // These settings must come before init_snmp, which reads them. The OIDs below are numeric, so
    // no MIB files are needed.
    setenv("MIBS", "", 1);
    setenv("MIBDIRS", "/dev/null", 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    init_snmp("orlix-bench");
    initialised = true;
  }
  // Traps leave from the agent's address, as a server's agent would send them.
  netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CLIENT_ADDR, source.c_str());

  std::vector<netsnmp_session*> sessions;
  for (int t = 0; t < nTargets; ++t) {
    netsnmp_session s;
    snmp_sess_init(&s);
    s.version = SNMP_VERSION_1;
    // peer need only live until snmp_open returns, because the library copies the session's name
    // and community.
    std::string peer = "udp:127.0.0.1:" + std::to_string(targets[t].port);
    s.peername = const_cast<char*>(peer.c_str());
    s.community = reinterpret_cast<u_char*>(const_cast<char*>(targets[t].community.c_str()));
    s.community_len = targets[t].community.size();
    netsnmp_session* ss = snmp_open(&s);
    if (!ss) {
      if (error) *error = "cannot open a session to " + peer;
      for (auto* x : sessions) snmp_close(x);
      return 0;
    }
    sessions.push_back(ss);
  }

  static const oid enterprise[] = {1, 3, 6, 1, 4, 1, 1098};
  static const oid binding[] = {1, 3, 6, 1, 4, 1, 1098, 9, 1, 0};
  in_addr_t agent = inet_addr(source.c_str());
  int sent = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    // Each time is counted from the start, so late wake-ups do not add up: at 200 a second, round
    // 3 is due 15,000 µs after the start.
    if (rate > 0)
      std::this_thread::sleep_until(start + std::chrono::microseconds(static_cast<long long>(i * 1e6 / rate)));
    // The number after the last blank rises by one each round; the outage run reads it back from
    // the table to check order and gaps.
    std::string text = prefix + " " + std::to_string(i + 1);
    for (auto* ss : sessions) {
      netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_TRAP);
      // The PDU frees its enterprise OID itself, so it needs a heap copy, not the static array.
      pdu->enterprise = snmp_duplicate_objid(enterprise, OID_LENGTH(enterprise));
      pdu->enterprise_length = OID_LENGTH(enterprise);
      // inet_addr already gives network byte order, so the four bytes are copied as they are.
      std::memcpy(pdu->agent_addr, &agent, 4);
      pdu->trap_type = SNMP_TRAP_ENTERPRISESPECIFIC;
      pdu->specific_type = 1;
      pdu->time = static_cast<u_long>(i);
      snmp_pdu_add_variable(pdu, binding, OID_LENGTH(binding), ASN_OCTET_STR, text.data(), text.size());
      // snmp_send frees the PDU when it succeeds; only after a failure does it still belong to the
      // caller.
      if (!snmp_send(ss, pdu)) {
        snmp_free_pdu(pdu);
        if (error) *error = "send failed";
      }
    }
    ++sent;
  }
  for (auto* ss : sessions) snmp_close(ss);
  return sent;
}

TrapDaemon::TrapDaemon(const std::string& folder, int port, int recvBuffer) : log_(folder + "/snmptrapd.log") {
  std::string conf = folder + "/snmptrapd.conf";
  {
    std::ofstream c(conf);
    // Without this line snmptrapd drops traps from communities it has no access rule for.
    c << "disableAuthorization yes\n";
    if (recvBuffer > 0) c << "[snmp] serverRecvBuf " << recvBuffer << "\n";
  }
  // Empties the log first, so that neither the wait below nor Count meets lines of an earlier run.
  std::ofstream(log_).close();
  pid_ = fork();
  if (pid_ == 0) {
    std::string listen = "udp:127.0.0.1:" + std::to_string(port);
    // -f keeps the daemon in the foreground, so pid_ is the process to be stopped later. The -F
    // format starts each trap's line with "TRAP ", the mark Count looks for; change both together.
    execlp("snmptrapd", "snmptrapd", "-f", "-C", "-c", conf.c_str(), "-Lf", log_.c_str(), "-F", "TRAP %a %b\n",
           "-M", "/dev/null", "-m", "", "--doNotRetainNotificationLogs=yes", listen.c_str(),
           static_cast<char*>(nullptr));
    // Reached only if the exec failed. _exit skips the exit handlers and stdio buffers inherited
    // from the parent.
    _exit(127);
  }
  // Ready once it has written its start-up line.
  for (int i = 0; i < 100; ++i) {
    // Opened afresh on each try, up to 100 times 50 ms, about 5 s; after that the constructor
    // returns without the line.
    std::ifstream in(log_);
    std::string line;
    if (std::getline(in, line) && line.find("NET-SNMP") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TrapDaemon::~TrapDaemon() {
  // A failed fork leaves -1 here, and kill(-1) would signal every process this user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// Reads the whole log again on each call, so it gives the traps written up to now.
int TrapDaemon::Count() const {
  std::ifstream in(log_);
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    if (line.rfind("TRAP ", 0) == 0) ++n;
  return n;
}

namespace {
// Gives the first diagnostic record as "state: text". Call it right after the failure, as the next
// ODBC call on the same handle clears the records.
std::string Diag(SQLSMALLINT type, SQLHANDLE h) {
  SQLCHAR state[6] = {0}, text[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  if (SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len)))
    return std::string(reinterpret_cast<char*>(state)) + ": " + reinterpret_cast<char*>(text);
  return "unknown error";
}
}  // namespace

// Gives rows per second, or -1 with the reason in error. AUTOINCREMENT in the table's definition
// ties it to an SQLite data source.
double RawInsertRate(const std::string& dsn, int rows, std::string* error) {
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  SQLHSTMT st = nullptr;
  double rate = -1;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The ODBC version must be set before a connection handle can be allocated from the environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string connect = "DSN=" + dsn;
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS, nullptr, 0,
                                      nullptr, SQL_DRIVER_NOPROMPT))) {
    if (error) *error = Diag(SQL_HANDLE_DBC, dbc);
  } else {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    std::string ddl =
        "CREATE TABLE IF NOT EXISTS \"BenchRaw\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"SeverityType\" "
        "INTEGER, \"ServerTime\" TIMESTAMP, \"Server\" VARCHAR(255), \"Event\" VARCHAR(255), \"RecordNumber\" "
        "INTEGER)";
    std::string ins =
        "INSERT INTO \"BenchRaw\" (\"SeverityType\", \"ServerTime\", \"Server\", \"Event\") VALUES (?, ?, ?, ?)";
    if (!SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(ddl.data()), SQL_NTS)) ||
        !SQL_SUCCEEDED(SQLPrepare(st, reinterpret_cast<SQLCHAR*>(ins.data()), SQL_NTS))) {
      if (error) *error = Diag(SQL_HANDLE_STMT, st);
    } else {
      // Bound once by address: the driver reads these variables anew at each SQLExecute, so they
      // must stay in scope and the loop only refills them.
      SQLINTEGER severity = 0;
      SQL_TIMESTAMP_STRUCT ts{};
      char server[256] = "bench", event[256];
      SQLLEN sevLen = 0, tsLen = sizeof ts, serverLen = 5, eventLen = 0;
      SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &severity, 0, &sevLen);
      SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &ts, sizeof ts, &tsLen);
      SQLBindParameter(st, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, server, sizeof server, &serverLen);
      SQLBindParameter(st, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, event, sizeof event, &eventLen);
      auto start = std::chrono::steady_clock::now();
      int done = 0;
      for (; done < rows; ++done) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        ts.year = static_cast<SQLSMALLINT>(tm.tm_year + 1900);
        ts.month = static_cast<SQLUSMALLINT>(tm.tm_mon + 1);
        ts.day = static_cast<SQLUSMALLINT>(tm.tm_mday);
        ts.hour = static_cast<SQLUSMALLINT>(tm.tm_hour);
        ts.minute = static_cast<SQLUSMALLINT>(tm.tm_min);
        ts.second = static_cast<SQLUSMALLINT>(tm.tm_sec);
        // The driver takes the text's length from eventLen, which changes with the number: 12 for
        // "burst trap 1", 16 for "burst trap 10000".
        eventLen = std::snprintf(event, sizeof event, "burst trap %d", done + 1);
        // Autocommit is the ODBC default and stays on, so each row is a transaction of its own.
        if (!SQL_SUCCEEDED(SQLExecute(st))) {
          if (error) *error = Diag(SQL_HANDLE_STMT, st);
          break;
        }
      }
      double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // Only a complete run gives a rate: 10,000 rows in 4 s are 2,500 a second. The drop below
      // falls outside the measured time.
      if (done == rows && secs > 0) rate = rows / secs;
      std::string drop = "DROP TABLE \"BenchRaw\"";
      SQLFreeStmt(st, SQL_RESET_PARAMS);
      SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(drop.data()), SQL_NTS);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return rate;
}

// Takes the figure from ss, whose memory field looks like "skmem:(r0,rb212992,...", giving 212992.
// The result is 0 if no such field is found.
long UdpReceiveBuffer(int port) {
  std::string cmd = "ss -uamnH 'sport = :" + std::to_string(port) + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  std::string out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  size_t at = out.find(",rb");
  return at == std::string::npos ? 0 : std::atol(out.c_str() + at + 3);
}

TableCounter::TableCounter(const std::string& connect) {
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  env_ = env;
  dbc_ = dbc;
  std::string c = connect;
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(c.data()), SQL_NTS, nullptr, 0,
                                      nullptr, SQL_DRIVER_NOPROMPT))) {
    error_ = Diag(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    // A null dbc_ marks the failed connection: Count then gives -1, and the destructor frees only
    // the environment.
    dbc_ = nullptr;
    return;
  }
  // Read once now, so the file and its journal are held open from here on.
  Count();
}

// ODBC wants this order: disconnect, free the connection, then its environment.
TableCounter::~TableCounter() {
  if (dbc_) {
    SQLDisconnect(static_cast<SQLHDBC>(dbc_));
    SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
  }
  if (env_) SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
}

// Gives -1 when there is no connection or the query fails. It uses the connection made in the
// constructor, so rows of a file deleted since then can still be counted.
long TableCounter::Count() {
  if (!dbc_) return -1;
  SQLHSTMT st = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &st);
  std::string q = "SELECT COUNT(*) FROM \"Traps\"";
  long n = -1;
  SQLINTEGER v = 0;
  SQLLEN ind = 0;
  if (SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(q.data()), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(st)) &&
      SQL_SUCCEEDED(SQLGetData(st, 1, SQL_C_SLONG, &v, sizeof v, &ind)))
    n = v;
  else
    error_ = Diag(SQL_HANDLE_STMT, st);
  // Freeing the statement also closes its cursor, so no read stays open between counts.
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return n;
}

}  // namespace orlix::bench
