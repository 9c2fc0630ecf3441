// The layer's own copies of bindings and PDUs, and their conversion from and to
// net-snmp's form. Kept apart so the packet fuzzer can drive the conversion.
#pragma once

#include "winsnmp/winsnmp.h"

#include <cstdint>
#include <string>
#include <vector>

struct snmp_pdu;

namespace orlix::winsnmp {

struct Value {
  smiUINT32 syntax = SNMP_SYNTAX_NULL;
  std::int64_t number = 0;                 // INTEGER (signed) and the unsigned 32-bit syntaxes
  smiCNTR64 counter64{};                   // Counter64
  std::vector<smiBYTE> octets;             // octet syntaxes
  std::vector<smiUINT32> oid;              // OBJECT IDENTIFIER
};

struct Binding {
  std::vector<smiUINT32> name;
  Value value;
};

struct Pdu {
  smiINT type = 0;
  smiINT32 requestId = 0;
  smiINT errorStatus = 0;
  smiINT errorIndex = 0;
  std::vector<Binding> bindings;
};

constexpr std::size_t kMaxOidLen = 128;

bool IsOctetSyntax(smiUINT32 syntax);
bool IsKnownSyntax(smiUINT32 syntax);

// Deep copy of a caller's value; false for an unknown syntax or a bad descriptor.
bool ValueFromSmi(const smiVALUE& in, Value* out);
// Hands out a copy as the caller's descriptor (storage from malloc).
bool ValueToSmi(const Value& in, smiVALUE* out);
bool OidToSmi(const std::vector<smiUINT32>& in, smiOID* out);
bool OidFromSmi(const smiOID& in, std::vector<smiUINT32>* out);
void FreeSmiValue(smiVALUE* v);

// A received response: its bindings and status as they came. False when the PDU
// is not a response or holds something that cannot be represented.
bool ConvertResponse(const snmp_pdu& in, Pdu* out);
// A received SNMPv1 trap in the SNMPv2 trap form: sysUpTime.0, snmpTrapOID.0,
// then the trap's own bindings. False when it is not a well-formed v1 trap.
bool ConvertV1Trap(const snmp_pdu& in, Pdu* out);
// Adds the request's bindings to a net-snmp PDU; false when one cannot be encoded.
bool AddBindings(const std::vector<Binding>& bindings, snmp_pdu* out);

// Text of an OID ("1.3.6.1"), and the reverse; the parser rejects anything but
// digits and single dots (a leading dot is allowed), and more than kMaxOidLen parts.
// Neither allocates: the text (NUL-terminated, its length returned) goes into a
// buffer of kMaxOidTextLen, the parts into one of kMaxOidLen (their count
// returned, 0 for a rejected text).
constexpr std::size_t kMaxOidTextLen = kMaxOidLen * 11;  // ten digits and a dot a part
std::size_t OidText(const smiUINT32* oid, std::size_t count, char* out);
std::size_t ParseOid(const char* text, smiUINT32* out);

}  // namespace orlix::winsnmp
