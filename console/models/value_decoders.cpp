/*
 * Turns raw SNMP values into the text, status and tree row changes of the variables that hold
 * them. DecodeValue works out a result without touching any object: it looks the number up in a
 * table, or formats it when the kind has no table. ApplyDecoded then writes that result to the
 * variable and its owning row. Rules that depend on other variables run apart from this, in
 * CheckStatus, and wait until the linked values have arrived. The bus threshold also goes the
 * other way, from edited text to a raw number and a Set request. CreateDecoderVariable picks the
 * class for each kind.
 */
#include "models/value_decoders.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

#include "models/resource_models.h"
#include "models/rv3100_decoders.h"
#include "models/rv6500_decoders.h"
#include "monitor/server_component.h"
#include "monitor/server_doc.h"

namespace {

CString Text(UINT nId) {
  CString s;
  s.LoadString(nId);
  return s;
}

constexpr int OK = VARSTATUS_OK;
constexpr int WARN = VARSTATUS_WARNING;
constexpr int ERR = VARSTATUS_ERROR;
// Must stay negative, since ApplyDecoded passes on only a status of zero or more.
constexpr int NONE = -1;  // the value sets no status

// One known number with the string id, status and row change it leads to. Ids appear both as bare
// numbers and as IDS_ names, and both are loaded through Text.
struct EnumEntry {
  long nValue;
  UINT nTextId;
  int nStatus;
  RowChange row;
};

// Points at the entries without copying them, so the array must outlive the table, as the constant
// arrays below do. The fallback answers for a number that no entry lists.
struct EnumTable {
  const EnumEntry* pEntries;
  size_t nEntries;
  EnumEntry fallback;  // nValue unused
};

// The array is taken by reference so that N is deduced from it. Adding or removing an entry needs
// no count to be kept in step.
template <size_t N>
constexpr EnumTable Table(const EnumEntry (&entries)[N], EnumEntry fallback) {
  return {entries, N, fallback};
}

const RowChange kNoChange{};
// Fields not named here keep the RowChange defaults, so this one sets the image and leaves label
// and position alone.
const RowChange kDiskImage{.nImage = IMAGE_DISK};
const RowChange kDiskImageUnlessRaid{.nImage = IMAGE_DISK, .nUnlessImage = IMAGE_RAID};
const RowChange kHotSpareImage{.nImage = IMAGE_HOT_SPARE};
// The row takes the decoded text as its label, so the label follows the string behind the matching
// table entry.
const RowChange kCdRom{.bLabelFromText = TRUE, .nImage = IMAGE_CDROM, .move = RowChange::ToGreatGrandparent};
const RowChange kOutOfTree{.move = RowChange::OutOfTree};
const RowChange kFloppyA{.nLabelId = IDS_MODEL_FLOPPY_DRIVE_A};
const RowChange kFloppyB{.nLabelId = IDS_MODEL_FLOPPY_DRIVE_B};
const RowChange kFloppy{.nLabelId = IDS_MODEL_FLOPPY_DRIVE};

// Only Normal is OK.
const EnumEntry kSensorStatus[] = {
    {1, 837, ERR, {}}, {2, 838, ERR, {}}, {3, 839, ERR, {}}, {4, 840, ERR, {}},
    {5, 755, OK, {}},  {6, 841, ERR, {}}, {7, 842, ERR, {}},
};
// Only 2 is OK. 1, 4, 8, 9, 10 and 13 are errors and the rest are warnings; an unlisted number is
// an error through the fallback.
const EnumEntry kRaidStatus[] = {
    {1, 837, ERR, {}},   {2, 826, OK, {}},    {3, 827, WARN, {}},  {4, 828, ERR, {}},  {5, 714, WARN, {}},
    {6, 829, WARN, {}},  {7, 830, WARN, {}},  {8, 831, ERR, {}},   {9, 832, ERR, {}},  {10, 833, ERR, {}},
    {11, 834, WARN, {}}, {12, 835, WARN, {}}, {13, 836, ERR, {}},
};
const EnumEntry kUpsState[] = {
    {1, 720, ERR, {}},   {2, 812, OK, {}},    {3, 813, WARN, {}},  {4, 814, WARN, {}},
    {5, 815, WARN, {}},  {6, 816, WARN, {}},  {7, 817, WARN, {}},  {8, 818, WARN, {}},
    {9, 819, WARN, {}},  {10, 820, WARN, {}}, {11, 821, WARN, {}}, {12, 822, WARN, {}},
};
// There is no entry for 3, so it shows the unknown text. No entry sets a status here, and neither
// does the fallback.
const EnumEntry kUpsLineState[] = {{1, 719, NONE, {}}, {2, 872, NONE, {}}, {4, 828, NONE, {}}};
const EnumEntry kControllerType[] = {{1, 735, NONE, {}}, {2, 765, NONE, {}}};
const EnumEntry kErrorDetection[] = {
    {1, 719, NONE, {}}, {2, 720, NONE, {}}, {3, 728, NONE, {}}, {4, 729, NONE, {}},
    {5, 730, NONE, {}}, {6, 731, NONE, {}}, {7, 732, NONE, {}},
};
const EnumEntry kOnBoardDeviceType[] = {
    {1, 719, NONE, {}}, {2, 720, NONE, {}}, {3, 734, NONE, {}}, {4, 735, NONE, {}},
    {5, 736, NONE, {}}, {6, 737, NONE, {}}, {7, 706, NONE, {}},
};
// The numbers jump from 14 to 160. That works because the lookup compares nValue and never uses
// the number as an index; 15 to 159 get the fallback text.
const EnumEntry kSlotType[] = {
    {1, 719, NONE, {}},   {2, 720, NONE, {}},   {3, 738, NONE, {}},   {4, 739, NONE, {}},
    {5, 740, NONE, {}},   {6, 741, NONE, {}},   {7, 742, NONE, {}},   {8, 743, NONE, {}},
    {9, 744, NONE, {}},   {10, 745, NONE, {}},  {11, 746, NONE, {}},  {12, 747, NONE, {}},
    {13, 748, NONE, {}},  {14, 749, NONE, {}},  {160, 750, NONE, {}}, {161, 751, NONE, {}},
    {162, 752, NONE, {}}, {163, 753, NONE, {}}, {164, 754, NONE, {}},
};
// A RAID row (image 4) keeps its image when the hot-spare column says no.
const EnumEntry kHotSpare[] = {
    {1, 837, NONE, kDiskImageUnlessRaid}, {2, 838, NONE, kDiskImageUnlessRaid},
    {3, 839, NONE, kDiskImageUnlessRaid}, {4, 757, NONE, kHotSpareImage},
    {5, 758, NONE, kDiskImageUnlessRaid},
};
const EnumEntry kDiskType[] = {
    {0, 720, NONE, kDiskImage}, {1, 823, NONE, kDiskImage}, {2, 824, NONE, kCdRom}, {3, 825, NONE, kDiskImage}};
const EnumEntry kFloppyIndex[] = {{1, IDS_MODEL_LETTER_A, NONE, kFloppyA}, {2, IDS_MODEL_LETTER_B, NONE, kFloppyB}};
// Type 0 takes the whole row out of the tree; the other types only change the text.
const EnumEntry kFloppyType[] = {
    {0, 854, NONE, kOutOfTree}, {1, 855, NONE, {}}, {2, 856, NONE, {}},
    {3, 857, NONE, {}},         {4, 858, NONE, {}}, {5, 859, NONE, {}},
};
// 4 and 5 leave the image as it was, while 1 and 3 set the disk image and 6 the hot-spare one. 2
// has no entry and so counts as an error.
const EnumEntry kPhysicalDriveStatus[] = {
    {1, 1068, OK, kDiskImage}, {3, 1069, OK, kDiskImage},       {4, 828, ERR, {}},
    {5, 834, WARN, {}},        {6, 1070, OK, kHotSpareImage},
};
const EnumEntry kPhysicalDriveType[] = {{0, IDS_MODEL_DISK, OK, {}}};
const EnumEntry kLogicalDriveStatus[] = {
    {0, 1093, ERR, {}}, {1, 833, ERR, {}}, {2, 826, OK, {}}, {3, 1101, WARN, {}}, {4, 1100, WARN, {}}};

// Same strings as kDiskType under other numbers: text 824 and the CD-ROM row change belong to 6
// here but to 2 there, and 2 here gives text 825. The two tables can't stand in for each other.
const EnumEntry kDeviceType[] = {{1, 823, NONE, kDiskImage}, {2, 825, NONE, kDiskImage}, {6, 824, NONE, kCdRom}};
const EnumEntry kProcessorType[] = {
    {1, 719, OK, {}}, {2, 720, OK, {}}, {3, 1076, OK, {}}, {4, 1077, OK, {}}, {5, 1078, OK, {}}, {6, 1079, OK, {}},
};
// 2 is the only good value; any other number gets text 1080 and an error from the fallback.
const EnumEntry kDimmError[] = {{2, 728, OK, {}}};
const EnumEntry kRedundancy[] = {
    {1, 719, OK, {}},    {2, 720, OK, {}},    {3, 1095, OK, {}},  {4, 1093, WARN, {}},
    {5, 1096, OK, {}},   {6, 1097, WARN, {}}, {7, 1098, ERR, {}},
};
const EnumEntry kConnectorType[] = {
    {1, 720, OK, {}},  {2, 1084, OK, {}}, {3, 1085, OK, {}}, {4, 1086, OK, {}}, {5, 1087, OK, {}},
    {6, 1088, OK, {}}, {7, 1089, OK, {}}, {8, 1090, OK, {}}, {9, 1091, OK, {}}, {10, 1092, OK, {}},
};

// Gives the table of a kind, or null for a kind that is formatted by other means, which sends
// DecodeValue on to its own switch. The tables are static, so the returned pointer stays valid
// after the call. A new table needs both a static here and a case below; without the case its
// numbers would show as base text.
const EnumTable* EnumTableOf(DecoderKind kind) {
  static const EnumTable sensor = Table(kSensorStatus, {0, IDS_MODEL_UNKNOWN, ERR, {}});
  static const EnumTable raid = Table(kRaidStatus, {0, IDS_MODEL_UNKNOWN, ERR, {}});
  static const EnumTable ups = Table(kUpsState, {0, IDS_MODEL_UNKNOWN, ERR, {}});
  static const EnumTable line = Table(kUpsLineState, {0, IDS_MODEL_UNKNOWN, NONE, {}});
  static const EnumTable controller = Table(kControllerType, {0, IDS_MODEL_UNKNOWN, NONE, {}});
  // This table and the next two fall back to text 733 instead of the unknown text.
  static const EnumTable detection = Table(kErrorDetection, {0, 733, NONE, {}});
  static const EnumTable device = Table(kOnBoardDeviceType, {0, 733, NONE, {}});
  static const EnumTable slot = Table(kSlotType, {0, 733, NONE, {}});
  // The fallback carries a row change too, so an unlisted number still gives the row the disk
  // image unless it is a RAID row.
  static const EnumTable spare = Table(kHotSpare, {0, IDS_MODEL_UNKNOWN, NONE, kDiskImageUnlessRaid});
  static const EnumTable disk = Table(kDiskType, {0, IDS_MODEL_UNKNOWN, NONE, kDiskImage});
  static const EnumTable floppyIndex = Table(kFloppyIndex, {0, IDS_MODEL_UNKNOWN, NONE, kFloppy});
  static const EnumTable floppyType = Table(kFloppyType, {0, IDS_MODEL_UNKNOWN, NONE, {}});
  static const EnumTable physicalStatus = Table(kPhysicalDriveStatus, {0, IDS_MODEL_UNKNOWN, ERR, {}});
  static const EnumTable physicalType = Table(kPhysicalDriveType, {0, IDS_MODEL_UNKNOWN, ERR, {}});
  static const EnumTable logicalStatus = Table(kLogicalDriveStatus, {0, IDS_MODEL_UNKNOWN, ERR, {}});
  static const EnumTable deviceType = Table(kDeviceType, {0, IDS_MODEL_UNKNOWN, NONE, kDiskImage});
  static const EnumTable processorType = Table(kProcessorType, {0, IDS_MODEL_UNKNOWN, ERR, {}});
  static const EnumTable dimmError = Table(kDimmError, {0, 1080, ERR, {}});
  static const EnumTable redundancy = Table(kRedundancy, {0, IDS_MODEL_UNKNOWN, ERR, {}});
  // An unlisted connector is still OK, unlike the other tables whose entries set a status: those
  // fall back to an error.
  static const EnumTable connectorType = Table(kConnectorType, {0, IDS_MODEL_UNKNOWN, OK, {}});
  switch (kind) {
    case DecoderKind::SensorStatus: return &sensor;
    case DecoderKind::RaidStatus: return &raid;
    case DecoderKind::UpsState: return &ups;
    case DecoderKind::UpsLineState: return &line;
    case DecoderKind::ControllerType: return &controller;
    case DecoderKind::ErrorDetection: return &detection;
    case DecoderKind::OnBoardDeviceType: return &device;
    case DecoderKind::SlotType: return &slot;
    case DecoderKind::HotSpare: return &spare;
    case DecoderKind::DiskType: return &disk;
    case DecoderKind::FloppyIndex: return &floppyIndex;
    case DecoderKind::FloppyType: return &floppyType;
    case DecoderKind::PhysicalDriveStatus: return &physicalStatus;
    case DecoderKind::PhysicalDriveType: return &physicalType;
    case DecoderKind::LogicalDriveStatus: return &logicalStatus;
    case DecoderKind::DeviceType: return &deviceType;
    case DecoderKind::ProcessorType: return &processorType;
    case DecoderKind::DimmError: return &dimmError;
    case DecoderKind::Redundancy: return &redundancy;
    case DecoderKind::ConnectorType: return &connectorType;
    default: return nullptr;
  }
}

// Bits 0 to 8 of a memory type set; higher bits are not defined.
const UINT kMemoryTypeBits[] = {719, 720, 721, 722, 723, 724, 725, 539, 726};

// Keeps one decimal: 12345 divided by 1000 gives "12.3".
CString Scaled(long nNumber, double dDivisor) { return orlix::FormatC("%.1f", static_cast<double>(nNumber) / dDivisor); }

// Does nothing for a variable without an owning row or for an empty change. Otherwise a label id
// wins over the value text if both are set.
void ApplyRow(CServerComponent* pRow, const RowChange& row, const CString& strText) {
  if (pRow == nullptr || row.IsNone())
    return;
  if (row.nLabelId != 0)
    pRow->Rename(Text(row.nLabelId));
  else if (row.bLabelFromText)
    pRow->Rename(strText);
  // The test reads the image the row has now. With nImage 22 and nUnlessImage 4, a row showing 31
  // becomes 22 while a row showing 4 stays as it is.
  if (row.nImage >= 0 && pRow->m_nImage != row.nUnlessImage)
    pRow->SetImage(row.nImage);
  switch (row.move) {
    case RowChange::ToGreatGrandparent: pRow->MoveToGreatGrandparent(); break;
    case RowChange::ToLogical: pRow->MoveToLogical(); break;
    case RowChange::OutOfTree: pRow->RemoveFromTree(); break;
    case RowChange::Stay: break;
  }
}

// The shared frame: text, row change, status, then the units.
void ApplyDecoded(CSnmpVariable* pVariable, const DecodedValue& decoded, BOOL bAppendUnits = TRUE) {
  // A value that could not be decoded leaves the row and the status as they were.
  if (!decoded.bDecoded) {
    pVariable->m_strValueText = Text(IDS_MODEL_UNABLE_TO_DECODE);
  } else {
    pVariable->m_strValueText = decoded.strText;
    // Runs before the units are added, so a label made from the text never contains them.
    ApplyRow(pVariable->m_pOwner, decoded.row, decoded.strText);
    // A negative status means the value has no say, and the earlier status stays.
    if (decoded.nStatus >= 0)
      pVariable->SetStatus(decoded.nStatus);
  }
  if (bAppendUnits && pVariable->m_bHasValue)
    pVariable->m_strValueText += pVariable->m_strUnits;
}

// A linked variable's number, or FALSE when the rule cannot run yet.
BOOL LinkNumber(const CSnmpVariable* pLink, long& nNumber) {
  if (pLink == nullptr || !pLink->HasValue())
    return FALSE;
  // A linked value of another syntax than INTEGER still counts as present here and reads as -1.
  nNumber = RuleNumber(pLink->GetValue());
  return TRUE;
}

}  // namespace

