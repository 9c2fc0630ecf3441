/*
 * Turns raw SNMP values for voltages, temperatures, dates and locks into display text and a
 * status, and turns typed text back into the raw value for a Set. For voltages and temperatures,
 * ValidateInput and SetValueFromText share one conversion, so text that passes the first gives the
 * number the second sends. That number overwrites the one in the stored value, which must
 * therefore already be an INTEGER. Limits are judged on raw counts, not on the scaled figures
 * shown.
 */
#include "models/rv3100_decoders.h"

#include <cmath>
#include <cstring>

#include "framework/msgbox.h"
#include "models/resource_models.h"
#include "monitor/edit_dialogs.h"
#include "monitor/server_doc.h"

namespace {

CString Text(UINT nId) {
  CString s;
  s.LoadString(nId);
  return s;
}

// Sensors 4 to 7 read through a divider; the Set factor is the reciprocal as
// the agent's firmware stores it, so a round trip can differ in the last count.
struct SupplyScale {
  double dDisplay;
  double dSet;
};
SupplyScale ScaleOf(int nSensor) {
  switch (nSensor) {
    case 4: return {4.03030303030303, 0.24812030075187969};
    case 5: return {1.6800000000000002, 0.5952380952380952};
    case 6: return {3.9705882352941178, 0.2518518518518519};
    case 7: return {1.6176470588235294, 0.6181818181818182};
    default: return {1.0, 1.0};
  }
}

// Guards the string member of the value's union. Read for a numeric syntax, it would take the
// number's bytes for a length and a pointer.
BOOL IsOctetLike(const smiVALUE* pValue) {
  if (pValue == nullptr)
    return FALSE;
  switch (pValue->syntax) {
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR: return TRUE;
    default: return FALSE;
  }
}

BOOL HoldsInteger(const smiVALUE* pValue) { return pValue != nullptr && pValue->syntax == SNMP_SYNTAX_INT; }

// A raw number that fits the agent's INTEGER, or FALSE.
BOOL FitsInteger(double d) { return std::isfinite(d) && d >= -2147483648.0 && d <= 2147483647.0; }

void AppendUnits(CSnmpVariable* pVariable) {
  if (pVariable->m_bHasValue)
    pVariable->m_strValueText += pVariable->m_strUnits;
}

// A variable that belongs to no document sends nothing.
void SendSet(CSnmpVariable* pVariable) {
  if (CServerDoc* pDoc = pVariable->GetDocument())
    pDoc->SendSetRequest(pVariable);
}

}  // namespace

// One count is 0.016 V before scaling. On sensor 5, 188 counts give 3.008 V, times 1.68 is
// 5.05344, shown as 5.053.
double SupplyVolts(long nCount, int nSensor) { return static_cast<double>(nCount) * 0.016 * ScaleOf(nSensor).dDisplay; }

BOOL SupplyCountFromText(const char* pszText, int nSensor, long& nCount, UINT& nMessageId) {
  double x = 0;
  if (!ParseLeadingNumber(pszText, x)) {
    nMessageId = IDS_MODEL_INTEGERS_ONLY;
    return FALSE;
  }
  x *= ScaleOf(nSensor).dSet;
  // Works in thousandths of a volt, 16 to a count. The added 1 makes up for what rounding to three
  // decimals took away: 5.053 on sensor 5 scales to 3007.7, becomes 3008 and divides to 188
  // counts. Without it, 3007 would give 187.
  const double y = std::trunc(x * 1000.0 + 1.0);
  // Must precede the cast, because converting a double outside the range of int is undefined.
  // Infinity and NaN are refused here too.
  if (!FitsInteger(y)) {
    nMessageId = IDS_MODEL_OUT_OF_RANGE;
    return FALSE;
  }
  nCount = static_cast<long>(static_cast<int>(y) / 16);
  return TRUE;
}

BOOL HalfDegreesFromText(const char* pszText, long& nHalfDegrees, UINT& nMessageId) {
  double x = 0;
  if (!ParseLeadingNumber(pszText, x)) {
    nMessageId = IDS_MODEL_INTEGERS_ONLY;
    return FALSE;
  }
  // The raw unit is half a degree and any finer part is cut off: 36.7 becomes 73, which is shown
  // as 36.5.
  const double y = std::trunc(x * 2.0);
  if (!FitsInteger(y)) {
    nMessageId = IDS_MODEL_OUT_OF_RANGE;
    return FALSE;
  }
  nHalfDegrees = static_cast<long>(y);
  return TRUE;
}

