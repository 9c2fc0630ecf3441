/*
 * Converts OIDs, values and PDUs between net-snmp's structures, WinSNMP's C descriptors and the
 * layer's own copies, which stand between the two. Received packets enter through ConvertResponse
 * or ConvertV1Trap, and requests leave through AddBindings. Numbers are mostly range-checked
 * before they are narrowed, because net-snmp's long-based types can be wider than WinSNMP's 32-bit
 * ones. Nothing is kept between calls. A false return can leave the output partly filled, so
 * callers must drop it.
 */
#include "model.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace orlix::winsnmp {

namespace {

constexpr std::uint64_t kMaxSubId = 0xffffffffULL;

// Zero parts succeed with an empty result, even from a null pointer; callers that need a non-empty
// OID test for that themselves.
bool CopyNetOid(const oid* parts, std::size_t count, std::vector<smiUINT32>* out) {
  if (count > kMaxOidLen || (count > 0 && !parts)) return false;
  out->clear();
  out->reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Where oid is 64 bits wide, a bare cast would turn 4294967297 into 1 and name a different
    // object.
    if (static_cast<std::uint64_t>(parts[i]) > kMaxSubId) return false;
    out->push_back(static_cast<smiUINT32>(parts[i]));
  }
  return true;
}

// One received binding; net-snmp has already checked the encoding, this checks
// that the decoded value fits WinSNMP's form.
bool ConvertVariable(const netsnmp_variable_list& v, Binding* out) {
  if (!CopyNetOid(v.name, v.name_length, &out->name) || out->name.empty()) return false;
  Value& val = out->value;
  switch (v.type) {
    case ASN_INTEGER:
      // net-snmp stores a decoded integer as a whole long however short it was on the wire, so
      // anything less cannot be read through this pointer.
      if (!v.val.integer || v.val_len < sizeof(long)) return false;
      if (*v.val.integer < std::numeric_limits<std::int32_t>::min() ||
          *v.val.integer > std::numeric_limits<std::int32_t>::max())
        return false;
      val.syntax = SNMP_SYNTAX_INT;
      val.number = *v.val.integer;
      return true;
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
    case ASN_UINTEGER: {
      if (!v.val.integer || v.val_len < sizeof(long)) return false;
      // The value is judged as unsigned: with a 64-bit long a stored -1 becomes far larger than
      // kMaxSubId and is refused, while 4294967295 passes.
      auto u = static_cast<unsigned long>(*v.val.integer);
      if (static_cast<std::uint64_t>(u) > kMaxSubId) return false;
      // The type is stored unmapped, which relies on these WinSNMP syntax codes being equal to the
      // ASN.1 tags; AddBindings relies on the same when it casts back.
      val.syntax = v.type;
      val.number = static_cast<std::int64_t>(u);
      return true;
    }
    case ASN_OCTET_STR:
    case ASN_BIT_STR:
    case ASN_IPADDRESS:
    case ASN_OPAQUE:
    case ASN_NSAP:
      if (v.val_len > 0 && !v.val.string) return false;
      // ValueFromSmi sets the same limit, so a received string can be sent back in a request.
      if (v.val_len > 65535) return false;
      val.syntax = v.type;
      val.octets.assign(v.val.string, v.val.string + v.val_len);
      return true;
    case ASN_NULL:
      val.syntax = SNMP_SYNTAX_NULL;
      return true;
    case ASN_OBJECT_ID:
      // For an OID val_len counts bytes, not parts: with an 8-byte oid, 80 bytes are 10 parts and
      // 84 are refused.
      if (v.val_len % sizeof(oid) != 0) return false;
      val.syntax = SNMP_SYNTAX_OID;
      return CopyNetOid(v.val.objid, v.val_len / sizeof(oid), &val.oid);
    case ASN_COUNTER64:
      if (!v.val.counter64 || v.val_len < sizeof(struct counter64)) return false;
      val.syntax = SNMP_SYNTAX_CNTR64;
      // Each half sits in a long that may have 64 bits; excess upper bits are dropped here, not
      // refused as in the other cases.
      val.counter64.hipart = static_cast<smiUINT32>(v.val.counter64->high & kMaxSubId);
      val.counter64.lopart = static_cast<smiUINT32>(v.val.counter64->low & kMaxSubId);
      return true;
    case SNMP_NOSUCHOBJECT:
    case SNMP_NOSUCHINSTANCE:
    case SNMP_ENDOFMIBVIEW:
      val.syntax = v.type;
      return true;
    default:
      return false;  // opaque-wrapped floats and the like have no WinSNMP form
  }
}