BOOL IntegerValue(const smiVALUE* pValue, long& nNumber) {
  if (pValue == nullptr || pValue->syntax != SNMP_SYNTAX_INT)
    return FALSE;
  nNumber = pValue->value.sNumber;
  return TRUE;
}

long RuleNumber(const smiVALUE* pValue) {
  // IntegerValue leaves n alone when it fails, so this start value is what the caller then gets.
  long n = -1;
  IntegerValue(pValue, n);
  return n;
}

// Reads only its arguments and the constant tables, apart from loading strings. A null value or
// another syntax than INTEGER returns the default result: not decoded, no status, no row change.
DecodedValue DecodeValue(DecoderKind kind, const smiVALUE* pValue) {
  DecodedValue decoded;
  long n = 0;
  if (!IntegerValue(pValue, n))
    return decoded;
  decoded.bDecoded = TRUE;

  if (const EnumTable* pTable = EnumTableOf(kind)) {
    // Starting from the fallback means that only a match replaces it. For RaidStatus, 3 finds text
    // 827 with a warning, while 99 runs through the table and keeps the unknown text with an
    // error.
    const EnumEntry* pHit = &pTable->fallback;
    for (size_t i = 0; i < pTable->nEntries; ++i) {
      if (pTable->pEntries[i].nValue == n) {
        pHit = &pTable->pEntries[i];
        break;
      }
    }
    decoded.strText = Text(pHit->nTextId);
    decoded.nStatus = pHit->nStatus;
    decoded.row = pHit->row;
    return decoded;
  }

  switch (kind) {
    case DecoderKind::Voltage: decoded.strText = Scaled(n, 1000.0); break;
    // The raw unit is a hundredth of a per cent: 8520 shows as "85.2".
    case DecoderKind::BusUtilisation:
    case DecoderKind::BusThreshold: decoded.strText = Scaled(n, 100.0); break;
    case DecoderKind::Temperature: decoded.strText = Scaled(n, 10.0); break;
    // Only the text is chosen here and nStatus stays -1. The fan's status comes from JudgeFan,
    // which makes the same test for zero.
    case DecoderKind::FanStatus: decoded.strText = Text(n == 0 ? IDS_MODEL_NORMAL : IDS_MODEL_ABNORMAL); break;
    // The division drops the remainder, so 1572864 reads "1Mb [1572864 bytes]"; the exact count
    // follows for that reason.
    case DecoderKind::MemorySize: decoded.strText = orlix::FormatC("%ldMb [%ld bytes]", n / 1048576, n); break;
    case DecoderKind::MemoryTypes:
      // The array index is the bit number. A value of 5 has bits 0 and 2 set and gives texts 719
      // and 721, each followed by the separator; 0 gives an empty text.
      for (size_t bit = 0; bit < std::size(kMemoryTypeBits); ++bit) {
        if ((static_cast<unsigned long>(n) >> bit) & 1u) {
          decoded.strText += Text(kMemoryTypeBits[bit]);
          decoded.strText += " / ";
        }
      }
      break;
    default:
      // Kinds that format through the base text.
      decoded.strText = SnmpValueToText(pValue);
      break;
  }
  return decoded;
}

