/*
 * Opens an ODBC connection, runs statements and transactions on it, and keeps a server that does
 * not answer from blocking the caller. OpenEx starts a Worker thread; connecting, executing and
 * ending transactions go through Call, which hands them to that thread and waits for a limited
 * time. For SQLite the thread ends after the connect and Call runs them directly. When the time
 * runs out, the thread takes over the handles and m_bHung is set, so the callers here test that
 * flag before they touch a handle again. SQL text first passes through MapQuotes, which uses the
 * quote character that OpenEx read.
 */
#include "database/database.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "database/odbc_config.h"
#include "odbc_util.h"

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

namespace orlix::db {

// Joins up to five diagnostic records, for example "HY000: first; 01000: second". A null handle
// gives an empty string, and a text longer than the buffer is cut but still used.
std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::string out;
  for (SQLSMALLINT i = 1; handle && i <= 5; ++i) {
    SQLCHAR state[6] = {0};
    SQLCHAR text[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &len);
    if (!SQL_SUCCEEDED(rc)) break;
    if (!out.empty()) out += "; ";
    out += reinterpret_cast<char*>(state);
    out += ": ";
    out += reinterpret_cast<char*>(text);
  }
  return out;
}

// The connection's own thread for calls that wait on a server. A call that
// outlives its time-out is left to finish here; the thread then frees the
// connection it was handed and ends.
struct Worker {
  std::mutex m;
  std::condition_variable cv;
  std::function<SQLRETURN()> task;
  bool hasTask = false;
  bool done = false;
  bool quit = false;
  bool abandoned = false;
  SQLRETURN result = SQL_SUCCESS;
  SQLHENV env = SQL_NULL_HENV;  // handed over when abandoned
  SQLHDBC dbc = SQL_NULL_HDBC;
  std::thread thread;

  // Takes the shared pointer by value, so the Worker outlives the CDatabase that gave it up.
  static void Loop(std::shared_ptr<Worker> self) {
    std::unique_lock<std::mutex> lock(self->m);
    for (;;) {
      self->cv.wait(lock, [&] { return self->hasTask || self->quit || self->abandoned; });
      if (self->hasTask) {
        auto task = std::move(self->task);
        self->hasTask = false;
        // Unlocked while the driver works; otherwise Call could not return from its timed wait,
        // which has to take the mutex again.
        lock.unlock();
        SQLRETURN r = task();
        lock.lock();
        self->result = r;
        self->done = true;
        self->cv.notify_all();
        continue;
      }
      break;
    }
    // After quit the owner still has the handles and frees them itself; only an abandoned thread
    // does it here.
    if (self->abandoned) {
      SQLHDBC dbc = self->dbc;
      SQLHENV env = self->env;
      lock.unlock();
      if (dbc) {
        SQLDisconnect(dbc);  // frees the connection's statements too
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      }
      if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
  }
};

// "DSN=traps;UID=app" gives dsn "traps" and rest "UID=app;"; with Driver=X and Port=5 in that
// section the result is "DRIVER=X;Port=5;UID=app;".
std::string DirectConnectString(const std::string& connect) {
  std::string dsn, rest;
  size_t start = 0;
  while (start < connect.size()) {
    size_t semi = connect.find(';', start);
    std::string part = connect.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    start = semi == std::string::npos ? connect.size() : semi + 1;
    if (part.size() > 4 && strncasecmp(part.c_str(), "DSN=", 4) == 0)
      dsn = part.substr(4);
    else if (!part.empty())
      rest += part + ";";
  }
  DsnSettings settings;
  if (dsn.empty() || !ReadDsnSection(UseUserDsnFile(), dsn, settings) || settings["Driver"].empty()) return {};
  auto braced = [](const std::string& v) {
    return v.find_first_of(";{}=") == std::string::npos ? v : "{" + v + "}";
  };
  std::string out = "DRIVER=" + braced(settings["Driver"]) + ";";
  for (const auto& [key, value] : settings)
    if (strcasecmp(key.c_str(), "Driver") != 0 && strcasecmp(key.c_str(), "Description") != 0)
      out += key + "=" + braced(value) + ";";
  return out + rest;
}

}  // namespace orlix::db