// FALSE means only that the syntax is wrong. An empty string or a null pointer gives empty text
// and TRUE.
BOOL DateTimeText(const smiVALUE* pValue, CString& strText) {
  if (!IsOctetLike(pValue))
    return FALSE;
  char buffer[128];
  size_t n = pValue->value.string.ptr == nullptr ? 0 : pValue->value.string.len;
  if (n > sizeof(buffer) - 1)
    n = sizeof(buffer) - 1;  // a longer string shows its first 127 bytes
  if (n > 0)
    std::memcpy(buffer, pValue->value.string.ptr, n);
  // The text is assigned as a C string, so it also ends at the first zero byte within the data.
  buffer[n] = '\0';
  strText = buffer;
  return TRUE;
}

// ---- Voltages -------------------------------------------------------------------

void CVoltageSensorVariable::FormatValue(const smiVALUE* pValue) {
  long n = 0;
  if (IntegerValue(pValue, n))
    m_strValueText = orlix::FormatC("%.3f", SupplyVolts(n, m_nSensor));
  else
    m_strValueText = Text(IDS_MODEL_UNABLE_TO_DECODE);
  // Copied before the units are appended, so that the edit text is a bare number.
  m_strEditText = m_strValueText;
  AppendUnits(this);
}

// Both bounds are exclusive: with limits 170 and 206, a count of 188 is OK but 206 is a warning.
// Until both limits have values the status stays as it was.
void CVoltageSensorVariable::CheckStatus() {
  if (!m_bHasValue || m_pLowerLimit == nullptr || m_pUpperLimit == nullptr || !m_pLowerLimit->HasValue() ||
      !m_pUpperLimit->HasValue())
    return;
  const long nLower = RuleNumber(m_pLowerLimit->GetValue());
  const long nUpper = RuleNumber(m_pUpperLimit->GetValue());
  const long n = RuleNumber(m_pValue);
  SetStatus(nLower < n && n < nUpper ? VARSTATUS_OK : VARSTATUS_WARNING);
}

BOOL CVoltageSensorVariable::ValidateInput(const CString& strText, UINT& nMessageId) {
  if (!CSnmpVariable::ValidateInput(strText, nMessageId))
    return FALSE;
  // The Set carries the count in the stored INTEGER; without one there is none to send.
  if (!HoldsInteger(m_pValue)) {
    nMessageId = IDS_MODEL_NOT_SETTABLE;
    return FALSE;
  }
  // The count is thrown away; the conversion runs only for its verdict and its message.
  long nCount = 0;
  return SupplyCountFromText(strText, m_nSensor, nCount, nMessageId);
}

// Repeats the checks of ValidateInput, so unusable text leaves the stored value untouched and
// sends nothing.
void CVoltageSensorVariable::SetValueFromText(const CString& strText) {
  long nCount = 0;
  UINT nMessageId = 0;
  if (!HoldsInteger(m_pValue) || !SupplyCountFromText(strText, m_nSensor, nCount, nMessageId))
    return;
  // The request is given the variable, not the number, so the new count has to be stored before
  // SendSet.
  m_pValue->value.sNumber = static_cast<smiINT>(nCount);
  SendSet(this);
}

BOOL CVoltageLimitVariable::ValidateInput(const CString& strText, UINT& nMessageId) {
  if (!CVoltageSensorVariable::ValidateInput(strText, nMessageId))
    return FALSE;
  if (!m_bHasValue || m_pSupply == nullptr)
    return TRUE;
  // Compared with the other limit as it is shown, in single precision.
  float fInput = -1.0f;
  if (orlix::SscanfC(strText, "%f", &fInput) != 1)
    fInput = -1.0f;
  // A limit has no direct link to its counterpart and reaches it through the reading they share.
  // If the counterpart is absent or has no value, the input is accepted.
  const CVoltageLimitVariable* pOther =
      m_nLimitKind == LIMIT_UPPER ? m_pSupply->m_pLowerLimit : m_nLimitKind == LIMIT_LOWER ? m_pSupply->m_pUpperLimit
                                                                                          : nullptr;
  if (pOther == nullptr || !pOther->HasValue())
    return TRUE;
  float fOther = 0;
  // The shown text may be the decode failure message instead of a number, and then there is
  // nothing to compare with.
  if (orlix::SscanfC(pOther->m_strValueText, "%f", &fOther) != 1)
    return TRUE;
  // The limits must be more than 0.5 V apart. With a lower limit shown as 4.500, an upper limit of
  // 5.0 is refused and 5.1 passes.
  const BOOL bClear = m_nLimitKind == LIMIT_UPPER ? fOther + 0.5 < fInput : fOther - 0.5 > fInput;
  if (!bClear) {
    nMessageId = IDS_MODEL_OUT_OF_RANGE;
    return FALSE;
  }
  return TRUE;
}

