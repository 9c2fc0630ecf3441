/*
 * Validates typed server names, communities, addresses and polling intervals from the text alone,
 * with no shared state. The name and community checks stop at the first broken rule and return its
 * message id, while the two parsers return true or false. The address parser calls ScanNumber once
 * per part, passing one position along. The parsers' output pointers may be null and are not
 * written on failure.
 */
#include "input_checks.h"

#include "resource.h"

namespace orlix::shell {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsScanfSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One "%d" conversion: blanks, an optional sign, at least one digit. The value
// saturates instead of wrapping so that a long digit run can never come back
// into range.
bool ScanNumber(std::string_view text, std::size_t& pos, long long& value) {
  while (pos < text.size() && IsScanfSpace(static_cast<unsigned char>(text[pos]))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos >= text.size() || !IsDigit(static_cast<unsigned char>(text[pos]))) return false;
  long long v = 0;
  while (pos < text.size() && IsDigit(static_cast<unsigned char>(text[pos]))) {
    // Digits past the limit are consumed but not added: 1234567 stops growing at 123456, and pos
    // still ends after the whole run.
    if (v < 100000) v = v * 10 + (text[pos] - '0');
    ++pos;
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

UINT CheckLocalNameText(std::string_view name) {
  // Has to come first, because front() on an empty view is undefined.
  if (name.empty()) return IDS_NAME_EMPTY;
  if (name.front() == ' ') return IDS_NAME_LEADING_SPACE;
  if (name.size() > kMaxServerText) return IDS_NAME_TOO_LONG;
  for (unsigned char c : name)
    if (c == '\\' || IsControl(c)) return IDS_NAME_BAD_CHARACTER;
  return 0;
}

UINT CheckCommunityText(std::string_view community) {
  if (community.empty()) return IDS_COMMUNITY_EMPTY;
  if (community.front() == ' ') return IDS_COMMUNITY_LEADING_SPACE;
  if (community.size() > kMaxServerText) return IDS_NAME_TOO_LONG;
  return 0;
}

bool ParseIPAddressText(std::string_view text, std::string* canonical) {
  if (text.size() > 15) return false;
  std::size_t dots = 0;
  for (char c : text)
    if (c == '.') ++dots;
  if (dots != 3) return false;
  // A scan that breaks off leaves -1 in the remaining parts, so the range test below rejects the
  // text, as with 1.2..4.
  long long parts[4] = {-1, -1, -1, -1};
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') break;
      ++pos;
    }
    if (!ScanNumber(text, pos, parts[i])) break;
  }
  for (long long p : parts)
    if (p < 0 || p > 255) return false;
  if (canonical)
    *canonical = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
                 std::to_string(parts[3]);
  return true;
}

bool ParsePollingIntervalText(std::string_view text, UINT* seconds) {
  if (text.empty()) return false;
  UINT value = 0;
  for (unsigned char c : text) {
    if (!IsDigit(c)) return false;
    // Growth stops once the value passes 3600: 99999 stays at 9999, so a long digit run cannot
    // wrap back into range.
    if (value <= 3600) value = value * 10 + (c - '0');
  }
  if (value < 30 || value > 3600) return false;
  if (seconds) *seconds = value;
  return true;
}

}  // namespace orlix::shell
