/*
 * Turns one trap binding into a line of log text. FormatTrapLine sorts the value by its SNMP
 * syntax: integers go to NamedTrapLine as a double, while octet values become text first and are
 * then either parsed as a number, when the name map holds the OID, or returned as they are. A
 * scaled line needs the OID in both the caller's map, for the name, and kNamed, for the scale.
 */
#include "monitor/trap_decoding.h"

#include <cstring>

#include "monitor/resource_monitor.h"
#include "monitor/text_utils.h"

namespace {

enum class Scale { Volts, Volts12, Volts5, VoltsMinus12, VoltsMinus5, HalfDegrees, Lock };

struct NamedTrapVariable {
  const char* oid;
  Scale scale;
};

// OIDs are matched as whole strings, including the trailing ".0" instance, so a key in the
// caller's map must be spelled exactly like this.
const NamedTrapVariable kNamed[] = {
    {"1.3.6.1.4.1.1098.104.2.1.0", Scale::Volts},        {"1.3.6.1.4.1.1098.104.2.4.0", Scale::Volts},
    {"1.3.6.1.4.1.1098.104.2.7.0", Scale::Volts},        {"1.3.6.1.4.1.1098.104.2.10.0", Scale::Volts12},
    {"1.3.6.1.4.1.1098.104.2.13.0", Scale::Volts5},      {"1.3.6.1.4.1.1098.104.2.16.0", Scale::VoltsMinus12},
    {"1.3.6.1.4.1.1098.104.2.19.0", Scale::VoltsMinus5}, {"1.3.6.1.4.1.1098.104.3.3.0", Scale::HalfDegrees},
    {"1.3.6.1.4.1.1098.104.3.4.0", Scale::Lock},
};

const NamedTrapVariable* FindNamed(const CString& strOid) {
  for (const auto& v : kNamed) {
    if (strOid == v.oid) return &v;
  }
  return nullptr;
}

// The products are formed in this order so the last digit matches the polled
// variables of the same OIDs.
CString NamedLine(const CString& strName, Scale scale, double x) {
  switch (scale) {
    case Scale::Volts:
      return orlix::FormatC("%s = %.3f", strName.GetString(), x * 0.016);
    case Scale::Volts12:
      // For example x = 180 gives 180 * 0.016 = 2.88, times 4.0303 = 11.607.
      return orlix::FormatC("%s = %.3f", strName.GetString(), x * 0.016 * 4.03030303030303);
    case Scale::Volts5:
      return orlix::FormatC("%s = %.3f", strName.GetString(), x * 0.016 * 1.6800000000000002);
    case Scale::VoltsMinus12:
      return orlix::FormatC("%s = %.3f", strName.GetString(), x * 0.016 * 3.9705882352941178);
    case Scale::VoltsMinus5:
      return orlix::FormatC("%s = %.3f", strName.GetString(), x * 0.016 * 1.6176470588235294);
    case Scale::HalfDegrees:
      return orlix::FormatC("%s = %.1f", strName.GetString(), x * 0.5);
    case Scale::Lock:
      return strName + " = " + LoadStringText(x == 0 ? IDS_TRAP_LOCKED : IDS_TRAP_UNLOCKED);
  }
  // Reached only by a Scale value that has no case above.
  return CString();
}

// A name from the map gives a line only for the OIDs whose scaling is known.
BOOL NamedTrapLine(const CMapStringToString& mapNames, const CString& strOid, double x, CString& strLine) {
  CString strName;
  if (!mapNames.Lookup(strOid, strName)) return FALSE;
  const NamedTrapVariable* pNamed = FindNamed(strOid);
  if (pNamed == nullptr) return FALSE;
  strLine = NamedLine(strName, pNamed->scale, x);
  return TRUE;
}

}  // namespace

// Compares the leading digits as one plain number: "19970215" gives 199702 and TRUE, "19970131"
// gives 199701 and FALSE. Text without a leading number is not a stamp.
BOOL IsRecentStamp(const CString& strText) {
  long number = 0;
  if (!ParseLeadingInt(strText.Left(6), number)) return FALSE;
  return number > 199701 ? TRUE : FALSE;
}

BOOL FormatTrapLine(const CMapStringToString& mapNames, const CString& strOid, const smiVALUE* pValue,
                    BOOL bDropRecentStamps, CString& strLine) {
  // Emptied first, so a FALSE return leaves no text from an earlier binding.
  strLine.Empty();
  if (pValue == nullptr) return FALSE;
  switch (pValue->syntax) {
    case SNMP_SYNTAX_INT:
      return NamedTrapLine(mapNames, strOid, static_cast<double>(pValue->value.sNumber), strLine);
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32:
      return NamedTrapLine(mapNames, strOid, static_cast<double>(pValue->value.uNumber), strLine);
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR: {
      const smiOCTETS& s = pValue->value.string;
      // A null pointer counts as zero octets, whatever length comes with it.
      const smiUINT32 nOctets = s.ptr != nullptr ? s.len : 0;
      CString strText;
      if (pValue->syntax == SNMP_SYNTAX_IPADDR && nOctets == 4) {
        // An address is worded as the variable pane shows it; its raw bytes
        // would put control characters into the log.
        strText = orlix::FormatC("%u.%u.%u.%u", s.ptr[0], s.ptr[1], s.ptr[2], s.ptr[3]);
      } else {
        // The length is capped while still unsigned, so a huge count cannot turn negative in the
        // cast. The text then ends at the first zero byte: the octets 41 42 00 43 give "AB".
        int len = static_cast<int>(nOctets < MAX_TRAP_TEXT ? nOctets : MAX_TRAP_TEXT);
        const void* zero = len > 0 ? std::memchr(s.ptr, 0, static_cast<size_t>(len)) : nullptr;
        if (zero != nullptr) len = static_cast<int>(static_cast<const smiBYTE*>(zero) - s.ptr);
        strText = CString(reinterpret_cast<const char*>(s.ptr), len);
      }
      CString strName;
      if (mapNames.Lookup(strOid, strName)) {
        // A mapped OID never falls back to its raw text: if kNamed lacks it, the binding gives no
        // line. Text without a leading number is scaled as 0.
        return NamedTrapLine(mapNames, strOid, ParseLeadingDouble(strText), strLine);
      }
      // An octet string that holds bytes makes a row even when its text,
      // which ends at the first zero byte, is empty.
      if (nOctets == 0) return FALSE;
      // Applies to unmapped OIDs only; a named variable has already returned above.
      if (bDropRecentStamps && IsRecentStamp(strText)) return FALSE;
      strLine = strText;
      return TRUE;
    }
    default:
      return FALSE;
  }
}