// ---- Temperature ----------------------------------------------------------------

void CTempSensorVariable::FormatValue(const smiVALUE* pValue) {
  long n = 0;
  if (IntegerValue(pValue, n))
    m_strValueText = orlix::FormatC("%.1f", static_cast<double>(n) / 2.0);
  else
    m_strValueText = Text(IDS_MODEL_UNABLE_TO_DECODE);
  m_strEditText = m_strValueText;
  AppendUnits(this);
}

// The limit itself still counts as OK, unlike for voltages: with an upper limit of 73 half
// degrees, 73 is OK and 74 is a warning.
void CTempSensorVariable::CheckStatus() {
  if (!m_bHasValue || m_pUpperLimit == nullptr || !m_pUpperLimit->HasValue())
    return;
  const long nUpper = RuleNumber(m_pUpperLimit->GetValue());
  SetStatus(RuleNumber(m_pValue) > nUpper ? VARSTATUS_WARNING : VARSTATUS_OK);
}

BOOL CTempSensorVariable::ValidateInput(const CString& strText, UINT& nMessageId) {
  if (!CSnmpVariable::ValidateInput(strText, nMessageId))
    return FALSE;
  if (!HoldsInteger(m_pValue)) {
    nMessageId = IDS_MODEL_NOT_SETTABLE;
    return FALSE;
  }
  long n = 0;
  return HalfDegreesFromText(strText, n, nMessageId);
}

void CTempSensorVariable::SetValueFromText(const CString& strText) {
  long n = 0;
  UINT nMessageId = 0;
  if (!HoldsInteger(m_pValue) || !HalfDegreesFromText(strText, n, nMessageId))
    return;
  m_pValue->value.sNumber = static_cast<smiINT>(n);
  SendSet(this);
}

// ---- Date and time, lock ----------------------------------------------------------

void CDateTimeVariable::FormatValue(const smiVALUE* pValue) {
  if (!DateTimeText(pValue, m_strValueText))
    m_strValueText = Text(IDS_MODEL_UNABLE_TO_DECODE);
  AppendUnits(this);
}

void CDateTimeVariable::Edit() {
  if (!m_bWritable)
    return;
  // The dialog's text replaces the stored octets; any other stored value would
  // be sent as whatever number the text begins with.
  if (!IsOctetLike(m_pValue)) {
    AfxMessageBox(IDS_MODEL_DATE_NOT_SETTABLE);
    return;
  }
  CDateTimeDlg dlg(this, nullptr);
  dlg.DoModal();
}

// Checks the syntax again for callers that did not come through Edit.
void CDateTimeVariable::SetValueFromText(const CString& strText) {
  if (IsOctetLike(m_pValue))
    CSnmpVariable::SetValueFromText(strText);
}

void CLockStatusVariable::FormatValue(const smiVALUE* pValue) {
  long n = 0;
  // Starts as a warning so that only a decoded 0, locked, clears it. An unreadable value warns
  // just as an unlocked one does.
  int nStatus = VARSTATUS_WARNING;
  if (!IntegerValue(pValue, n)) {
    m_strValueText = Text(IDS_MODEL_UNKNOWN);
  } else if (n == 0) {
    m_strValueText = Text(IDS_MODEL_LOCKED);
    nStatus = VARSTATUS_OK;
  } else {
    m_strValueText = Text(IDS_MODEL_UNLOCKED);
  }
  SetStatus(nStatus);
  AppendUnits(this);
}
