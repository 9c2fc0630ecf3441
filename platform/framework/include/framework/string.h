// CString: byte-exact 8-bit text. Bytes are stored as given (embedded zero bytes
// excepted: the text ends at the first zero like the C string it converts to).
// Shown on screen through Latin-1 (ToQString / FromQString), never re-encoded
// otherwise. Format uses the C locale whatever the process locale is.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "win32/types.h"

class QString;

class CString {
 public:
  CString() = default;
  CString(const char* psz) : m_s(psz ? psz : "") {}
  CString(const char* pch, int nLength) : m_s(pch ? std::string(pch, nLength > 0 ? nLength : 0) : std::string()) {}
  CString(char ch, int nRepeat = 1) : m_s(nRepeat > 0 ? nRepeat : 0, ch) {}
  CString(const std::string& s) : m_s(s) {}
  CString(std::string&& s) : m_s(std::move(s)) {}
  CString(std::string_view s) : m_s(s) {}

  // Length in bytes.
  int GetLength() const { return static_cast<int>(m_s.size()); }
  BOOL IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  char GetAt(int i) const { return m_s.at(static_cast<size_t>(i)); }
  void SetAt(int i, char ch) { m_s.at(static_cast<size_t>(i)) = ch; }
  char operator[](int i) const { return GetAt(i); }
  char operator[](size_t i) const { return GetAt(static_cast<int>(i)); }

  operator const char*() const { return m_s.c_str(); }
  const char* GetString() const { return m_s.c_str(); }
  const std::string& str() const { return m_s; }

  CString& operator=(const char* psz) { m_s = psz ? psz : ""; return *this; }
  CString& operator=(char ch) { m_s.assign(1, ch); return *this; }
  CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
  CString& operator+=(const char* psz) { if (psz) m_s += psz; return *this; }
  CString& operator+=(char ch) { m_s += ch; return *this; }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.m_s + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_s); }
  friend CString operator+(const CString& a, char b) { return CString(a.m_s + b); }
  friend CString operator+(char a, const CString& b) { return CString(std::string(1, a) + b.m_s); }

  friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
  friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
  friend bool operator==(const char* a, const CString& b) { return b == a; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
  friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }

  // Byte-wise comparisons; NoCase folds ASCII letters only.
  int Compare(const char* psz) const;
  int CompareNoCase(const char* psz) const;

  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString SpanIncluding(const char* set) const;
  CString SpanExcluding(const char* set) const;

  // -1 when not found.
  int Find(char ch, int nStart = 0) const;
  int Find(const char* psz, int nStart = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* set) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim();
  CString& TrimLeft(char ch);
  CString& TrimRight(char ch);
  CString& TrimLeft(const char* set);
  CString& TrimRight(const char* set);
  int Replace(char chOld, char chNew);
  int Replace(const char* pszOld, const char* pszNew);
  int Remove(char ch);
  int Insert(int nIndex, char ch);
  int Insert(int nIndex, const char* psz);
  int Delete(int nIndex, int nCount = 1);

  // printf-style, C locale. Returns nothing, like the original call.
  void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* fmt, va_list args);
  // Formats the string-table text nFormatID (empty text when the id is unknown).
  void Format(UINT nFormatID, ...);
  // Loads a string-table entry from the registered resource tables.
  BOOL LoadString(UINT nID);

  // Direct buffer access, as the system's code fills buffers with C calls.
  char* GetBuffer(int nMinBufLength);
  char* GetBufferSetLength(int nNewLength);
  void ReleaseBuffer(int nNewLength = -1);

  // Latin-1 bridge to the screen.
  QString ToQString() const;
  static CString FromQString(const QString& s);

 private:
  std::string m_s;
};

using LPCTSTR = const char*;
using LPTSTR = char*;
#define _T(x) x
#define TEXT(x) x

// Number parsing and formatting independent of the process locale.
namespace orlix {
CString FormatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int VsnprintfC(char* buf, size_t size, const char* fmt, va_list args);
// Like sscanf, but in the C locale.
int SscanfC(const char* text, const char* fmt, ...) __attribute__((format(scanf, 2, 3)));
}  // namespace orlix

template <>
struct std::hash<CString> {
  size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
