#include "database/database.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cstring>

#include "database/odbc_config.h"
#include "odbc_util.h"

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

namespace orlix::db {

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

  SQLCHAR out[1024];
  SQLSMALLINT outLen = 0;
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()),
                                  static_cast<SQLSMALLINT>(connect.size()), out, sizeof out, &outLen,
                                  SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native, nullptr, 0, &len);
    std::string direct = std::strcmp(reinterpret_cast<char*>(state), "IM002") == 0
                             ? orlix::db::DirectConnectString(connect)
                             : std::string();
    if (!direct.empty())
      rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(direct.data()),
                            static_cast<SQLSMALLINT>(direct.size()), out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
  }
  if (!SQL_SUCCEEDED(rc)) {
    SetError(SQL_HANDLE_DBC, dbc, "cannot connect to \"" + connect + "\"");
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return FALSE;
  }
  m_henv = env;
  m_hdbc = dbc;

  char buf[256] = {0};
  SQLSMALLINT len = 0;
  if (SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DBMS_NAME, buf, sizeof buf, &len))) m_strDbmsName = buf;
  std::memset(buf, 0, sizeof buf);
  m_strQuote = "\"";
  if (SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_IDENTIFIER_QUOTE_CHAR, buf, sizeof buf, &len))) {
    // A blank means the driver has no identifier quote.
    m_strQuote = std::strcmp(buf, " ") == 0 ? std::string() : std::string(buf);
  }
  m_strLastError.clear();
  return TRUE;
}

void CDatabase::Close() {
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

bool CDatabase::IsSQLite() const { return strncasecmp(m_strDbmsName.c_str(), "SQLite", 6) == 0; }

bool CDatabase::IsPostgreSQL() const { return strncasecmp(m_strDbmsName.c_str(), "PostgreSQL", 10) == 0; }

std::int32_t CDatabase::MapQuotes(const std::string& sql, std::string& out) {
  out.clear();
  out.reserve(sql.size() + 8);
  for (size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (c == '\'') {  // a literal is copied as it stands
      size_t end = i + 1;
      while (end < sql.size()) {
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

std::int32_t CDatabase::ExecuteSQL(const char* lpszSQL) {
  if (!m_hdbc) {
    m_strLastError = "the database is not open";
    return FALSE;
  }
  std::string sql;
  if (!MapQuotes(lpszSQL ? lpszSQL : "", sql)) return FALSE;
  orlix::db::Statement st(this);
  if (!st.h) return FALSE;
  SQLRETURN rc = SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    SetError(SQL_HANDLE_STMT, st.h, "statement failed: " + sql);
    return FALSE;
  }
  return TRUE;
}
