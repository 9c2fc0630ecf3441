/*
 * Wraps the ANSI registry calls so that callers see a handle, a BOOL or a count instead of an
 * error code. A caller gets a key from OpenKey or CreateKey, passes it to the read, write and
 * EnumValues calls, and gives it back through CloseKey. EnumKeys differs in that it takes a path
 * and opens and closes the key itself. Numbers are stored low byte first by the writer and put
 * together in the same order by the reader.
 */
#include "regaccess/reg_access.h"

#include <cstring>

CRegistryAccess::~CRegistryAccess() = default;

HKEY CRegistryAccess::OpenKey(CString strPath, HKEY hRootKey) {
  HKEY hKey = nullptr;
  if (RegOpenKeyA(hRootKey, strPath, &hKey) != ERROR_SUCCESS) return nullptr;
  return hKey;
}

// An existing key is opened and a missing one created; the caller is not told which. The caller
// must close the result.
HKEY CRegistryAccess::CreateKey(CString strPath, HKEY hRootKey) {
  HKEY hKey = nullptr;
  DWORD disposition = 0;
  // The API takes the class name as a non-const pointer, so a literal cannot be passed directly.
  char emptyClass[] = "";
  if (RegCreateKeyExA(hRootKey, strPath, 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &hKey,
                      &disposition) != ERROR_SUCCESS)
    return nullptr;
  return hKey;
}

BOOL CRegistryAccess::CloseKey(HKEY hKey) { return RegCloseKey(hKey) == ERROR_SUCCESS; }

// Data of more than 255 bytes makes the query fail, so long text is refused, not cut.
BOOL CRegistryAccess::ReadString(HKEY hKey, CString strValueName, CString* pstrValue) {
  char buffer[kTextBytes];
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  if (RegQueryValueExA(hKey, strValueName, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) !=
      ERROR_SUCCESS)
    return FALSE;
  if (size > sizeof buffer) return FALSE;
  // An older writer may have left out the terminating zero: take the data's end then.
  const void* zero = std::memchr(buffer, '\0', size);
  // The 4 bytes of "abc" with its zero give length 3, and so do the 3 bytes without it.
  const int length = zero ? static_cast<int>(static_cast<const char*>(zero) - buffer) : static_cast<int>(size);
  *pstrValue = CString(buffer, length);
  return TRUE;
}

BOOL CRegistryAccess::ReadDWORD(HKEY hKey, CString strValueName, DWORD* pdwValue) {
  BYTE bytes[sizeof(DWORD)] = {};
  DWORD size = sizeof bytes;
  DWORD type = REG_NONE;
  if (RegQueryValueExA(hKey, strValueName, nullptr, &type, bytes, &size) != ERROR_SUCCESS) return FALSE;
  // Little-endian as stored; a shorter value leaves the high bytes zero, not
  // whatever the out number held before.
  DWORD value = 0;
  // The stored bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234.
  for (DWORD i = 0; i < size && i < sizeof bytes; ++i) value |= static_cast<DWORD>(bytes[i]) << (8 * i);
  *pdwValue = value;
  return TRUE;
}

BOOL CRegistryAccess::ReadLong(HKEY hKey, CString strValueName, DWORD* pdwValue) {
  return ReadDWORD(hKey, strValueName, pdwValue);
}

BOOL CRegistryAccess::WriteString(HKEY hKey, CString strValueName, CString strValue) {
  // The length grows by one so that the terminating zero is stored too: "abc" writes 4 bytes.
  return RegSetValueExA(hKey, strValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.GetString()),
                        static_cast<DWORD>(strValue.GetLength()) + 1) == ERROR_SUCCESS;
}

BOOL CRegistryAccess::WriteDWORD(HKEY hKey, CString strValueName, DWORD dwValue) {
  BYTE bytes[sizeof(DWORD)];
  for (DWORD i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<BYTE>(dwValue >> (8 * i));
  return RegSetValueExA(hKey, strValueName, 0, REG_DWORD, bytes, sizeof bytes) == ERROR_SUCCESS;
}

int CRegistryAccess::EnumKeys(HKEY hRootKey, CString strPath, CStringList* pList) {
  HKEY hKey = OpenKey(strPath, hRootKey);
  if (!hKey) return -1;
  int count = 0;
  for (DWORD index = 0;; ++index) {
    char name[kNameBytes];
    // The call replaces the buffer size with the name's length, so it must be set again on each
    // pass.
    DWORD length = sizeof name;
    const LONG rc = RegEnumKeyExA(hKey, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    // A name too long for the buffer is passed over; the ones after it still count.
    if (rc == ERROR_MORE_DATA) continue;
    // The end of the list and any other error stop the loop alike; the names found so far stand.
    if (rc != ERROR_SUCCESS) break;
    pList->AddTail(CString(name, static_cast<int>(length)));
    ++count;
  }
  CloseKey(hKey);
  return count;
}

// The key stays open for the caller. Unlike EnumKeys there is no -1: a key that cannot be read
// gives 0.
int CRegistryAccess::EnumValues(HKEY hKey, CString /*strName*/, CStringList* pList) {
  int count = 0;
  for (DWORD index = 0;; ++index) {
    char name[kNameBytes];
    DWORD length = sizeof name;
    const LONG rc = RegEnumValueA(hKey, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) break;
    pList->AddTail(CString(name, static_cast<int>(length)));
    ++count;
  }
  return count;
}
