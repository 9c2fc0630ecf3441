/*
 * Turns registry keys into .reg text and back. Export opens the starting key and walks down from
 * it, writing a section's values before its subkeys, with valueLine choosing the shortest form
 * that keeps the bytes exact. Import works in two passes: it parses the whole text into a list of
 * Op records, then applies them in file order. FormatRegValue and ParseRegValue convert a single
 * value, so a change to the quoting or hex form on one side needs its match on the other.
 */
#include "registry/regfile.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

namespace orlix {
namespace {

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

std::string quote(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    // The escapes keep a quote inside the text from ending it: C:\a is written as "C:\\a".
    // readQuoted undoes this by taking whatever follows a backslash literally.
    if (c == '\\' || c == '"') q += '\\';
    q += c;
  }
  return q + "\"";
}

// Tells whether the quoted form can hold the data: it must end in a zero byte, and no byte before
// that may be below 0x20, which also rules out inner zeros and line breaks. The unsigned cast
// keeps bytes from 0x80 up from counting as negative and being refused.
bool plainText(const std::string& data) {
  if (data.empty() || data.back() != '\0') return false;
  for (size_t i = 0; i + 1 < data.size(); ++i)
    if (static_cast<unsigned char>(data[i]) < 0x20) return false;
  return true;
}

// lead is the number of columns already used on the line, so that the first break comes at the
// right place.
std::string hexList(const std::string& data, size_t lead) {
  std::string out;
  size_t col = lead;
  char buf[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(data[i]));
    out += buf;
    col += 2;
    if (i + 1 < data.size()) {
      out += ',';
      ++col;
      // Each byte with its comma takes 3 columns. From lead 0 the line breaks after 26 bytes (78 >
      // 76), and later lines, which start at column 2, after 25 (77 > 76). The break follows a
      // comma, so there is a byte left for the next line.
      if (col > 76) {
        out += "\\\n  ";
        col = 2;
      }
    }
  }
  return out;
}

std::string valueLine(const std::string& name, DWORD type, const std::string& data) {
  const std::string lhs = (name.empty() ? std::string("@") : quote(name)) + "=";
  std::string rhs;
  if (type == REG_DWORD && data.size() == 4) {
    rhs = FormatRegValue(type, data);
  } else {
    // An empty prefix stands for the quoted form. A REG_DWORD whose length is not 4 ends up here
    // as "hex(4):", since dword: could not show its real size.
    const std::string prefix = type == REG_SZ && plainText(data) ? ""
                               : type == REG_BINARY              ? "hex:"
                                                                 : "hex(" + std::to_string(type) + "):";
    // For a name A the line starts with "A"=hex: and so hexList begins at column 8. FormatRegValue
    // would count from 0 and wrap too late.
    rhs = prefix.empty() ? FormatRegValue(type, data) : prefix + hexList(data, lhs.size() + prefix.size());
  }
  return lhs + rhs;
}

// Writes one section and calls itself for each subkey. Values must come before the subkeys,
// because a value line belongs to the last section header above it.
LONG exportKey(HKEY key, const std::string& fullName, std::ostream& out) {
  out << "[" << fullName << "]\n";
  for (DWORD i = 0;; ++i) {
    std::vector<char> name(16384);
    DWORD cch = static_cast<DWORD>(name.size()), type = 0, size = 0;
    LONG rc = RegEnumValue(key, i, name.data(), &cch, nullptr, &type, nullptr, &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc) return rc;
    std::string data(size, '\0');
    // The first call replaced cch with the length of the name, so it is set back to the buffer
    // size before the second.
    cch = static_cast<DWORD>(name.size());
    rc = RegEnumValue(key, i, name.data(), &cch, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
    if (rc) return rc;
    data.resize(size);
    out << valueLine(std::string(name.data(), cch), type, data) << "\n";
  }
  out << "\n";
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD cch = sizeof name;
    LONG rc = RegEnumKeyEx(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc) return rc;
    HKEY sub = nullptr;
    if ((rc = RegOpenKeyEx(key, name, 0, KEY_READ, &sub))) return rc;
    rc = exportKey(sub, fullName + "\\" + name, out);
    // The subkey is closed before rc is tested, so an error deeper down leaves no handle open.
    RegCloseKey(sub);
    if (rc) return rc;
  }
  return ERROR_SUCCESS;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Also strips '\r', so text with CRLF line ends parses the same as text with LF.
std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// Reads a quoted string at text[pos] (which is '"'); pos ends after the closing quote.
bool readQuoted(const std::string& text, size_t& pos, std::string& out) {
  out.clear();
  for (++pos; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '\\' && pos + 1 < text.size()) {
      out += text[++pos];
    } else if (c == '"') {
      ++pos;
      return true;
    } else {
      out += c;
    }
  }
  return false;
}

