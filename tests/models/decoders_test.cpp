// Value decoders fed with value records directly: enumerations with their
// status, scaled numbers, memory sizes, linked rules, row changes and the
// conversion of edited threshold text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "models/resource_models.h"
#include "models/value_decoders.h"

namespace {

// An INTEGER record. The syntax field says which member of the union holds the value, and the
// decoders must look at it before they read a number.
smiVALUE Int(long n) {
  smiVALUE v{};
  v.syntax = SNMP_SYNTAX_INT;
  v.value.sNumber = static_cast<smiINT>(n);
  return v;
}

// The same kind of number under another syntax, kept in uNumber. The tests use it to show that a
// decoder goes by the syntax and not by the bits.
smiVALUE Gauge(unsigned n) {
  smiVALUE v{};
  v.syntax = SNMP_SYNTAX_GAUGE32;
  v.value.uNumber = n;
  return v;
}

// An octet string over caller-owned bytes (the variable copies what it keeps).
smiVALUE Octets(const std::string& bytes) {
  smiVALUE v{};
  v.syntax = SNMP_SYNTAX_OCTETS;
  v.value.string.len = static_cast<smiUINT32>(bytes.size());
  // Only the pointer is stored, so the string must outlive the use of the record. That is why the
  // callers keep it in a named variable rather than pass a temporary.
  v.value.string.ptr = reinterpret_cast<smiLPBYTE>(const_cast<char*>(bytes.data()));
  return v;
}

// Builds a variable where only the class and the units matter; units id 0 leaves the text without
// a suffix. The caller owns the result and puts it in a unique_ptr or hands it to Own.
template <class T>
T* Make(UINT nUnitsId = 0) {
  return new T(563, "1.3.6.1.4.1.1050.25.9.9.0", nUnitsId, 5319, nullptr, FALSE, -1, -1);
}

// NONE is the status of a decoder that gives no judgement. It differs from OK: a variable that
// receives it leaves its own status as it was.
constexpr int OK = VARSTATUS_OK, WARN = VARSTATUS_WARNING, ERR = VARSTATUS_ERROR, NONE = -1;

struct EnumCase {
  DecoderKind kind;
  long value;
  const char* text;
  int status;
};

// The rows include numbers just outside a list, such as 0 and 8 for SensorStatus. A kind that
// judges reports such a number as an error, while one that does not still returns NONE. FanStatus
// is NONE even for "Abnormal" because the fan variable gets its status elsewhere, through the rule
// that JudgeFan applies.
TEST(EnumerationDecoders, TextAndStatusOfEveryListedNumberAndTheDefault) {
  const EnumCase cases[] = {
      {DecoderKind::SensorStatus, 1, "Invalid", ERR},
      {DecoderKind::SensorStatus, 4, "Low", ERR},
      {DecoderKind::SensorStatus, 5, "Normal", OK},
      {DecoderKind::SensorStatus, 7, "Very High", ERR},
      {DecoderKind::SensorStatus, 0, "Unknown", ERR},
      {DecoderKind::SensorStatus, 8, "Unknown", ERR},
      {DecoderKind::RaidStatus, 2, "Optimal", OK},
      {DecoderKind::RaidStatus, 3, "Verifying", WARN},
      {DecoderKind::RaidStatus, 5, "Warning", WARN},
      {DecoderKind::RaidStatus, 10, "Degraded", ERR},
      {DecoderKind::RaidStatus, 11, "Building", WARN},
      {DecoderKind::RaidStatus, 13, "IDS_ABORT_ACTIVITY", ERR},
      {DecoderKind::RaidStatus, 14, "Unknown", ERR},
      {DecoderKind::UpsState, 1, "Unknown", ERR},
      {DecoderKind::UpsState, 2, "On Line", OK},
      {DecoderKind::UpsState, 3, "On Battery", WARN},
      {DecoderKind::UpsState, 12, "On Smart Trim", WARN},
      {DecoderKind::UpsState, -1, "Unknown", ERR},
      {DecoderKind::UpsLineState, 1, "Other", NONE},
      {DecoderKind::UpsLineState, 2, "OK", NONE},
      {DecoderKind::UpsLineState, 3, "Unknown", NONE},
      {DecoderKind::UpsLineState, 4, "Failed", NONE},
      {DecoderKind::ControllerType, 1, "SCSI", NONE},
      {DecoderKind::ControllerType, 2, "IDE", NONE},
      {DecoderKind::ControllerType, 3, "Unknown", NONE},
      {DecoderKind::ErrorDetection, 3, "None", NONE},
      {DecoderKind::ErrorDetection, 7, "128-bit ECC", NONE},
      {DecoderKind::ErrorDetection, 8, "Unidentified", NONE},
      {DecoderKind::OnBoardDeviceType, 7, "Sound", NONE},
      {DecoderKind::OnBoardDeviceType, 0, "Unidentified", NONE},
      {DecoderKind::SlotType, 14, "PCI- 66MHz Capable", NONE},
      {DecoderKind::SlotType, 15, "Unidentified", NONE},
      {DecoderKind::SlotType, 160, "PC98/C20", NONE},
      {DecoderKind::SlotType, 164, "PC98/Card", NONE},
      {DecoderKind::DiskType, 0, "Unknown", NONE},
      {DecoderKind::DiskType, 3, "Tape Drive", NONE},
      {DecoderKind::HotSpare, 4, "Yes", NONE},
      {DecoderKind::HotSpare, 5, "No", NONE},
      {DecoderKind::FloppyIndex, 2, "\"B\"", NONE},
      {DecoderKind::FloppyIndex, 3, "Unknown", NONE},
      {DecoderKind::FloppyType, 0, "Not Present", NONE},
      {DecoderKind::FloppyType, 4, "1.44M 3.5 inch", NONE},
      {DecoderKind::FloppyType, 6, "Unknown", NONE},
      {DecoderKind::FanStatus, 0, "Normal", NONE},
      {DecoderKind::FanStatus, 2, "Abnormal", NONE},
      {DecoderKind::PhysicalDriveStatus, 1, "Ready", OK},
      {DecoderKind::PhysicalDriveStatus, 2, "Unknown", ERR},
      {DecoderKind::PhysicalDriveStatus, 5, "Building", WARN},
      {DecoderKind::PhysicalDriveStatus, 6, "Hot Spare", OK},
      {DecoderKind::PhysicalDriveType, 0, "Disk", OK},
      {DecoderKind::PhysicalDriveType, 1, "Unknown", ERR},
      {DecoderKind::LogicalDriveStatus, 0, "Offline", ERR},
      {DecoderKind::LogicalDriveStatus, 3, "Initialise", WARN},
      {DecoderKind::LogicalDriveStatus, 4, "Check consistency", WARN},
  };
  for (const EnumCase& c : cases) {
    const smiVALUE v = Int(c.value);
    const DecodedValue d = DecodeValue(c.kind, &v);
    // The three checks below share their lines across all rows, so a failure needs the kind and
    // value to be traced to its row.
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " value " + std::to_string(c.value));
    EXPECT_TRUE(d.bDecoded);
    EXPECT_STREQ(d.strText, c.text);
    EXPECT_EQ(d.nStatus, c.status);
  }
}

