/*
 * Turns the values sent by the RV6500's agent into text and a status. FormatValue writes the text;
 * for temperatures, voltages and fan states CheckStatus then judges the raw number separately,
 * while the security decoder sets its status as it formats. Temperatures and voltages share one
 * formatter and one strict comparison, JudgePair, and differ in the defaults used for unusable
 * limits and in how many pairs they consult. The threshold links must be set from outside; a
 * missing one means that its pair is not judged.
 */
#include "models/rv6500_decoders.h"

#include "models/resource_models.h"

namespace {

CString Text(UINT nId) {
  CString s;
  s.LoadString(nId);
  return s;
}

// Without a value there is nothing to measure, so the text stays free of units.
void AppendUnits(CSnmpVariable* pVariable) {
  if (pVariable->m_bHasValue)
    pVariable->m_strValueText += pVariable->m_strUnits;
}

// A reading or threshold in thousandths, shown with one decimal.
void FormatThousandths(CSnmpVariable* pVariable, const smiVALUE* pValue) {
  long n = 0;
  if (!IntegerValue(pValue, n)) {
    pVariable->m_strValueText = Text(IDS_MODEL_UNABLE_TO_DECODE);
    AppendUnits(pVariable);
    return;
  }
  // The text is rounded but the status is not: a raw 3325 shows as 3.3, while the judging works on
  // 3325.
  const double q = static_cast<double>(n) / 1000.0;
  // This cut lies at a raw -200000000, well above THRESHOLD_ABSENT, so a number can show as not
  // available and still count as present when judged.
  if (q < -200000.0) {
    pVariable->m_strValueText = Text(IDS_MODEL_NOT_AVAILABLE);
    return;
  }
  pVariable->m_strValueText = orlix::FormatC("%.1f", q);
  AppendUnits(pVariable);
}

const smiVALUE* ValueOf(const CSnmpVariable* pVariable) {
  return pVariable != nullptr && pVariable->HasValue() ? pVariable->GetValue() : nullptr;
}

struct PairDefaults {
  long nLow;         // for a minimum that is no INTEGER
  long nHigh;        // for a maximum that is no INTEGER
  long nAbsentLow;   // for a minimum below THRESHOLD_ABSENT
  long nAbsentHigh;  // for a maximum below THRESHOLD_ABSENT
};

// The defaults are loaded first and IntegerValue is relied on to leave them alone when a limit is
// no INTEGER.
int JudgePair(long nReading, const smiVALUE* pMinimum, const smiVALUE* pMaximum, const PairDefaults& d) {
  long nLow = d.nLow, nHigh = d.nHigh;
  IntegerValue(pMinimum, nLow);
  IntegerValue(pMaximum, nHigh);
  if (nLow < THRESHOLD_ABSENT)
    nLow = d.nAbsentLow;
  if (nHigh < THRESHOLD_ABSENT)
    nHigh = d.nAbsentHigh;
  // Both comparisons are strict: with a maximum of 70000, a reading of 69999 is OK and 70000 is an
  // error.
  return nLow < nReading && nReading < nHigh ? VARSTATUS_OK : VARSTATUS_ERROR;
}

}  // namespace

BOOL JudgeTemperaturePair(long nReading, const smiVALUE* pMinimum, const smiVALUE* pMaximum, int& nStatus) {
  if (pMinimum == nullptr || pMaximum == nullptr)
    return FALSE;
  if (nReading < THRESHOLD_ABSENT) {
    nStatus = VARSTATUS_OK;
    return TRUE;
  }
  nStatus = JudgePair(nReading, pMinimum, pMaximum, {-999999, 999999, -299999999, 299999999});
  return TRUE;
}

BOOL JudgeVoltagePair(long nReading, const smiVALUE* pMinimum, const smiVALUE* pMaximum, int& nStatus) {
  if (pMinimum == nullptr || pMaximum == nullptr)
    return FALSE;
  // The absent maximum of a voltage is one digit shorter than a temperature's.
  nStatus = JudgePair(nReading, pMinimum, pMaximum, {-9999999, 9999999, -299999999, 29999999});
  return TRUE;
}

// ---- Threshold readings -------------------------------------------------------------

void CThresholdTemperatureVariable::FormatValue(const smiVALUE* pValue) { FormatThousandths(this, pValue); }

