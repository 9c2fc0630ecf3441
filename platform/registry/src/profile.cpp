/*
 * Stores an application's settings as registry values, with one key per section below a common
 * application path. The typed getters go through QueryValue, which opens the section without
 * creating it, and turn a missing or differently typed value into the default or false. The typed
 * writers go through SetValue, which creates the section when needed; the deleting forms of
 * WriteString work on the opened key directly. SetNames has to run first, through the constructor
 * or directly, since the paths are built from its result.
 */
#include <cstring>

#include "registry/registry.h"

namespace orlix {

RegistryProfile::RegistryProfile(std::string company, std::string application) {
  SetNames(std::move(company), std::move(application));
}

void RegistryProfile::SetNames(std::string company, std::string application) {
  appPath_ = "Software\\";
  if (!company.empty()) appPath_ += company + "\\";
  appPath_ += application;
}

std::string RegistryProfile::SectionKeyPath(const char* section) const {
  // A null section counts as an empty one, which leaves a trailing backslash: "Software\App\".
  return appPath_ + "\\" + (section ? section : "");
}

HKEY RegistryProfile::GetAppKey() const {
  HKEY key = nullptr;
  return RegCreateKey(HKEY_CURRENT_USER, appPath_.c_str(), &key) == ERROR_SUCCESS ? key : nullptr;
}

HKEY RegistryProfile::GetSectionKey(const char* section) const {
  HKEY key = nullptr;
  return RegCreateKey(HKEY_CURRENT_USER, SectionKeyPath(section).c_str(), &key) == ERROR_SUCCESS ? key : nullptr;
}

LONG RegistryProfile::QueryValue(const char* section, const char* entry, DWORD* type, std::string* bytes) const {
  HKEY key = nullptr;
  // Reading never creates keys.
  LONG rc = RegOpenKeyEx(HKEY_CURRENT_USER, SectionKeyPath(section).c_str(), 0, KEY_READ, &key);
  if (rc) return rc;
  DWORD t = REG_NONE, size = 0;
  // The first query passes no buffer and learns the size alone.
  rc = RegQueryValueEx(key, entry, nullptr, &t, nullptr, &size);
  std::string data;
  // The value may grow between the two reads when another process writes it.
  while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
    data.resize(size);
    DWORD got = size;
    rc = RegQueryValueEx(key, entry, nullptr, &t, reinterpret_cast<LPBYTE>(data.data()), &got);
    if (rc == ERROR_SUCCESS) {
      data.resize(got);
      break;
    }
    // The buffer was too small and got now holds the needed size. A value that grew from 5 to 9
    // bytes fails once, then is read with 9; errors other than ERROR_MORE_DATA end the loop.
    size = got;
  }
  RegCloseKey(key);
  if (rc) return rc;
  // The outputs are written on success alone, and either pointer may be null.
  if (type) *type = t;
  if (bytes) *bytes = std::move(data);
  return ERROR_SUCCESS;
}

LONG RegistryProfile::SetValue(const char* section, const char* entry, DWORD type, const void* data,
                               DWORD bytes) const {
  HKEY key = GetSectionKey(section);
  if (!key) return ERROR_CANTWRITE;
  const LONG rc = RegSetValueEx(key, entry, 0, type, static_cast<const BYTE*>(data), bytes);
  RegCloseKey(key);
  return rc;
}

std::string RegistryProfile::GetString(const char* section, const char* entry, const char* def) const {
  DWORD type = REG_NONE;
  std::string bytes;
  if (QueryValue(section, entry, &type, &bytes) != ERROR_SUCCESS || type != REG_SZ) return def ? def : "";
  return std::string(bytes.c_str());  // up to the first zero byte
}

bool RegistryProfile::WriteString(const char* section, const char* entry, const char* value) const {
  if (!entry) {
    HKEY app = nullptr;
    // Both deleting branches open an existing key rather than create one, so deleting from a
    // section or application that is not there returns false.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, appPath_.c_str(), 0, KEY_WRITE, &app)) return false;
    const LONG rc = RegDeleteTree(app, section);
    RegCloseKey(app);
    return rc == ERROR_SUCCESS;
  }
  if (!value) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionKeyPath(section).c_str(), 0, KEY_WRITE, &key)) return false;
    const LONG rc = RegDeleteValue(key, entry);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
  }
  // The + 1 stores the final zero byte too: "abc" takes 4 bytes and an empty string 1.
  return SetValue(section, entry, REG_SZ, value, static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
}

UINT RegistryProfile::GetInt(const char* section, const char* entry, int def) const {
  DWORD type = REG_NONE;
  std::string bytes;
  // The size test protects the memcpy below, since a value can carry the REG_DWORD type with
  // another length. A default of -1 comes back as 4294967295.
  if (QueryValue(section, entry, &type, &bytes) != ERROR_SUCCESS || type != REG_DWORD || bytes.size() != 4)
    return static_cast<UINT>(def);
  DWORD v;
  std::memcpy(&v, bytes.data(), 4);
  return v;
}

bool RegistryProfile::WriteInt(const char* section, const char* entry, int value) const {
  const DWORD v = static_cast<DWORD>(value);
  return SetValue(section, entry, REG_DWORD, &v, 4) == ERROR_SUCCESS;
}

bool RegistryProfile::GetBinary(const char* section, const char* entry, std::vector<BYTE>& data) const {
  // Clearing first leaves data empty on failure. An empty result with true means that a
  // zero-length value is stored.
  data.clear();
  DWORD type = REG_NONE;
  std::string bytes;
  if (QueryValue(section, entry, &type, &bytes) != ERROR_SUCCESS || type != REG_BINARY) return false;
  data.assign(bytes.begin(), bytes.end());
  return true;
}

bool RegistryProfile::WriteBinary(const char* section, const char* entry, const BYTE* data, UINT bytes) const {
  return SetValue(section, entry, REG_BINARY, data, bytes) == ERROR_SUCCESS;
}

}  // namespace orlix
