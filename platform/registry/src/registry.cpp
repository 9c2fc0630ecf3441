/*
 * Implements the Win32 registry calls on two SQLite files, one for the user hive and one for the
 * machine hive. A call takes the mutex, resolves its handle to one or more (hive, key id) nodes,
 * opens each hive on first use, and runs cached statements on it. Handles live only in memory,
 * while keys and values are rows linked by id, so a handle can outlive its key. The classes root
 * is a view over Software\Classes in both hives: reads merge the nodes or take the first match,
 * and writes pick one node.
 */
#include "registry/registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "win32/paths.h"

namespace {

// Equals 1330793560 in decimal, the number written as application_id when openHive creates the
// tables; the two must stay equal, or a newly made hive would be refused at its next opening.
constexpr int kAppId = 0x4F524C58;  // marks a hive file as ours
constexpr int kSchema = 1;
constexpr sqlite3_int64 kRootId = 1;
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

// Guards the hives, the handle table and the error text. The connections are opened with
// SQLITE_OPEN_NOMUTEX, so SQLite does no locking of its own and code that touches a hive must hold
// this.
std::recursive_mutex regMutex;
// Set when opening a hive or an SQLite step fails. A later success does not clear it, so it means
// something only right after a failed call.
std::string lastErrorText;

enum HiveId { kUser = 0, kMachine = 1, kHiveCount = 2 };

// Upper-cases ASCII letters only and leaves other bytes alone: "Software" becomes "SOFTWARE". The
// result is stored in the fold columns and compared there, so changing this rule would make
// existing rows impossible to find.
std::string fold(const char* s, size_t n) {
  std::string f(s, n);
  for (auto& c : f)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return f;
}
std::string fold(const std::string& s) { return fold(s.data(), s.size()); }

// One prepared statement borrowed from the hive's cache; reset on scope exit.
class Stmt {
 public:
  // A null statement stands for a failed prepare. Callers test for it before they bind or step.
  explicit Stmt(sqlite3_stmt* s) : s_(s) {}
  ~Stmt() {
    if (s_) {
      // The reset ends the statement's hold on the database and makes it ready for its next
      // borrower. Two live Stmt objects for the same cached SQL would share one statement and
      // disturb each other.
      sqlite3_reset(s_);
      sqlite3_clear_bindings(s_);
    }
  }
  // A copy would reset the statement while the other object was still using it.
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  explicit operator bool() const { return s_ != nullptr; }
  Stmt& bind(int i, sqlite3_int64 v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  // Parameters count from 1, result columns from 0. SQLITE_TRANSIENT makes SQLite copy the bytes,
  // which callers rely on when they pass a temporary such as fold(name).
  Stmt& text(int i, const std::string& v) {
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& blob(int i, const void* p, size_t n) {
    // A null pointer would bind SQL NULL, which the NOT NULL data column rejects; the "" pointer
    // with length 0 stores an empty blob instead.
    sqlite3_bind_blob(s_, i, n ? p : "", static_cast<int>(n), SQLITE_TRANSIENT);
    return *this;
  }
  int step() { return sqlite3_step(s_); }
  sqlite3_int64 i64(int c) const { return sqlite3_column_int64(s_, c); }
  // Reads by pointer and byte count, so embedded zero bytes survive. SQLite returns a null pointer
  // for a zero-length blob, which becomes an empty string.
  std::string str(int c) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, c));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, c))) : std::string();
  }

 private:
  sqlite3_stmt* s_;
};

struct Hive {
  sqlite3* db = nullptr;
  // The process that opened db; close and openHive compare it with getpid() to notice a fork.
  pid_t pid = 0;
  std::string path;
  // Keyed by the address of the SQL text, not its content, so prepare must be given string
  // literals or other text that stays in place unchanged.
  std::unordered_map<const char*, sqlite3_stmt*> stmts;

  void close() {
    // After fork the parent's connection must not be touched: leave it behind.
    if (db && pid == getpid()) {
      // Cached statements belong to the connection and are finalized before it is closed.
      for (auto& [_, s] : stmts) sqlite3_finalize(s);
      sqlite3_close_v2(db);
    }
    stmts.clear();
    db = nullptr;
  }