// One change that has passed parsing. It carries its full root and path, so it can be applied
// without its neighbours, and its line, so that a refusal in the second pass can still name the
// place.
struct Op {
  enum Kind { kKey, kDeleteKey, kValue, kDeleteValue } kind;
  HKEY root;
  std::string path;
  std::string name;
  DWORD type = 0;
  std::string data;
  int line = 0;
};

bool splitKeyName(const std::string& full, HKEY& root, std::string& path) {
  // Without a backslash the whole name is the root and path is empty; "HKCU\Software\App" gives
  // the root HKCU and the path "Software\App".
  const auto slash = full.find('\\');
  if (!ParseRootName(full.substr(0, slash), root)) return false;
  path = slash == std::string::npos ? "" : full.substr(slash + 1);
  return true;
}

}  // namespace

// The match is case-sensitive: "hkcu" is refused. root stays untouched on failure.
bool ParseRootName(const std::string& name, HKEY& root) {
  if (name == "HKEY_CURRENT_USER" || name == "HKCU") root = HKEY_CURRENT_USER;
  else if (name == "HKEY_LOCAL_MACHINE" || name == "HKLM") root = HKEY_LOCAL_MACHINE;
  else if (name == "HKEY_CLASSES_ROOT" || name == "HKCR") root = HKEY_CLASSES_ROOT;
  else return false;
  return true;
}

std::string RootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (root == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  return "HKEY_CURRENT_USER";
}

std::string FormatRegValue(DWORD type, const std::string& data) {
  if (type == REG_DWORD && data.size() == 4) {
    DWORD v;
    std::memcpy(&v, data.data(), 4);
    char buf[32];
    std::snprintf(buf, sizeof buf, "dword:%08x", v);
    return buf;
  }
  // The final zero byte is left out of the text; ParseRegValue adds it again.
  if (type == REG_SZ && plainText(data)) return quote(data.substr(0, data.size() - 1));
  return (type == REG_BINARY ? std::string("hex:") : "hex(" + std::to_string(type) + "):") + hexList(data, 0);
}

