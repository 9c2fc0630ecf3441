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
  explicit Statement(CDatabase* database) : db(database) {
    if (!db || !db->GetHandle()) return;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db->GetHandle(), &h))) {
      db->SetError(SQL_HANDLE_DBC, db->GetHandle(), "cannot allocate an ODBC statement");
      h = SQL_NULL_HSTMT;
      return;
    }
    // Bounded waits: a stalled server gives an error, not a hung console.
    SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
  }
  // A hung connection's statements belong to the thread that frees it.
  ~Statement() {
    if (h && !db->IsHung()) SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  void Reset() {
    if (h && !db->IsHung()) {
      SQLFreeStmt(h, SQL_CLOSE);
      SQLFreeStmt(h, SQL_RESET_PARAMS);
    }
  }
  std::string Error() const { return (db && db->IsHung()) ? db->GetLastError() : Diagnostics(SQL_HANDLE_STMT, h); }

  CDatabase* db;
  SQLHSTMT h = SQL_NULL_HSTMT;
  std::string sql;  // what it was prepared with, if prepared
};

}  // namespace orlix::db
