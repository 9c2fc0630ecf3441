/*
 * Keeps ODBC data-source definitions in an ini file and finds them again. UseUserDsnFile settles
 * which file is in force and names it in ODBCINI, so the driver manager and this code read the
 * same one. ReadDsnSection and WriteDsnSection read and replace one bracketed section of that
 * file, while DsnDatabaseFile follows a connection string through its DSN to the SQLite file
 * behind it.
 */
#include "database/odbc_config.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "win32/paths.h"

namespace orlix::db {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Ignores case, so [Main] and [MAIN] are one section. The casts matter: tolower is undefined for
// negative char values.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// "[name]" -> name; empty when the line is no section header.
std::string SectionName(const std::string& line) {
  std::string t = Trim(line);
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return Trim(t.substr(1, t.size() - 2));
  return {};
}

}  // namespace

std::string UseUserDsnFile() {
  // Captured once: an ODBCINI given to the process is the user's choice; our
  // own setting follows ORLIX_HOME, which tests change between runs.
  static const std::string given = [] {
    // Runs on the first call, before the setenv below, so our own value is not mistaken for one
    // the user gave.
    const char* v = std::getenv("ODBCINI");
    return std::string(v ? v : "");
  }();
  if (!given.empty()) return given;
  std::string dir = ConfigDir();
  EnsurePrivateDir(dir);
  std::string file = dir + "/odbc.ini";
  // Set only when it changes: connections open on other threads too, and
  // they read the environment.
  const char* now = std::getenv("ODBCINI");
  if (!now || file != now) setenv("ODBCINI", file.c_str(), 1);
  return file;
}

// Returns true once a matching header is seen, even with no settings under it. It adds to out
// without clearing it, and a repeated key takes the last value.
bool ReadDsnSection(const std::string& file, const std::string& dsn, DsnSettings& out) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  bool inside = false, found = false;
  while (std::getline(in, line)) {
    std::string name = SectionName(line);
    if (!name.empty()) {
      inside = SameName(name, dsn);
      found = found || inside;
      continue;
    }
    if (!inside) continue;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    // Splits at the first '=', so "Database=/a=b" gives the value "/a=b".
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    out[Trim(t.substr(0, eq))] = Trim(t.substr(eq + 1));
  }
  return found;
}

// Rebuilds the whole file in memory: other sections are kept line by line and the new one goes
// last. Comments inside the replaced section are lost with it.
bool WriteDsnSection(const std::string& file, const std::string& dsn, const DsnSettings& settings,
                     std::string& error) {
  for (const auto& [k, v] : settings) {
    // A line break would start a new entry. Brackets in a key could forge a header: key "[a" with
    // value "b]" would read back as the section "a=b".
    if (k.find_first_of("=\n\r[]") != std::string::npos || v.find_first_of("\n\r") != std::string::npos) {
      error = "invalid data-source setting \"" + k + "\"";
      return false;
    }
  }
  if (dsn.find_first_of("[]\n\r") != std::string::npos) {
    error = "invalid data-source name";
    return false;
  }

  std::vector<std::string> kept;
  {
    std::ifstream in(file);
    std::string line;
    bool skipping = false;
    // A file that does not exist yet leaves kept empty, and the section becomes its first content.
    while (in && std::getline(in, line)) {
      std::string name = SectionName(line);
      if (!name.empty()) skipping = SameName(name, dsn);
      if (!skipping) kept.push_back(line);
    }
  }
  while (!kept.empty() && Trim(kept.back()).empty()) kept.pop_back();

  std::ostringstream text;
  for (const auto& l : kept) text << l << '\n';
  // Trailing blank lines were dropped above, so repeated writes do not pile them up.
  if (!kept.empty()) text << '\n';
  text << '[' << dsn << "]\n";
  // Driver first: the driver manager reads it to pick the library.
  if (auto it = settings.find("Driver"); it != settings.end()) text << "Driver=" << it->second << '\n';
  for (const auto& [k, v] : settings)
    if (k != "Driver") text << k << '=' << v << '\n';

  // Lies beside the target so that rename stays within one filesystem and swaps the file in one
  // step; the pid keeps processes apart.
  std::string tmp = file + ".tmp" + std::to_string(getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write " + tmp + ": " + std::strerror(errno);
    return false;
  }
  const std::string data = text.str();
  bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  // Synced before the rename, so that after a crash the final name does not point at data that
  // never reached the disk.
  ok = (::fsync(fd) == 0) && ok;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
    error = "cannot write " + file + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

DsnFile DsnDatabaseFile(const std::string& connect) {
  DsnFile out;
  std::string dsn;
  size_t start = 0;
  while (start < connect.size()) {
    size_t semi = connect.find(';', start);
    std::string part = Trim(connect.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    start = semi == std::string::npos ? connect.size() : semi + 1;
    // The last DSN= part wins, and an empty one is passed over: "UID=a;DSN=Main" gives "Main".
    if (part.size() > 4 && strncasecmp(part.c_str(), "DSN=", 4) == 0) dsn = part.substr(4);
  }
  DsnSettings settings;
  if (dsn.empty() || !ReadDsnSection(UseUserDsnFile(), dsn, settings)) return out;
  std::string driver;
  for (const auto& [key, value] : settings) {
    if (SameName(key, "Driver")) driver = value;
    if (SameName(key, "Database")) out.path = value;
  }
  for (auto& c : driver) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A substring test on the lowercased driver, so a name or a library path will do. path may be
  // filled for other drivers too; isFile is what tells them apart.
  if (driver.find("sqlite") == std::string::npos || out.path.empty()) return out;
  out.isFile = true;
  struct stat st {};
  // A database not created yet still counts as a file, only without exists. Device and inode
  // identify the file however its path is spelled.
  if (::stat(out.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    out.exists = true;
    out.device = static_cast<unsigned long long>(st.st_dev);
    out.inode = static_cast<unsigned long long>(st.st_ino);
  }
  return out;
}

}  // namespace orlix::db