TEST(EnumerationDecoders, OtherSyntaxesAreNotDecodedAndSetNoStatus) {
  const std::string bytes = "5";
  // As an INTEGER, 5 would be "Normal" for SensorStatus. Neither a gauge of 5 nor the text "5" may
  // be taken for it.
  const smiVALUE values[] = {Gauge(5), Octets(bytes)};
  for (const smiVALUE& v : values) {
    for (DecoderKind kind : {DecoderKind::SensorStatus, DecoderKind::RaidStatus, DecoderKind::DiskType,
                             DecoderKind::FloppyType, DecoderKind::Voltage, DecoderKind::MemorySize}) {
      const DecodedValue d = DecodeValue(kind, &v);
      EXPECT_FALSE(d.bDecoded);
      EXPECT_EQ(d.nStatus, -1);
      EXPECT_TRUE(d.row.IsNone());
    }
  }
}

TEST(EnumerationDecoders, VariableShowsItsTextJudgesAndAppendsUnitsLast) {
  std::unique_ptr<CSnmpVariable> ups(Make<CUpsStateVariable>());
  smiVALUE v = Int(2);
  ups->UpdateValue(&v);
  EXPECT_EQ(ups->GetStatus(), OK);
  EXPECT_STREQ(ups->GetValueText(), "On Line");
  // The shown text is a name, not something the user could edit, so the edit text is empty.
  EXPECT_STREQ(ups->GetEditText(), "");

  v = Int(3);
  ups->UpdateValue(&v);
  EXPECT_EQ(ups->GetStatus(), WARN);
  EXPECT_STREQ(ups->GetValueText(), "On Battery");

  // Another syntax keeps the status and shows that it cannot be decoded.
  v = Gauge(2);
  // As an INTEGER, 2 would read "On Line" and reset the status to OK. The warning from the 3
  // before it has to stay.
  ups->UpdateValue(&v);
  EXPECT_EQ(ups->GetStatus(), WARN);
  EXPECT_STREQ(ups->GetValueText(), "< unable to decode variable >");

  // A status-free enumeration stays OK whatever it reads.
  std::unique_ptr<CSnmpVariable> line(Make<CUpsLineStateVariable>());
  v = Int(4);
  line->UpdateValue(&v);
  EXPECT_EQ(line->GetStatus(), OK);
  EXPECT_STREQ(line->GetValueText(), "Failed");
}

