// Decoders of the RV3100's own agent: supply voltages and their writable
// limits, the cabinet thermometer, the scheduled power times and the lock.
#pragma once

#include "models/value_decoders.h"

// Volts shown for a raw count of a supply sensor (1 to 7).
double SupplyVolts(long nCount, int nSensor);
// The raw count a Set sends for the volts typed for a supply sensor. FALSE with
// the message id when the text does not begin with a number (1067) or the
// count does not fit the agent's 32-bit value (1066).
BOOL SupplyCountFromText(const char* pszText, int nSensor, long& nCount, UINT& nMessageId);
// The half degrees a Set sends for the degrees typed; as above.
BOOL HalfDegreesFromText(const char* pszText, long& nHalfDegrees, UINT& nMessageId);

class CVoltageLimitVariable;

// A supply voltage in raw counts; a warning unless strictly between its limits.
class CVoltageSensorVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void CheckStatus() override;
  BOOL ValidateInput(const CString& strText, UINT& nMessageId) override;
  void SetValueFromText(const CString& strText) override;
  void FormatValue(const smiVALUE* pValue) override;

  int m_nSensor = 0;
  CVoltageLimitVariable* m_pLowerLimit = nullptr;
  CVoltageLimitVariable* m_pUpperLimit = nullptr;
};

enum : int { LIMIT_UPPER = 1, LIMIT_LOWER = 2 };

// A writable limit of a supply: it must stay more than 0.5 V from the other one.
class CVoltageLimitVariable : public CVoltageSensorVariable {
 public:
  using CVoltageSensorVariable::CVoltageSensorVariable;
  BOOL ValidateInput(const CString& strText, UINT& nMessageId) override;

  CVoltageSensorVariable* m_pSupply = nullptr;
  int m_nLimitKind = 0;
};

// The cabinet temperature or one of its limits, in half degrees; the reading
// warns above its upper limit.
class CTempSensorVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void CheckStatus() override;
  BOOL ValidateInput(const CString& strText, UINT& nMessageId) override;
  void SetValueFromText(const CString& strText) override;
  void FormatValue(const smiVALUE* pValue) override;

  CTempSensorVariable* m_pUpperLimit = nullptr;
};

// "dd/mm/yyyy hh:mm:ss" as an octet string; edited in the date/time dialog.
class CDateTimeVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void Edit() override;
  void SetValueFromText(const CString& strText) override;
  void FormatValue(const smiVALUE* pValue) override;
};

// The chassis lock: 0 is locked and OK, anything else a warning.
class CLockStatusVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void FormatValue(const smiVALUE* pValue) override;
};

// The value text of a date/time value: its bytes up to the first zero byte,
// at most 127 of them; FALSE for a syntax that holds no bytes.
BOOL DateTimeText(const smiVALUE* pValue, CString& strText);
