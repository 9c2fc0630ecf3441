// CDatabase and CRecordset over unixODBC.
//
// SQL text may quote identifiers in brackets ("[Traps]", "[ID]"); they are
// rewritten to the driver's identifier quote, so the same code runs on every
// driver. Values never appear inside SQL text: they always travel as bound
// parameters. Nothing here throws; a failing call returns FALSE and leaves its
// diagnostic in GetLastError().
//
// Plain fixed-width types here: this header is also read next to the ODBC
// headers, whose Windows-style names clash with ours.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>


namespace orlix::db {
struct Statement;
struct Worker;
struct InsertParams;
struct FieldValue {
  enum Kind { Long, Text, Time };
  Kind kind = Long;
  bool null = true;
  std::int32_t l = 0;
  std::string s;
  std::time_t t = 0;
  bool operator==(const FieldValue&) const = default;
};
}  // namespace orlix::db

class CDatabase {
 public:
  enum { openReadOnly = 0x0004, noOdbcDialog = 0x0008 };

  CDatabase();
  virtual ~CDatabase();
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // Connect string "ODBC;DSN=...;..." (the "ODBC;" prefix is optional). Never prompts.
  std::int32_t OpenEx(const char* lpszConnectString, std::uint32_t dwOptions = 0);
  void Close();
  std::int32_t IsOpen() const { return m_hdbc != nullptr; }

  // Runs one statement without result rows. For SQL that our own code writes:
  // values go through CRecordset, never into this text.
  std::int32_t ExecuteSQL(const char* lpszSQL);

  // The same with long parameters bound to its markers in order; *pnRows
  // (when given) gets the number of rows the statement changed.
  std::int32_t ExecuteSQL(const char* lpszSQL, const std::vector<std::int32_t>& params, long* pnRows);

  // One unit of work: what runs between BeginTrans and CommitTrans is stored
  // together or not at all (Rollback, or a connection lost on the way).
  std::int32_t BeginTrans();
  std::int32_t CommitTrans();
  std::int32_t Rollback();

  // Brackets in SQL become the driver's identifier quote. Fails (FALSE) on a
  // name that holds a quote character.
  std::int32_t MapQuotes(const std::string& sql, std::string& out);

  std::string GetDatabaseName() const { return m_strDbmsName; }  // DBMS name as the driver gives it
  bool IsSQLite() const;
  bool IsPostgreSQL() const;
  const std::string& GetLastError() const { return m_strLastError; }

  void* GetHandle() const { return m_hdbc; }  // the ODBC connection (SQLHDBC)

  // Internal to the layer: records the diagnostic of a failed ODBC call.
  void SetError(short handleType, void* handle, const std::string& what);
  void SetErrorText(const std::string& text) { m_strLastError = text; }

  // Internal to the layer: runs one ODBC call that waits for the server. Over
  // a network driver the call runs on the connection's own thread and is given
  // up after kCallTimeoutMs: the connection is then hung (IsHung) and dropped,
  // and its handles are freed by that thread once the driver returns. The call
  // must own everything it touches (capture by value).
  std::int16_t Call(std::function<std::int16_t()> call);
  bool IsHung() const { return m_bHung; }
  static constexpr int kCallTimeoutMs = 5000;

 private:
  void StopWorker();
  void* m_henv = nullptr;
  void* m_hdbc = nullptr;
  bool m_bHung = false;
  std::shared_ptr<orlix::db::Worker> m_worker;
  std::string m_strDbmsName;
  std::string m_strQuote;
  std::string m_strLastError;
};

class CFieldExchange {
 public:
  enum Operation { Name, Load, Store, SetPseudoNull };
  enum FieldType { outputColumn };

  void SetFieldType(std::uint32_t) {}

  Operation m_nOperation = Name;
  // Name: the bound column names and their kinds, in binding order.
  std::vector<std::string>* m_pNames = nullptr;
  // Load / Store / SetPseudoNull: one value per bound field.
  std::vector<orlix::db::FieldValue>* m_pValues = nullptr;
  size_t m_nField = 0;

  orlix::db::FieldValue* Next();  // the value slot of the field being exchanged
};

// Field exchange of one bound column. The column name may be bracketed.
void RFX_Long(CFieldExchange* pFX, const char* szName, std::int32_t& value);
void RFX_Text(CFieldExchange* pFX, const char* szName, std::string& value, int nMaxLength = 255);
void RFX_Date(CFieldExchange* pFX, const char* szName, std::time_t& value);

namespace orlix::db {
void ExchangeText(CFieldExchange* pFX, const char* szName, std::string& value, int nMaxLength,
                  bool& changed);
void ExchangeTime(CFieldExchange* pFX, const char* szName, std::time_t& value, bool& changed);
}  // namespace orlix::db

// The framework's string and time classes: any type with GetLength() and a
// const char* conversion, and any type with GetTime() and a time_t constructor.
template <typename S>
  requires(!std::is_same_v<S, std::string> && requires(const S& s) {
    s.GetLength();
    static_cast<const char*>(s);
  })