RowChange VendorRowChange(const CString& strVendorText, BOOL bMoveToLogical) {
  RowChange row;
  // Only a match at position 0 counts, so the vendor name must begin the text.
  if (strVendorText.Find(Text(IDS_MODEL_DPT)) == 0) {
    row.nLabelId = IDS_MODEL_RAID;
    row.nImage = IMAGE_RAID;
    if (bMoveToLogical)
      row.move = RowChange::ToLogical;
  } else {
    row.nImage = IMAGE_DISK;
    // Without this exception, a vendor text that arrives after the hot-spare value would turn
    // image 31 back into 22.
    row.nUnlessImage = IMAGE_HOT_SPARE;
  }
  return row;
}

// Bytes 0, 26 and 255 give "00 1a ff " with the closing blank. A null pointer gives an empty
// string whatever the length says.
CString HexBytes(const smiOCTETS& octets) {
  CString s;
  for (smiUINT32 i = 0; i < octets.len && octets.ptr != nullptr; ++i)
    s += orlix::FormatC("%02x ", static_cast<unsigned>(octets.ptr[i]));
  return s;
}

int JudgeThreshold(long nNumber, long nThreshold) { return nNumber > nThreshold ? VARSTATUS_WARNING : VARSTATUS_OK; }

// The limits themselves are errors: between 4750 and 5250, a reading of 5000 is OK and 5250 is
// not.
int JudgeVoltage(long nNumber, long nMinimum, long nMaximum) {
  return (nMinimum < nNumber && nNumber < nMaximum) ? VARSTATUS_OK : VARSTATUS_ERROR;
}