void CThresholdTemperatureVariable::CheckRange(CSnmpVariable* pMinimum, CSnmpVariable* pMaximum, int& nStatus) {
  // The result is ignored on purpose of the preset: when a limit is missing, nStatus keeps what
  // the caller put there.
  JudgeTemperaturePair(RuleNumber(m_pValue), ValueOf(pMinimum), ValueOf(pMaximum), nStatus);
}

// Inside the warning pair is OK, outside it but inside the fatal pair a
// warning, outside both an error.
void CThresholdTemperatureVariable::CheckStatus() {
  if (!m_bHasValue)
    return;
  int nStatus = VARSTATUS_OK;
  CheckRange(m_pMinWarning, m_pMaxWarning, nStatus);
  if (nStatus != VARSTATUS_OK) {
    // Preset for a missing fatal pair: the warning already found then stands.
    nStatus = VARSTATUS_WARNING;
    CheckRange(m_pMinFatal, m_pMaxFatal, nStatus);
    // Inside the fatal pair the reading is still outside the warning pair. With maxima of 70000
    // and 80000, 72000 ends as a warning and 85000 as an error.
    if (nStatus == VARSTATUS_OK)
      nStatus = VARSTATUS_WARNING;
  }
  SetStatus(nStatus);
}

void CThresholdVoltageVariable::FormatValue(const smiVALUE* pValue) { FormatThousandths(this, pValue); }

void CThresholdVoltageVariable::CheckRange(CSnmpVariable* pMinimum, CSnmpVariable* pMaximum, int& nStatus) {
  JudgeVoltagePair(RuleNumber(m_pValue), ValueOf(pMinimum), ValueOf(pMaximum), nStatus);
}

void CThresholdVoltageVariable::CheckStatus() {
  if (!m_bHasValue)
    return;
  int nStatus = VARSTATUS_OK;
  // Voltages consult the fatal pair alone, so the result is OK or error, never a warning.
  CheckRange(m_pMinFatal, m_pMaxFatal, nStatus);
  SetStatus(nStatus);
}

// ---- Fans, security -------------------------------------------------------------------

void CFanStateVariable::FormatValue(const smiVALUE* pValue) {
  long n = 0;
  if (!IntegerValue(pValue, n)) {
    m_strValueText = Text(IDS_MODEL_UNABLE_TO_DECODE);
    return;
  }
  static const UINT kTexts[] = {IDS_MODEL_NORMAL, 714, 1074, 1075};
  if (n >= 0 && n < 4)
    m_strValueText = Text(kTexts[n]);
  // Any other state keeps the text it had.
}

void CFanStateVariable::CheckStatus() {
  if (!m_bHasValue)
    return;
  const long n = RuleNumber(m_pValue);
  // States 2 and 3 are errors, and so is any number outside the table of texts.
  SetStatus(n == 0 ? VARSTATUS_OK : n == 1 ? VARSTATUS_WARNING : VARSTATUS_ERROR);
}

void CFanSpeedVariable::FormatValue(const smiVALUE* pValue) {
  long n = 0;
  if (!IntegerValue(pValue, n)) {
    m_strValueText = Text(IDS_MODEL_UNABLE_TO_DECODE);
    AppendUnits(this);
    return;
  }
  // Fan speeds are whole numbers, not thousandths, so the limit is compared without scaling.
  if (n < -200000) {
    m_strValueText = Text(IDS_MODEL_NOT_AVAILABLE);
    return;
  }
  m_strValueText = orlix::FormatC("%ld", n);
  AppendUnits(this);
}

void CSecurityStatusVariable::FormatValue(const smiVALUE* pValue) {
  m_strValueText.Empty();
  long n = 0;
  if (!IntegerValue(pValue, n)) {
    m_strValueText = Text(IDS_MODEL_UNKNOWN);
    SetStatus(VARSTATUS_WARNING);
  } else {
    // Indexed by the agent's state. State 0 reads as unknown and is an error, whereas a value that
    // is no INTEGER shows the same text with a warning.
    static const struct {
      UINT nTextId;
      int nStatus;
    } kStates[] = {{IDS_MODEL_UNKNOWN, VARSTATUS_ERROR}, {1121, VARSTATUS_OK}, {1122, VARSTATUS_ERROR},
                   {1123, VARSTATUS_ERROR}};
    // Any other state leaves the text empty and the status as it was.
    if (n >= 0 && n < 4) {
      m_strValueText = Text(kStates[n].nTextId);
      SetStatus(kStates[n].nStatus);
    }
  }
  AppendUnits(this);
}
