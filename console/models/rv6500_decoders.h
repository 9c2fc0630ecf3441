// Decoders of the RV6500's own agent: readings judged against warning and
// fatal thresholds (raw thousandths), and its enumerations.
#pragma once

#include "models/value_decoders.h"

// Below this an agent's reading or threshold means "not there".
constexpr long THRESHOLD_ABSENT = -2000000000L;

// The rules of one pair of thresholds, on raw thousandths. The thresholds are
// given as their value records; nullptr for a variable that is missing or has
// no value, in which case nothing is judged and FALSE is returned.
BOOL JudgeTemperaturePair(long nReading, const smiVALUE* pMinimum, const smiVALUE* pMaximum, int& nStatus);
BOOL JudgeVoltagePair(long nReading, const smiVALUE* pMinimum, const smiVALUE* pMaximum, int& nStatus);

class CThresholdTemperatureVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void CheckStatus() override;
  void FormatValue(const smiVALUE* pValue) override;
  virtual void CheckRange(CSnmpVariable* pMinimum, CSnmpVariable* pMaximum, int& nStatus);

  CSnmpVariable* m_pMinFatal = nullptr;
  CSnmpVariable* m_pMaxFatal = nullptr;
  CSnmpVariable* m_pMinWarning = nullptr;
  CSnmpVariable* m_pMaxWarning = nullptr;
};

class CThresholdVoltageVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void CheckStatus() override;
  void FormatValue(const smiVALUE* pValue) override;
  virtual void CheckRange(CSnmpVariable* pMinimum, CSnmpVariable* pMaximum, int& nStatus);

  CSnmpVariable* m_pMinFatal = nullptr;
  CSnmpVariable* m_pMaxFatal = nullptr;
  CSnmpVariable* m_pMinWarning = nullptr;
  CSnmpVariable* m_pMaxWarning = nullptr;
};

class CFanStateVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void CheckStatus() override;
  void FormatValue(const smiVALUE* pValue) override;
};

class CFanSpeedVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void FormatValue(const smiVALUE* pValue) override;
};

class CSecurityStatusVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void FormatValue(const smiVALUE* pValue) override;
};

#define ORLIX_RV6500_DECODER(name)                     \
  class name : public CSnmpVariable {                  \
   public:                                             \
    using CSnmpVariable::CSnmpVariable;                \
    void FormatValue(const smiVALUE* pValue) override; \
  }

ORLIX_RV6500_DECODER(CDeviceTypeVariable);
ORLIX_RV6500_DECODER(CConnectorTypeVariable);
ORLIX_RV6500_DECODER(CRedundancyVariable);
ORLIX_RV6500_DECODER(CDimmErrorVariable);
ORLIX_RV6500_DECODER(CProcessorTypeVariable);

#undef ORLIX_RV6500_DECODER