// A null value or another syntax is an error, so callers check first that a value has arrived.
int JudgeFan(const smiVALUE* pValue) {
  long n = -1;
  return (IntegerValue(pValue, n) && n == 0) ? VARSTATUS_OK : VARSTATUS_ERROR;
}

// Marks out the number by hand and only then converts that span. Text after it is ignored, so
// "12.5 %" gives 12.5. dValue is written only on success.
BOOL ParseLeadingNumber(const char* pszText, double& dValue) {
  if (pszText == nullptr)
    return FALSE;
  // The cast matters because isdigit is undefined for negative char values, which bytes above 0x7f
  // can be.
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  const char* p = pszText;
  while (std::isspace(static_cast<unsigned char>(*p)))
    ++p;
  // Only the decimal span is read: "inf" and "nan" are words, and "0x10" is 0
  // followed by other text, not a hexadecimal 16.
  const char* q = p;
  if (*q == '+' || *q == '-')
    ++q;
  const char* pDigits = q;
  while (digit(*q))
    ++q;
  BOOL bDigits = q != pDigits;
  if (*q == '.') {
    const char* pFraction = ++q;
    while (digit(*q))
      ++q;
    // Digits on either side of the point are enough: "5." and ".5" pass, a lone "." does not.
    bDigits = bDigits || q != pFraction;
  }
  if (!bDigits)
    return FALSE;
  if (*q == 'e' || *q == 'E') {
    const char* e = q + 1;
    if (*e == '+' || *e == '-')
      ++e;
    // The exponent joins the span only if it has a digit. "3e2" is 300, while "3e" and "3e+" read
    // as 3 followed by other text.
    if (digit(*e)) {
      while (digit(*e))
        ++e;
      q = e;
    }
  }
  // The copy ends where the span ends, which keeps the conversion from reading on: for "0x10" it
  // sees just "0".
  const std::string number(p, q);
  double d = 0;
  if (orlix::SscanfC(number.c_str(), "%lf", &d) != 1)
    return FALSE;
  dValue = d;
  return TRUE;
}

