// The registry: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are SQLite databases
// (hkcu.db, hklm.db) in the per-user configuration folder; HKEY_CLASSES_ROOT is the
// merged view of both hives' Software\Classes (the user's hive first; writes go to
// the hive that already has the key, new keys to HKEY_LOCAL_MACHINE).
//
// Key and value names are case-insensitive and keep the case they were created
// with; subkeys enumerate in case-folded order, values in the order they were
// first set. Data keeps its exact bytes and length whatever its type. Several
// processes may read and write one hive at once. A hive that cannot be opened or
// is not one of ours gives ERROR_BADDB or ERROR_CANTOPEN (with the reason in
// RegistryErrorText) and is never rewritten.
#pragma once

#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/types.h"

using REGSAM = DWORD;
using PHKEY = HKEY*;
using LPSECURITY_ATTRIBUTES = void*;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;

inline const HKEY HKEY_CLASSES_ROOT = HandleFromNumber<HKEY>(0x80000000u);
inline const HKEY HKEY_CURRENT_USER = HandleFromNumber<HKEY>(0x80000001u);
inline const HKEY HKEY_LOCAL_MACHINE = HandleFromNumber<HKEY>(0x80000002u);

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Access rights are accepted and kept for the shape of the calls; the hives are
// the user's own files, so they restrict nothing.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                    REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                    LPDWORD lpdwDisposition);
LONG RegCreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LONG RegCloseKey(HKEY hKey);

// lpData may be null to ask for the size only; a buffer smaller than the data gives
// ERROR_MORE_DATA with the needed size in *lpcbData. A null or empty name is the
// key's default value.
LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                     LPDWORD lpcbData);
LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                   DWORD cbData);

// *lpcchName is the buffer size in characters including the terminating zero; on
// success it becomes the name's length without it.
LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                  LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LONG RegEnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                  LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise), with its values.
LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey);
LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName);
LONG RegFlushKey(HKEY hKey);

#define RegOpenKeyExA RegOpenKeyEx
#define RegOpenKeyA RegOpenKey
#define RegCreateKeyExA RegCreateKeyEx
#define RegCreateKeyA RegCreateKey
#define RegQueryValueExA RegQueryValueEx
#define RegSetValueExA RegSetValueEx
#define RegEnumKeyExA RegEnumKeyEx
#define RegEnumKeyA RegEnumKey
#define RegEnumValueA RegEnumValue
#define RegDeleteKeyA RegDeleteKey
#define RegDeleteValueA RegDeleteValue

namespace orlix {

// Why the last failed hive open failed (file and reason), for messages and tools.
std::string RegistryErrorText();

// Path of a hive's database file (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE).
std::string RegistryHivePath(HKEY hive);

// Deletes a key with everything below it (administration tools, tests).
LONG RegDeleteTree(HKEY hKey, LPCSTR lpSubKey);

// Closes the process's hive connections; the next call opens them again. For a
// child process after fork, and for tests that move ORLIX_HOME.
void RegistryReset();

// The application profile of HKEY_CURRENT_USER "Software\<company>\<application>",
// one key per section. These are the calls the framework's application object
// wraps, with their semantics: a string reads as its text up to the first zero
// byte (REG_SZ only), a number is a REG_DWORD, binary data is REG_BINARY; a missing
// or differently typed value gives the default. With an empty company the
// profile is "Software\<application>".
class RegistryProfile {
 public:
  RegistryProfile() = default;
  RegistryProfile(std::string company, std::string application);

  void SetNames(std::string company, std::string application);
  const std::string& AppKeyPath() const { return appPath_; }
  std::string SectionKeyPath(const char* section) const;

  // Open keys, created when missing; the caller closes them with RegCloseKey.
  HKEY GetAppKey() const;
  HKEY GetSectionKey(const char* section) const;

  std::string GetString(const char* section, const char* entry, const char* def = "") const;
  // A null value deletes the entry; a null entry deletes the section's key.
  bool WriteString(const char* section, const char* entry, const char* value) const;
  UINT GetInt(const char* section, const char* entry, int def) const;
  bool WriteInt(const char* section, const char* entry, int value) const;
  bool GetBinary(const char* section, const char* entry, std::vector<BYTE>& data) const;
  bool WriteBinary(const char* section, const char* entry, const BYTE* data, UINT bytes) const;

  // Raw value access, all bytes as stored. ERROR_FILE_NOT_FOUND when missing.
  LONG QueryValue(const char* section, const char* entry, DWORD* type, std::string* bytes) const;
  LONG SetValue(const char* section, const char* entry, DWORD type, const void* data, DWORD bytes) const;

 private:
  std::string appPath_;
};

}  // namespace orlix