  Stmt prepare(const char* sql) {
    auto it = stmts.find(sql);
    if (it != stmts.end()) return Stmt(it->second);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) return Stmt(nullptr);
    stmts.emplace(sql, s);
    return Stmt(s);
  }

  bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

Hive hives[kHiveCount];

const char* hiveFile(int h) { return h == kUser ? "hkcu.db" : "hklm.db"; }

// Builds the message before closing, and takes the reason as a std::string because text from
// sqlite3_errmsg does not outlast the connection. With db null again, the next call tries the
// whole opening anew.
LONG failOpen(Hive& hv, LONG code, const std::string& why) {
  lastErrorText = "registry hive " + hv.path + ": " + why;
  hv.close();
  return code;
}

// Maps a failed SQLite call to a registry error and keeps its words, so that a
// caller can say what failed ("database or disk is full"), not only the code.
LONG sqliteError(Hive* hv, int rc) {
  if (hv) {
    // The connection's message describes its latest error only. If that is not rc, the general
    // text for rc is used instead.
    const char* detail = hv->db && sqlite3_errcode(hv->db) == rc ? sqlite3_errmsg(hv->db) : sqlite3_errstr(rc);
    lastErrorText = "registry hive " + hv->path + ": " + (detail ? detail : "unknown failure");
  }
  // The low byte is the primary code: an extended code such as 266 (a read error) gives 266 & 255
  // = 10, SQLITE_IOERR.
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_TIMEOUT;
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_IOERR: return ERROR_REGISTRY_IO_FAILED;
    // A value written through a handle whose key is gone breaks the foreign key to keys, hence
    // "key deleted".
    case SQLITE_CONSTRAINT: return ERROR_KEY_DELETED;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

// Opens (creating an empty one when there is no file) and checks a hive.
LONG openHive(int h, Hive*& out) {
  Hive& hv = hives[h];
  const std::string dir = orlix::ConfigDir();
  const std::string path = dir + "/" + hiveFile(h);
  // A forked child, or a process whose configuration folder has changed, must not go on with the
  // old connection.
  if (hv.db && (hv.pid != getpid() || hv.path != path)) hv.close();
  if (hv.db) {
    out = &hv;
    return ERROR_SUCCESS;
  }
  hv.path = path;
  if (!orlix::EnsurePrivateDir(dir)) return failOpen(hv, ERROR_CANTOPEN, "cannot create folder " + dir);
  // Created private before SQLite sees it; its journal files take the same mode.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return failOpen(hv, ERROR_CANTOPEN, std::strerror(errno));
  ::close(fd);
  if (sqlite3_open_v2(path.c_str(), &hv.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    std::string why = hv.db ? sqlite3_errmsg(hv.db) : "out of memory";
    // Closed here by hand, since hv.pid is not yet set for this connection and Hive::close would
    // skip it.
    if (hv.db) sqlite3_close_v2(hv.db);
    hv.db = nullptr;
    return failOpen(hv, ERROR_CANTOPEN, why);
  }
  hv.pid = getpid();
  // Waits up to ten seconds for another process's lock before SQLITE_BUSY comes back, which
  // sqliteError turns into ERROR_TIMEOUT.
  sqlite3_busy_timeout(hv.db, 10000);
  // SQLite keeps this setting per connection, and it has no effect inside a transaction, so it
  // comes before the first BEGIN. Deleting a key relies on it to cascade to subkeys and values.
  hv.exec("PRAGMA foreign_keys=ON");

  // Leaves value untouched unless a row arrives, so callers set a default first. Finalizing also
  // accepts the null statement left by a failed prepare.
  auto pragmaInt = [&](const char* sql, int& value) -> int {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(hv.db, sql, -1, &s, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) {
        value = sqlite3_column_int(s, 0);
        rc = SQLITE_OK;
      }
    }
    sqlite3_finalize(s);
    return rc;
  };

  int appId = 0, tables = 0, version = 0;
  // SQLite opens files lazily, so this first read is where a file that is not a database shows up.
  if (int rc = pragmaInt("PRAGMA application_id", appId); rc != SQLITE_OK)
    return failOpen(hv, ERROR_BADDB, std::string("not a registry hive (") + sqlite3_errstr(rc) + ")");
  if (appId == 0) {
    // A new, empty file becomes a hive; any other database is left alone.
    if (!hv.exec("BEGIN IMMEDIATE")) return failOpen(hv, ERROR_CANTOPEN, sqlite3_errmsg(hv.db));
    // Read again under the write lock: another process may have set up the hive between the first
    // look and BEGIN IMMEDIATE. In that case appId is now nonzero and the creation is skipped.
    pragmaInt("PRAGMA application_id", appId);
    pragmaInt("SELECT count(*) FROM sqlite_master", tables);
    if (appId == 0 && tables != 0) {
      hv.exec("ROLLBACK");
      return failOpen(hv, ERROR_BADDB, "the file is a database of something else; it was left unchanged");
    }
    if (appId == 0) {
      // The tables, the root row with id 1 and both header numbers commit together, so an
      // interrupted setup leaves no half-made hive. UNIQUE(parent, fold) allows one spelling of a
      // name under a parent, whatever its case.
      const bool ok =
          hv.exec("CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
                  " name TEXT NOT NULL, fold TEXT NOT NULL, UNIQUE(parent, fold));"
                  "CREATE TABLE vals(key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
                  " name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
                  " PRIMARY KEY(key, fold));"
                  "INSERT INTO keys(id, parent, name, fold) VALUES(1, NULL, '', '');"
                  "PRAGMA application_id=1330793560; PRAGMA user_version=1;") &&
          hv.exec("COMMIT");
      if (!ok) {
        std::string why = sqlite3_errmsg(hv.db);
        hv.exec("ROLLBACK");
        return failOpen(hv, ERROR_CANTWRITE, why);
      }
      appId = kAppId;
    } else {
      hv.exec("COMMIT");
    }
  }
  if (appId != kAppId) return failOpen(hv, ERROR_BADDB, "the file is a database of something else; it was left unchanged");
  pragmaInt("PRAGMA user_version", version);
  if (version != kSchema) return failOpen(hv, ERROR_BADDB, "unknown hive version " + std::to_string(version));
  {
    sqlite3_stmt* s = nullptr;
    // Stays "?" if the check cannot run, which counts as damage. The check runs once per
    // connection, as later calls return early with the open hive.
    std::string result = "?";
    if (sqlite3_prepare_v2(hv.db, "PRAGMA quick_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    if (result != "ok") return failOpen(hv, ERROR_REGISTRY_CORRUPT, "the hive is damaged (" + result + "); it was left unchanged");
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(hv.db, "PRAGMA journal_mode=WAL", -1, &s, nullptr) == SQLITE_OK) sqlite3_step(s);
  sqlite3_finalize(s);
  hv.exec("PRAGMA synchronous=NORMAL");
  out = &hv;
  return ERROR_SUCCESS;
}

// A key of one hive.
struct Node {
  // Index into hives; with id it names a key without its path, so the node says nothing about
  // whether the key still exists.
  int hive;
  sqlite3_int64 id;
};

// An open key: one node, or for HKEY_CLASSES_ROOT up to two, the user's first.
struct KeyHandle {
  bool classes = false;
  std::vector<Node> nodes;
};

std::map<std::uintptr_t, KeyHandle> handles;
// Counts up and numbers are not given back on close, so a closed handle misses the table instead
// of reaching a newer key.
std::uintptr_t nextHandle = 1;

// Splits a key path into its names; empty parts (doubled or outer backslashes) are skipped.
LONG splitPath(LPCSTR path, std::vector<std::string>& parts) {
  parts.clear();
  if (!path) return ERROR_SUCCESS;
  std::string cur;
  for (const char* p = path;; ++p) {
    // The terminator is treated like a separator so that the last name is stored too.
    if (*p == '\\' || *p == '\0') {
      if (!cur.empty()) {
        if (cur.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
        parts.push_back(cur);
      }
      cur.clear();
      if (!*p) break;
    } else {
      cur += *p;
    }
  }
  return ERROR_SUCCESS;
}

// The parent comes by value, so callers may pass the same variable as parent and as id and step
// down a path with it. On failure id is left as it was.
LONG childId(Hive* hv, sqlite3_int64 parent, const std::string& name, sqlite3_int64& id) {
  Stmt s = hv->prepare("SELECT id FROM keys WHERE parent=?1 AND fold=?2");
  if (!s) return ERROR_REGISTRY_IO_FAILED;
  s.bind(1, parent).text(2, fold(name));
  const int rc = s.step();
  if (rc == SQLITE_ROW) {
    id = s.i64(0);
    return ERROR_SUCCESS;
  }
  return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : sqliteError(hv, rc);
}

bool keyExists(Hive* hv, sqlite3_int64 id) {
  Stmt s = hv->prepare("SELECT 1 FROM keys WHERE id=?1");
  if (!s) return false;
  s.bind(1, id);
  return s.step() == SQLITE_ROW;
}

// With count 0 this returns from without checking that the key still exists; openKey makes that
// check itself.
LONG walk(int h, sqlite3_int64 from, const std::vector<std::string>& parts, size_t count, sqlite3_int64& id) {
  Hive* hv = nullptr;
  if (LONG rc = openHive(h, hv)) return rc;
  id = from;
  for (size_t i = 0; i < count; ++i)
    if (LONG rc = childId(hv, id, parts[i], id)) return rc;
  return ERROR_SUCCESS;
}

// Creates the missing keys of a path below a node, in one transaction.
LONG createPath(int h, sqlite3_int64 from, const std::vector<std::string>& parts, sqlite3_int64& id, bool& created) {
  Hive* hv = nullptr;
  if (LONG rc = openHive(h, hv)) return rc;
  created = false;
  // Takes the write lock before looking anything up, so no other process can add or delete a key
  // between a lookup and its insert.
  if (!hv->exec("BEGIN IMMEDIATE")) return sqliteError(hv, sqlite3_errcode(hv->db));
  id = from;
  // The starting id comes from a handle and its key may have been deleted since.
  LONG result = keyExists(hv, from) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
  for (size_t i = 0; result == ERROR_SUCCESS && i < parts.size(); ++i) {
    LONG rc = childId(hv, id, parts[i], id);
    if (rc == ERROR_FILE_NOT_FOUND) {
      Stmt s = hv->prepare("INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
      if (!s) {
        result = ERROR_REGISTRY_IO_FAILED;
        break;
      }
      s.bind(1, id).text(2, parts[i]).text(3, fold(parts[i]));
      const int st = s.step();
      if (st != SQLITE_DONE) {
        result = sqliteError(hv, st);
        break;
      }
      id = sqlite3_last_insert_rowid(hv->db);
      created = true;
    } else if (rc) {
      result = rc;
    }
  }
  if (result == ERROR_SUCCESS && hv->exec("COMMIT")) return ERROR_SUCCESS;
  // The error code is read before ROLLBACK, which would replace it. After a failure id and created
  // may describe rows that were rolled back, so callers must ignore them.
  if (result == ERROR_SUCCESS) result = sqliteError(hv, sqlite3_errcode(hv->db));
  hv->exec("ROLLBACK");
  return result;
}

const std::vector<std::string> kClassesPath{"Software", "Classes"};

// Resolves a handle (predefined or opened) to its key.
LONG resolve(HKEY hKey, KeyHandle& out) {
  const auto n = NumberFromHandle(hKey);
  out = KeyHandle{};
  if (n == 0x80000001u) {
    out.nodes.push_back({kUser, kRootId});
    return ERROR_SUCCESS;
  }
  if (n == 0x80000002u) {
    out.nodes.push_back({kMachine, kRootId});
    return ERROR_SUCCESS;
  }
  // Looked up afresh at each use, so Software\Classes created later is found. With no such key in
  // either hive this succeeds with no nodes, a case callers must handle.
  if (n == 0x80000000u) {
    out.classes = true;
    for (int h : {kUser, kMachine}) {
      sqlite3_int64 id;
      LONG rc = walk(h, kRootId, kClassesPath, kClassesPath.size(), id);
      if (rc == ERROR_SUCCESS) out.nodes.push_back({h, id});
      else if (rc != ERROR_FILE_NOT_FOUND) return rc;
    }
    return ERROR_SUCCESS;
  }
  auto it = handles.find(n);
  if (it == handles.end()) return ERROR_INVALID_HANDLE;
  out = it->second;
  return ERROR_SUCCESS;
}

HKEY newHandle(KeyHandle k) {
  const auto n = nextHandle++;
  handles.emplace(n, std::move(k));
  return HandleFromNumber<HKEY>(n);
}

LONG hiveOf(const Node& node, Hive*& hv) { return openHive(node.hive, hv); }

// Keeps the nodes where the path exists, in the base's order, so a classes key may end up with one
// or two. Errors other than "not found" are returned only if no node could be opened.
LONG openKey(HKEY hKey, LPCSTR sub, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyHandle base;
  if (LONG rc = resolve(hKey, base)) return rc;
  std::vector<std::string> parts;
  if (LONG rc = splitPath(sub, parts)) return rc;
  KeyHandle k;
  k.classes = base.classes;
  LONG last = ERROR_FILE_NOT_FOUND;
  for (const auto& node : base.nodes) {
    sqlite3_int64 id;
    LONG rc = walk(node.hive, node.id, parts, parts.size(), id);
    // An empty path made walk succeed without a lookup, so a handle to a deleted key is caught
    // here.
    if (rc == ERROR_SUCCESS && parts.empty()) {
      Hive* hv = nullptr;
      openHive(node.hive, hv);
      if (!keyExists(hv, id)) rc = ERROR_KEY_DELETED;
    }
    if (rc == ERROR_SUCCESS) k.nodes.push_back({node.hive, id});
    else if (rc != ERROR_FILE_NOT_FOUND) last = rc;
  }
  if (k.nodes.empty()) return last;
  *result = newHandle(std::move(k));
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
  std::lock_guard lock(regMutex);
  return openKey(hKey, lpSubKey, phkResult);
}

LONG RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return RegOpenKeyEx(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                    PHKEY phkResult, LPDWORD lpdwDisposition) {
  std::lock_guard lock(regMutex);
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  // An existing key is opened without taking the write lock; only a clear "not found" leads on to
  // creation.
  LONG rc = openKey(hKey, lpSubKey, phkResult);
  if (rc == ERROR_SUCCESS) {
    if (lpdwDisposition) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
    return rc;
  }
  if (rc != ERROR_FILE_NOT_FOUND) return rc;
  KeyHandle base;
  if ((rc = resolve(hKey, base))) return rc;
  std::vector<std::string> parts;
  if ((rc = splitPath(lpSubKey, parts))) return rc;
  Node at;
  if (base.classes && base.nodes.empty()) {
    // Classes root that exists in neither hive: new classes go to the machine hive.
    at = {kMachine, kRootId};
    // Creating ".txt" here therefore makes Software, Classes and .txt below the machine root, as
    // far as they are missing.
    parts.insert(parts.begin(), kClassesPath.begin(), kClassesPath.end());
  } else {
    if (base.nodes.empty()) return ERROR_KEY_DELETED;
    // Nodes run user first, so with both present the new key goes to the machine hive; with one,
    // it goes there.
    at = base.nodes.back();
  }
  sqlite3_int64 id;
  bool created = false;
  if ((rc = createPath(at.hive, at.id, parts, id, created))) return rc;
  KeyHandle k;
  k.classes = base.classes;
  k.nodes.push_back({at.hive, id});
  *phkResult = newHandle(std::move(k));
  // created can be false even here, when another process made the key after openKey had missed it.
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return RegCreateKeyEx(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, phkResult,
                        nullptr);
}

LONG RegCloseKey(HKEY hKey) {
  std::lock_guard lock(regMutex);
  const auto n = NumberFromHandle(hKey);
  // Predefined keys have no table entry, so closing them succeeds and changes nothing.
  if (n >= 0x80000000u && n <= 0x80000002u) return ERROR_SUCCESS;
  return handles.erase(n) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY hKey) {
  std::lock_guard lock(regMutex);
  KeyHandle k;
  // Only checks that the handle resolves.
  return resolve(hKey, k);  // every write is committed when it returns
}

namespace {

// A null name means the unnamed default value, stored under the empty name.
std::string valueName(LPCSTR name) { return name ? std::string(name) : std::string(); }

// Looks a value up in the handle's nodes, the first that has it.
LONG findValue(const KeyHandle& k, const std::string& name, DWORD& type, std::string& data) {
  LONG result = ERROR_FILE_NOT_FOUND;
  for (const auto& node : k.nodes) {
    Hive* hv = nullptr;
    if (LONG rc = hiveOf(node, hv)) return rc;
    Stmt s = hv->prepare("SELECT type, data FROM vals WHERE key=?1 AND fold=?2");
    if (!s) return ERROR_REGISTRY_IO_FAILED;
    s.bind(1, node.id).text(2, fold(name));
    const int rc = s.step();
    if (rc == SQLITE_ROW) {
      type = static_cast<DWORD>(s.i64(0));
      data = s.str(1);
      return ERROR_SUCCESS;
    }
    if (rc != SQLITE_DONE) return sqliteError(hv, rc);
    // Distinguishes a missing value from a missing key, but the search goes on, since a later node
    // may still have the value.
    if (!keyExists(hv, node.id) && result == ERROR_FILE_NOT_FOUND) result = ERROR_KEY_DELETED;
  }
  return result;
}

LONG copyOut(const std::string& data, LPBYTE out, LPDWORD cb) {
  if (!cb) return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const DWORD have = *cb;
  *cb = static_cast<DWORD>(data.size());
  if (!out) return ERROR_SUCCESS;
  if (have < data.size()) return ERROR_MORE_DATA;
  if (!data.empty()) std::memcpy(out, data.data(), data.size());
  return ERROR_SUCCESS;
}

LONG copyName(const std::string& name, LPSTR out, LPDWORD cch) {
  if (!out || !cch) return ERROR_INVALID_PARAMETER;
  // The count includes the terminator on entry but not on return: "Run" needs 4 and reports 3.
  // Unlike copyOut, a short buffer leaves the count unchanged.
  if (*cch < name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(out, name.data(), name.size());
  out[name.size()] = '\0';
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Subkey names of an open key, in case-folded order; merged without repeats for
// the classes view.
LONG subkeyAt(const KeyHandle& k, DWORD index, std::string& name) {
  if (k.nodes.size() == 1) {
    Hive* hv = nullptr;
    if (LONG rc = hiveOf(k.nodes[0], hv)) return rc;
    // The position is worked out anew at each call, so deleting a subkey during an enumeration
    // moves the later ones down by one.
    Stmt s = hv->prepare("SELECT name FROM keys WHERE parent=?1 ORDER BY fold LIMIT 1 OFFSET ?2");
    if (!s) return ERROR_REGISTRY_IO_FAILED;
    s.bind(1, k.nodes[0].id).bind(2, index);
    const int rc = s.step();
    if (rc == SQLITE_ROW) {
      name = s.str(0);
      return ERROR_SUCCESS;
    }
    if (rc != SQLITE_DONE) return sqliteError(hv, rc);
    return keyExists(hv, k.nodes[0].id) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
  }
  // Keyed by folded name, which gives the same byte order as the query above. emplace keeps the
  // first entry, so the user's spelling wins over the machine's. With no nodes the map stays empty
  // and index 0 already ends the enumeration.
  std::map<std::string, std::string> all;
  for (const auto& node : k.nodes) {
    Hive* hv = nullptr;
    if (LONG rc = hiveOf(node, hv)) return rc;
    Stmt s = hv->prepare("SELECT name, fold FROM keys WHERE parent=?1");
    if (!s) return ERROR_REGISTRY_IO_FAILED;
    s.bind(1, node.id);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) all.emplace(s.str(1), s.str(0));
    if (rc != SQLITE_DONE) return sqliteError(hv, rc);
  }
  if (index >= all.size()) return ERROR_NO_MORE_ITEMS;
  name = std::next(all.begin(), index)->second;
  return ERROR_SUCCESS;
}

struct ValueRow {
  std::string name;
  DWORD type;
  std::string data;
};

LONG valueAt(const KeyHandle& k, DWORD index, ValueRow& row) {
  if (k.nodes.size() == 1) {
    Hive* hv = nullptr;
    if (LONG rc = hiveOf(k.nodes[0], hv)) return rc;
    // Values come in the order they were first written; overwriting one keeps its row and so its
    // place.
    Stmt s = hv->prepare("SELECT name, type, data FROM vals WHERE key=?1 ORDER BY rowid LIMIT 1 OFFSET ?2");
    if (!s) return ERROR_REGISTRY_IO_FAILED;
    s.bind(1, k.nodes[0].id).bind(2, index);
    const int rc = s.step();
    if (rc == SQLITE_ROW) {
      row = {s.str(0), static_cast<DWORD>(s.i64(1)), s.str(2)};
      return ERROR_SUCCESS;
    }
    if (rc != SQLITE_DONE) return sqliteError(hv, rc);
    return keyExists(hv, k.nodes[0].id) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
  }
  // User values come first, then machine values whose folded names are new: A, B and b, C give A,
  // B, C.
  std::vector<ValueRow> rows;
  std::vector<std::string> seen;
  for (const auto& node : k.nodes) {
    Hive* hv = nullptr;
    if (LONG rc = hiveOf(node, hv)) return rc;
    Stmt s = hv->prepare("SELECT name, type, data, fold FROM vals WHERE key=?1 ORDER BY rowid");
    if (!s) return ERROR_REGISTRY_IO_FAILED;
    s.bind(1, node.id);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
      std::string f = s.str(3);
      if (std::find(seen.begin(), seen.end(), f) != seen.end()) continue;
      seen.push_back(f);
      rows.push_back({s.str(0), static_cast<DWORD>(s.i64(1)), s.str(2)});
    }
    if (rc != SQLITE_DONE) return sqliteError(hv, rc);
  }
  if (index >= rows.size()) return ERROR_NO_MORE_ITEMS;
  row = rows[index];
  return ERROR_SUCCESS;
}

LONG deleteKey(HKEY hKey, LPCSTR lpSubKey, bool tree) {
  KeyHandle base;
  if (LONG rc = resolve(hKey, base)) return rc;
  std::vector<std::string> parts;
  if (LONG rc = splitPath(lpSubKey, parts)) return rc;
  if (parts.empty()) return ERROR_INVALID_PARAMETER;  // a key is deleted through its parent
  LONG result = ERROR_FILE_NOT_FOUND;
  // Deletes the key from each hive that has it. Each hive commits separately, so an error in the
  // second does not undo the first.
  for (const auto& node : base.nodes) {
    sqlite3_int64 id;
    LONG rc = walk(node.hive, node.id, parts, parts.size(), id);
    if (rc == ERROR_FILE_NOT_FOUND) continue;
    if (rc) return rc;
    Hive* hv = nullptr;
    if ((rc = hiveOf(node, hv))) return rc;
    // Holding the write lock keeps another process from adding a subkey between the check and the
    // delete.
    if (!hv->exec("BEGIN IMMEDIATE")) return sqliteError(hv, sqlite3_errcode(hv->db));
    bool hasChildren = false;
    {
      Stmt s = hv->prepare("SELECT 1 FROM keys WHERE parent=?1 LIMIT 1");
      if (s) {
        s.bind(1, id);
        hasChildren = s.step() == SQLITE_ROW;
      }
    }
    if (hasChildren && !tree) {
      hv->exec("ROLLBACK");
      return ERROR_ACCESS_DENIED;
    }
    // Declared outside the block so that the statement is reset before COMMIT while its result
    // stays available.
    int st;
    {
      Stmt s = hv->prepare("DELETE FROM keys WHERE id=?1");
      if (!s) {
        hv->exec("ROLLBACK");
        return ERROR_REGISTRY_IO_FAILED;
      }
      // Deleting this one row is enough: the cascade removes its values and the whole tree below
      // it.
      s.bind(1, id);
      st = s.step();
    }
    if (st != SQLITE_DONE || !hv->exec("COMMIT")) {
      const LONG err = sqliteError(hv, st != SQLITE_DONE ? st : sqlite3_errcode(hv->db));
      hv->exec("ROLLBACK");
      return err;
    }
    result = ERROR_SUCCESS;
  }
  return result;
}

}  // namespace

LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  std::lock_guard lock(regMutex);
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  KeyHandle k;
  if (LONG rc = resolve(hKey, k)) return rc;
  DWORD type = REG_NONE;
  std::string data;
  if (LONG rc = findValue(k, valueName(lpValueName), type, data)) return rc;
  // Set before the copy, so the caller learns the type even when the buffer is too small.
  if (lpType) *lpType = type;
  return copyOut(data, lpData, lpcbData);
}

LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  std::lock_guard lock(regMutex);
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  const std::string name = valueName(lpValueName);
  if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  KeyHandle k;
  if (LONG rc = resolve(hKey, k)) return rc;
  if (k.nodes.empty()) return ERROR_FILE_NOT_FOUND;
  // With both classes nodes present, values go to the user's key, whereas new subkeys go to the
  // machine's.
  const Node& node = k.nodes.front();
  Hive* hv = nullptr;
  if (LONG rc = hiveOf(node, hv)) return rc;
  // Setting "PATH" over an existing "Path" replaces type and data but keeps the old spelling.
  // Outside an explicit transaction the statement commits by itself.
  Stmt s = hv->prepare(
      "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
      " ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data");
  if (!s) return ERROR_REGISTRY_IO_FAILED;
  s.bind(1, node.id).text(2, name).text(3, fold(name)).bind(4, dwType).blob(5, lpData, cbData);
  const int rc = s.step();
  return rc == SQLITE_DONE ? ERROR_SUCCESS : sqliteError(hv, rc);
}

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                  LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  std::lock_guard lock(regMutex);
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  KeyHandle k;
  if (LONG rc = resolve(hKey, k)) return rc;
  std::string name;
  if (LONG rc = subkeyAt(k, dwIndex, name)) return rc;
  if (LONG rc = copyName(name, lpName, lpcchName)) return rc;
  // Keys have no stored class or write time, so these come back empty and zero. The terminator is
  // written only if there is room, which must be tested before the count is zeroed.
  if (lpClass && lpcchClass && *lpcchClass) *lpClass = '\0';
  if (lpcchClass) *lpcchClass = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LONG RegEnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  // cchName is a local copy, so the resulting length is not passed back.
  return RegEnumKeyEx(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                  LPBYTE lpData, LPDWORD lpcbData) {
  std::lock_guard lock(regMutex);
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  KeyHandle k;
  if (LONG rc = resolve(hKey, k)) return rc;
  ValueRow row;
  if (LONG rc = valueAt(k, dwIndex, row)) return rc;
  // Both copies run whatever the first returns, so the data size is reported even if the name does
  // not fit; the name's error takes precedence.
  const LONG nameRc = copyName(row.name, lpValueName, lpcchValueName);
  const LONG dataRc = copyOut(row.data, lpData, lpcbData);
  if (lpType) *lpType = row.type;
  return nameRc ? nameRc : dataRc;
}

LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey) {
  std::lock_guard lock(regMutex);
  return deleteKey(hKey, lpSubKey, false);
}

LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName) {
  std::lock_guard lock(regMutex);
  KeyHandle k;
  if (LONG rc = resolve(hKey, k)) return rc;
  const std::string f = fold(valueName(lpValueName));
  LONG result = ERROR_FILE_NOT_FOUND;
  for (const auto& node : k.nodes) {
    Hive* hv = nullptr;
    if (LONG rc = hiveOf(node, hv)) return rc;
    Stmt s = hv->prepare("DELETE FROM vals WHERE key=?1 AND fold=?2");
    if (!s) return ERROR_REGISTRY_IO_FAILED;
    s.bind(1, node.id).text(2, f);
    const int rc = s.step();
    if (rc != SQLITE_DONE) return sqliteError(hv, rc);
    // One hive having the value is enough for success. In the classes view it is removed from
    // both, or the machine's copy would show through.
    if (sqlite3_changes(hv->db) > 0) result = ERROR_SUCCESS;
  }
  return result;
}

namespace orlix {

std::string RegistryErrorText() {
  std::lock_guard lock(regMutex);
  return lastErrorText;
}

std::string RegistryHivePath(HKEY hive) {
  const auto n = NumberFromHandle(hive);
  // Any handle other than the machine root, the classes root included, gives the user hive's path.
  return ConfigDir() + "/" + hiveFile(n == 0x80000002u ? kMachine : kUser);
}

LONG RegDeleteTree(HKEY hKey, LPCSTR lpSubKey) {
  std::lock_guard lock(regMutex);
  return deleteKey(hKey, lpSubKey, true);
}

// Open handles stay usable, since they hold only ids; the next call that needs a hive opens and
// checks it again.
void RegistryReset() {
  std::lock_guard lock(regMutex);
  for (auto& hv : hives) hv.close();
}

}  // namespace orlix
