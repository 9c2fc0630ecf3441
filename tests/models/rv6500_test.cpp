// The RV6500's own decoders fed with value records: readings judged against
// their threshold pairs, the enumerations, and its tree built without a window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "models/model_docs.h"
#include "models/resource_models.h"
#include "models/rv6500_decoders.h"
#include "monitor/server_component.h"
#include "server_properties.h"
#include "test_support.h"
#include "tree_fixture.h"

namespace {

// Joined to the literal that follows it at compile time, so in S "14.1.9" + row the complete
// column OID is formed first and the row is appended to it at run time.
#define S "1.3.6.1.4.1.343.2.6.2.1.1."

// Short names that keep the case tables readable. NONE is what a decoder gives when its value says
// nothing about the status, as the device type does.
constexpr int OK = VARSTATUS_OK, WARN = VARSTATUS_WARNING, ERR = VARSTATUS_ERROR, NONE = -1;
// Lies far below the bound under which a reading shows Not Available, yet still fits a 32-bit
// integer. As a threshold it stands for a missing one and is replaced by a very wide limit.
constexpr long ABSENT = -2000000001L;

smiVALUE Int(long n) {
  smiVALUE v{};
  v.syntax = SNMP_SYNTAX_INT;
  v.value.sNumber = static_cast<smiINT>(n);
  return v;
}

// The record only points at the caller's bytes. The string has to outlive every use of the record,
// which is why the tests keep it in a named variable and do not pass a temporary.
smiVALUE Octets(const std::string& bytes) {
  smiVALUE v{};
  v.syntax = SNMP_SYNTAX_OCTETS;
  v.value.string.len = static_cast<smiUINT32>(bytes.size());
  v.value.string.ptr = reinterpret_cast<smiLPBYTE>(const_cast<char*>(bytes.data()));
  return v;
}

// Makes variables without a tree and deletes them with itself, so the raw pointers from Make are
// valid only as long as this object. All of them share one OID, which does no harm because nothing
// here looks them up by it.
struct Owned {
  template <class T>
  T* Make(UINT nUnitsId) {
    auto* p = new T(580, "1.3.6.1.4.1.343.2.6.2.1.1.99.0", nUnitsId, 628, nullptr, FALSE, -1, -1);
    owned.emplace_back(p);
    return p;
  }
  static void Set(CSnmpVariable* p, const smiVALUE& v) { p->UpdateValue(&v); }
  static void Set(CSnmpVariable* p, long n) { Set(p, Int(n)); }
  std::vector<std::unique_ptr<CSnmpVariable>> owned;
};

// A reading with all four thresholds linked as the builder links them.
template <class T>
struct Thermometer : Owned {
  // The name covers both kinds of reading: the tests create it with the voltage class as well as
  // the temperature class. Reading and thresholds are all of the same class T.
  explicit Thermometer(UINT nUnitsId) {
    reading = Make<T>(nUnitsId);
    minFatal = Make<T>(nUnitsId);
    maxFatal = Make<T>(nUnitsId);
    minWarning = Make<T>(nUnitsId);
    maxWarning = Make<T>(nUnitsId);
    reading->m_pMinFatal = minFatal;
    reading->m_pMaxFatal = maxFatal;
    reading->m_pMinWarning = minWarning;
    reading->m_pMaxWarning = maxWarning;
    // The link in the other direction: the pointers above let the reading see its limits, and this
    // lets a changed limit judge the reading again. Without it a new threshold would show only
    // after the next reading.
    for (CSnmpVariable* p : {minFatal, maxFatal, minWarning, maxWarning})
      p->AddDependent(reading);
  }
  T *reading, *minFatal, *maxFatal, *minWarning, *maxWarning;
};

TEST(RV6500Thresholds, ThousandthsWithOneDecimalAndNotAvailableBelowTheBound) {
  Owned o;
  auto* voltage = o.Make<CThresholdVoltageVariable>(863);
  auto* temperature = o.Make<CThresholdTemperatureVariable>(865);
  // Values are thousandths: 12345 is 12.345 and shows as 12.3. The bound itself is still a number,
  // so -200000000 prints as -200000.0, while -250000000 lies below it and shows Not Available
  // without a unit.
  const struct {
    CSnmpVariable* p;
    long n;
    const char* text;
  } cases[] = {
      {voltage, 12345, "12.3 mV"},        {voltage, 12000, "12.0 mV"},         {temperature, 45500, "45.5 C"},
      {temperature, -250000000, "Not Available"}, {voltage, -200000000, "-200000.0 mV"}, {voltage, -1500, "-1.5 mV"},
  };
  for (const auto& c : cases) {
    Owned::Set(c.p, c.n);
    EXPECT_STREQ(c.p->GetValueText(), c.text) << c.n;
    EXPECT_STREQ(c.p->GetEditText(), "") << "nothing here is writable";
  }
  const std::string bytes = "12";
  // A value of the wrong syntax gets the fallback text even though its bytes are digits, and the
  // unit is still appended.
  Owned::Set(voltage, Octets(bytes));
  EXPECT_STREQ(voltage->GetValueText(), "< unable to decode variable > mV");
}

TEST(RV6500Thresholds, VoltageIsOkOrAnErrorByItsFatalPair) {
  Thermometer<CThresholdVoltageVariable> v(863);
  Owned::Set(v.reading, 99999);
  EXPECT_EQ(v.reading->GetStatus(), OK) << "no pair yet";
  Owned::Set(v.minFatal, 11000);
  EXPECT_EQ(v.reading->GetStatus(), OK) << "half a pair takes no part";
  Owned::Set(v.maxFatal, 13000);  // re-judges at once
  EXPECT_EQ(v.reading->GetStatus(), ERR);
  // The limits are exclusive: 11000 and 13000 are already errors for the pair 11000 to 13000. An
  // absent maximum becomes 29999999 and an absent minimum -299999999, so the two sides differ by a
  // digit. An absent reading is still compared as a number, and so is an error below 11000.
  const struct {
    long reading, min, max;
    int status;
  } cases[] = {
      {12000, 11000, 13000, OK},    {11000, 11000, 13000, ERR},  {13000, 11000, 13000, ERR},
      {29999998, 0, ABSENT, OK},    {29999999, 0, ABSENT, ERR},  {-299999998, ABSENT, 0, OK},
      {-299999999, ABSENT, 0, ERR}, {ABSENT, 11000, 13000, ERR}, {12000, 11000, 13000, OK},
  };
  for (const auto& c : cases) {
    // Each new threshold judges the previous reading again, so the status passes through
    // intermediate values. It is checked only after the reading of the same case is in.
    Owned::Set(v.minFatal, c.min);
    Owned::Set(v.maxFatal, c.max);
    Owned::Set(v.reading, c.reading);
    EXPECT_EQ(v.reading->GetStatus(), c.status) << c.reading << " " << c.min << " " << c.max;
  }
  // Thresholds of another syntax fall back to +-9999999; warnings never count.
  const std::string bytes = "x";
  Owned::Set(v.minFatal, Octets(bytes));
  Owned::Set(v.maxFatal, Octets(bytes));
  // The warning pair ends at 30000, far below the 9999998 that follows, and the reading is still
  // OK. That shows the pair takes no part for voltages.
  Owned::Set(v.minWarning, 20000);
  Owned::Set(v.maxWarning, 30000);
  Owned::Set(v.reading, 9999998);
  EXPECT_EQ(v.reading->GetStatus(), OK);
  Owned::Set(v.reading, 9999999);
  EXPECT_EQ(v.reading->GetStatus(), ERR);
  EXPECT_EQ(v.maxFatal->GetStatus(), OK) << "a threshold is always OK";
}

TEST(RV6500Thresholds, TemperatureWarnsOutsideItsWarningPairAndErrsOutsideBoth) {
  Thermometer<CThresholdTemperatureVariable> t(865);
  // 55000 is above the fatal maximum of 50000 set next, but the fatal pair has no effect until
  // both warning limits have arrived.
  Owned::Set(t.reading, 55000);
  Owned::Set(t.minFatal, 5000);
  Owned::Set(t.maxFatal, 50000);
  EXPECT_EQ(t.reading->GetStatus(), OK) << "without the warning pair nothing is judged";
  Owned::Set(t.minWarning, 10000);
  Owned::Set(t.maxWarning, 40000);
  EXPECT_EQ(t.reading->GetStatus(), ERR);
  // The warning pair is 10000 to 40000 and the fatal pair 5000 to 50000, both exclusive: 40000
  // warns, 50000 is an error and 10001 is OK. An absent reading is OK here, unlike an absent
  // voltage.
  const struct {
    long reading;
    int status;
  } cases[] = {{45000, WARN}, {55000, ERR}, {20000, OK}, {40000, WARN}, {50000, ERR}, {10001, OK},
               {5000, ERR},   {ABSENT, OK}};
  for (const auto& c : cases) {
    Owned::Set(t.reading, c.reading);
    EXPECT_EQ(t.reading->GetStatus(), c.status) << c.reading;
  }
  // Absent thresholds widen to +-299999999.
  Owned::Set(t.maxWarning, ABSENT);
  // The fatal maximum is still 50000, so this reading is far outside the fatal pair. It is OK all
  // the same, because the fatal pair is consulted only for a reading outside the warning pair.
  Owned::Set(t.reading, 299999998);
  EXPECT_EQ(t.reading->GetStatus(), OK);

  // A warning pair without a fatal pair: outside it is a warning, never an error.
  Thermometer<CThresholdTemperatureVariable> u(865);
  Owned::Set(u.minWarning, 10000);
  Owned::Set(u.maxWarning, 40000);
  Owned::Set(u.reading, 90000);
  EXPECT_EQ(u.reading->GetStatus(), WARN);
}

TEST(RV6500Enumerations, TextStatusAndRowOfEveryTable) {
  // The decoders are called directly, without a variable. Unknown is not the same everywhere: it
  // is an error for processors and redundancy, OK for connectors, and without a status for
  // devices.
  const struct {
    DecoderKind kind;
    long value;
    const char* text;
    int status;
  } cases[] = {
      {DecoderKind::ProcessorType, 1, "Other", OK},
      {DecoderKind::ProcessorType, 3, "Central Processor", OK},
      {DecoderKind::ProcessorType, 6, "Video Processor", OK},
      {DecoderKind::ProcessorType, 7, "Unknown", ERR},
      {DecoderKind::DimmError, 2, "None", OK},
      {DecoderKind::DimmError, 1, "Errors", ERR},
      {DecoderKind::DimmError, 3, "Errors", ERR},
      {DecoderKind::Redundancy, 3, "Not Applicable Unit Not Redundant", OK},
      {DecoderKind::Redundancy, 4, "Offline", WARN},
      {DecoderKind::Redundancy, 5, "Fully Redundant", OK},
      {DecoderKind::Redundancy, 6, "Degraded Redundancy", WARN},
      {DecoderKind::Redundancy, 7, "Redundancy Lost", ERR},
      {DecoderKind::Redundancy, 0, "Unknown", ERR},
      {DecoderKind::ConnectorType, 1, "Unknown", OK},
      {DecoderKind::ConnectorType, 2, "Aui", OK},
      {DecoderKind::ConnectorType, 10, "APPLE AUI", OK},
      {DecoderKind::ConnectorType, 11, "Unknown", OK},
      {DecoderKind::DeviceType, 1, "Hard Disk", NONE},
      {DecoderKind::DeviceType, 2, "Tape Drive", NONE},
      {DecoderKind::DeviceType, 6, "CD-ROM", NONE},
      {DecoderKind::DeviceType, 3, "Unknown", NONE},
  };
  for (const auto& c : cases) {
    smiVALUE v = Int(c.value);
    DecodedValue d = DecodeValue(c.kind, &v);
    EXPECT_TRUE(d.bDecoded);
    EXPECT_STREQ(d.strText, c.text) << static_cast<int>(c.kind) << " " << c.value;
    EXPECT_EQ(d.nStatus, c.status) << c.text;
  }
  smiVALUE v = Int(6);
  // Besides text and status, a device type carries a change for its row. Type 6 is the one that
  // relabels the row and moves it three levels up.
  RowChange cd = DecodeValue(DecoderKind::DeviceType, &v).row;
  EXPECT_TRUE(cd.bLabelFromText);
  EXPECT_EQ(cd.nImage, IMAGE_CDROM);
  EXPECT_EQ(cd.move, RowChange::ToGreatGrandparent);
  // Every other type, a tape drive and unlisted numbers included, gives the disk image and leaves
  // label and place alone. A row that was once a CD-ROM therefore keeps both when a later answer
  // changes its type.
  for (long n : {1, 2, 0, 9}) {
    v = Int(n);
    RowChange row = DecodeValue(DecoderKind::DeviceType, &v).row;
    EXPECT_EQ(row.nImage, IMAGE_DISK) << n;
    EXPECT_EQ(row.move, RowChange::Stay) << n;
    EXPECT_FALSE(row.bLabelFromText) << n;
  }
}

TEST(RV6500Enumerations, FanStateSpeedAndSecurityKeepTheirOwnRules) {
  Owned o;
  auto* fan = o.Make<CFanStateVariable>(0);
  const struct {
    long n;
    const char* text;
    int status;
  } states[] = {{0, "Normal", OK}, {1, "Warning", WARN}, {2, "Major", ERR}, {3, "Fatal", ERR}, {5, "Fatal", ERR}};
  // The order of the cases matters: 5 is not a listed state and shows Fatal only because 3 came
  // just before it. The checks after the loop repeat it after a 1, where the text stays Warning.
  for (const auto& c : states) {
    Owned::Set(fan, c.n);
    EXPECT_STREQ(fan->GetValueText(), c.text) << c.n;
    EXPECT_EQ(fan->GetStatus(), c.status) << c.n;
  }
  Owned::Set(fan, 1);
  Owned::Set(fan, 5);
  EXPECT_STREQ(fan->GetValueText(), "Warning") << "an unlisted state keeps the previous text";
  EXPECT_EQ(fan->GetStatus(), ERR);
  const std::string bytes = "0";
  Owned::Set(fan, Octets(bytes));
  EXPECT_STREQ(fan->GetValueText(), "< unable to decode variable >");
  EXPECT_EQ(fan->GetStatus(), ERR) << "judged as -1, not from the bytes";

  auto* speed = o.Make<CFanSpeedVariable>(1072);
  Owned::Set(speed, 3000);
  EXPECT_STREQ(speed->GetValueText(), "3000 Rotations per min");
  // The bound for speeds is -200000 and is exclusive, as the next case shows. Speeds are whole
  // numbers, not thousandths.
  Owned::Set(speed, -200001);
  EXPECT_STREQ(speed->GetValueText(), "Not Available");
  Owned::Set(speed, -200000);
  EXPECT_STREQ(speed->GetValueText(), "-200000 Rotations per min");

  auto* security = o.Make<CSecurityStatusVariable>(0);
  // Unlike the fan, an unlisted value here clears the text: 4 and -1 both leave it empty, but 4 is
  // an error and -1 is OK. The repeated 1 sets Secured in between, so that a text left over from
  // the case before would be noticed.
  const struct {
    smiVALUE v;
    const char* text;
    int status;
  } locks[] = {{Int(1), "Secured", OK},     {Int(0), "Unknown", ERR}, {Int(1), "Secured", OK},
               {Int(2), "Vulnerable", ERR}, {Int(3), "Violated", ERR}, {Int(4), "", ERR},
               {Int(1), "Secured", OK},     {Int(-1), "", OK},         {Octets(bytes), "Unknown", WARN}};
  for (const auto& c : locks) {
    Owned::Set(security, c.v);
    EXPECT_STREQ(security->GetValueText(), c.text);
    EXPECT_EQ(security->GetStatus(), c.status) << c.text;
  }
}

// ---- The tree -------------------------------------------------------------------

using modeltest::Items;
using modeltest::Labels;
using modeltest::Walk;

// Each test gets a newly built document that no agent has answered, so all rows are present, most
// of them still hidden, and the lists are in the order in which the nodes were created.
class RV6500Tree : public modeltest::BuiltTree {
 protected:
  RV6500Tree() : BuiltTree("rv6500", 2, RUNTIME_CLASS(CRV6500Doc)) {}
};

TEST_F(RV6500Tree, NodesAndRowsInCreationOrderNothingWritable) {
  CServerComponent* pRoot = m_pDoc->m_pRootComponent;
  EXPECT_STREQ(pRoot->m_strLabel, "RV6500");
  EXPECT_EQ(Labels(pRoot),
            (std::vector<std::string>{"Motherboard", "Storage", "Network", "Power System", "Environment"}));
  EXPECT_EQ(Labels(m_pDoc->m_pStorageComponent),
            (std::vector<std::string>{"Hard Disk Controllers", "Drives", "Floppy Controller"}));
  // Two nodes carry the label Physical, so a label alone does not identify them. The tests tell
  // them apart by the document's own pointers.
  EXPECT_EQ(Labels(m_pDoc->m_pDrivesComponent), (std::vector<std::string>{"Logical", "Physical", "Physical"}));
  EXPECT_EQ(Labels(m_pDoc->m_pEnvironmentComponent),
            (std::vector<std::string>{"Fans", "Voltages", "Thermometers", "Security"}));
  EXPECT_EQ(Labels(m_pDoc->m_pMemoryComponent).size(), 16u);
  EXPECT_EQ(Labels(m_pDoc->m_pMemoryComponent).front(), "Bank 0");
  // Banks are numbered from 0 but CPUs from 1: the sixteenth bank is Bank 15, the eighth processor
  // CPU 8.
  EXPECT_EQ(Labels(m_pDoc->m_pMemoryComponent).back(), "Bank 15");
  EXPECT_EQ(Labels(m_pDoc->m_pProcessorsComponent).back(), "CPU 8");
  EXPECT_EQ(Labels(m_pDoc->m_pLogicalComponent).back(), "Disk 9");
  EXPECT_EQ(Labels(m_pDoc->m_pVoltagesComponent).size(), 10u);
  EXPECT_EQ(Labels(m_pDoc->m_pThermometersComponent).size(), 8u);

  std::vector<std::string> atOnce;
  Walk(pRoot, [&](CServerComponent* p, int) {
    // The nodes that are not hidden at the start are the same seven, in the same order, that the
    // window test finds before the first answers. The checks on variables below run for hidden
    // nodes too.
    if (!p->m_bHidden)
      atOnce.push_back(p->m_strLabel.GetString());
    for (CSnmpVariable* v : Items<CSnmpVariable>(p->m_listVariables)) {
      EXPECT_FALSE(v->IsWritable()) << v->GetOid().GetString();
      EXPECT_FALSE(v->GetDescription().IsEmpty()) << v->GetOid().GetString();
    }
  });
  EXPECT_EQ(atOnce, (std::vector<std::string>{"RV6500", "Motherboard", "Storage", "Drives", "Network",
                                              "Power System", "Environment"}));

  // The power unit reports its redundancy only; the drive agent's adapter is
  // listed on the second Physical node, the DPT adapter on none.
  EXPECT_EQ(Items<CSnmpVariable>(m_pDoc->m_pPsuComponent->m_listVariables).size(), 1u);
  // The cast gives null both for a missing variable and for one of another class, so this one
  // check covers the two cases.
  EXPECT_NE(dynamic_cast<CRedundancyVariable*>(Var(S "32.1.2.0")), nullptr);
  EXPECT_EQ(Var("1.3.6.1.4.1.318.1.1.1.3.2.1.0"), nullptr);
  EXPECT_EQ(Items<CSnmpVariable>(m_pDoc->m_pArrayPhysicalComponent->m_listVariables).size(), 5u);
  EXPECT_TRUE(m_pDoc->m_pPhysicalComponent->m_listVariables.IsEmpty());
  EXPECT_EQ(Var("1.3.6.1.4.1.1597.1.2.1.1.22.0")->m_pOwner, m_pDoc->m_pPhysicalComponent);
}

TEST_F(RV6500Tree, ReadingsAreLinkedToTheirThresholdsRowByRow) {
  for (int i = 0; i < 8; ++i) {
    const std::string row = "." + std::to_string(i);
    auto* reading = dynamic_cast<CThresholdTemperatureVariable*>(Var(S "14.1.9" + row));
    ASSERT_NE(reading, nullptr) << i;
    // Compares pointers, not values: the limits have to be the very variables that the OID table
    // holds, since those receive the answers. Columns 22 and 21 are the fatal pair, 18 and 17 the
    // warning pair.
    EXPECT_EQ(reading->m_pMinFatal, Var(S "14.1.22" + row));
    EXPECT_EQ(reading->m_pMaxFatal, Var(S "14.1.21" + row));
    EXPECT_EQ(reading->m_pMinWarning, Var(S "14.1.18" + row));
    EXPECT_EQ(reading->m_pMaxWarning, Var(S "14.1.17" + row));
    for (const char* column : {"22", "21", "18", "17"}) {
      // The std::string is required, because two character pointers cannot be added.
      auto* threshold = dynamic_cast<CThresholdTemperatureVariable*>(Var(S "14.1." + std::string(column) + row));
      ASSERT_NE(threshold, nullptr);
      EXPECT_EQ(threshold->m_pMinFatal, nullptr);
      // Exactly one dependent: a threshold must judge the reading of its own row and of no other.
      EXPECT_EQ(Items<CSnmpVariable>(threshold->m_listDependents), std::vector<CSnmpVariable*>{reading});
      EXPECT_STREQ(threshold->m_strUnits, " C");
    }
  }
  for (int i = 0; i < 10; ++i) {
    const std::string row = "." + std::to_string(i);
    auto* reading = dynamic_cast<CThresholdVoltageVariable*>(Var(S "18.1.9" + row));
    ASSERT_NE(reading, nullptr) << i;
    EXPECT_EQ(reading->m_pMinFatal, Var(S "18.1.22" + row));
    EXPECT_EQ(reading->m_pMaxFatal, Var(S "18.1.21" + row));
    // Voltage readings get no warning pair, in keeping with their being judged by the fatal pair
    // alone.
    EXPECT_EQ(reading->m_pMinWarning, nullptr);
    EXPECT_EQ(reading->m_pMaxWarning, nullptr);
    EXPECT_STREQ(reading->m_strUnits, " mV");
    EXPECT_EQ(Items<CSnmpVariable>(reading->m_pMaxFatal->m_listDependents), std::vector<CSnmpVariable*>{reading});
  }
}

}  // namespace