struct TextCase {
  DecoderKind kind;
  long value;
  const char* text;
};

// Voltage divides by 1000, Temperature by 10 and the bus values by 100, each shown with one
// rounded decimal: 5029 is 50.29 and shows 50.3. Memory counts whole units of 1048576 bytes and
// cuts toward zero, so 1048575 gives 0 and -1048577 gives -1. In a type set, bit n adds the nth
// name with its separator, which also ends the text; bits 9 and 31 have no name and add nothing.
TEST(NumberDecoders, ScaledNumbersMemorySizesAndTypeSets) {
  const TextCase cases[] = {
      {DecoderKind::Voltage, 12345, "12.3"},
      {DecoderKind::Voltage, -5000, "-5.0"},
      {DecoderKind::Temperature, 253, "25.3"},
      {DecoderKind::BusUtilisation, 4567, "45.7"},
      {DecoderKind::BusThreshold, 5029, "50.3"},
      {DecoderKind::MemorySize, 8388608, "8Mb [8388608 bytes]"},
      {DecoderKind::MemorySize, 1048575, "0Mb [1048575 bytes]"},
      {DecoderKind::MemorySize, -1048577, "-1Mb [-1048577 bytes]"},
      {DecoderKind::MemoryTypes, (1 << 2) | (1 << 4), "Standard / EDO / "},
      {DecoderKind::MemoryTypes, 0, ""},
      {DecoderKind::MemoryTypes, (1 << 8) | (1 << 9) | (1 << 31), "DIMM / "},
      {DecoderKind::MemoryTypes, 0x1ff,
       "Other / Unknown / Standard / Fast Page Mode / EDO / Parity / ECC / SIMM / DIMM / "},
  };
  for (const TextCase& c : cases) {
    const smiVALUE v = Int(c.value);
    EXPECT_STREQ(DecodeValue(c.kind, &v).strText, c.text) << c.value;
  }
}

TEST(NumberDecoders, UnitsFollowTheScaledTextButNotTheFanStatus) {
  // Units id 862 appends "volts". The number is scaled first, so the suffix follows 12.3 and not
  // the raw 12345.
  std::unique_ptr<CSnmpVariable> volts(Make<CVoltageVariable>(862));
  smiVALUE v = Int(12345);
  volts->UpdateValue(&v);
  EXPECT_STREQ(volts->GetValueText(), "12.3 volts");
  EXPECT_STREQ(volts->GetEditText(), "");

  // Id 861 is the percent sign in the other tests. The fan is given it on purpose, to show that
  // its text takes no units.
  std::unique_ptr<CSnmpVariable> fan(Make<CFanStatusVariable>(861));
  v = Int(0);
  fan->UpdateValue(&v);
  EXPECT_STREQ(fan->GetValueText(), "Normal");
  EXPECT_EQ(fan->GetStatus(), OK);
  v = Int(1);
  fan->UpdateValue(&v);
  EXPECT_STREQ(fan->GetValueText(), "Abnormal");
  EXPECT_EQ(fan->GetStatus(), ERR);
}

