// Internal ODBC helpers of the database layer.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "database/database.h"

namespace orlix::db {

std::string Diagnostics(SQLSMALLINT type, SQLHANDLE handle);

// One statement handle on a connection, freed with the object.
struct Statement {
  explicit Statement(CDatabase* db) {
    if (!db || !db->GetHandle()) return;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db->GetHandle(), &h))) {
      db->SetError(SQL_HANDLE_DBC, db->GetHandle(), "cannot allocate an ODBC statement");
      h = SQL_NULL_HSTMT;
      return;
    }
    // Bounded waits: a stalled server gives an error, not a hung console.
    SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(30), 0);
  }
  ~Statement() {
    if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  void Reset() {
    if (h) {
      SQLFreeStmt(h, SQL_CLOSE);
      SQLFreeStmt(h, SQL_RESET_PARAMS);
    }
  }
  std::string Error() const { return Diagnostics(SQL_HANDLE_STMT, h); }

  SQLHSTMT h = SQL_NULL_HSTMT;
  std::string sql;  // what it was prepared with, if prepared
};

}  // namespace orlix::db