BOOL BusThresholdFromText(const char* pszText, int nMin, int nMax, long& nRaw, UINT& nMessageId) {
  double dPercent = 0;
  if (!ParseLeadingNumber(pszText, dPercent)) {
    nMessageId = IDS_MODEL_INTEGERS_ONLY;
    return FALSE;
  }
  // Refused before it is converted: a number that is not finite or does not fit.
  const double dRaw = std::round(dPercent * 100.0);
  // Must come before the cast, as converting a double that does not fit is undefined. The limits
  // are those of a 32-bit integer, even where long is wider.
  if (!std::isfinite(dRaw) || dRaw < -2147483648.0 || dRaw > 2147483647.0) {
    nMessageId = IDS_MODEL_OUT_OF_RANGE;
    return FALSE;
  }
  const long n = static_cast<long>(dRaw);
  // The bounds are raw numbers and inclusive, so with nMax 9000 the text "90" passes and "90.01"
  // does not. A -1 in either bound turns off both.
  if (nMin != -1 && nMax != -1 && (n < nMin || n > nMax)) {
    nMessageId = IDS_MODEL_OUT_OF_RANGE;
    return FALSE;
  }
  nRaw = n;
  return TRUE;
}

// ---- Decoder classes ----------------------------------------------------------

#define ORLIX_TABLE_DECODER(name, kind) \
  void name::FormatValue(const smiVALUE* pValue) { ApplyDecoded(this, DecodeValue(DecoderKind::kind, pValue)); }