// A fan differs from the UPS state, which keeps its last status when a value cannot be decoded:
// here the status becomes an error, even on the first value.
TEST(NumberDecoders, FanOfAnotherSyntaxIsInErrorNotJudgedFromLeftoverBytes) {
  std::unique_ptr<CSnmpVariable> fan(Make<CFanStatusVariable>());
  // A zero in the number's bytes must not pass for a working fan.
  smiVALUE v{};
  v.syntax = SNMP_SYNTAX_GAUGE32;
  v.value.uNumber = 0;
  fan->UpdateValue(&v);
  EXPECT_STREQ(fan->GetValueText(), "< unable to decode variable >");
  EXPECT_EQ(fan->GetStatus(), ERR);
  // The rule checks the syntax itself, so a direct caller gets the same answer as the variable.
  EXPECT_EQ(JudgeFan(&v), ERR);
}

TEST(NumberDecoders, MacAddressIsShownAsHexBytes) {
  std::unique_ptr<CSnmpVariable> mac(Make<CMacAddressVariable>());
  // The length is needed because the first byte is zero; without it the string would end there and
  // be empty.
  const std::string bytes("\x00\xa0\xc9\x14\xc8\x29", 6);
  smiVALUE v = Octets(bytes);
  mac->UpdateValue(&v);
  EXPECT_STREQ(mac->GetValueText(), "00 a0 c9 14 c8 29 ");
  // Plain characters are hex too: an address is not text.
  const std::string printable = "ABCDEF";
  v = Octets(printable);
  mac->UpdateValue(&v);
  EXPECT_STREQ(mac->GetValueText(), "41 42 43 44 45 46 ");
}

// ---- Linked rules -------------------------------------------------------------

struct LinkedFixture : ::testing::Test {
  // Keeps the variable alive until the fixture is destroyed, because linked variables hold plain
  // pointers to each other. It returns the concrete type, so a test can still set members such as
  // m_pThreshold.
  template <class T>
  T* Own(T* p) {
    owned.emplace_back(p);
    return p;
  }
  // Feeds an INTEGER through UpdateValue, which decodes it, judges it and lets the dependents
  // judge again. The record may go out of scope on return.
  void Set(CSnmpVariable* p, long n) {
    smiVALUE v = Int(n);
    p->UpdateValue(&v);
  }
  std::vector<std::unique_ptr<CSnmpVariable>> owned;
};

TEST_F(LinkedFixture, UtilisationIsAWarningOnlyAboveItsThreshold) {
  CSnmpVariable* threshold = Own(Make<CSnmpVariable>(861));
  auto* cpu = Own(Make<CUtilisationVariable>(861));
  // The link has two halves. m_pThreshold lets the reading find its limit; AddDependent lets the
  // limit reach the reading when it changes. With the first alone, a new threshold would have no
  // effect until the next reading.
  cpu->m_pThreshold = threshold;
  threshold->AddDependent(cpu);

  // Without the threshold's value the rule does not run.
  Set(cpu, 95);
  EXPECT_EQ(cpu->GetStatus(), OK);
  EXPECT_STREQ(cpu->GetValueText(), "95 %");

  Set(threshold, 95);
  EXPECT_EQ(cpu->GetStatus(), OK) << "equal to the threshold is OK";
  // A new threshold re-judges the reading at once.
  Set(threshold, 94);
  // The reading is still 95 and was not sent again; 95 > 94 now makes it a warning.
  EXPECT_EQ(cpu->GetStatus(), WARN);
  Set(threshold, 100);
  EXPECT_EQ(cpu->GetStatus(), OK);

  // A threshold of another syntax counts as -1.
  smiVALUE g = Gauge(100);
  // As an INTEGER, 100 would keep 95 OK. Counted as -1 the threshold lies below the reading, so
  // the result is a warning and not silence.
  threshold->UpdateValue(&g);
  EXPECT_EQ(cpu->GetStatus(), WARN);
}