// Appends to the list, so ConvertV1Trap can put its two bindings in front. The first pass sizes
// the reservation and refuses a list at its 4097th entry, before anything is copied.
bool ConvertVariables(const netsnmp_variable_list* vars, std::vector<Binding>* out) {
  std::size_t count = 0;
  for (auto* v = vars; v; v = v->next_variable)
    if (++count > 4096) return false;
  out->reserve(out->size() + count);
  for (auto* v = vars; v; v = v->next_variable) {
    Binding b;
    if (!ConvertVariable(*v, &b)) return false;
    out->push_back(std::move(b));
  }
  return true;
}

bool FitsInt(long n) {
  return n >= std::numeric_limits<smiINT>::min() && n <= std::numeric_limits<smiINT>::max();
}

}  // namespace

// Names the syntaxes whose value lives in the string descriptor. ValueToSmi allocates and
// FreeSmiValue releases by this one test, so the two stay in step when it changes.
bool IsOctetSyntax(smiUINT32 s) {
  return s == SNMP_SYNTAX_OCTETS || s == SNMP_SYNTAX_BITS || s == SNMP_SYNTAX_IPADDR || s == SNMP_SYNTAX_OPAQUE ||
         s == SNMP_SYNTAX_NSAPADDR;
}

// ValueFromSmi falls back on this list, so a syntax added here without a case there would be
// accepted with its value lost.
bool IsKnownSyntax(smiUINT32 s) {
  switch (s) {
    case SNMP_SYNTAX_INT:
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_NULL:
    case SNMP_SYNTAX_OID:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR:
    case SNMP_SYNTAX_CNTR64:
    case SNMP_SYNTAX_UINT32:
    case SNMP_SYNTAX_NOSUCHOBJECT:
    case SNMP_SYNTAX_NOSUCHINSTANCE:
    case SNMP_SYNTAX_ENDOFMIBVIEW:
      return true;
    default:
      return false;
  }
}

bool OidFromSmi(const smiOID& in, std::vector<smiUINT32>* out) {
  if (in.len > kMaxOidLen || (in.len > 0 && !in.ptr)) return false;
  out->assign(in.ptr, in.ptr + in.len);
  return true;
}

// The descriptor is cleared first, so it can still be passed to the free functions after a failed
// allocation. Storage must come from malloc because they release it with std::free.
bool OidToSmi(const std::vector<smiUINT32>& in, smiOID* out) {
  out->len = 0;
  out->ptr = nullptr;
  if (in.empty()) return true;
  auto* p = static_cast<smiLPUINT32>(std::malloc(in.size() * sizeof(smiUINT32)));
  if (!p) return false;
  std::memcpy(p, in.data(), in.size() * sizeof(smiUINT32));
  out->len = static_cast<smiUINT32>(in.size());
  out->ptr = p;
  return true;
}

bool ValueFromSmi(const smiVALUE& in, Value* out) {
  *out = Value{};
  out->syntax = in.syntax;
  switch (in.syntax) {
    case SNMP_SYNTAX_INT:
      out->number = in.value.sNumber;
      return true;
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32:
      // Widening to 64 bits keeps 4294967295 positive; in a signed 32-bit field it would read as
      // -1.
      out->number = in.value.uNumber;
      return true;
    case SNMP_SYNTAX_CNTR64:
      out->counter64 = in.value.hNumber;
      return true;
    case SNMP_SYNTAX_OID:
      return OidFromSmi(in.value.oid, &out->oid);
    default:
      if (IsOctetSyntax(in.syntax)) {
        if (in.value.string.len > 65535 || (in.value.string.len > 0 && !in.value.string.ptr)) return false;
        out->octets.assign(in.value.string.ptr, in.value.string.ptr + in.value.string.len);
        return true;
      }
      // Known syntaxes that get this far are NULL and the three exception markers, which carry no
      // value to copy.
      return IsKnownSyntax(in.syntax);
  }
}

