// Value decoders of the server models. Each decoder turns the raw value of one
// model-specific variable into the text of the right pane and the alert lines,
// judges its status and, for some, changes the tree row that owns it.
//
// The rules are pure functions over the value record (DecodeValue and the
// judge functions), so they can be checked without a window; the classes below
// apply them to their variable and its row.
#pragma once

#include "framework/string.h"
#include "monitor/snmp_variable.h"

class CServerComponent;

// Tree images that the decoders give to rows.
constexpr int IMAGE_CDROM = 1;
constexpr int IMAGE_RAID = 4;
constexpr int IMAGE_DISK = 22;
constexpr int IMAGE_HOT_SPARE = 31;

enum class DecoderKind {
  Plain,  // CSnmpVariable's own formatting
  SensorStatus,
  RaidStatus,
  RaidVendor,
  HotSpare,
  UpsState,
  UpsLineState,
  FloppyIndex,
  FloppyType,
  Utilisation,
  BusUtilisation,
  BusThreshold,
  Voltage,
  Temperature,
  FanStatus,
  MemorySize,
  MemoryTypes,
  ErrorDetection,
  SlotType,
  OnBoardDeviceType,
  ControllerType,
  DiskType,
  MacAddress,
  PhysicalDriveVendor,
  PhysicalDriveStatus,
  PhysicalDriveType,
  LogicalDriveStatus,
  // RV3100
  VoltageSensor,
  VoltageLimit,
  TempSensor,
  DateTime,
  LockStatus,
  // RV6500
  ThresholdTemperature,
  ThresholdVoltage,
  FanState,
  FanSpeed,
  DeviceType,
  SecurityStatus,
  ConnectorType,
  Redundancy,
  DimmError,
  ProcessorType,
};

// What a new value does to the row that owns the variable, applied in this
// order: label, image, move.
struct RowChange {
  enum Move { Stay, ToGreatGrandparent, ToLogical, OutOfTree };
  UINT nLabelId = 0;             // new label from the string table
  BOOL bLabelFromText = FALSE;   // new label = the value text
  int nImage = -1;               // new own image ...
  int nUnlessImage = -1;         // ... unless the row's own image is this one
  Move move = Stay;

  BOOL IsNone() const { return nLabelId == 0 && !bLabelFromText && nImage < 0 && move == Stay; }
};

struct DecodedValue {
  BOOL bDecoded = FALSE;  // FALSE: not an INTEGER; the text is "< unable to decode variable >"
  CString strText;        // the value text without units
  int nStatus = -1;       // the status the value sets; -1 leaves it
  RowChange row;
};

// The number of an INTEGER value; FALSE (and nNumber untouched) for any other syntax.
BOOL IntegerValue(const smiVALUE* pValue, long& nNumber);
// The number a status rule reads: the INTEGER, or -1 for any other syntax
// (a value that no rule or table entry takes as valid).
long RuleNumber(const smiVALUE* pValue);

// The text, status and row change of a value for the decoders that format by
// number (every kind but Plain, Utilisation, RaidVendor, PhysicalDriveVendor
// and MacAddress, which format through the base text, and the RV3100 and
// RV6500 kinds that have classes of their own).
DecodedValue DecodeValue(DecoderKind kind, const smiVALUE* pValue);

// Row change of a vendor text: a DPT device becomes a RAID row (moved to
// Logical for the adapter's disk table); any other keeps a hot spare's image.
RowChange VendorRowChange(const CString& strVendorText, BOOL bMoveToLogical);

// Hex bytes of an octet string, "%02x " each, as the console shows binary strings.
CString HexBytes(const smiOCTETS& octets);

// Linked status rules; numbers are raw.
int JudgeThreshold(long nNumber, long nThreshold);      // warning above, OK at or below
int JudgeVoltage(long nNumber, long nMinimum, long nMaximum);  // OK strictly inside
int JudgeFan(const smiVALUE* pValue);                    // OK for an INTEGER 0, else error