using orlix::db::Diagnostics;

CDatabase::CDatabase() = default;

CDatabase::~CDatabase() { Close(); }

// Reads the diagnostic from the handle, so it has to run before the handle is freed or used for
// another ODBC call, which would clear the record.
void CDatabase::SetError(short handleType, void* handle, const std::string& what) {
  std::string diag = Diagnostics(handleType, handle);
  m_strLastError = diag.empty() ? what : what + ": " + diag;
}

std::int32_t CDatabase::OpenEx(const char* lpszConnectString, std::uint32_t dwOptions) {
  Close();
  orlix::db::UseUserDsnFile();
  std::string connect = lpszConnectString ? lpszConnectString : "";
  if (connect.size() >= 5 && strncasecmp(connect.c_str(), "ODBC;", 5) == 0) connect.erase(0, 5);

  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    m_strLastError = "cannot allocate an ODBC environment";
    return FALSE;
  }
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    SetError(SQL_HANDLE_ENV, env, "cannot allocate an ODBC connection");
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return FALSE;
  }
  // A server that does not answer must not hold the console's only thread.
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
  if (dwOptions & openReadOnly)
    SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);

  // The connect itself may wait on a server: it runs on the connection's thread.
  m_bHung = false;
  m_worker = std::make_shared<orlix::db::Worker>();
  m_worker->thread = std::thread(&orlix::db::Worker::Loop, m_worker);
  // Set before the connect because Call hands these two members to the thread when the time runs
  // out.
  m_henv = env;
  m_hdbc = dbc;
  SQLRETURN rc = Call([dbc, connect] {
    std::string text = connect;
    SQLRETURN r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                   static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (SQL_SUCCEEDED(r)) return r;
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native, nullptr, 0, &len);
    // IM002 means that no such data source was found; only then is the section in the user file
    // tried as a connect string without a DSN.
    std::string direct = std::strcmp(reinterpret_cast<char*>(state), "IM002") == 0
                             ? orlix::db::DirectConnectString(text)
                             : std::string();
    if (direct.empty()) return r;
    SQLRETURN again = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(direct.data()),
                                       static_cast<SQLSMALLINT>(direct.size()), nullptr, 0, nullptr,
                                       SQL_DRIVER_NOPROMPT);
    // Keep the first diagnostic when the direct form fails as well.
    return SQL_SUCCEEDED(again) ? again : r;
  });
  // The thread owns env and dbc now; freeing them here as well would be a double free.
  if (m_bHung) {
    m_strLastError = "no answer from \"" + connect + "\" within " + std::to_string(kCallTimeoutMs / 1000) + " s";
    return FALSE;
  }
  // Cleared until the outcome is judged, so a failed connect leaves the object closed and a later
  // Close does not free the handles again.
  m_henv = nullptr;
  m_hdbc = nullptr;
  if (!SQL_SUCCEEDED(rc)) {
    SetError(SQL_HANDLE_DBC, dbc, "cannot connect to \"" + connect + "\"");
    StopWorker();
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return FALSE;
  }
  m_henv = env;
  m_hdbc = dbc;

  char buf[256] = {0};
  SQLSMALLINT len = 0;
  // IsSQLite looks at this name, so it is read before deciding whether to keep the thread.
  if (SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DBMS_NAME, buf, sizeof buf, &len))) m_strDbmsName = buf;
  std::memset(buf, 0, sizeof buf);
  // A file database answers by itself: only network drivers keep a thread.
  if (IsSQLite()) StopWorker();
  m_strQuote = "\"";
  if (SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_IDENTIFIER_QUOTE_CHAR, buf, sizeof buf, &len))) {
    // A blank means the driver has no identifier quote.
    m_strQuote = std::strcmp(buf, " ") == 0 ? std::string() : std::string(buf);
  }
  m_strLastError.clear();
  return TRUE;
}

// Ends the idle thread and waits for it. The flag is set under the mutex so that the thread cannot
// miss it between its test and its wait.
void CDatabase::StopWorker() {
  if (!m_worker) return;
  {
    std::lock_guard<std::mutex> lock(m_worker->m);
    m_worker->quit = true;
  }
  m_worker->cv.notify_all();
  if (m_worker->thread.joinable()) m_worker->thread.join();
  m_worker.reset();
}

