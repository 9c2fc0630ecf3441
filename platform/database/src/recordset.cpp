/*
 * Holds a query result in memory and moves values between its rows and the members of a derived
 * class. Open works out columns and table, RunSelect fetches every row into m_rows, and the Move
 * methods change m_nPos and load that row into the members. Both directions pass through
 * DoFieldExchange, where the order of the RFX calls ties members to columns. AddNew, setting
 * members and then Update inserts a row; Delete removes the current one; both treat column 0 as
 * the key. After a statement run through the database's Call, IsHung must be checked before its
 * result or handle is used.
 */
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "database/database.h"
#include "odbc_util.h"

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

using orlix::db::FieldValue;
using orlix::db::Statement;

namespace orlix::db {
// The parameter buffers of the prepared insert, bound once and refilled for
// each row. Shared with a call in progress, so they outlive it even when the
// call is given up.
struct InsertParams {
  // Element n of each vector belongs to the n-th parameter, and only the one matching its kind is
  // used. The driver holds the addresses of these elements, so the vectors must not be resized
  // once bound.
  std::vector<SQLINTEGER> longs;
  std::vector<SQL_TIMESTAMP_STRUCT> times;
  std::vector<SQLLEN> lens;
  std::vector<std::string> texts;  // each sized to its bound buffer
};
}  // namespace orlix::db

