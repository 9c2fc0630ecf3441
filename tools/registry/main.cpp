// orlix-reg: inspect and edit the registry hives as .reg text.
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "registry/regfile.h"
#include "registry/registry.h"

namespace {

// Maps four subcommands onto the registry library: main picks the handler from the first argument,
// and the handler checks its arguments, does the work and returns the exit status. Success is 0, a
// failed operation 1, and bad usage, an unknown root or unreadable DATA 2. Export and import move
// whole .reg texts, while get and set open one key and convert a single value to or from the same
// notation. splitKey and fail serve the handlers and print their own messages.
int usage() {
  std::cerr << "usage:\n"
               "  orlix-reg export [ROOT\\KEY] [FILE]      write the key (default: both hives) as .reg text\n"
               "  orlix-reg import FILE                    apply a .reg file (nothing changes if any line is bad)\n"
               "  orlix-reg get ROOT\\KEY [NAME]            print one value (default value without NAME)\n"
               "  orlix-reg set ROOT\\KEY NAME DATA         set one value; DATA in .reg form:\n"
               "                                           '\"text\"', dword:0000003c, hex:01,02, hex(N):..\n"
               "ROOT is HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT or HKCU, HKLM, HKCR.\n";
  return 2;
}

// Splits at the first backslash: HKCU\Software\X gives the root HKCU and the path Software\X. A
// root alone gives an empty path, meaning the root itself.
bool splitKey(const std::string& full, HKEY& root, std::string& path) {
  const auto slash = full.find('\\');
  if (!orlix::ParseRootName(full.substr(0, slash), root)) {
    std::cerr << "orlix-reg: unknown root in \"" << full << "\"\n";
    return false;
  }
  path = slash == std::string::npos ? "" : full.substr(slash + 1);
  return true;
}

// Spells out the not-found code, shows others as numbers, and adds the library's own detail if
// there is one.
int fail(const std::string& what, LONG rc) {
  std::string why = rc == ERROR_FILE_NOT_FOUND ? "not found" : "error " + std::to_string(rc);
  const std::string detail = orlix::RegistryErrorText();
  std::cerr << "orlix-reg: " << what << ": " << why << (detail.empty() ? "" : " (" + detail + ")") << "\n";
  return 1;
}

int doExport(int argc, char** argv) {
  std::string key = argc > 2 ? argv[2] : "";
  std::ofstream file;
  std::ostream* out = &std::cout;
  if (argc > 3) {
    // Binary mode leaves line ends as the exporter wrote them.
    file.open(argv[3], std::ios::binary | std::ios::trunc);
    if (!file) {
      std::cerr << "orlix-reg: cannot write " << argv[3] << "\n";
      return 1;
    }
    out = &file;
  }
  std::string error;
  if (key.empty()) {
    if (!orlix::ExportRegFile(HKEY_CURRENT_USER, "", *out, &error)) goto failed;
    // The second hive's text carries no header of its own.
    std::ostringstream machine;
    // Collected in memory first so that its ten-character header can be cut off; this relies on
    // the export starting with exactly that text.
    if (!orlix::ExportRegFile(HKEY_LOCAL_MACHINE, "", machine, &error)) goto failed;
    *out << machine.str().substr(std::strlen("REGEDIT4\n\n"));
    return 0;
  }
  {
    // These live in a block of their own because a goto may not jump over the construction of path
    // in the same scope.
    HKEY root;
    std::string path;
    if (!splitKey(key, root, path)) return 2;
    if (orlix::ExportRegFile(root, path, *out, &error)) return 0;
  }
// Reached by the jumps above and by falling through when exporting a single key fails.
failed:
  std::cerr << "orlix-reg: " << error << "\n";
  return 1;
}

int doImport(int argc, char** argv) {
  if (argc != 3) return usage();
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "orlix-reg: cannot read " << argv[2] << "\n";
    return 1;
  }
  std::string error;
  if (!orlix::ImportRegFile(in, &error)) {
    std::cerr << "orlix-reg: " << argv[2] << ": " << error << "\n";
    return 1;
  }
  return 0;
}

int doGet(int argc, char** argv) {
  if (argc != 3 && argc != 4) return usage();
  HKEY root, key;
  std::string path;
  if (!splitKey(argv[2], root, path)) return 2;
  // An empty name selects the key's default value.
  const char* name = argc == 4 ? argv[3] : "";
  if (LONG rc = RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key)) return fail(argv[2], rc);
  DWORD type = 0, size = 0;
  // The first query has no buffer and yields the size; the second fills a string of that length.
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size);
  std::string data(size, '\0');
  if (rc == ERROR_SUCCESS) rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
  // Closed before rc is looked at, so a failed query releases the key as well.
  RegCloseKey(key);
  if (rc) return fail(std::string(argv[2]) + " value \"" + name + "\"", rc);
  data.resize(size);
  std::cout << orlix::FormatRegValue(type, data) << "\n";
  return 0;
}

int doSet(int argc, char** argv) {
  if (argc != 5) return usage();
  HKEY root, key;
  std::string path, data, error;
  DWORD type;
  if (!splitKey(argv[2], root, path)) return 2;
  // Parsed before the key is opened, so bad DATA does not leave a new, empty key behind.
  if (!orlix::ParseRegValue(argv[4], type, data, &error)) {
    std::cerr << "orlix-reg: " << argv[4] << ": " << error << "\n";
    return 2;
  }
  // Opens the key, or creates it if it does not exist yet.
  if (LONG rc = RegCreateKey(root, path.c_str(), &key)) return fail(argv[2], rc);
  LONG rc = RegSetValueEx(key, argv[3], 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
  RegCloseKey(key);
  return rc ? fail(std::string(argv[2]) + " value \"" + argv[3] + "\"", rc) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string cmd = argv[1];
  // The argument count is checked here because doExport does not do it; the other handlers check
  // their own.
  if (cmd == "export" && argc <= 4) return doExport(argc, argv);
  if (cmd == "import") return doImport(argc, argv);
  if (cmd == "get") return doGet(argc, argv);
  if (cmd == "set") return doSet(argc, argv);
  return usage();
}