// data may hold the bytes read so far when this returns false, so callers should use type and data
// on success alone.
bool ParseRegValue(const std::string& input, DWORD& type, std::string& data, std::string* error) {
  const std::string text = trim(input);
  data.clear();
  if (!text.empty() && text[0] == '"') {
    size_t pos = 0;
    // readQuoted leaves pos after the closing quote, so anything but the end of the text there is
    // an error.
    if (!readQuoted(text, pos, data) || pos != text.size()) return fail(error, "unterminated or trailing text after string");
    data += '\0';
    type = REG_SZ;
    return true;
  }
  if (text.rfind("dword:", 0) == 0) {
    const std::string digits = text.substr(6);
    // Eight digits are the 32 bits that v can hold; a ninth would shift the first one out. "3c"
    // gives 3, then 3 * 16 + 12 = 60.
    if (digits.empty() || digits.size() > 8) return fail(error, "dword needs 1 to 8 hex digits");
    DWORD v = 0;
    for (char c : digits) {
      const int d = hexDigit(c);
      if (d < 0) return fail(error, "bad hex digit in dword");
      v = (v << 4) | static_cast<DWORD>(d);
    }
    type = REG_DWORD;
    data.assign(reinterpret_cast<const char*>(&v), 4);
    return true;
  }
  size_t colon;
  if (text.rfind("hex:", 0) == 0) {
    type = REG_BINARY;
    colon = 3;
  } else if (text.rfind("hex(", 0) == 0) {
    const auto close = text.find("):");
    if (close == std::string::npos) return fail(error, "hex(type) needs a closing \"):\"");
    const std::string t = text.substr(4, close - 4);
    if (t.empty() || t.size() > 8) return fail(error, "bad type in hex(type)");
    type = 0;
    for (char c : t) {
      const int d = hexDigit(c);
      if (d < 0) return fail(error, "bad type in hex(type)");
      type = (type << 4) | static_cast<DWORD>(d);
    }
    // close is the index of ')', so colon points at the ':' after it. In "hex(2):41,00" close is 5
    // and colon 6, and the list starts at 7.
    colon = close + 1;
  } else {
    return fail(error, "a value must be \"text\", dword:, hex: or hex(type):");
  }
  std::string list;
  for (char c : text.substr(colon + 1))
    if (c != ' ' && c != '\t' && c != '\\' && c != '\n' && c != '\r') list += c;
  // "hex:" with nothing after it is valid and means a value of zero bytes.
  if (list.empty()) return true;
  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    if (item.size() != 2 || hexDigit(item[0]) < 0 || hexDigit(item[1]) < 0)
      return fail(error, "bad byte \"" + item + "\" in hex list");
    data += static_cast<char>(hexDigit(item[0]) * 16 + hexDigit(item[1]));
  }
  // getline gives no empty last item after a final comma, so the loop misses this case. An empty
  // item in the middle, as in 41,,42, fails the length test above.
  if (list.back() == ',') return fail(error, "hex list ends with a comma");
  return true;
}

bool ExportRegFile(HKEY root, const std::string& path, std::ostream& out, std::string* error) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key);
  if (rc) {
    std::string why = rc == ERROR_FILE_NOT_FOUND ? "no such key" : RegistryErrorText();
    return fail(error, RootName(root) + (path.empty() ? "" : "\\" + path) + ": " + why);
  }
  out << "REGEDIT4\n\n";
  rc = exportKey(key, RootName(root) + (path.empty() ? "" : "\\" + path), out);
  RegCloseKey(key);
  if (rc) return fail(error, "reading the registry failed (error " + std::to_string(rc) + ")");
  // Stream errors stick, so one test at the end covers the writes before it. After a failure out
  // may already hold part of the text.
  return static_cast<bool>(out) || fail(error, "writing the export failed");
}