void CDatabase::Close() {
  if (m_bHung) {
    // The handles went to the connection's thread with the call it is stuck in.
    m_henv = nullptr;
    m_hdbc = nullptr;
    m_bHung = false;
    return;
  }
  StopWorker();
  if (m_hdbc) {
    SQLDisconnect(m_hdbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_hdbc);
    m_hdbc = nullptr;
  }
  if (m_henv) {
    SQLFreeHandle(SQL_HANDLE_ENV, m_henv);
    m_henv = nullptr;
  }
}

std::int16_t CDatabase::Call(std::function<std::int16_t()> call) {
  // Without a worker the call runs on the caller's thread and has no time limit.
  if (!m_worker) return call();
  std::shared_ptr<orlix::db::Worker> w = m_worker;
  std::unique_lock<std::mutex> lock(w->m);
  w->task = std::move(call);
  w->hasTask = true;
  w->done = false;
  w->cv.notify_all();
  // done is tested once more at the deadline, so a call that ends just in time still delivers its
  // result.
  if (w->cv.wait_for(lock, std::chrono::milliseconds(kCallTimeoutMs), [&] { return w->done; })) return w->result;
  // Given up: the thread keeps the connection until the driver returns.
  w->abandoned = true;
  // Flag and handles are set under one lock, so the thread sees them together.
  w->env = static_cast<SQLHENV>(m_henv);
  w->dbc = static_cast<SQLHDBC>(m_hdbc);
  w->cv.notify_all();
  lock.unlock();
  // Detached before the Worker can be destroyed: destroying a std::thread that is still joinable
  // ends the process.
  w->thread.detach();
  m_worker.reset();
  m_henv = nullptr;
  m_hdbc = nullptr;
  m_bHung = true;
  m_strLastError = "no answer from the database within " + std::to_string(kCallTimeoutMs / 1000) + " s";
  return SQL_ERROR;
}

bool CDatabase::IsSQLite() const { return strncasecmp(m_strDbmsName.c_str(), "SQLite", 6) == 0; }

bool CDatabase::IsPostgreSQL() const { return strncasecmp(m_strDbmsName.c_str(), "PostgreSQL", 10) == 0; }

// With the quote ", SELECT [ID] FROM [Traps] becomes SELECT "ID" FROM "Traps"; when the driver has
// no quote character the brackets are just dropped. On failure out holds only the part done so
// far.
std::int32_t CDatabase::MapQuotes(const std::string& sql, std::string& out) {
  out.clear();
  out.reserve(sql.size() + 8);
  for (size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (c == '\'') {  // a literal is copied as it stands
      size_t end = i + 1;
      while (end < sql.size()) {
        // A doubled quote is part of the literal: in 'a''b' the scan jumps from index 2 to 4 and
        // stops at 5. An unclosed literal is copied to the end of the text.
        if (sql[end] == '\'' && !(end + 1 < sql.size() && sql[end + 1] == '\'')) break;
        end += (sql[end] == '\'') ? 2 : 1;
      }
      out.append(sql, i, end - i + 1);
      i = end;
      continue;
    }
    if (c != '[') {
      out += c;
      continue;
    }
    size_t close = sql.find(']', i + 1);
    if (close == std::string::npos) {
      m_strLastError = "unbalanced bracket in SQL: " + sql;
      return FALSE;
    }
    std::string name = sql.substr(i + 1, close - i - 1);
    if (name.empty() || name.find('[') != std::string::npos ||
        (!m_strQuote.empty() && name.find(m_strQuote) != std::string::npos)) {
      m_strLastError = "invalid identifier [" + name + "]";
      return FALSE;
    }
    out += m_strQuote + name + m_strQuote;
    i = close;
  }
  return TRUE;
}

std::int32_t CDatabase::ExecuteSQL(const char* lpszSQL) { return ExecuteSQL(lpszSQL, {}, nullptr); }