TEST_F(LinkedFixture, BusUtilisationComparesRawHundredths) {
  auto* threshold = Own(Make<CBusThresholdVariable>(861));
  auto* bus = Own(Make<CBusUtilisationVariable>(861));
  bus->m_pThreshold = threshold;
  threshold->AddDependent(bus);
  Set(threshold, 5000);
  EXPECT_STREQ(threshold->GetValueText(), "50.0 %");
  // The edit text leaves out the units, so it can go straight into an input field.
  EXPECT_STREQ(threshold->GetEditText(), "50.0");
  Set(bus, 5000);
  EXPECT_EQ(bus->GetStatus(), OK);
  // 5001 shows as 50.0, the same text as the threshold, and still warns. A comparison of the shown
  // or rounded values would miss it.
  Set(bus, 5001);
  EXPECT_EQ(bus->GetStatus(), WARN);
  EXPECT_STREQ(bus->GetValueText(), "50.0 %");
}

TEST_F(LinkedFixture, VoltageIsOkOnlyStrictlyBetweenItsLimits) {
  auto* reading = Own(Make<CVoltageVariable>(862));
  auto* minimum = Own(Make<CVoltageVariable>(862));
  auto* maximum = Own(Make<CVoltageVariable>(862));
  reading->m_pMinimum = minimum;
  reading->m_pMaximum = maximum;
  // Both limits need this link, since a change to either one has to judge the reading again.
  minimum->AddDependent(reading);
  maximum->AddDependent(reading);

  // With no limit known yet, and then with only the minimum, the rule does not run and the status
  // keeps its starting OK.
  Set(reading, 5000);
  Set(minimum, 4750);
  EXPECT_EQ(reading->GetStatus(), OK) << "one limit alone does not judge";
  Set(maximum, 5250);
  EXPECT_EQ(reading->GetStatus(), OK);

  const struct {
    long n;
    int status;
  } cases[] = {{4750, ERR}, {4751, OK}, {5249, OK}, {5250, ERR}, {0, ERR}, {99999, ERR}};
  // The readings follow each other on one variable, so going from 4750 to 4751 also shows that an
  // error clears when the reading returns between the limits.
  for (auto c : cases) {
    Set(reading, c.n);
    EXPECT_EQ(reading->GetStatus(), c.status) << c.n;
  }
  // Limits have no rule of their own.
  EXPECT_EQ(minimum->GetStatus(), OK);
  // 4750 is 4.75 and shows as 4.8; the rule works on the raw 4750, so 4751 was accepted above.
  EXPECT_STREQ(minimum->GetValueText(), "4.8 volts");

  // Moving a limit re-judges the reading.
  Set(reading, 5100);
  EXPECT_EQ(reading->GetStatus(), OK);
  // The maximum comes down to exactly the reading of 5100, and equality with a limit is already an
  // error.
  Set(maximum, 5100);
  EXPECT_EQ(reading->GetStatus(), ERR);
}

// ---- Row changes ------------------------------------------------------------------

