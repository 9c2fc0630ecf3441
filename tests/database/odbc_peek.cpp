/*
 * Gives the tests a second way to the stored rows, sharing only the data-source look-up with the
 * database layer. Each PeekTraps or ExecRaw call makes its own Conn, runs one statement on it and
 * leaves the closing to the destructor. A null st means that no statement handle could be had, so
 * both functions test it before anything else.
 */
#include "odbc_peek.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>

#include "database/odbc_config.h"

namespace orlix::testing {
namespace {

// Reads only the first record, and must run before the handle is used again, because the next ODBC
// call on it discards the diagnostics.
std::string Diag(SQLSMALLINT type, SQLHANDLE h) {
  SQLCHAR state[6] = {0}, text[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  if (SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len)))
    return std::string(reinterpret_cast<char*>(state)) + ": " + reinterpret_cast<char*>(text);
  return "unknown ODBC error";
}

struct Conn {
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  SQLHSTMT st = nullptr;
  std::string error;
  explicit Conn(const std::string& dsn) {
    orlix::db::UseUserDsnFile();  // the data-source file of the test's ORLIX_HOME
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The version has to be set before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // The definition as the file holds it now: the driver manager may keep
    // one it read earlier in this process (another test's data source).
    std::string c = "DSN=" + dsn;
    std::string direct = orlix::db::DirectConnectString(c);
    // An empty result keeps the plain DSN form.
    if (!direct.empty()) c = direct;
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(c.data()), SQL_NTS, nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
      error = Diag(SQL_HANDLE_DBC, dbc);
      return;
    }
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
  }
  ~Conn() {
    // Freed in the reverse order of allocation, as ODBC requires. After a failed connect,
    // SQLDisconnect only returns an error, which is ignored.
    if (st) SQLFreeHandle(SQL_HANDLE_STMT, st);
    if (dbc) {
      SQLDisconnect(dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

std::string Text(SQLHSTMT st, SQLUSMALLINT col) {
  char buf[1024];
  SQLLEN ind = 0;
  if (!SQL_SUCCEEDED(SQLGetData(st, col, SQL_C_CHAR, buf, sizeof buf, &ind)) || ind == SQL_NULL_DATA) return {};
  // A text of 2000 characters comes back as its first 1023, since the last byte of buf holds the
  // terminator.
  return std::string(buf, static_cast<size_t>(ind < static_cast<SQLLEN>(sizeof buf) ? ind : sizeof buf - 1));
}

}  // namespace

bool PeekTraps(std::vector<PeekRow>& rows, std::string* error, const std::string& dsn) {
  rows.clear();
  Conn c(dsn);
  if (!c.st) {
    if (error) *error = c.error;
    return false;
  }
  std::string q =
      "SELECT \"ID\", \"SeverityType\", \"Server\", \"Event\", \"ServerTime\" FROM \"Traps\" ORDER BY \"ID\"";
  if (!SQL_SUCCEEDED(SQLExecDirect(c.st, reinterpret_cast<SQLCHAR*>(q.data()), SQL_NTS))) {
    if (error) *error = Diag(SQL_HANDLE_STMT, c.st);
    return false;
  }
  while (SQL_SUCCEEDED(SQLFetch(c.st))) {
    PeekRow r;
    SQLINTEGER n = 0;
    SQLLEN ind = 0;
    // Columns are fetched in rising order, which many drivers demand of SQLGetData.
    SQLGetData(c.st, 1, SQL_C_SLONG, &n, 0, &ind);
    r.id = n;
    n = 0;
    SQLGetData(c.st, 2, SQL_C_SLONG, &n, 0, &ind);
    r.severity = ind == SQL_NULL_DATA ? 0 : n;
    r.server = Text(c.st, 3);
    r.event = Text(c.st, 4);
    // Nineteen characters end at the seconds, so a fraction that a driver adds is cut off.
    r.time = Text(c.st, 5).substr(0, 19);
    rows.push_back(r);
  }
  return true;
}

bool ExecRaw(const std::string& sql, std::string* error, const std::string& dsn) {
  Conn c(dsn);
  if (!c.st) {
    if (error) *error = c.error;
    return false;
  }
  std::string s = sql;
  SQLRETURN rc = SQLExecDirect(c.st, reinterpret_cast<SQLCHAR*>(s.data()), SQL_NTS);
  // ODBC 3 answers SQL_NO_DATA when an update or delete touches no row; that counts as success
  // here.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    if (error) *error = Diag(SQL_HANDLE_STMT, c.st);
    return false;
  }
  return true;
}

}  // namespace orlix::testing
