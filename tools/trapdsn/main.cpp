// orlix-trapdsn: sets up the console's trap log data source.
//
// By default it writes the user data source "Velkora Orlix Traps" on the SQLite
// ODBC driver (a database file in the console's data folder, WAL journal) and
// creates the [Traps] table in it. With --postgresql it points the data source
// at a PostgreSQL database instead, which several consoles can share.
// --check only reports whether the data source and its table can be used.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <odbcinst.h>

#include "database/database.h"
#include "database/odbc_config.h"
#include "win32/paths.h"

namespace {

// Used in both modes when --dsn is absent. The help text spells the same name out literally, so
// the two have to be changed together.
const char* const kDefaultDsn = "Velkora Orlix Traps";

void Usage() {
  std::fputs(
      "usage: orlix-trapdsn [--check] [--dsn NAME]\n"
      "       orlix-trapdsn [--sqlite] [--file DATABASE] [--driver DRIVER] [--dsn NAME]\n"
      "       orlix-trapdsn --postgresql [--host HOST] [--port PORT] [--dbname NAME]\n"
      "                     [--user USER] [--driver DRIVER] [--dsn NAME]\n"
      "\n"
      "Writes the user data source (default \"Velkora Orlix Traps\") into odbc.ini in\n"
      "the console's configuration folder and creates its [Traps] table when missing.\n"
      "  --sqlite      SQLite database file, WAL journal (the default; file defaults to\n"
      "                traps.db in the console's data folder)\n"
      "  --postgresql  a PostgreSQL database through psqlODBC, shared by several consoles;\n"
      "                no password is written: libpq reads it from ~/.pgpass\n"
      "  --check       exit 0 when the data source exists and its table can be read\n",
      stderr);
}

// Looks the name up, ignoring case, in the driver manager's list. A failed query counts as not
// installed, which sends PickDriver on to the library paths.
bool DriverInstalled(const std::string& name) {
  std::vector<char> buf(8192);
  WORD used = 0;
  if (!SQLGetInstalledDrivers(buf.data(), static_cast<WORD>(buf.size()), &used)) return false;
  // The list is a run of NUL-terminated names closed by an empty one. For "SQLite3" the step is 7
  // + 1 = 8 bytes, landing on the next name or on the closing NUL. The buffer starts zeroed, so an
  // empty list ends the loop at once.
  for (const char* p = buf.data(); *p; p += std::strlen(p) + 1)
    if (strcasecmp(p, name.c_str()) == 0) return true;
  return false;
}

// The registered driver name when there is one, else the library itself.
std::string PickDriver(const std::string& name, const std::string& library) {
  if (DriverInstalled(name)) return name;
  // The first readable copy wins, so the order of the directories matters.
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc/", "/usr/lib/aarch64-linux-gnu/odbc/", "/usr/lib/odbc/"}) {
    std::string path = std::string(dir) + library;
    if (access(path.c_str(), R_OK) == 0) return path;
  }
  // With nothing found the name is still returned: the section gets written, and a driver that
  // cannot be loaded shows up when main opens the data source.
  return name;
}

// The condition matches no row, so the probe tests the table, its ID column and the right to read
// them without fetching any of the log.
bool TableReadable(CDatabase& db) { return db.ExecuteSQL("SELECT [ID] FROM [Traps] WHERE 1 = 0") != 0; }