// Each line defines FormatValue as DecodeValue followed by ApplyDecoded with units. For
// CBusUtilisationVariable and CVoltageVariable this sets no status; their CheckStatus methods
// below do that.
ORLIX_TABLE_DECODER(CSensorStatusVariable, SensorStatus)
ORLIX_TABLE_DECODER(CRaidStatusVariable, RaidStatus)
ORLIX_TABLE_DECODER(CHotSpareVariable, HotSpare)
ORLIX_TABLE_DECODER(CUpsStateVariable, UpsState)
ORLIX_TABLE_DECODER(CUpsLineStateVariable, UpsLineState)
ORLIX_TABLE_DECODER(CFloppyIndexVariable, FloppyIndex)
ORLIX_TABLE_DECODER(CFloppyTypeVariable, FloppyType)
ORLIX_TABLE_DECODER(CTemperatureVariable, Temperature)
ORLIX_TABLE_DECODER(CMemorySizeVariable, MemorySize)
ORLIX_TABLE_DECODER(CMemoryTypesVariable, MemoryTypes)
ORLIX_TABLE_DECODER(CErrorDetectionVariable, ErrorDetection)
ORLIX_TABLE_DECODER(CSlotTypeVariable, SlotType)
ORLIX_TABLE_DECODER(COnBoardDeviceTypeVariable, OnBoardDeviceType)
ORLIX_TABLE_DECODER(CControllerTypeVariable, ControllerType)
ORLIX_TABLE_DECODER(CDiskTypeVariable, DiskType)
ORLIX_TABLE_DECODER(CPhysicalDriveStatusVariable, PhysicalDriveStatus)
ORLIX_TABLE_DECODER(CPhysicalDriveTypeVariable, PhysicalDriveType)
ORLIX_TABLE_DECODER(CLogicalDriveStatusVariable, LogicalDriveStatus)
ORLIX_TABLE_DECODER(CBusUtilisationVariable, BusUtilisation)
ORLIX_TABLE_DECODER(CVoltageVariable, Voltage)
ORLIX_TABLE_DECODER(CDeviceTypeVariable, DeviceType)
ORLIX_TABLE_DECODER(CProcessorTypeVariable, ProcessorType)
ORLIX_TABLE_DECODER(CDimmErrorVariable, DimmError)
ORLIX_TABLE_DECODER(CRedundancyVariable, Redundancy)
ORLIX_TABLE_DECODER(CConnectorTypeVariable, ConnectorType)

#undef ORLIX_TABLE_DECODER

// Vendors format every syntax through the base text.
void CRaidVendorVariable::FormatValue(const smiVALUE* pValue) {
  // The base call has to come first, because the row change is judged from the text it leaves in
  // m_strValueText.
  CSnmpVariable::FormatValue(pValue);
  ApplyRow(m_pOwner, VendorRowChange(m_strValueText, TRUE), m_strValueText);
}

void CPhysicalDriveVendorVariable::FormatValue(const smiVALUE* pValue) {
  CSnmpVariable::FormatValue(pValue);
  // FALSE keeps a matching drive where it is in the tree; it still gets the RAID label and image.
  ApplyRow(m_pOwner, VendorRowChange(m_strValueText, FALSE), m_strValueText);
}