bool ImportRegFile(std::istream& in, std::string* error) {
  std::vector<Op> ops;
  std::string line;
  int lineNo = 0;
  bool header = false, haveKey = false;
  Op current{};
  auto lineError = [&](int n, const std::string& why) { return fail(error, "line " + std::to_string(n) + ": " + why); };
  while (std::getline(in, line)) {
    ++lineNo;
    // start keeps the first line of a continued entry, while lineNo moves on with each joined
    // line; errors name start.
    const int start = lineNo;
    std::string t = trim(line);
    if (!header) {
      // Some editors put a UTF-8 byte order mark before the text; trim does not remove it and the
      // header would not match.
      if (t.rfind("\xEF\xBB\xBF", 0) == 0) t = t.substr(3);
      if (t.empty()) continue;
      if (t != "REGEDIT4" && t != "Windows Registry Editor Version 5.00")
        return lineError(lineNo, "not a .reg file (expected REGEDIT4)");
      header = true;
      continue;
    }
    if (t.empty() || t[0] == ';') continue;
    // Continued hex lists end in a backslash.
    while (!t.empty() && t.back() == '\\' && std::getline(in, line)) {
      ++lineNo;
      // Dropping the backslash and trimming the next line joins "hex:01,\" and "  02" into
      // "hex:01,02".
      t.pop_back();
      t += trim(line);
    }
    if (t[0] == '[') {
      // A lone "[" fails here too, so the size - 2 below does not go under zero.
      if (t.back() != ']') return lineError(start, "key line must end with ']'");
      Op op{};
      op.line = start;
      std::string name = t.substr(1, t.size() - 2);
      op.kind = Op::kKey;
      if (!name.empty() && name[0] == '-') {
        op.kind = Op::kDeleteKey;
        name = name.substr(1);
      }
      if (!splitKeyName(name, op.root, op.path)) return lineError(start, "unknown root in \"" + name + "\"");
      if (op.kind == Op::kDeleteKey && op.path.empty()) return lineError(start, "a whole hive cannot be deleted");
      ops.push_back(op);
      current = op;
      // After a delete section haveKey is false, so value lines are refused until the next
      // ordinary key line.
      haveKey = op.kind == Op::kKey;
      continue;
    }
    if (!haveKey) return lineError(start, "value outside a key section");
    Op op{};
    op.line = start;
    op.root = current.root;
    op.path = current.path;
    size_t pos = 0;
    // '@' leaves op.name empty, which is how the key's default value is named.
    if (t[0] == '@') {
      pos = 1;
    } else if (t[0] == '"') {
      if (!readQuoted(t, pos, op.name)) return lineError(start, "unterminated value name");
    } else {
      return lineError(start, "expected a key, a \"name\" or @");
    }
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
    if (pos >= t.size() || t[pos] != '=') return lineError(start, "expected '=' after the value name");
    const std::string rhs = trim(t.substr(pos + 1));
    // The bare dash deletes the value; a quoted "-" still has its quotes here and is stored as
    // text.
    if (rhs == "-") {
      op.kind = Op::kDeleteValue;
    } else {
      op.kind = Op::kValue;
      std::string why;
      // Values are parsed in this pass, so a bad byte on the last line stops the import before the
      // first change is made.
      if (!ParseRegValue(rhs, op.type, op.data, &why)) return lineError(start, why);
    }
    ops.push_back(op);
  }
  if (!header) return fail(error, "empty file: not a .reg file");

  // File order matters: a delete section followed by a section for the same key empties the key
  // and fills it again. The loop stops at the first refused change, and the changes before it
  // stay.
  for (const auto& op : ops) {
    LONG rc = ERROR_SUCCESS;
    if (op.kind == Op::kDeleteKey) {
      rc = RegDeleteTree(op.root, op.path.c_str());
      // A key or value that is already gone counts as deleted, so the same file can be imported
      // twice.
      if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
    } else {
      HKEY key = nullptr;
      // Creating opens the key when it exists. A section without values still makes its key, and
      // so does a line that deletes a value.
      rc = RegCreateKeyEx(op.root, op.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          &key, nullptr);
      if (rc == ERROR_SUCCESS && op.kind == Op::kValue)
        rc = RegSetValueEx(key, op.name.c_str(), 0, op.type, reinterpret_cast<const BYTE*>(op.data.data()),
                           static_cast<DWORD>(op.data.size()));
      if (rc == ERROR_SUCCESS && op.kind == Op::kDeleteValue) {
        rc = RegDeleteValue(key, op.name.c_str());
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
      }
      if (key) RegCloseKey(key);
    }
    if (rc) {
      std::string why = RegistryErrorText();
      return fail(error, "line " + std::to_string(op.line) + ": the registry refused the change (error " +
                             std::to_string(rc) + (why.empty() ? "" : ", " + why) + ")");
    }
  }
  return true;
}

}  // namespace orlix