std::int32_t CDatabase::ExecuteSQL(const char* lpszSQL, const std::vector<std::int32_t>& params, long* pnRows) {
  if (pnRows) *pnRows = 0;
  if (!m_hdbc) {
    m_strLastError = "the database is not open";
    return FALSE;
  }
  std::string sql;
  if (!MapQuotes(lpszSQL ? lpszSQL : "", sql)) return FALSE;
  orlix::db::Statement st(this);
  if (!st.h) return FALSE;
  SQLHSTMT h = st.h;
  // Shared with the call, so the buffers outlive it even when it is given up.
  auto values = std::make_shared<std::vector<SQLINTEGER>>(params.begin(), params.end());
  auto lens = std::make_shared<std::vector<SQLLEN>>(params.size(), 0);
  // ODBC numbers parameters from 1. The bound addresses point into the two vectors, which must not
  // be resized before the statement has run.
  for (size_t i = 0; i < params.size(); ++i) {
    if (!SQL_SUCCEEDED(SQLBindParameter(h, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_SLONG,
                                        SQL_INTEGER, 0, 0, &(*values)[i], 0, &(*lens)[i]))) {
      SetError(SQL_HANDLE_STMT, h, "cannot bind a parameter of: " + sql);
      return FALSE;
    }
  }
  SQLRETURN rc = Call([h, sql, values, lens] {
    std::string text = sql;
    return SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  });
  if (m_bHung) return FALSE;
  // SQL_NO_DATA is what an UPDATE or DELETE that matched no row returns; it counts as success,
  // with *pnRows left at 0.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    SetError(SQL_HANDLE_STMT, st.h, "statement failed: " + sql);
    return FALSE;
  }
  if (pnRows) {
    SQLLEN n = 0;
    // A driver may report -1 when it does not know the count; the caller then gets 0.
    if (rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(h, &n)) && n > 0) *pnRows = static_cast<long>(n);
  }
  return TRUE;
}

// ODBC has no call to begin: with autocommit off, the next statement opens the transaction, which
// lasts until CommitTrans or Rollback.
std::int32_t CDatabase::BeginTrans() {
  if (!m_hdbc) {
    m_strLastError = "the database is not open";
    return FALSE;
  }
  SQLHDBC dbc = m_hdbc;
  SQLRETURN rc = Call([dbc] {
    return SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  });
  if (m_bHung) return FALSE;
  if (!SQL_SUCCEEDED(rc)) {
    SetError(SQL_HANDLE_DBC, m_hdbc, "cannot start a transaction");
    return FALSE;
  }
  return TRUE;
}

namespace {
// Both steps run as one task, so a single time limit covers them. If both fail, the result of
// SQLEndTran is the one reported.
SQLRETURN EndTransaction(SQLHDBC dbc, SQLSMALLINT how) {
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc, how);
  SQLRETURN back = SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  return SQL_SUCCEEDED(rc) ? back : rc;
}
}  // namespace

std::int32_t CDatabase::CommitTrans() {
  if (!m_hdbc) {
    m_strLastError = "the database is not open";
    return FALSE;
  }
  SQLHDBC dbc = m_hdbc;
  SQLRETURN rc = Call([dbc] { return EndTransaction(dbc, SQL_COMMIT); });
  // Whether the commit took effect is not known at this point: the server may still carry it out.
  if (m_bHung) return FALSE;
  if (!SQL_SUCCEEDED(rc)) {
    SetError(SQL_HANDLE_DBC, m_hdbc, "cannot commit");
    return FALSE;
  }
  return TRUE;
}

std::int32_t CDatabase::Rollback() {
  if (!m_hdbc) {
    m_strLastError = "the database is not open";
    return FALSE;
  }
  SQLHDBC dbc = m_hdbc;
  SQLRETURN rc = Call([dbc] { return EndTransaction(dbc, SQL_ROLLBACK); });
  // m_hdbc is null by now, and SetError would replace the time-out message that Call left.
  if (m_bHung) return FALSE;
  if (!SQL_SUCCEEDED(rc)) {
    SetError(SQL_HANDLE_DBC, m_hdbc, "cannot roll back");
    return FALSE;
  }
  return TRUE;
}
