/*
 * Implements a byte string over a std::string member, with formatting and scanning that do not
 * depend on the process locale. Formatted text from every CString path ends in FormatV, which
 * calls VsnprintfC, and that switches the calling thread to the "C" locale for the one call.
 * Positions and counts are ints, and most methods clamp them or answer -1, so callers may pass
 * values out of range. Null text arguments are mostly read as empty text. Conversion to and from
 * QString goes through Latin-1, one byte for each character.
 */
#include "framework/string.h"

#include <QString>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "framework/resources.h"

namespace {

// A C locale object, so formatting never follows the process locale.
locale_t CLocale() {
  // Made once, on first use, and kept for the life of the process, since uselocale needs the
  // handle to stay valid while a thread uses it.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// uselocale changes the calling thread only, so other threads keep their locale. The destructor
// puts the old one back on every way out of the scope.
class ScopedCLocale {
 public:
  ScopedCLocale() : m_old(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(m_old); }

 private:
  locale_t m_old;
};

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

namespace orlix {

// Returns the length the whole text needs, without the end zero, even when that is more than size.
// FormatV relies on this to size its second try.
int VsnprintfC(char* buf, size_t size, const char* fmt, va_list args) {
  ScopedCLocale c;
  return std::vsnprintf(buf, size, fmt, args);
}

CString FormatC(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  CString s;
  s.FormatV(fmt, ap);
  va_end(ap);
  return s;
}

// Returns the number of fields read. With the "C" locale in force "1.5" is read as one and a half
// even where the user's locale writes a decimal comma.
int SscanfC(const char* text, const char* fmt, ...) {
  ScopedCLocale c;
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsscanf(text, fmt, ap);
  va_end(ap);
  return n;
}

}  // namespace orlix

// The result is reduced to -1, 0 or 1, because strcmp promises only a sign. The comparison ends at
// the first zero byte, even if the string holds more after it.
int CString::Compare(const char* psz) const {
  int r = std::strcmp(m_s.c_str(), psz ? psz : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* psz) const {
  const char* a = m_s.c_str();
  const char* b = psz ? psz : "";
  for (;; ++a, ++b) {
    // Compared as unsigned so bytes above 127 sort after ASCII; only A to Z are folded, so
    // accented Latin-1 letters stay case-sensitive.
    unsigned char ca = static_cast<unsigned char>(FoldAscii(*a));
    unsigned char cb = static_cast<unsigned char>(FoldAscii(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

CString CString::Left(int nCount) const {
  nCount = std::clamp(nCount, 0, GetLength());
  return CString(m_s.substr(0, static_cast<size_t>(nCount)));
}

CString CString::Right(int nCount) const {
  // Clamping first keeps the subtraction below from wrapping. "abcde" with 2 starts at 5 - 2 = 3
  // and gives "de".
  nCount = std::clamp(nCount, 0, GetLength());
  return CString(m_s.substr(m_s.size() - static_cast<size_t>(nCount)));
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const {
  nFirst = std::clamp(nFirst, 0, GetLength());
  // The count is limited to what is left after nFirst: length 5, nFirst 3 and nCount 9 give 2. The
  // one-argument form relies on this when it passes the full length.
  nCount = std::clamp(nCount, 0, GetLength() - nFirst);
  return CString(m_s.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::SpanIncluding(const char* set) const {
  // When every character is in the set, n is npos and substr returns the whole string. An empty
  // set gives n = 0, so the result is empty.
  size_t n = m_s.find_first_not_of(set ? set : "");
  return CString(m_s.substr(0, n));
}

CString CString::SpanExcluding(const char* set) const {
  // An empty set matches nothing, so the whole string comes back, the opposite of SpanIncluding.
  size_t n = m_s.find_first_of(set ? set : "");
  return CString(m_s.substr(0, n));
}

int CString::Find(char ch, int nStart) const {
  if (nStart < 0 || nStart > GetLength()) return -1;
  size_t p = m_s.find(ch, static_cast<size_t>(nStart));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* psz, int nStart) const {
  // A start equal to the length is allowed: an empty search text is found there, any other gives
  // -1.
  if (!psz || nStart < 0 || nStart > GetLength()) return -1;
  size_t p = m_s.find(psz, static_cast<size_t>(nStart));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const {
  size_t p = m_s.rfind(ch);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* set) const {
  size_t p = m_s.find_first_of(set ? set : "");
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

void CString::MakeUpper() {
  for (char& c : m_s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void CString::MakeLower() {
  for (char& c : m_s) c = FoldAscii(c);
}

void CString::MakeReverse() { std::reverse(m_s.begin(), m_s.end()); }

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < m_s.size() && IsSpace(m_s[i])) ++i;
  m_s.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = m_s.size();
  while (n > 0 && IsSpace(m_s[n - 1])) --n;
  m_s.resize(n);
  return *this;
}

// The tail goes first, so fewer characters have to move when the front is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft(char ch) {
  size_t i = 0;
  while (i < m_s.size() && m_s[i] == ch) ++i;
  m_s.erase(0, i);
  return *this;
}

CString& CString::TrimRight(char ch) {
  size_t n = m_s.size();
  while (n > 0 && m_s[n - 1] == ch) --n;
  m_s.resize(n);
  return *this;
}

CString& CString::TrimLeft(const char* set) {
  size_t i = m_s.find_first_not_of(set ? set : "");
  // npos means that only characters of the set are left, so everything goes. An empty set finds
  // position 0 and removes nothing.
  m_s.erase(0, i == std::string::npos ? m_s.size() : i);
  return *this;
}

CString& CString::TrimRight(const char* set) {
  size_t i = m_s.find_last_not_of(set ? set : "");
  m_s.resize(i == std::string::npos ? 0 : i + 1);
  return *this;
}

int CString::Replace(char chOld, char chNew) {
  int n = 0;
  for (char& c : m_s)
    if (c == chOld) c = chNew, ++n;
  return n;
}

int CString::Replace(const char* pszOld, const char* pszNew) {
  // Empty search text would match at every position and the loop would never end.
  if (!pszOld || !*pszOld) return 0;
  std::string from(pszOld), to(pszNew ? pszNew : "");
  int n = 0;
  // The search goes on behind the inserted text, so a replacement that contains the search text is
  // not replaced again: "a" to "aa" in "ba" gives "baa" and resumes at 1 + 2 = 3.
  for (size_t p = m_s.find(from); p != std::string::npos; p = m_s.find(from, p + to.size())) {
    m_s.replace(p, from.size(), to);
    ++n;
  }
  return n;
}

int CString::Remove(char ch) {
  size_t before = m_s.size();
  m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
  return static_cast<int>(before - m_s.size());
}

int CString::Insert(int nIndex, char ch) {
  nIndex = std::clamp(nIndex, 0, GetLength());
  m_s.insert(m_s.begin() + nIndex, ch);
  return GetLength();
}

int CString::Insert(int nIndex, const char* psz) {
  nIndex = std::clamp(nIndex, 0, GetLength());
  m_s.insert(static_cast<size_t>(nIndex), psz ? psz : "");
  return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
  if (nIndex < 0) nIndex = 0;
  // erase stops at the end of the string by itself, so only the start needs a check here.
  if (nIndex < GetLength() && nCount > 0) m_s.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
  return GetLength();
}

void CString::FormatV(const char* fmt, va_list args) {
  if (!fmt) {
    m_s.clear();
    return;
  }
  // Formatting uses up a va_list. The first try runs on the copy, which leaves args fresh for a
  // second pass.
  va_list copy;
  va_copy(copy, args);
  char small[256];
  int n = orlix::VsnprintfC(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) {
    m_s.clear();
  } else if (static_cast<size_t>(n) < sizeof small) {
    m_s.assign(small, static_cast<size_t>(n));
  } else {
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    // The text is built apart from m_s, so an argument that points into this string's own text
    // stays valid until formatting is done.
    orlix::VsnprintfC(buf.data(), buf.size(), fmt, args);
    buf.resize(static_cast<size_t>(n));
    m_s = std::move(buf);
  }
}

void CString::Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  FormatV(fmt, ap);
  va_end(ap);
}

void CString::Format(UINT nFormatID, ...) {
  const char* fmt = AfxFindString(nFormatID);
  va_list ap;
  va_start(ap, nFormatID);
  // An unknown resource number formats as empty text and is not reported; LoadString returns FALSE
  // for it.
  FormatV(fmt ? fmt : "", ap);
  va_end(ap);
}

BOOL CString::LoadString(UINT nID) {
  const char* s = AfxFindString(nID);
  if (!s) {
    m_s.clear();
    return FALSE;
  }
  m_s = s;
  return TRUE;
}

char* CString::GetBuffer(int nMinBufLength) {
  // The buffer keeps the current text and has room for nMinBufLength bytes plus the end zero.
  if (nMinBufLength > GetLength()) m_s.resize(static_cast<size_t>(nMinBufLength));
  // The pointer holds until the string next changes size. After a write the caller needs
  // ReleaseBuffer, since the length still counts the zero padding.
  return m_s.data();
}

char* CString::GetBufferSetLength(int nNewLength) {
  m_s.resize(static_cast<size_t>(nNewLength > 0 ? nNewLength : 0));
  return m_s.data();
}

void CString::ReleaseBuffer(int nNewLength) {
  // A negative length means "up to the first zero byte". The limit below lets this method shorten
  // the string but never lengthen it.
  if (nNewLength < 0) nNewLength = static_cast<int>(std::strlen(m_s.c_str()));
  m_s.resize(static_cast<size_t>(std::min(nNewLength, GetLength())));
}

QString CString::ToQString() const { return QString::fromLatin1(m_s.data(), static_cast<qsizetype>(m_s.size())); }

CString CString::FromQString(const QString& s) {
  // Characters beyond Latin-1 cannot be kept in 8-bit text; they become '?'.
  std::string out;
  out.reserve(static_cast<size_t>(s.size()));
  // The loop runs over UTF-16 units, so a character stored as a surrogate pair becomes two
  // question marks.
  for (QChar c : s) out += c.unicode() < 256 ? static_cast<char>(c.unicode()) : '?';
  return CString(std::move(out));
}