TEST(RowChanges, DecodersSayHowTheirRowChanges) {
  smiVALUE v = Int(2);
  // DecodeValue receives no row, so it cannot change one. It returns the wanted change as data,
  // and the test reads the label, image and move from it.
  RowChange cd = DecodeValue(DecoderKind::DiskType, &v).row;
  EXPECT_TRUE(cd.bLabelFromText);
  EXPECT_EQ(cd.nImage, IMAGE_CDROM);
  EXPECT_EQ(cd.move, RowChange::ToGreatGrandparent);
  v = Int(1);
  RowChange hard = DecodeValue(DecoderKind::DiskType, &v).row;
  EXPECT_EQ(hard.nImage, IMAGE_DISK);
  EXPECT_EQ(hard.move, RowChange::Stay);

  v = Int(4);
  RowChange spare = DecodeValue(DecoderKind::HotSpare, &v).row;
  EXPECT_EQ(spare.nImage, IMAGE_HOT_SPARE);
  EXPECT_EQ(spare.nUnlessImage, -1);
  v = Int(5);
  // Value 5 asks for the plain disk image but names IMAGE_RAID as the exception, while 4 names
  // none, which is what -1 stands for.
  RowChange notSpare = DecodeValue(DecoderKind::HotSpare, &v).row;
  EXPECT_EQ(notSpare.nImage, IMAGE_DISK);
  EXPECT_EQ(notSpare.nUnlessImage, IMAGE_RAID);

  v = Int(0);
  // Type 0 is "Not Present", so the row is to leave the tree. A drive that is present, such as
  // type 3, asks for no change.
  EXPECT_EQ(DecodeValue(DecoderKind::FloppyType, &v).row.move, RowChange::OutOfTree);
  v = Int(3);
  EXPECT_TRUE(DecodeValue(DecoderKind::FloppyType, &v).row.IsNone());

  const struct {
    long n;
    UINT label;
  } floppies[] = {{1, IDS_MODEL_FLOPPY_DRIVE_A}, {2, IDS_MODEL_FLOPPY_DRIVE_B}, {0, IDS_MODEL_FLOPPY_DRIVE}};
  // Drives 1 and 2 have labels of their own; 0 falls back to the label without a letter.
  for (auto f : floppies) {
    v = Int(f.n);
    EXPECT_EQ(DecodeValue(DecoderKind::FloppyIndex, &v).row.nLabelId, f.label) << f.n;
  }

  // Of the two states checked here, only the hot spare (6) brings an image; 4 leaves the row
  // alone.
  v = Int(6);
  EXPECT_EQ(DecodeValue(DecoderKind::PhysicalDriveStatus, &v).row.nImage, IMAGE_HOT_SPARE);
  v = Int(4);
  EXPECT_TRUE(DecodeValue(DecoderKind::PhysicalDriveStatus, &v).row.IsNone());
}

TEST(RowChanges, OnlyAVendorThatBeginsWithDptMakesARaidRow) {
  // Vendor text may carry padding and a product name after the first three characters, so the
  // match is on the beginning and not on the whole text.
  RowChange raid = VendorRowChange("DPT     RAID-5", TRUE);
  EXPECT_EQ(raid.nLabelId, IDS_MODEL_RAID);
  EXPECT_EQ(raid.nImage, IMAGE_RAID);
  EXPECT_EQ(raid.move, RowChange::ToLogical);
  // The vendor still matches, but with FALSE as the second argument the row is not moved.
  EXPECT_EQ(VendorRowChange("DPT", FALSE).move, RowChange::Stay);

  // Near misses: the name further on, a space before it, lower case, and no text at all. Label id
  // 0 means that the label is left as it is.
  for (const char* other : {"KESTREL DPT", " DPT", "dpt", ""}) {
    RowChange r = VendorRowChange(other, TRUE);
    EXPECT_EQ(r.nLabelId, 0u) << other;
    EXPECT_EQ(r.nImage, IMAGE_DISK) << other;
    EXPECT_EQ(r.nUnlessImage, IMAGE_HOT_SPARE) << other;
    EXPECT_EQ(r.move, RowChange::Stay) << other;
  }
}

TEST(RowChanges, DecodersWithoutARowChangeNothingAndStillDecode) {
  // Column templates have no owner.
  std::unique_ptr<CSnmpVariable> disk(Make<CDiskTypeVariable>());
  // Type 2 is the value that asks for a move to the great-grandparent, so this variable has a
  // change to carry out and no row to apply it to.
  smiVALUE v = Int(2);
  disk->UpdateValue(&v);
  EXPECT_STREQ(disk->GetValueText(), "CD-ROM");
  std::unique_ptr<CSnmpVariable> vendor(Make<CRaidVendorVariable>());
  const std::string text = "DPT";
  v = Octets(text);
  vendor->UpdateValue(&v);
  EXPECT_STREQ(vendor->GetValueText(), "DPT");
}

// ---- Edited threshold text ----------------------------------------------------------

