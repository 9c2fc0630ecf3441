// GUID text, automation strings, variants and result texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "com/com.h"

// Converts GUIDs to text and back, manages length-prefixed strings, copies, clears and converts
// VARIANTs, and names result codes. The variant code rests on the string code: a VT_BSTR variant
// owns its string and an interface variant owns one reference, so VariantClear gives these up and
// VariantCopy duplicates them. Parsing and conversion build their value in a local and store it
// only when complete. No state is kept between calls; callers return strings through SysFreeString
// and variants through VariantClear. GUID text has 38 characters, so StringFromGUID2 needs room
// for 39 and returns 0 without it.
int StringFromGUID2(REFGUID g, LPOLESTR lpsz, int cchMax) {
  if (!lpsz || cchMax < 39) return 0;
  std::snprintf(lpsz, static_cast<size_t>(cchMax), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return 39;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Shifts in four bits per digit, so "1F" gives 1, then 0x1F. A DWORD holds at most eight digits.
// *out is written only when all n characters are hex.
bool ParseHex(const char* p, int n, DWORD* out) {
  DWORD v = 0;
  for (int i = 0; i < n; ++i) {
    int d = HexDigit(p[i]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<DWORD>(d);
  }
  *out = v;
  return true;
}
}  // namespace

// A failed parse leaves GUID_NULL in *pclsid, because the output is cleared first and the parsed
// value is built in g. Braces are required, and hex digits may be in either case.
HRESULT CLSIDFromString(LPCOLESTR s, LPCLSID pclsid) {
  if (!pclsid) return E_POINTER;
  *pclsid = GUID_NULL;
  // The length test comes before the fixed positions are read, so a short string is never indexed
  // past its end.
  if (!s || std::strlen(s) != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' ||
      s[24] != '-')
    return CO_E_CLASSSTRING;
  GUID g{};
  DWORD v = 0;
  if (!ParseHex(s + 1, 8, &v)) return CO_E_CLASSSTRING;
  g.Data1 = v;
  if (!ParseHex(s + 10, 4, &v)) return CO_E_CLASSSTRING;
  g.Data2 = static_cast<WORD>(v);
  if (!ParseHex(s + 15, 4, &v)) return CO_E_CLASSSTRING;
  g.Data3 = static_cast<WORD>(v);
  // Start of each Data4 byte in the text. The step from 22 to 25 skips the dash at position 24;
  // the last pair sits at 35 and 36, just before the brace.
  static const int offsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ParseHex(s + offsets[i], 2, &v)) return CO_E_CLASSSTRING;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  *pclsid = g;
  return S_OK;
}

// A BSTR is preceded by its byte length (a 32-bit count) and followed by a zero.
BSTR SysAllocStringByteLen(const char* psz, UINT len) {
  // Keeps the sum of prefix, text and terminator from wrapping where size_t has 32 bits.
  if (len > 0x7FFFFFF0u) return nullptr;
  auto* block = static_cast<char*>(std::malloc(sizeof(UINT) + len + 1));
  if (!block) return nullptr;
  std::memcpy(block, &len, sizeof(UINT));
  // Callers get a pointer past the prefix: "abc" takes 4 + 3 + 1 = 8 bytes and the BSTR points at
  // byte 4. It must therefore go back through SysFreeString, not free().
  char* text = block + sizeof(UINT);
  // The count decides how much is copied, so embedded zeros survive. A null source yields len zero
  // bytes for the caller to fill.
  if (psz && len) std::memcpy(text, psz, len);
  else if (len) std::memset(text, 0, len);
  text[len] = '\0';
  return text;
}
BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  return SysAllocStringByteLen(psz, static_cast<UINT>(std::strlen(psz)));
}
BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) { return SysAllocStringByteLen(pch, cch); }
// Reads the stored prefix instead of searching for a zero, so the pointer must come from the
// allocators above. Null counts as an empty string.
UINT SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  UINT len;
  std::memcpy(&len, bstr - sizeof(UINT), sizeof(UINT));
  return len;
}
UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr); }
void SysFreeString(BSTR bstr) {
  if (bstr) std::free(bstr - sizeof(UINT));
}

// Overwrites without releasing anything; a variant that already owns a string or reference needs
// VariantClear instead.
void VariantInit(VARIANT* v) {
  if (!v) return;
  std::memset(v, 0, sizeof(VARIANT));
  v->vt = VT_EMPTY;
}

// Ends as VT_EMPTY, so clearing the same variant twice does not free its content twice.
HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_POINTER;
  switch (v->vt) {
    case VT_BSTR:
      SysFreeString(v->bstrVal);
      break;
    case VT_DISPATCH:
      if (v->pdispVal) v->pdispVal->Release();
      break;
    case VT_UNKNOWN:
      if (v->punkVal) v->punkVal->Release();
      break;
    default:
      break;
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src) {
  if (!dst || !src) return E_POINTER;
  // Must precede the clear, which would otherwise destroy the source of a self-copy.
  if (dst == src) return S_OK;
  VariantClear(dst);
  *dst = *src;
  switch (src->vt) {
    case VT_BSTR:
      if (src->bstrVal) {
        dst->bstrVal = SysAllocStringByteLen(src->bstrVal, SysStringByteLen(src->bstrVal));
        if (!dst->bstrVal) {
          // The struct copy left dst with the source's type; resetting it keeps a failed copy from
          // looking like a valid string variant.
          VariantInit(dst);
          return E_OUTOFMEMORY;
        }
      }
      break;
    case VT_DISPATCH:
      if (dst->pdispVal) dst->pdispVal->AddRef();
      break;
    case VT_UNKNOWN:
      if (dst->punkVal) dst->punkVal->AddRef();
      break;
    default:
      break;
  }
  return S_OK;
}