bool ValueToSmi(const Value& in, smiVALUE* out) {
  // Zeroing the whole union leaves null pointers behind, so FreeSmiValue also works on an empty
  // string or OID.
  std::memset(out, 0, sizeof *out);
  out->syntax = in.syntax;
  switch (in.syntax) {
    case SNMP_SYNTAX_INT:
      out->value.sNumber = static_cast<smiINT>(in.number);
      return true;
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32:
      out->value.uNumber = static_cast<smiUINT32>(in.number);
      return true;
    case SNMP_SYNTAX_CNTR64:
      out->value.hNumber = in.counter64;
      return true;
    case SNMP_SYNTAX_OID:
      return OidToSmi(in.oid, &out->value.oid);
    default:
      // Empty strings skip the allocation: malloc(0) may return null, which would look like a
      // failure.
      if (IsOctetSyntax(in.syntax) && !in.octets.empty()) {
        auto* p = static_cast<smiLPBYTE>(std::malloc(in.octets.size()));
        if (!p) return false;
        std::memcpy(p, in.octets.data(), in.octets.size());
        out->value.string.len = static_cast<smiUINT32>(in.octets.size());
        out->value.string.ptr = p;
      }
      return true;
  }
}

// Picks the union member by syntax, so the caller must not have changed that since ValueToSmi
// filled it. Clearing the pointers makes a second call harmless.
void FreeSmiValue(smiVALUE* v) {
  if (v->syntax == SNMP_SYNTAX_OID) {
    std::free(v->value.oid.ptr);
    v->value.oid = {0, nullptr};
  } else if (IsOctetSyntax(v->syntax)) {
    std::free(v->value.string.ptr);
    v->value.string = {0, nullptr};
  }
}

bool ConvertResponse(const snmp_pdu& in, Pdu* out) {
  *out = Pdu{};
  if (in.command != SNMP_MSG_RESPONSE) return false;
  if (!FitsInt(in.errstat) || !FitsInt(in.errindex)) return false;
  out->type = SNMP_PDU_RESPONSE;
  // This is the id net-snmp used on the wire; ResponseCallback replaces it with the caller's own.
  out->requestId = static_cast<smiINT32>(in.reqid);
  out->errorStatus = static_cast<smiINT>(in.errstat);
  out->errorIndex = static_cast<smiINT>(in.errindex);
  return ConvertVariables(in.variables, &out->bindings);
}

bool ConvertV1Trap(const snmp_pdu& in, Pdu* out) {
  *out = Pdu{};
  if (in.command != SNMP_MSG_TRAP || in.version != SNMP_VERSION_1) return false;
  if (in.trap_type < 0 || in.trap_type > SNMP_TRAP_ENTERPRISESPECIFIC) return false;
  if (in.specific_type < 0 || in.specific_type > std::numeric_limits<smiINT>::max()) return false;

  // sysUpTime.0 and snmpTrapOID.0, mapped as for a proxy between v1 and v2.
  Binding upTime;
  upTime.name = {1, 3, 6, 1, 2, 1, 1, 3, 0};
  upTime.value.syntax = SNMP_SYNTAX_TIMETICKS;
  // Keeps the low 32 bits, the same wrap that TimeTicks has: 4294967296 becomes 0.
  upTime.value.number = static_cast<std::int64_t>(in.time & kMaxSubId);

  Binding trapOid;
  trapOid.name = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
  trapOid.value.syntax = SNMP_SYNTAX_OID;
  if (in.trap_type == SNMP_TRAP_ENTERPRISESPECIFIC) {
    // Leaves room for the two parts appended below, so the enterprise may have at most 126.
    if (in.enterprise_length + 2 > kMaxOidLen) return false;
    if (!CopyNetOid(in.enterprise, in.enterprise_length, &trapOid.value.oid)) return false;
    if (trapOid.value.oid.empty()) return false;
    // An enterprise E with specific type 7 becomes E.0.7.
    trapOid.value.oid.push_back(0);
    trapOid.value.oid.push_back(static_cast<smiUINT32>(in.specific_type));
  } else {
    // Generic types count from 0 but the standard trap OIDs from 1, so linkDown, 2, ends in 5.3.
    trapOid.value.oid = {1, 3, 6, 1, 6, 3, 1, 1, 5, static_cast<smiUINT32>(in.trap_type + 1)};
  }

  out->type = SNMP_PDU_TRAP;
  out->bindings.push_back(std::move(upTime));
  out->bindings.push_back(std::move(trapOid));
  return ConvertVariables(in.variables, &out->bindings);
}