// Goes from the cheapest test to the fullest: section present, connection opens, table readable.
// Each failure has its own message, and all of them return 1.
int Check(const std::string& dsn) {
  std::string file = orlix::db::UseUserDsnFile();
  orlix::db::DsnSettings settings;
  // Only the presence of the section matters here; the settings read are not examined. Testing it
  // first lets the message name the file instead of repeating a driver error.
  if (!orlix::db::ReadDsnSection(file, dsn, settings)) {
    std::fprintf(stderr, "orlix-trapdsn: data source \"%s\" is not defined in %s\n", dsn.c_str(), file.c_str());
    return 1;
  }
  CDatabase db;
  if (!db.OpenEx(("ODBC;DSN=" + dsn).c_str(), 0)) {
    std::fprintf(stderr, "orlix-trapdsn: %s\n", db.GetLastError().c_str());
    return 1;
  }
  if (!TableReadable(db)) {
    std::fprintf(stderr, "orlix-trapdsn: the [Traps] table cannot be read: %s\n", db.GetLastError().c_str());
    return 1;
  }
  std::printf("data source \"%s\" (%s) is ready\n", dsn.c_str(), db.GetDatabaseName().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dsn = kDefaultDsn, kind = "sqlite", file, driver, host = "127.0.0.1", port = "5432", dbname = "orlix",
              user;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value. It captures i by reference and advances it,
    // so in "--port 5433" the loop never sees 5433 as an option. A value that begins with dashes
    // is taken as it stands.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "orlix-trapdsn: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      into = argv[++i];
    };
    if (a == "--check") check = true;
    else if (a == "--sqlite") kind = "sqlite";
    else if (a == "--postgresql") kind = "postgresql";
    else if (a == "--dsn") value(dsn);
    else if (a == "--file") value(file);
    else if (a == "--driver") value(driver);
    else if (a == "--host") value(host);
    else if (a == "--port") value(port);
    else if (a == "--dbname") value(dbname);
    else if (a == "--user") value(user);
    else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else {
      std::fprintf(stderr, "orlix-trapdsn: unknown argument \"%s\"\n", a.c_str());
      Usage();
      return 2;
    }
  }
  // Runs after the whole command line is parsed, so a bad argument still exits with 2. It leaves
  // before anything is written, and of the other options only --dsn has an effect.
  if (check) return Check(dsn);

  orlix::db::DsnSettings s;
  // Each branch supplies its own statement because the two databases declare a self-numbering key
  // differently; the remaining columns must stay the same in both.
  const char* ddl = nullptr;
  if (kind == "sqlite") {
    // Only the default location has its folder created; a path given with --file is used
    // unchanged.
    if (file.empty()) {
      std::string dir = orlix::DataDir();
      if (!orlix::EnsurePrivateDir(dir)) {
        std::fprintf(stderr, "orlix-trapdsn: cannot create %s\n", dir.c_str());
        return 1;
      }
      file = dir + "/traps.db";
    }
    // An explicit --driver skips the search and is written as given.
    s["Driver"] = driver.empty() ? PickDriver("SQLite3", "libsqlite3odbc.so") : driver;
    s["Description"] = "Orlix trap log (SQLite)";
    s["Database"] = file;
    // In WAL mode readers can go on while a trap is being written.
    s["JournalMode"] = "WAL";
    // With WAL, NORMAL syncs less often: a power cut may lose the latest commits but does not
    // corrupt the database.
    s["SyncPragma"] = "NORMAL";
    s["Timeout"] = "5000";  // ms to wait for another writer
    ddl =
        "CREATE TABLE IF NOT EXISTS [Traps] ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [SeverityType] INTEGER, "
        "[ServerTime] TIMESTAMP, [Server] VARCHAR(255), [Event] VARCHAR(255), [RecordNumber] INTEGER)";
  } else {
    s["Driver"] = driver.empty() ? PickDriver("PostgreSQL ANSI", "psqlodbca.so") : driver;
    s["Description"] = "Orlix trap log (PostgreSQL)";
    s["Servername"] = host;
    s["Port"] = port;
    s["Database"] = dbname;
    if (!user.empty()) s["Username"] = user;
    // The console's text is 8-bit Latin-1: every byte is a valid character there.
    s["ConnSettings"] = "SET client_encoding TO 'LATIN1'";
    ddl =
        "CREATE TABLE IF NOT EXISTS [Traps] ([ID] SERIAL PRIMARY KEY, [SeverityType] INTEGER, "
        "[ServerTime] TIMESTAMP, [Server] VARCHAR(255), [Event] VARCHAR(255), [RecordNumber] INTEGER)";
  }

  std::string ini = orlix::db::UseUserDsnFile(), error;
  // Must come before the open below, whose connection string carries just the data source name.
  if (!orlix::db::WriteDsnSection(ini, dsn, s, error)) {
    std::fprintf(stderr, "orlix-trapdsn: %s\n", error.c_str());
    return 1;
  }
  CDatabase db;
  // The section stays in place if this fails, so the message reports both the write and the error.
  if (!db.OpenEx(("ODBC;DSN=" + dsn).c_str(), 0)) {
    std::fprintf(stderr, "orlix-trapdsn: data source written to %s, but: %s\n", ini.c_str(),
                 db.GetLastError().c_str());
    return 1;
  }
  // The table is created only when the probe fails, so an account that may read an existing table
  // needs no right to create one.
  if (!TableReadable(db) && !db.ExecuteSQL(ddl)) {
    std::fprintf(stderr, "orlix-trapdsn: cannot create the [Traps] table: %s\n", db.GetLastError().c_str());
    return 1;
  }
  // Done last, once the database has been opened and its table is there, so that the file exists.
  // It limits reading and writing to the owner.
  if (kind == "sqlite") chmod(file.c_str(), 0600);
  std::printf("data source \"%s\" written to %s (%s)\n", dsn.c_str(), ini.c_str(), db.GetDatabaseName().c_str());
  return 0;
}