void RFX_Text(CFieldExchange* pFX, const char* szName, S& value, int nMaxLength = 255) {
  std::string bytes(static_cast<const char*>(value), static_cast<size_t>(value.GetLength()));
  bool changed = false;
  orlix::db::ExchangeText(pFX, szName, bytes, nMaxLength, changed);
  if (changed) {
    if constexpr (std::is_constructible_v<S, const char*, int>)
      value = S(bytes.data(), static_cast<int>(bytes.size()));
    else
      value = S(bytes.c_str());
  }
}

template <typename T>
  requires(!std::is_same_v<T, std::time_t> && requires(const T& t) { t.GetTime(); })
void RFX_Date(CFieldExchange* pFX, const char* szName, T& value) {
  std::time_t t = static_cast<std::time_t>(value.GetTime());
  bool changed = false;
  orlix::db::ExchangeTime(pFX, szName, t, changed);
  if (changed) value = T(t);
}

// Column description of a bound field, as the driver reports it.
struct CODBCFieldInfo {
  std::string m_strName;
  short m_nSQLType = 0;
  unsigned long m_nPrecision = 0;  // column size: characters for text columns
  short m_nScale = 0;
  short m_nNullability = 0;
};

// A recordset over one table. The snapshot holds the rows read by Open or
// Requery; rows that this recordset adds or deletes are kept in it, rows that
// other writers change are seen at the next Requery.
//
// The first bound column is the row key: Delete finds the current row by it,
// and after Update of a new row it holds the key the data source gave the row
// (the driver's last-insert id or the insert's RETURNING value), when the code
// did not set it.
class CRecordset {
 public:
  enum OpenType { dynaset = 0, snapshot = 1, dynamic = 2, forwardOnly = 3 };
  enum OpenOptions { none = 0, readOnly = 0x0004, appendOnly = 0x0008 };
  static constexpr std::uint32_t AFX_DB_USE_DEFAULT_TYPE = 0xffffffffu;

  explicit CRecordset(CDatabase* pDatabase = nullptr);
  virtual ~CRecordset();
  CRecordset(const CRecordset&) = delete;
  CRecordset& operator=(const CRecordset&) = delete;

  virtual std::string GetDefaultConnect() { return "ODBC;"; }
  virtual std::string GetDefaultSQL() { return ""; }
  virtual void DoFieldExchange(CFieldExchange* pFX) {}

  // lpszSQL: a table name (bracketed or not) or a SELECT; null means GetDefaultSQL().
  std::int32_t Open(std::uint32_t nOpenType = AFX_DB_USE_DEFAULT_TYPE, const char* lpszSQL = nullptr,
            std::uint32_t dwOptions = none);
  void Close();
  std::int32_t IsOpen() const { return m_bOpen; }
  std::int32_t IsBOF() const;
  std::int32_t IsEOF() const;
  std::int32_t IsDeleted() const { return m_bDeletedCurrent; }
  long GetRecordCount() const { return static_cast<long>(m_rows.size()); }

  void MoveFirst();
  void MoveNext();
  void MovePrev();
  void MoveLast();
  std::int32_t Requery();

  std::int32_t CanUpdate() const { return m_bOpen && !m_strTable.empty() && !(m_dwOptions & readOnly); }
  void AddNew();
  std::int32_t Update();  // stores the row that AddNew started
  void CancelUpdate();
  std::int32_t Delete();  // deletes the current row; move on before reading fields again

  void GetODBCFieldInfo(short nIndex, CODBCFieldInfo& fieldinfo) const;
  const std::string& GetLastError() const;
  CDatabase* GetDatabase() const { return m_pDatabase; }

  std::uint32_t m_nFields = 0;
  std::uint32_t m_nParams = 0;
  std::uint32_t m_nDefaultType = snapshot;
  std::string m_strSort;

 private:
  using Row = std::vector<orlix::db::FieldValue>;
  std::int32_t Fail(const std::string& what);
  std::int32_t EnsureConnection();
  std::int32_t RunSelect();
  std::int32_t Prepare(orlix::db::Statement& st, const std::string& sql);
  void DropInsert();
  std::int32_t PrepareInsert(const std::vector<size_t>& written, const Row& row, std::string& sql);
  void LoadCurrent();
  Row StoreFields();

  CDatabase* m_pDatabase = nullptr;
  bool m_bOwnDatabase = false;
  bool m_bOpen = false;
  bool m_bAdding = false;
  bool m_bDeletedCurrent = false;
  std::uint32_t m_nOpenType = snapshot;
  std::uint32_t m_dwOptions = none;
  std::string m_strSQLGiven;   // what Open was given, for Requery
  std::string m_strTable;      // the table that AddNew and Delete write, mapped
  std::vector<std::string> m_columns;  // bound column names, mapped
  std::vector<CODBCFieldInfo> m_info;
  std::deque<Row> m_rows;
  size_t m_nPos = 0;
  Row m_pseudoNull;
  std::string m_strLastError;
  std::unique_ptr<orlix::db::Statement> m_insert;
  std::vector<size_t> m_insertFields;
  std::shared_ptr<orlix::db::InsertParams> m_insertParams;  // bound to m_insert
  std::unique_ptr<orlix::db::Statement> m_delete;
  std::unique_ptr<orlix::db::Statement> m_lastId;
};