// On failure the bindings already added stay in the PDU, so the caller has to free it, as
// SnmpSendMsg does.
bool AddBindings(const std::vector<Binding>& bindings, snmp_pdu* out) {
  for (const Binding& b : bindings) {
    if (b.name.empty() || b.name.size() > kMaxOidLen) return false;
    oid name[kMaxOidLen];
    // Copied part by part because oid may be wider than smiUINT32, which rules out a memcpy. The
    // size test above keeps this inside the array.
    for (std::size_t i = 0; i < b.name.size(); ++i) name[i] = b.name[i];
    const Value& v = b.value;
    netsnmp_variable_list* added = nullptr;
    switch (v.syntax) {
      case SNMP_SYNTAX_NULL:
        added = snmp_pdu_add_variable(out, name, b.name.size(), ASN_NULL, nullptr, 0);
        break;
      case SNMP_SYNTAX_INT: {
        // net-snmp expects a long here and copies it during the call, so a local of exactly that
        // type is enough.
        long n = static_cast<long>(v.number);
        added = snmp_pdu_add_variable(out, name, b.name.size(), ASN_INTEGER, &n, sizeof n);
        break;
      }
      case SNMP_SYNTAX_CNTR32:
      case SNMP_SYNTAX_GAUGE32:
      case SNMP_SYNTAX_TIMETICKS:
      case SNMP_SYNTAX_UINT32: {
        u_long n = static_cast<u_long>(v.number);
        added = snmp_pdu_add_variable(out, name, b.name.size(), static_cast<u_char>(v.syntax), &n, sizeof n);
        break;
      }
      case SNMP_SYNTAX_CNTR64: {
        struct counter64 c;
        c.high = v.counter64.hipart;
        c.low = v.counter64.lopart;
        added = snmp_pdu_add_variable(out, name, b.name.size(), ASN_COUNTER64, &c, sizeof c);
        break;
      }
      case SNMP_SYNTAX_OID: {
        // ValueFromSmi accepts an empty OID value, so a caller first learns of the refusal when
        // sending.
        if (v.oid.empty() || v.oid.size() > kMaxOidLen) return false;
        oid value[kMaxOidLen];
        for (std::size_t i = 0; i < v.oid.size(); ++i) value[i] = v.oid[i];
        added = snmp_pdu_add_variable(out, name, b.name.size(), ASN_OBJECT_ID, value, v.oid.size() * sizeof(oid));
        break;
      }
      default:
        // Exception markers end here: they can be received but not sent in a request.
        if (!IsOctetSyntax(v.syntax)) return false;
        added = snmp_pdu_add_variable(out, name, b.name.size(), static_cast<u_char>(v.syntax),
                                      v.octets.empty() ? reinterpret_cast<const void*>("") : v.octets.data(),
                                      v.octets.size());
        break;
    }
    if (!added) return false;
  }
  return true;
}

// The longest text fills the buffer exactly: 128 parts of ten digits and 127 dots make 1407
// characters, plus the NUL. Parts past kMaxOidLen are left out silently.
std::size_t OidText(const smiUINT32* oid, std::size_t count, char* out) {
  char* p = out;
  for (std::size_t i = 0; i < count && i < kMaxOidLen; ++i) {
    if (i) *p++ = '.';
    p = std::to_chars(p, out + kMaxOidTextLen - 1, oid[i]).ptr;
  }
  *p = '\0';
  return static_cast<std::size_t>(p - out);
}

std::size_t ParseOid(const char* text, smiUINT32* out) {
  if (!text) return 0;
  const char* p = text;
  if (*p == '.') ++p;
  if (!*p) return 0;
  std::size_t count = 0;
  for (;;) {
    // Every part must begin with a digit, which refuses "1..3", a trailing dot and a second
    // leading dot.
    if (*p < '0' || *p > '9') return 0;
    std::uint64_t n = 0;
    while (*p >= '0' && *p <= '9') {
      n = n * 10 + static_cast<unsigned>(*p - '0');
      // Testing after each digit keeps n below 42949672960, so the 64-bit sum cannot overflow.
      if (n > kMaxSubId) return 0;
      ++p;
    }
    // Tested before the write, so a 129th part is refused without touching memory past the buffer.
    if (count == kMaxOidLen) return 0;
    out[count++] = static_cast<smiUINT32>(n);
    if (*p == '\0') return count;
    if (*p != '.') return 0;
    ++p;
  }
}

}  // namespace orlix::winsnmp
