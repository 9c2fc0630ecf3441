/*
 * Builds the per-user folder names from the environment and creates folders on request. The
 * environment is read again at each call, so a changed variable takes effect at once. The name
 * functions only compose text; EnsurePrivateDir does the creating.
 */
#include "win32/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace orlix {
namespace {

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

std::string homeDir() { return envOr("HOME", "/tmp"); }

// With ORLIX_HOME=/t, sub "data" gives /t/data. Otherwise sub plays no part, and the XDG folder
// gets /orlix appended.
std::string underHome(const char* sub, const char* xdgVar, const std::string& xdgDefault) {
  const char* root = std::getenv("ORLIX_HOME");
  if (root && *root) return std::string(root) + "/" + sub;
  return envOr(xdgVar, xdgDefault) + "/orlix";
}

}  // namespace

std::string ConfigDir() { return underHome("config", "XDG_CONFIG_HOME", homeDir() + "/.config"); }
std::string DataDir() { return underHome("data", "XDG_DATA_HOME", homeDir() + "/.local/share"); }
std::string RuntimeDir() {
  const char* root = std::getenv("ORLIX_HOME");
  if (root && *root) return std::string(root) + "/run";
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg) return std::string(xdg) + "/orlix";
  return "/tmp/orlix-" + std::to_string(getuid());
}

bool EnsurePrivateDir(const std::string& path) {
  if (path.empty()) return false;
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const auto slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !EnsurePrivateDir(path.substr(0, slash))) return false;
  // EEXIST is accepted because another process may create the folder after the first stat; the
  // final stat rejects a non-folder.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace orlix
