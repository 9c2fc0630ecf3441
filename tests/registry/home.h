// A private ORLIX_HOME per test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "registry/registry.h"

class TempHome {
 public:
  TempHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orlix-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable string.
    path_ = mkdtemp(tmpl.data());
    setenv("ORLIX_HOME", path_.c_str(), 1);
    // Must follow the change of ORLIX_HOME, so that no connection to an earlier home stays in use.
    orlix::RegistryReset();
  }
  ~TempHome() {
    orlix::RegistryReset();
    // With an error code a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