namespace {
bool AsInteger(const VARIANT& v, long long* out) {
  switch (v.vt) {
    case VT_I2: *out = v.iVal; return true;
    case VT_I4: *out = v.lVal; return true;
    case VT_UI1: *out = v.bVal; return true;
    // Any nonzero boolVal becomes -1, the value of VARIANT_TRUE. True thus converts to -1 as VT_I4
    // and "-1" as text, but overflows VT_UI1.
    case VT_BOOL: *out = v.boolVal ? -1 : 0; return true;
    case VT_BSTR: {
      if (!v.bstrVal) return false;
      std::string text(v.bstrVal, SysStringByteLen(v.bstrVal));
      // Twenty characters fit the longest 64-bit decimal, -9223372036854775808. Longer text is a
      // type mismatch, not an overflow.
      if (text.empty() || text.size() > 20) return false;
      char* end = nullptr;
      long long n = std::strtoll(text.c_str(), &end, 10);
      // The whole text must be a number: "12x" stops at the x and is refused.
      if (!end || *end != '\0') return false;
      *out = n;
      return true;
    }
    default: return false;
  }
}
}  // namespace

// Goes through a 64-bit integer, then checks the target's range: the text "70000" fits VT_I4 but
// gives DISP_E_OVERFLOW for VT_I2. On a failed conversion dst keeps its old value, since the
// result is built in out first.
HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT, VARTYPE vt) {
  if (!dst || !src) return E_POINTER;
  if (src->vt == vt) return VariantCopy(dst, src);
  VARIANT out;
  VariantInit(&out);
  long long n = 0;
  switch (vt) {
    case VT_I4:
      if (!AsInteger(*src, &n)) return DISP_E_TYPEMISMATCH;
      if (n < INT32_MIN || n > INT32_MAX) return DISP_E_OVERFLOW;
      out.vt = VT_I4;
      out.lVal = static_cast<LONG>(n);
      break;
    case VT_I2:
      if (!AsInteger(*src, &n)) return DISP_E_TYPEMISMATCH;
      if (n < INT16_MIN || n > INT16_MAX) return DISP_E_OVERFLOW;
      out.vt = VT_I2;
      out.iVal = static_cast<SHORT>(n);
      break;
    case VT_UI1:
      if (!AsInteger(*src, &n)) return DISP_E_TYPEMISMATCH;
      if (n < 0 || n > 255) return DISP_E_OVERFLOW;
      out.vt = VT_UI1;
      out.bVal = static_cast<BYTE>(n);
      break;
    case VT_BOOL:
      // Text is refused here although AsInteger could read it, so "1" does not become true.
      if (src->vt == VT_BSTR || !AsInteger(*src, &n)) return DISP_E_TYPEMISMATCH;
      out.vt = VT_BOOL;
      out.boolVal = n ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_BSTR: {
      if (!AsInteger(*src, &n)) return DISP_E_TYPEMISMATCH;
      std::string text = std::to_string(n);
      out.vt = VT_BSTR;
      out.bstrVal = SysAllocStringByteLen(text.data(), static_cast<UINT>(text.size()));
      if (!out.bstrVal) return E_OUTOFMEMORY;
      break;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
  if (dst == src) {
    *dst = out;
  } else {
    VariantClear(dst);
    *dst = out;
  }
  return S_OK;
}

// The returned text is a constant that the caller must not free. A code absent from the table
// yields a fixed text, never null, so the result can go straight to a %s.
const char* ComErrorText(HRESULT hr) {
  struct Known {
    HRESULT hr;
    const char* name;
  };
  static const Known known[] = {
      {S_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_NOINTERFACE, "E_NOINTERFACE"},
      {E_POINTER, "E_POINTER"},
      {E_ABORT, "E_ABORT"},
      {E_FAIL, "E_FAIL"},
      {E_UNEXPECTED, "E_UNEXPECTED"},
      {E_ACCESSDENIED, "E_ACCESSDENIED"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
      {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
      {REGDB_E_READREGDB, "REGDB_E_READREGDB"},
      {REGDB_E_WRITEREGDB, "REGDB_E_WRITEREGDB"},
      {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG: class not registered"},
      {CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED"},
      {CO_E_CLASSSTRING, "CO_E_CLASSSTRING: invalid class string"},
      {CO_E_APPNOTFOUND, "CO_E_APPNOTFOUND"},
      {CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND: server library not found"},
      {CO_E_ERRORINDLL, "CO_E_ERRORINDLL: server library lacks its exports"},
      {CO_E_OBJNOTCONNECTED, "CO_E_OBJNOTCONNECTED"},
      {CO_E_SERVER_EXEC_FAILURE, "CO_E_SERVER_EXEC_FAILURE: server program did not start"},
      {RPC_E_DISCONNECTED, "RPC_E_DISCONNECTED: the server has gone"},
      {RPC_E_CALL_REJECTED, "RPC_E_CALL_REJECTED: a call to this object is in progress"},
      {RPC_E_SERVERFAULT, "RPC_E_SERVERFAULT"},
      {RPC_E_INVALID_DATA, "RPC_E_INVALID_DATA: malformed reply"},
      {RPC_E_TIMEOUT, "RPC_E_TIMEOUT: the server did not answer in time"},
      {DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE"},
      {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
      {DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND"},
      {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
      {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
      {DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS"},
      {DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE"},
      {DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
      {DISP_E_OVERFLOW, "DISP_E_OVERFLOW"},
      {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
  };
  for (const Known& k : known)
    if (k.hr == hr) return k.name;
  return "unknown result";
}