// Reads a leading decimal number (optional blanks, sign, digits with an
// optional fraction and exponent) in the C locale. FALSE when the text does
// not begin with a number; dValue may be infinite when it overflows.
BOOL ParseLeadingNumber(const char* pszText, double& dValue);

// Makes the variable object of a decoder kind (Plain gives a CSnmpVariable).
CSnmpVariable* CreateDecoderVariable(DecoderKind kind, UINT nNameId, LPCSTR pszOid, UINT nUnitsId,
                                     UINT nDescriptionId, CServerComponent* pOwner, BOOL bWritable, int nMin,
                                     int nMax);

// The decoder classes. Each formats through the frame shared by all of them:
// another syntax than INTEGER shows "< unable to decode variable >", an
// INTEGER gives its text, row change and status, and the units come last.
#define ORLIX_DECODER_CLASS(name)                 \
  class name : public CSnmpVariable {             \
   public:                                        \
    using CSnmpVariable::CSnmpVariable;           \
    void FormatValue(const smiVALUE* pValue) override; \
  }

ORLIX_DECODER_CLASS(CSensorStatusVariable);
ORLIX_DECODER_CLASS(CRaidStatusVariable);
ORLIX_DECODER_CLASS(CRaidVendorVariable);
ORLIX_DECODER_CLASS(CHotSpareVariable);
ORLIX_DECODER_CLASS(CUpsStateVariable);
ORLIX_DECODER_CLASS(CUpsLineStateVariable);
ORLIX_DECODER_CLASS(CFloppyIndexVariable);
ORLIX_DECODER_CLASS(CFloppyTypeVariable);
ORLIX_DECODER_CLASS(CTemperatureVariable);
ORLIX_DECODER_CLASS(CMemorySizeVariable);
ORLIX_DECODER_CLASS(CMemoryTypesVariable);
ORLIX_DECODER_CLASS(CErrorDetectionVariable);
ORLIX_DECODER_CLASS(CSlotTypeVariable);
ORLIX_DECODER_CLASS(COnBoardDeviceTypeVariable);
ORLIX_DECODER_CLASS(CControllerTypeVariable);
ORLIX_DECODER_CLASS(CDiskTypeVariable);
ORLIX_DECODER_CLASS(CMacAddressVariable);
ORLIX_DECODER_CLASS(CPhysicalDriveVendorVariable);
ORLIX_DECODER_CLASS(CPhysicalDriveStatusVariable);
ORLIX_DECODER_CLASS(CPhysicalDriveTypeVariable);
ORLIX_DECODER_CLASS(CLogicalDriveStatusVariable);

#undef ORLIX_DECODER_CLASS

class CFanStatusVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void CheckStatus() override;
  void FormatValue(const smiVALUE* pValue) override;
};

// CPU utilisation in per cent: base text; warning above its threshold.
class CUtilisationVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void CheckStatus() override;
  CSnmpVariable* m_pThreshold = nullptr;
};

// Bus utilisation in hundredths of a per cent; warning above its threshold.
class CBusUtilisationVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void CheckStatus() override;
  void FormatValue(const smiVALUE* pValue) override;
  CSnmpVariable* m_pThreshold = nullptr;
};

// Writable bus utilisation threshold, hundredths of a per cent on the wire and
// per cent with one decimal in the dialog.
class CBusThresholdVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  BOOL ValidateInput(const CString& strText, UINT& nMessageId) override;
  void SetValueFromText(const CString& strText) override;
  void FormatValue(const smiVALUE* pValue) override;
};

// Voltage reading or limit in millivolts; a reading with both limits linked is
// in error unless strictly between them.
class CVoltageVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  void CheckStatus() override;
  void FormatValue(const smiVALUE* pValue) override;
  CSnmpVariable* m_pMinimum = nullptr;
  CSnmpVariable* m_pMaximum = nullptr;
};

// The edited threshold text as the raw number a Set sends: the per cent value
// rounded to the nearest hundredth. FALSE with the message id when the text is
// not a number or out of the raw range (-1 in either bound: no range).
BOOL BusThresholdFromText(const char* pszText, int nMin, int nMax, long& nRaw, UINT& nMessageId);
