// Where the console's ODBC data sources are defined.
//
// User data sources live in "odbc.ini" in the console's configuration folder
// (under ORLIX_HOME when that is set), so tests and users never share one. An
// ODBCINI set in the environment before the first connection wins.
#pragma once

#include <map>
#include <string>

namespace orlix::db {

// The user data-source file in force; points the driver manager at it.
std::string UseUserDsnFile();

// Key/value pairs of one data-source section.
using DsnSettings = std::map<std::string, std::string>;

// Reads the section [dsn] of an odbc.ini file. FALSE when file or section is missing.
bool ReadDsnSection(const std::string& file, const std::string& dsn, DsnSettings& out);

// Replaces (or adds) the section [dsn], keeping every other section as it stands.
// The file is rewritten atomically and kept private to the user (0600).
bool WriteDsnSection(const std::string& file, const std::string& dsn, const DsnSettings& settings,
                     std::string& error);

// For a "DSN=name;..." connect string whose data source stands in the user
// file: the same connection as "DRIVER=...;key=value;..." taken from that
// section (the driver manager reads odbc.ini only once per process, so a data
// source written later is reached this way). Empty when there is no such section.
std::string DirectConnectString(const std::string& connect);

// The database file that a "DSN=name;..." connect string names, for a data
// source of a file driver (SQLite) in the user file, read from that file now.
struct DsnFile {
  bool isFile = false;   // the data source names a database file
  std::string path;
  bool exists = false;   // the path names a file now
  unsigned long long device = 0, inode = 0;
  bool SameFile(const DsnFile& other) const {
    return exists && other.exists && device == other.device && inode == other.inode;
  }
};
DsnFile DsnDatabaseFile(const std::string& connect);

}  // namespace orlix::db
