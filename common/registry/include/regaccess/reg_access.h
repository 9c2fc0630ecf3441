// CRegistryAccess: the small registry helper through which the alert modules
// keep their settings. It holds no state; every call works on the key the
// caller passes or receives, and failures are only ever results.
//
// The virtual operations are declared in their fixed slot order; add none
// between them.
#pragma once

#include "framework/collections.h"
#include "framework/string.h"
#include "registry/registry.h"

class CRegistryAccess {
 public:
  // Room for a text value's data when it is read: 254 characters and their zero.
  static constexpr DWORD kTextBytes = 255;
  // Room for one name of an enumeration, its zero included.
  static constexpr DWORD kNameBytes = 255;

  // Appends the value names of an open key; the name argument is not used.
  virtual int EnumValues(HKEY hKey, CString strName, CStringList* pList);
  virtual ~CRegistryAccess();
  virtual BOOL WriteDWORD(HKEY hKey, CString strValueName, DWORD dwValue);
  // REG_SZ: the characters and one zero byte.
  virtual BOOL WriteString(HKEY hKey, CString strValueName, CString strValue);
  // Appends the subkey names of the key at the path; -1 when it cannot be opened.
  virtual int EnumKeys(HKEY hRootKey, CString strPath, CStringList* pList);
  virtual BOOL CloseKey(HKEY hKey);
  // Values of at most 4 bytes, whatever their type; fewer bytes fill the low end.
  virtual BOOL ReadDWORD(HKEY hKey, CString strValueName, DWORD* pdwValue);
  // Text up to its first zero byte or the end of the data; at most kTextBytes of
  // data, whatever the type. *pstrValue is left alone on failure.
  virtual BOOL ReadString(HKEY hKey, CString strValueName, CString* pstrValue);
  // An existing key only; nothing is created. 0 when it cannot be opened.
  virtual HKEY OpenKey(CString strPath, HKEY hRootKey);
  virtual BOOL ReadLong(HKEY hKey, CString strValueName, DWORD* pdwValue);

  // Opens the key, creating it (and its parents) when missing. 0 on failure.
  HKEY CreateKey(CString strPath, HKEY hRootKey);
};