// A MAC address holds zero bytes and bytes above 0x7f alike; it is always hex.
void CMacAddressVariable::FormatValue(const smiVALUE* pValue) {
  if (pValue == nullptr || pValue->syntax != SNMP_SYNTAX_OCTETS) {
    CSnmpVariable::FormatValue(pValue);
    return;
  }
  // The edit text is set even when m_bHasValue is off; the value text waits for it and adds the
  // units.
  m_strEditText = HexBytes(pValue->value.string);
  if (m_bHasValue)
    m_strValueText = m_strEditText + m_strUnits;
}

void CFanStatusVariable::FormatValue(const smiVALUE* pValue) {
  // FALSE leaves out the units, since the text is a word and not a quantity.
  ApplyDecoded(this, DecodeValue(DecoderKind::FanStatus, pValue), FALSE);
}

void CFanStatusVariable::CheckStatus() {
  // Without this test a fan that has not been read yet would be judged an error.
  if (m_bHasValue)
    SetStatus(JudgeFan(m_pValue));
}

void CUtilisationVariable::CheckStatus() {
  long nThreshold = 0;
  // Until both the reading and its threshold are there, the status stays as it was. The link
  // starts as null and must be set from outside.
  if (!m_bHasValue || !LinkNumber(m_pThreshold, nThreshold))
    return;
  SetStatus(JudgeThreshold(RuleNumber(m_pValue), nThreshold));
}

void CBusUtilisationVariable::CheckStatus() {
  long nThreshold = 0;
  if (!m_bHasValue || !LinkNumber(m_pThreshold, nThreshold))
    return;
  // Compares raw hundredths, not the rounded texts: 8004 against 8000 warns although both show as
  // "80.0".
  SetStatus(JudgeThreshold(RuleNumber(m_pValue), nThreshold));
}

void CVoltageVariable::CheckStatus() {
  long nMinimum = 0, nMaximum = 0;
  // Needs both limits. A variable used as a limit itself, with no links set, is therefore never
  // judged here.
  if (!m_bHasValue || !LinkNumber(m_pMinimum, nMinimum) || !LinkNumber(m_pMaximum, nMaximum))
    return;
  SetStatus(JudgeVoltage(RuleNumber(m_pValue), nMinimum, nMaximum));
}

void CBusThresholdVariable::FormatValue(const smiVALUE* pValue) {
  DecodedValue decoded = DecodeValue(DecoderKind::BusThreshold, pValue);
  // The edit text gets the bare number; ApplyDecoded adds units to the value text alone. If
  // decoding fails, the earlier edit text remains.
  if (decoded.bDecoded)
    m_strEditText = decoded.strText;
  ApplyDecoded(this, decoded);
}

BOOL CBusThresholdVariable::ValidateInput(const CString& strText, UINT& nMessageId) {
  // The Set writes the number into the stored INTEGER; without one there is
  // nothing to build it from.
  if (m_pValue == nullptr || m_pValue->syntax != SNMP_SYNTAX_INT) {
    nMessageId = IDS_MODEL_NOT_SETTABLE;
    return FALSE;
  }
  long nRaw = 0;
  // Only the verdict and the message id matter here. The number is dropped, and SetValueFromText
  // parses the text again.
  return BusThresholdFromText(strText, m_nMin, m_nMax, nRaw, nMessageId);
}

void CBusThresholdVariable::SetValueFromText(const CString& strText) {
  long nRaw = 0;
  UINT nMessageId = 0;
  // Repeats the checks of ValidateInput, so refused text neither changes the stored value nor
  // sends anything, even if the caller did not validate first.
  if (m_pValue == nullptr || m_pValue->syntax != SNMP_SYNTAX_INT ||
      !BusThresholdFromText(strText, m_nMin, m_nMax, nRaw, nMessageId))
    return;
  // Stored before the request goes out, because SendSetRequest is handed only the variable and not
  // the new number.
  m_pValue->value.sNumber = static_cast<smiINT>(nRaw);
  if (CServerDoc* pDoc = GetDocument())
    pDoc->SendSetRequest(this);
}