namespace {

// What AddNew puts into a long field: a value no row holds, so Update can tell
// the fields the code set from the ones it left alone.
constexpr std::int32_t kLongPseudoNull = INT32_MIN;

// The word must end at whitespace or at the end of the text, so a table called "Selections" is not
// taken for a SELECT.
bool StartsWithWord(const std::string& s, const char* word) {
  size_t n = std::strlen(word);
  return s.size() >= n && strncasecmp(s.c_str(), word, n) == 0 &&
         (s.size() == n || std::isspace(static_cast<unsigned char>(s[n])));
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool IsPlainName(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// A sort list of plain column names ("ID", "ID DESC, Server") gets the same
// quoting as bracketed names, so it names the same columns on every driver.
std::string BracketSort(const std::string& sort) {
  // "ID DESC, Server" becomes "[ID] DESC, [Server]". Items that are not a plain name with an
  // optional ASC or DESC, such as "[ID]" or "lower(Name)", go through as written.
  std::string out;
  size_t start = 0;
  while (start <= sort.size()) {
    size_t comma = sort.find(',', start);
    std::string item = Trim(sort.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    std::string name = item, dir;
    size_t sp = item.find_first_of(" \t");
    if (sp != std::string::npos) {
      name = item.substr(0, sp);
      dir = Trim(item.substr(sp));
    }
    bool plainDir = dir.empty() || strcasecmp(dir.c_str(), "ASC") == 0 || strcasecmp(dir.c_str(), "DESC") == 0;
    if (!out.empty()) out += ", ";
    out += (IsPlainName(name) && plainDir) ? "[" + name + "]" + (dir.empty() ? "" : " " + dir) : item;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Reads the timestamp as local time. struct tm counts years from 1900 and months from 0, so March
// 2024 becomes 124 and 2; tm_isdst of -1 leaves daylight saving to mktime.
std::time_t FromTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
  std::tm tm{};
  tm.tm_year = ts.year - 1900;
  tm.tm_mon = ts.month - 1;
  tm.tm_mday = ts.day;
  tm.tm_hour = ts.hour;
  tm.tm_min = ts.minute;
  tm.tm_sec = ts.second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The inverse of FromTimestamp, also in local time; the fraction stays zero.
SQL_TIMESTAMP_STRUCT ToTimestamp(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = static_cast<SQLSMALLINT>(tm.tm_year + 1900);
  ts.month = static_cast<SQLUSMALLINT>(tm.tm_mon + 1);
  ts.day = static_cast<SQLUSMALLINT>(tm.tm_mday);
  ts.hour = static_cast<SQLUSMALLINT>(tm.tm_hour);
  ts.minute = static_cast<SQLUSMALLINT>(tm.tm_min);
  ts.second = static_cast<SQLUSMALLINT>(tm.tm_sec);
  return ts;
}

}  // namespace

// ---- field exchange -------------------------------------------------------

FieldValue* CFieldExchange::Next() {
  // Store appends a new value, while Load steps through the existing ones. When a row has fewer
  // values than there are RFX calls, the surplus calls get null and leave their members alone.
  if (!m_pValues) return nullptr;
  if (m_nOperation == Store) {
    m_pValues->emplace_back();
    return &m_pValues->back();
  }
  if (m_nField >= m_pValues->size()) return nullptr;
  return &(*m_pValues)[m_nField++];
}

void RFX_Long(CFieldExchange* pFX, const char* szName, std::int32_t& value) {
  switch (pFX->m_nOperation) {
    case CFieldExchange::Name:
      pFX->m_pNames->push_back(szName);
      break;
    case CFieldExchange::Store:
      if (FieldValue* v = pFX->Next()) {
        v->kind = FieldValue::Long;
        v->null = false;
        v->l = value;
      }
      break;
    case CFieldExchange::Load:
      // A null column loads as 0, so the member alone cannot tell null from zero; the row in
      // m_rows still can.
      if (FieldValue* v = pFX->Next()) value = v->null ? 0 : v->l;
      break;
    case CFieldExchange::SetPseudoNull:
      value = kLongPseudoNull;
      break;
  }
}

namespace orlix::db {

// changed is set only when value has been written, on a Load that found a value or on
// SetPseudoNull. Name and Store leave it false.
void ExchangeText(CFieldExchange* pFX, const char* szName, std::string& value, int nMaxLength,
                  bool& changed) {
  changed = false;
  switch (pFX->m_nOperation) {
    case CFieldExchange::Name:
      pFX->m_pNames->push_back(szName);
      break;
    case CFieldExchange::Store:
      if (FieldValue* v = pFX->Next()) {
        v->kind = FieldValue::Text;
        v->null = false;
        v->s = value;
      }
      break;
    case CFieldExchange::Load:
      if (FieldValue* v = pFX->Next()) {
        value = v->null ? std::string() : v->s;
        // Cuts only the member's copy, counted in bytes; the row keeps the full text. A limit of
        // zero or less means no limit.
        if (nMaxLength > 0 && value.size() > static_cast<size_t>(nMaxLength)) value.resize(nMaxLength);
        changed = true;
      }
      break;
    case CFieldExchange::SetPseudoNull:
      value.clear();
      changed = true;
      break;
  }
}

void ExchangeTime(CFieldExchange* pFX, const char* szName, std::time_t& value, bool& changed) {
  changed = false;
  switch (pFX->m_nOperation) {
    case CFieldExchange::Name:
      pFX->m_pNames->push_back(szName);
      break;
    case CFieldExchange::Store:
      if (FieldValue* v = pFX->Next()) {
        v->kind = FieldValue::Time;
        v->null = false;
        v->t = value;
      }
      break;
    case CFieldExchange::Load:
      if (FieldValue* v = pFX->Next()) {
        value = v->null ? 0 : v->t;
        changed = true;
      }
      break;
    case CFieldExchange::SetPseudoNull:
      // The same value a null column loads as.
      value = 0;
      changed = true;
      break;
  }
}

}  // namespace orlix::db

void RFX_Text(CFieldExchange* pFX, const char* szName, std::string& value, int nMaxLength) {
  bool changed = false;
  orlix::db::ExchangeText(pFX, szName, value, nMaxLength, changed);
}

void RFX_Date(CFieldExchange* pFX, const char* szName, std::time_t& value) {
  bool changed = false;
  orlix::db::ExchangeTime(pFX, szName, value, changed);
}

// ---- recordset --------------------------------------------------------------

CRecordset::CRecordset(CDatabase* pDatabase) : m_pDatabase(pDatabase) {}

// Close comes first because the prepared statements consult the database object as they are
// destroyed.
CRecordset::~CRecordset() {
  Close();
  if (m_bOwnDatabase) delete m_pDatabase;
}

const std::string& CRecordset::GetLastError() const { return m_strLastError; }

// Returns FALSE so that callers can record the reason and leave in one statement.
std::int32_t CRecordset::Fail(const std::string& what) {
  m_strLastError = what;
  return FALSE;
}

// A database passed to the constructor is used but not deleted here. Without one, the recordset
// creates its own on first need and owns it. Either is opened with the default connect string if
// it is closed.
std::int32_t CRecordset::EnsureConnection() {
  if (!m_pDatabase) {
    m_pDatabase = new CDatabase;
    m_bOwnDatabase = true;
  }
  if (m_pDatabase->IsOpen()) return TRUE;
  if (!m_pDatabase->OpenEx(GetDefaultConnect().c_str())) return Fail(m_pDatabase->GetLastError());
  return TRUE;
}

// Accepts a table name or a full SELECT, and falls back on GetDefaultSQL when lpszSQL is null.
// m_bOpen is set only after the first read has succeeded.
std::int32_t CRecordset::Open(std::uint32_t nOpenType, const char* lpszSQL, std::uint32_t dwOptions) {
  if (m_bOpen) Close();
  m_nOpenType = nOpenType == AFX_DB_USE_DEFAULT_TYPE ? m_nDefaultType : nOpenType;
  m_dwOptions = dwOptions;
  m_strSQLGiven = lpszSQL ? lpszSQL : GetDefaultSQL();
  if (!EnsureConnection()) return FALSE;

  std::vector<std::string> names;
  CFieldExchange fx;
  fx.m_nOperation = CFieldExchange::Name;
  fx.m_pNames = &names;
  DoFieldExchange(&fx);
  // Past this point column 0 exists, which Update and Delete rely on when they use it as the key.
  if (names.empty()) return Fail("the recordset binds no column");

  m_columns.clear();
  for (const auto& n : names) {
    std::string mapped;
    if (!m_pDatabase->MapQuotes(n, mapped)) return Fail(m_pDatabase->GetLastError());
    m_columns.push_back(mapped);
  }
  std::string given = Trim(m_strSQLGiven);
  std::string table;
  if (StartsWithWord(given, "SELECT")) {
    // The table that AddNew and Delete write is the one after FROM.
    std::string upper = given;
    // Uppercasing keeps the length, so an offset found in the copy fits the original. In "select
    // ID from Servers where x" the match is at 9, the rest starts at 15, and the table is
    // "Servers".
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t from = upper.find(" FROM ");
    if (from != std::string::npos) {
      std::string rest = Trim(given.substr(from + 6));
      table = rest.substr(0, rest.find_first_of(" \t\r\n,;"));
    }
  } else {
    table = given;
  }
  m_strTable.clear();
  if (!table.empty() && !m_pDatabase->MapQuotes(table, m_strTable)) return Fail(m_pDatabase->GetLastError());
  if (m_strTable.empty() && !StartsWithWord(given, "SELECT")) return Fail("no table or query to open");

  // Statements prepared for an earlier table or field list must not serve this one.
  m_insert.reset();
  m_insertParams.reset();
  m_delete.reset();
  m_lastId.reset();
  if (!RunSelect()) {
    Close();
    return FALSE;
  }
  m_bOpen = true;
  return TRUE;
}

// Collects the result in a local list and replaces m_rows only at the end, so a failed Requery
// leaves the old rows and position in place.
std::int32_t CRecordset::RunSelect() {
  std::string given = Trim(m_strSQLGiven);
  std::string sql;
  if (StartsWithWord(given, "SELECT")) {
    sql = given;
  } else {
    sql = "SELECT ";
    for (size_t i = 0; i < m_columns.size(); ++i) sql += (i ? ", " : "") + m_columns[i];
    sql += " FROM " + m_strTable;
  }
  // Also appended to a SELECT given by the caller, which therefore must not carry its own ORDER BY
  // when m_strSort is set.
  if (!m_strSort.empty()) sql += " ORDER BY " + BracketSort(m_strSort);
  std::string mapped;
  if (!m_pDatabase->MapQuotes(sql, mapped)) return Fail(m_pDatabase->GetLastError());

  // Kinds of the bound members, read without touching them.
  Row kinds = StoreFields();

  Statement st(m_pDatabase);
  if (!st.h) return Fail(m_pDatabase->GetLastError());
  SQLHSTMT h = st.h;
  // The closure owns its copy of the text, because a call that is given up may still be running
  // after this method returns. The inner copy provides the writable buffer that SQLExecDirect's
  // signature asks for.
  SQLRETURN rc = m_pDatabase->Call([h, mapped] {
    std::string text = mapped;
    return SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  });
  // Tested before rc, since a call that was given up has no result to judge.
  if (m_pDatabase->IsHung()) return Fail(m_pDatabase->GetLastError());
  if (!SQL_SUCCEEDED(rc)) return Fail("query failed: " + mapped + ": " + st.Error());

  SQLSMALLINT cols = 0;
  SQLNumResultCols(st.h, &cols);
  // Extra columns are allowed and ignored; with fewer, some members would have no source.
  if (static_cast<size_t>(cols) < kinds.size())
    return Fail("the query gives " + std::to_string(cols) + " columns for " + std::to_string(kinds.size()) +
                " bound fields");
  m_info.assign(kinds.size(), CODBCFieldInfo{});
  for (size_t i = 0; i < kinds.size(); ++i) {
    SQLCHAR name[256] = {0};
    SQLSMALLINT nameLen = 0, type = 0, scale = 0, nullable = 0;
    SQLULEN size = 0;
    // ODBC numbers columns from 1. If a description fails, that entry keeps its defaults and the
    // read goes on.
    if (SQL_SUCCEEDED(SQLDescribeCol(st.h, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &nameLen, &type,
                                     &size, &scale, &nullable))) {
      m_info[i].m_strName = reinterpret_cast<char*>(name);
      m_info[i].m_nSQLType = type;
      m_info[i].m_nPrecision = static_cast<unsigned long>(size);
      m_info[i].m_nScale = scale;
      m_info[i].m_nNullability = nullable;
    }
  }

  std::deque<Row> rows;
  for (;;) {
    SQLRETURN rc = SQLFetch(st.h);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) return Fail("fetch failed: " + st.Error());
    Row row(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
      FieldValue& v = row[i];
      // The bound member's kind, not the column's SQL type, decides which conversion the driver is
      // asked for.
      v.kind = kinds[i].kind;
      SQLLEN ind = 0;
      SQLUSMALLINT col = static_cast<SQLUSMALLINT>(i + 1);
      SQLRETURN g = SQL_SUCCESS;
      switch (v.kind) {
        case FieldValue::Long: {
          SQLINTEGER n = 0;
          g = SQLGetData(st.h, col, SQL_C_SLONG, &n, sizeof n, &ind);
          v.l = n;
          break;
        }
        case FieldValue::Time: {
          SQL_TIMESTAMP_STRUCT ts{};
          g = SQLGetData(st.h, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind);
          // For a null column ts is still all zeros, which is no real date, so it is not
          // converted.
          if (SQL_SUCCEEDED(g) && ind != SQL_NULL_DATA) v.t = FromTimestamp(ts);
          break;
        }
        case FieldValue::Text: {
          char buf[1024];
          // Long text arrives in pieces of up to 1023 bytes plus a terminator, and ind gives what
          // was left before each call. For 2500 bytes it reads 2500, 1477 and 454, so 1023, 1023
          // and 454 bytes are appended, the last with SQL_SUCCESS.
          for (;;) {
            g = SQLGetData(st.h, col, SQL_C_CHAR, buf, sizeof buf, &ind);
            // The text had already been delivered in full, so this ends the loop and is not an
            // error.
            if (g == SQL_NO_DATA) {
              g = SQL_SUCCESS;
              break;
            }
            if (!SQL_SUCCEEDED(g) || ind == SQL_NULL_DATA) break;
            size_t got = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)) ? sizeof buf - 1
                                                                                        : static_cast<size_t>(ind);
            v.s.append(buf, got);
            if (g == SQL_SUCCESS) break;  // SUCCESS_WITH_INFO: more to come
          }
          break;
        }
      }
      if (!SQL_SUCCEEDED(g)) return Fail("reading column " + std::to_string(col) + " failed: " + st.Error());
      v.null = (ind == SQL_NULL_DATA);
    }
    rows.push_back(std::move(row));
  }
  // Everything has been read, so the new result takes over. It also ends a pending AddNew and
  // moves to the first row.
  m_rows = std::move(rows);
  m_nPos = 0;
  m_bDeletedCurrent = false;
  m_bAdding = false;
  LoadCurrent();
  return TRUE;
}

// Leaves m_strLastError alone, so the reason for a failed Open is still there after its cleanup.
// Statements go before the connection they belong to.
void CRecordset::Close() {
  m_insert.reset();
  m_insertParams.reset();
  m_delete.reset();
  m_lastId.reset();
  m_rows.clear();
  m_nPos = 0;
  m_bOpen = false;
  m_bAdding = false;
  m_bDeletedCurrent = false;
  // A connection of our own is dropped too, so the next Open starts afresh.
  if (m_bOwnDatabase && m_pDatabase) m_pDatabase->Close();
}

// Copies the members into a fresh row in RFX order without changing them. RunSelect uses it for
// the kinds alone, AddNew and Update for the values.
CRecordset::Row CRecordset::StoreFields() {
  Row row;
  CFieldExchange fx;
  fx.m_nOperation = CFieldExchange::Store;
  fx.m_pValues = &row;
  DoFieldExchange(&fx);
  return row;
}

void CRecordset::LoadCurrent() {
  // Covers an empty result, past the end and SIZE_MAX alike; the members then keep their previous
  // values.
  if (m_nPos >= m_rows.size()) return;
  CFieldExchange fx;
  fx.m_nOperation = CFieldExchange::Load;
  fx.m_pValues = &m_rows[m_nPos];
  DoFieldExchange(&fx);
}

// Position: 0..size-1 on a row; size is past the end; SIZE_MAX before the start.
std::int32_t CRecordset::IsBOF() const { return m_rows.empty() || m_nPos == SIZE_MAX; }

// SIZE_MAX must be ruled out first, as it would pass the size test too. An empty result is at both
// ends at once.
std::int32_t CRecordset::IsEOF() const { return m_rows.empty() || (m_nPos != SIZE_MAX && m_nPos >= m_rows.size()); }

void CRecordset::MoveFirst() {
  m_bDeletedCurrent = false;
  m_nPos = 0;
  LoadCurrent();
}

void CRecordset::MoveNext() {
  // With rows A, B, C and B deleted at position 1, C now sits at 1, so loading without a step is
  // the move to the next row.
  if (m_bDeletedCurrent) {
    m_bDeletedCurrent = false;  // the next row has moved up into the deleted one's place
  } else if (m_nPos == SIZE_MAX) {
    m_nPos = 0;
  } else if (m_nPos < m_rows.size()) {
    ++m_nPos;
  }
  LoadCurrent();
}

void CRecordset::MovePrev() {
  m_bDeletedCurrent = false;
  // Stepping back from the first row leaves the recordset before the start, with the members
  // unchanged.
  if (m_nPos == 0 || m_nPos == SIZE_MAX || m_rows.empty()) {
    m_nPos = SIZE_MAX;
    return;
  }
  if (m_nPos > m_rows.size()) m_nPos = m_rows.size();
  // From past the end, where m_nPos equals the size, this lands on the last row. After a Delete it
  // lands on the row before the gap.
  --m_nPos;
  LoadCurrent();
}

void CRecordset::MoveLast() {
  m_bDeletedCurrent = false;
  m_nPos = m_rows.empty() ? 0 : m_rows.size() - 1;
  LoadCurrent();
}

// Runs the same query again with the current m_strSort. The prepared insert and delete stay
// usable, as table and columns have not changed.
std::int32_t CRecordset::Requery() {
  if (!m_bOpen) return Fail("the recordset is not open");
  return RunSelect();
}

// Overwrites the members with their "not set" values and takes a snapshot for Update to compare
// with, so values must be assigned after this call. m_nPos stays put, which lets CancelUpdate
// bring the current row back.
void CRecordset::AddNew() {
  if (!m_bOpen) return;
  CFieldExchange fx;
  fx.m_nOperation = CFieldExchange::SetPseudoNull;
  DoFieldExchange(&fx);
  m_pseudoNull = StoreFields();
  m_bAdding = true;
}

void CRecordset::CancelUpdate() {
  m_bAdding = false;
  LoadCurrent();
}

std::int32_t CRecordset::Prepare(orlix::db::Statement& st, const std::string& sql) {
  SQLHSTMT h = st.h;
  SQLRETURN rc = m_pDatabase->Call([h, sql] {
    std::string text = sql;
    return SQLPrepare(h, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  });
  if (m_pDatabase->IsHung()) return Fail(m_pDatabase->GetLastError());
  if (!SQL_SUCCEEDED(rc)) return Fail("cannot prepare " + sql + ": " + st.Error());
  st.sql = sql;
  return TRUE;
}

namespace {

// A text parameter's buffer: room for the value, and never less than a
// column's usual width, so most rows fit the buffer bound first.
size_t TextBufferSize(size_t needed) { return std::max<size_t>(256, needed + 1); }

// Hands the driver addresses, not values: it reads the buffers at each SQLExecute, so refilling
// them is enough for the next row. For text, the size of texts[n] must be settled beforehand.
SQLRETURN BindParam(SQLHSTMT h, size_t n, FieldValue::Kind kind, orlix::db::InsertParams& p) {
  SQLUSMALLINT col = static_cast<SQLUSMALLINT>(n + 1);
  switch (kind) {
    case FieldValue::Long:
      return SQLBindParameter(h, col, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &p.longs[n], 0, &p.lens[n]);
    case FieldValue::Time:
      return SQLBindParameter(h, col, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &p.times[n],
                              sizeof(SQL_TIMESTAMP_STRUCT), &p.lens[n]);
    case FieldValue::Text:
      return SQLBindParameter(h, col, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, p.texts[n].size() - 1, 0,
                              p.texts[n].data(), static_cast<SQLLEN>(p.texts[n].size()), &p.lens[n]);
  }
  return SQL_ERROR;
}

}  // namespace

// Keeps one prepared insert and reuses it while the same fields are written. For fields 1 and 3 it
// builds "INSERT INTO t (c1, c3) VALUES (?, ?)"; another set of fields prepares afresh.
std::int32_t CRecordset::PrepareInsert(const std::vector<size_t>& written, const Row& row, std::string& sql) {
  bool wantKey = std::find(written.begin(), written.end(), 0) == written.end();
  if (m_insert && m_insertParams && written == m_insertFields) return TRUE;
  m_insert.reset();
  m_insertParams.reset();
  sql = "INSERT INTO " + m_strTable + " (";
  std::string marks;
  for (size_t i = 0; i < written.size(); ++i) {
    sql += (i ? ", " : "") + m_columns[written[i]];
    marks += i ? ", ?" : "?";
  }
  sql += ") VALUES (" + marks + ")";
  // Key not supplied: the database makes it up and this statement hands it back as a result row.
  // For SQLite, Update asks for it separately.
  if (wantKey && !m_pDatabase->IsSQLite()) sql += " RETURNING " + m_columns[0];
  auto st = std::make_unique<Statement>(m_pDatabase);
  if (!st->h) return Fail(m_pDatabase->GetLastError());
  if (!Prepare(*st, sql)) return FALSE;

  auto params = std::make_shared<orlix::db::InsertParams>();
  params->longs.resize(written.size());
  params->times.resize(written.size());
  params->lens.resize(written.size());
  params->texts.resize(written.size());
  for (size_t n = 0; n < written.size(); ++n) {
    const FieldValue& v = row[written[n]];
    if (v.kind == FieldValue::Text) params->texts[n].assign(TextBufferSize(v.s.size()), '\0');
    if (!SQL_SUCCEEDED(BindParam(st->h, n, v.kind, *params)))
      return Fail("cannot bind " + m_columns[written[n]] + ": " + st->Error());
  }
  // Stored only once every parameter is bound, so a failure above leaves no half-bound statement
  // to be reused.
  m_insert = std::move(st);
  m_insertParams = std::move(params);
  m_insertFields = written;
  return TRUE;
}

void CRecordset::DropInsert() {
  // The statement goes before the buffers it points into. A call still in progress holds its own
  // share of those buffers.
  m_insert.reset();
  m_insertParams.reset();
  m_insertFields.clear();
}

std::int32_t CRecordset::Update() {
  if (!m_bOpen) return Fail("the recordset is not open");
  if (!m_bAdding) return Fail("no new row to store");
  if (!CanUpdate()) return Fail("the recordset cannot be written");
  // Cleared before the steps that can fail, so after a failed store the caller has to start again
  // with AddNew.
  m_bAdding = false;

  Row row = StoreFields();
  std::vector<size_t> written;
  // A field counts as written only if it differs from AddNew's snapshot: a long set to 0 is
  // stored, but a text set to "" or a time set to 0 is left out.
  for (size_t i = 0; i < row.size() && i < m_pseudoNull.size(); ++i)
    if (!(row[i] == m_pseudoNull[i])) written.push_back(i);
  if (written.empty()) return Fail("the new row has no value");

  std::string sql;
  if (!PrepareInsert(written, row, sql)) return FALSE;
  Statement& st = *m_insert;
  std::shared_ptr<orlix::db::InsertParams> params = m_insertParams;

  // The buffers stay bound; a text longer than its buffer gets a larger one.
  for (size_t n = 0; n < written.size(); ++n) {
    const FieldValue& v = row[written[n]];
    switch (v.kind) {
      case FieldValue::Long:
        params->longs[n] = v.l;
        // For a fixed-size type the length only has to say "not null", which 0 does.
        params->lens[n] = 0;
        break;
      case FieldValue::Time:
        params->times[n] = ToTimestamp(v.t);
        params->lens[n] = sizeof(SQL_TIMESTAMP_STRUCT);
        break;
      case FieldValue::Text: {
        std::string& buf = params->texts[n];
        // One byte stays free for the terminator: 255 bytes fit a 256-byte buffer, while 256 bytes
        // need a new one of 257. Growing may move the data, so the parameter must be bound again.
        if (v.s.size() >= buf.size()) {
          buf.assign(TextBufferSize(v.s.size()), '\0');
          if (!SQL_SUCCEEDED(BindParam(st.h, n, v.kind, *params))) {
            // Read before DropInsert, which destroys the statement holding the diagnostics.
            std::string err = "cannot bind " + m_columns[written[n]] + ": " + st.Error();
            DropInsert();
            return Fail(err);
          }
        }
        std::memcpy(buf.data(), v.s.data(), v.s.size());
        // Bounds what the driver reads; bytes of a longer earlier value may still follow in the
        // buffer.
        params->lens[n] = static_cast<SQLLEN>(v.s.size());
        break;
      }
    }
  }

  SQLHSTMT h = st.h;
  // Capturing params keeps the bound buffers alive for as long as the call runs, even if this
  // object drops them.
  SQLRETURN rc = m_pDatabase->Call([h, params] { return SQLExecute(h); });
  if (m_pDatabase->IsHung()) {
    DropInsert();
    return Fail(m_pDatabase->GetLastError());
  }
  if (!SQL_SUCCEEDED(rc)) {
    // Prepared and bound afresh for the next row, whatever state this left.
    std::string err = "insert failed: " + st.Error();
    DropInsert();
    return Fail(err);
  }

  bool wantKey = std::find(written.begin(), written.end(), 0) == written.end();
  if (wantKey) {
    // The key comes from this insert, never from a later read of the table,
    // where another writer's row could be taken for ours.
    SQLINTEGER key = 0;
    SQLLEN ind = 0;
    bool got = false;
    std::string err;
    if (m_pDatabase->IsSQLite()) {
      // The insert is closed before the next query. last_insert_rowid() is kept per connection, so
      // inserts made over other connections do not affect it.
      SQLFreeStmt(st.h, SQL_CLOSE);
      if (!m_lastId) {
        m_lastId = std::make_unique<Statement>(m_pDatabase);
        std::string q = "SELECT last_insert_rowid()";
        if (!m_lastId->h || !Prepare(*m_lastId, q)) {
          err = m_strLastError;
          m_lastId.reset();
        }
      }
      if (m_lastId && SQL_SUCCEEDED(SQLExecute(m_lastId->h)) && SQL_SUCCEEDED(SQLFetch(m_lastId->h)) &&
          SQL_SUCCEEDED(SQLGetData(m_lastId->h, 1, SQL_C_SLONG, &key, sizeof key, &ind)) && ind != SQL_NULL_DATA)
        got = true;
      else if (m_lastId)
        err = m_lastId->Error();
      // Closes the cursor so the cached statement can be executed again for the next row.
      if (m_lastId) SQLFreeStmt(m_lastId->h, SQL_CLOSE);
    } else {
      // The RETURNING row hangs on the insert statement itself and has to be fetched before that
      // is closed.
      if (SQL_SUCCEEDED(SQLFetch(st.h)) && SQL_SUCCEEDED(SQLGetData(st.h, 1, SQL_C_SLONG, &key, sizeof key, &ind)) &&
          ind != SQL_NULL_DATA)
        got = true;
      else
        err = st.Error();
      SQLFreeStmt(st.h, SQL_CLOSE);
    }
    // FALSE here does not mean that nothing was stored: the row is in the table but not in m_rows,
    // so repeating the insert would add a second one.
    if (!got) return Fail("the row was stored but its key is unknown: " + err);
    row[0].kind = FieldValue::Long;
    row[0].l = key;
    row[0].null = false;
  } else {
    SQLFreeStmt(st.h, SQL_CLOSE);
  }
  // Fields that were given no value hold nothing in the new row.
  for (size_t i = 1; i < row.size(); ++i)
    if (std::find(written.begin(), written.end(), i) == written.end()) row[i].null = true;

  // Goes to the end whatever the sort order, until a Requery. Loading it turns the "not set" marks
  // left in the members into plain values, such as 0 for a long.
  m_rows.push_back(std::move(row));
  m_nPos = m_rows.size() - 1;
  m_bDeletedCurrent = false;
  LoadCurrent();
  return TRUE;
}

// Deletes by the key in the stored row, so changes made to the members since it was loaded have no
// influence.
std::int32_t CRecordset::Delete() {
  if (!m_bOpen) return Fail("the recordset is not open");
  if (!CanUpdate()) return Fail("the recordset cannot be written");
  if (m_bDeletedCurrent || m_nPos == SIZE_MAX || m_nPos >= m_rows.size()) return Fail("no current row to delete");
  const FieldValue& key = m_rows[m_nPos][0];
  if (key.null || key.kind != FieldValue::Long) return Fail("the current row has no key");

  if (!m_delete) {
    auto st = std::make_unique<Statement>(m_pDatabase);
    std::string sql = "DELETE FROM " + m_strTable + " WHERE " + m_columns[0] + " = ?";
    if (!st->h) return Fail(m_pDatabase->GetLastError());
    if (!Prepare(*st, sql)) return FALSE;
    m_delete = std::move(st);
  }
  struct Key {
    SQLINTEGER id;
    SQLLEN ind = 0;
  };
  // Kept on the heap and shared with the call, as the driver may still read it after this method
  // has given up waiting.
  auto param = std::make_shared<Key>(Key{key.l});
  SQLHSTMT h = m_delete->h;
  // The previous binding points at the Key of an earlier Delete, which may be gone, so each call
  // binds anew.
  SQLFreeStmt(h, SQL_RESET_PARAMS);
  SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &param->id, 0, &param->ind);
  SQLRETURN rc = m_pDatabase->Call([h, param] { return SQLExecute(h); });
  if (m_pDatabase->IsHung()) return Fail(m_pDatabase->GetLastError());
  // SQL_NO_DATA is how ODBC reports a DELETE that matched no row; it is dealt with below rather
  // than as a failed statement.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    std::string err = "delete failed: " + m_delete->Error();
    m_delete->Reset();
    return Fail(err);
  }
  // A row that is no longer there (another writer took it) was not deleted by us.
  SQLLEN affected = 0;
  if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(SQLRowCount(h, &affected)) || affected < 1) {
    m_delete->Reset();
    return Fail("the row is no longer in the table");
  }
  SQLFreeStmt(m_delete->h, SQL_CLOSE);
  m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(m_nPos));
  // m_nPos now denotes the following row, though the members still show the deleted one. The flag
  // makes MoveNext stay in place and bars a second Delete until the position changes.
  m_bDeletedCurrent = true;
  return TRUE;
}

void CRecordset::GetODBCFieldInfo(short nIndex, CODBCFieldInfo& fieldinfo) const {
  // Counts from 0, unlike ODBC's own column numbers. An index out of range yields a default entry
  // instead of an error.
  if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_info.size())
    fieldinfo = m_info[nIndex];
  else
    fieldinfo = CODBCFieldInfo{};
}