TEST(BusThresholdText, ReadAsPercentRoundedToTheNearestHundredth) {
  // raw counts only for accepted rows and message only for refused ones. Reading stops at the
  // first character that does not fit, so "12e+x" is 12 and "0x10" is 0. The range is checked
  // after rounding: 100.004 becomes 10000 and passes, 100.01 becomes 10001 and fails. A number too
  // large to hold is out of range, while "inf" and "nan" do not count as numbers.
  const struct {
    const char* text;
    BOOL ok;
    long raw;
    UINT message;
  } cases[] = {
      {"50.3", TRUE, 5030, 0},
      {"50.29", TRUE, 5029, 0},
      {"  7.5", TRUE, 750, 0},
      {"12abc", TRUE, 1200, 0},
      {".5", TRUE, 50, 0},
      {"5.", TRUE, 500, 0},
      {"1e1", TRUE, 1000, 0},
      {"12e+x", TRUE, 1200, 0},
      {"0x10", TRUE, 0, 0},
      {"0x", TRUE, 0, 0},
      {"0", TRUE, 0, 0},
      {"100", TRUE, 10000, 0},
      {"100.004", TRUE, 10000, 0},
      {"100.01", FALSE, 0, IDS_MODEL_OUT_OF_RANGE},
      {"-0.01", FALSE, 0, IDS_MODEL_OUT_OF_RANGE},
      {"1e999", FALSE, 0, IDS_MODEL_OUT_OF_RANGE},
      {"99999999999", FALSE, 0, IDS_MODEL_OUT_OF_RANGE},
      {"abc", FALSE, 0, IDS_MODEL_INTEGERS_ONLY},
      {"", FALSE, 0, IDS_MODEL_INTEGERS_ONLY},
      {"inf", FALSE, 0, IDS_MODEL_INTEGERS_ONLY},
      {"nan", FALSE, 0, IDS_MODEL_INTEGERS_ONLY},
      {"-", FALSE, 0, IDS_MODEL_INTEGERS_ONLY},
      {".", FALSE, 0, IDS_MODEL_INTEGERS_ONLY},
  };
  for (auto c : cases) {
    // No row expects -7, so a result that was never written shows up as a mismatch.
    long raw = -7;
    UINT message = 0;
    // The limits are in hundredths like the result: 0 to 10000 stands for 0 to 100 percent.
    EXPECT_EQ(BusThresholdFromText(c.text, 0, 10000, raw, message), c.ok) << c.text;
    if (c.ok)
      EXPECT_EQ(raw, c.raw) << c.text;
    else
      EXPECT_EQ(message, c.message) << c.text;
  }
}

TEST(BusThresholdText, DialogIsRefusedWhileTheStoredValueIsNoInteger) {
  // Built directly because Make passes FALSE and -1 for both limits, and this test needs an
  // editable variable with a range of 0 to 10000.
  std::unique_ptr<CSnmpVariable> threshold(
      new CBusThresholdVariable(585, "1.3.6.1.4.1.1050.25.4.47.0", 861, 640, nullptr, TRUE, 0, 10000));
  UINT message = 0;
  // Before the first value the stored record is NULL.
  EXPECT_FALSE(threshold->ValidateInput("40", message));
  EXPECT_EQ(message, IDS_MODEL_NOT_SETTABLE);

  // The number itself would be a valid threshold. The syntax alone makes the dialog refuse it,
  // with the same message as when there is no value.
  smiVALUE v = Gauge(5000);
  threshold->UpdateValue(&v);
  message = 0;
  EXPECT_FALSE(threshold->ValidateInput("40", message));
  EXPECT_EQ(message, IDS_MODEL_NOT_SETTABLE);
  // Called although validation has just refused, to show that the setter checks the stored syntax
  // for itself.
  threshold->SetValueFromText("40");
  EXPECT_EQ(threshold->GetValue()->value.uNumber, 5000u) << "nothing is built from a non-INTEGER";

  v = Int(5000);
  threshold->UpdateValue(&v);
  EXPECT_TRUE(threshold->ValidateInput("40", message));
  // 101 becomes 10100, above the maximum of 10000. The stored value is now an INTEGER, so the
  // message is about the range.
  EXPECT_FALSE(threshold->ValidateInput("101", message));
  EXPECT_EQ(message, IDS_MODEL_OUT_OF_RANGE);
  // 50.3 goes into the stored record as 5030 at once, while the shown text still comes from the
  // last UpdateValue, which was given 5000.
  threshold->SetValueFromText("50.3");
  EXPECT_EQ(threshold->GetValue()->value.sNumber, 5030);
  EXPECT_STREQ(threshold->GetValueText(), "50.0 %") << "the text changes only when the reply comes";
}

}  // namespace