// Creates the object with new and passes every argument on unchanged. The threshold and voltage
// limit links are not set here, so the rules that need them stay idle until someone links the
// variables.
CSnmpVariable* CreateDecoderVariable(DecoderKind kind, UINT nNameId, LPCSTR pszOid, UINT nUnitsId,
                                     UINT nDescriptionId, CServerComponent* pOwner, BOOL bWritable, int nMin,
                                     int nMax) {
// Works only for classes that accept this same argument list; the decoder classes get it by
// inheriting the CSnmpVariable constructors.
#define ORLIX_MAKE(name) new name(nNameId, pszOid, nUnitsId, nDescriptionId, pOwner, bWritable, nMin, nMax)
  switch (kind) {
    case DecoderKind::Plain: return ORLIX_MAKE(CSnmpVariable);
    case DecoderKind::SensorStatus: return ORLIX_MAKE(CSensorStatusVariable);
    case DecoderKind::RaidStatus: return ORLIX_MAKE(CRaidStatusVariable);
    case DecoderKind::RaidVendor: return ORLIX_MAKE(CRaidVendorVariable);
    case DecoderKind::HotSpare: return ORLIX_MAKE(CHotSpareVariable);
    case DecoderKind::UpsState: return ORLIX_MAKE(CUpsStateVariable);
    case DecoderKind::UpsLineState: return ORLIX_MAKE(CUpsLineStateVariable);
    case DecoderKind::FloppyIndex: return ORLIX_MAKE(CFloppyIndexVariable);
    case DecoderKind::FloppyType: return ORLIX_MAKE(CFloppyTypeVariable);
    case DecoderKind::Utilisation: return ORLIX_MAKE(CUtilisationVariable);
    case DecoderKind::BusUtilisation: return ORLIX_MAKE(CBusUtilisationVariable);
    case DecoderKind::BusThreshold: return ORLIX_MAKE(CBusThresholdVariable);
    case DecoderKind::Voltage: return ORLIX_MAKE(CVoltageVariable);
    case DecoderKind::Temperature: return ORLIX_MAKE(CTemperatureVariable);
    case DecoderKind::FanStatus: return ORLIX_MAKE(CFanStatusVariable);
    case DecoderKind::MemorySize: return ORLIX_MAKE(CMemorySizeVariable);
    case DecoderKind::MemoryTypes: return ORLIX_MAKE(CMemoryTypesVariable);
    case DecoderKind::ErrorDetection: return ORLIX_MAKE(CErrorDetectionVariable);
    case DecoderKind::SlotType: return ORLIX_MAKE(CSlotTypeVariable);
    case DecoderKind::OnBoardDeviceType: return ORLIX_MAKE(COnBoardDeviceTypeVariable);
    case DecoderKind::ControllerType: return ORLIX_MAKE(CControllerTypeVariable);
    case DecoderKind::DiskType: return ORLIX_MAKE(CDiskTypeVariable);
    case DecoderKind::MacAddress: return ORLIX_MAKE(CMacAddressVariable);
    case DecoderKind::PhysicalDriveVendor: return ORLIX_MAKE(CPhysicalDriveVendorVariable);
    case DecoderKind::PhysicalDriveStatus: return ORLIX_MAKE(CPhysicalDriveStatusVariable);
    case DecoderKind::PhysicalDriveType: return ORLIX_MAKE(CPhysicalDriveTypeVariable);
    case DecoderKind::LogicalDriveStatus: return ORLIX_MAKE(CLogicalDriveStatusVariable);
    case DecoderKind::VoltageSensor: return ORLIX_MAKE(CVoltageSensorVariable);
    case DecoderKind::VoltageLimit: return ORLIX_MAKE(CVoltageLimitVariable);
    case DecoderKind::TempSensor: return ORLIX_MAKE(CTempSensorVariable);
    case DecoderKind::DateTime: return ORLIX_MAKE(CDateTimeVariable);
    case DecoderKind::LockStatus: return ORLIX_MAKE(CLockStatusVariable);
    case DecoderKind::ThresholdTemperature: return ORLIX_MAKE(CThresholdTemperatureVariable);
    case DecoderKind::ThresholdVoltage: return ORLIX_MAKE(CThresholdVoltageVariable);
    case DecoderKind::FanState: return ORLIX_MAKE(CFanStateVariable);
    case DecoderKind::FanSpeed: return ORLIX_MAKE(CFanSpeedVariable);
    case DecoderKind::DeviceType: return ORLIX_MAKE(CDeviceTypeVariable);
    case DecoderKind::SecurityStatus: return ORLIX_MAKE(CSecurityStatusVariable);
    case DecoderKind::ConnectorType: return ORLIX_MAKE(CConnectorTypeVariable);
    case DecoderKind::Redundancy: return ORLIX_MAKE(CRedundancyVariable);
    case DecoderKind::DimmError: return ORLIX_MAKE(CDimmErrorVariable);
    case DecoderKind::ProcessorType: return ORLIX_MAKE(CProcessorTypeVariable);
  }
#undef ORLIX_MAKE
  // Each DecoderKind has a case above, so only a number outside the enum gets here. A new kind
  // without a case would end up here as well and give null.
  return nullptr;
}
