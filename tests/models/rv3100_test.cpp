// The RV3100's own decoders fed with value records, the conversion of edited
// volts and degrees, and its tree and variable table built without a window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "models/model_docs.h"
#include "models/resource_models.h"
#include "models/rv3100_decoders.h"
#include "monitor/server_component.h"
#include "server_properties.h"
#include "test_support.h"
#include "tree_fixture.h"

namespace {

// Ends in a dot, so a literal that follows completes the OID, as in RV "2.1.0" for the first
// supply's reading.
#define RV "1.3.6.1.4.1.1098.104."
#define HBA "1.3.6.1.4.1.795.2.6.1."

// Short names keep the expected status readable in the case tables below.
constexpr int OK = VARSTATUS_OK, WARN = VARSTATUS_WARNING;

// The record starts zeroed, so the fields an INTEGER does not use hold no stray bytes.
smiVALUE Int(long n) {
  smiVALUE v{};
  v.syntax = SNMP_SYNTAX_INT;
  v.value.sNumber = static_cast<smiINT>(n);
  return v;
}

// The record points into the caller's string and does not copy it, so the string has to live as
// long as the record is used; hence the named strings in the tests. The length comes from size(),
// so zero bytes inside the text count as data.
smiVALUE Octets(const std::string& bytes, smiUINT32 syntax = SNMP_SYNTAX_OCTETS) {
  smiVALUE v{};
  v.syntax = syntax;
  v.value.string.len = static_cast<smiUINT32>(bytes.size());
  v.value.string.ptr = reinterpret_cast<smiLPBYTE>(const_cast<char*>(bytes.data()));
  return v;
}

// Keeps every variable a test makes until the test ends, so the plain pointers from Make stay
// valid that long. The variables are deleted through CSnmpVariable pointers, which requires that
// class to have a virtual destructor.
struct Owned {
  // All variables get the same OID, which does no harm because these tests hold the pointers and
  // never look a variable up. The units id chooses the suffix: 862 gives volts, 865 gives C and 0
  // gives none.
  template <class T>
  T* Make(UINT nUnitsId, BOOL bWritable = FALSE) {
    auto* p = new T(515, "1.3.6.1.4.1.1098.104.9.9.0", nUnitsId, 894, nullptr, bWritable, -1, -1);
    owned.emplace_back(p);
    return p;
  }
  // Feeds a value in through UpdateValue, so decoding, status and the re-judging of dependents can
  // be tested without an agent.
  static void Set(CSnmpVariable* p, const smiVALUE& v) { p->UpdateValue(&v); }
  static void Set(CSnmpVariable* p, long n) { Set(p, Int(n)); }
  std::vector<std::unique_ptr<CSnmpVariable>> owned;
};

// A supply as the builder links it.
struct Supply : Owned {
  // Mirrors the links that the tree test at the end of these tests expects from the builder, so
  // the decoder tests run against the same wiring.
  explicit Supply(int nSensor) {
    reading = Make<CVoltageSensorVariable>(862);
    lower = Make<CVoltageLimitVariable>(862, TRUE);
    upper = Make<CVoltageLimitVariable>(862, TRUE);
    // The list type is spelled out because the braces mix two pointer types, from which no common
    // type would be deduced.
    for (CVoltageSensorVariable* p : std::initializer_list<CVoltageSensorVariable*>{reading, lower, upper})
      p->m_nSensor = nSensor;
    reading->m_pLowerLimit = lower;
    reading->m_pUpperLimit = upper;
    // From a limit this pointer leads to the reading and from there to the other limit, and the
    // limit kind says which of the two it is itself.
    lower->m_pSupply = upper->m_pSupply = reading;
    lower->m_nLimitKind = LIMIT_LOWER;
    upper->m_nLimitKind = LIMIT_UPPER;
    // Without these two calls a new limit would not reach the reading, whose status would then
    // stay as it was until the next reading came in.
    lower->AddDependent(reading);
    upper->AddDependent(reading);
  }
  CVoltageSensorVariable* reading;
  CVoltageLimitVariable* lower;
  CVoltageLimitVariable* upper;
};

// Sensor 1 shows 0.016 volts per count, so 206 gives 3.296 and -31 gives -0.496. The scale belongs
// to the sensor: the same count of 186 reads 11.994 on sensor 4 and 5.000 on sensor 5.
TEST(RV3100Voltages, CountsShowAsVoltsThroughTheSensorsDivider) {
  const struct {
    int sensor;
    long count;
    const char* text;
  } cases[] = {
      {1, 206, "3.296"}, {3, 0, "0.000"},     {4, 186, "11.994"}, {5, 186, "5.000"},
      {6, -189, "-12.007"}, {7, -193, "-4.995"}, {1, -31, "-0.496"},
  };
  for (const auto& c : cases) {
    Supply s(c.sensor);
    Owned::Set(s.reading, c.count);
    EXPECT_EQ(std::string(s.reading->GetValueText()), std::string(c.text) + " volts") << c.sensor << " " << c.count;
    EXPECT_STREQ(s.reading->GetEditText(), c.text) << "the dialog gets the number alone";
  }
  // Octets are not parsed even when they spell a number. The error text takes the place of the
  // number and still gets the units.
  Supply s(1);
  const std::string text = "3.3";
  Owned::Set(s.reading, Octets(text));
  EXPECT_STREQ(s.reading->GetValueText(), "< unable to decode variable > volts");
}

// The fraction of a count is dropped towards zero: 3.3 volts on sensor 1 is 206.25 counts and
// gives 206, and -12 on sensor 6 is about -188.9 and gives -188, not -189. Leading blanks and text
// after the number are accepted.
TEST(RV3100Voltages, TypedVoltsBecomeTheCountTheAgentStores) {
  const struct {
    const char* text;
    int sensor;
    long count;
  } cases[] = {
      {"3.3", 1, 206}, {"12", 4, 186}, {"-0.5", 1, -31}, {"  5 volts", 5, 186}, {"-12", 6, -188}, {"0", 2, 0},
  };
  for (const auto& c : cases) {
    long n = 0;
    UINT message = 0;
    ASSERT_TRUE(SupplyCountFromText(c.text, c.sensor, n, message)) << c.text;
    EXPECT_EQ(n, c.count) << c.text;
  }
  // Text without a finite number gets 1067; a number that is too large gets 1066.
  const struct {
    const char* text;
    UINT message;
  } refused[] = {{"", 1067}, {"volts", 1067}, {"inf", 1067}, {"nan", 1067}, {"1e300", 1066}, {"3000000", 1066}};
  for (const auto& r : refused) {
    // The 77 is a marker that shows a refused text leaves the caller's count untouched.
    long n = 77;
    UINT message = 0;
    EXPECT_FALSE(SupplyCountFromText(r.text, 1, n, message)) << r.text;
    EXPECT_EQ(message, r.message) << r.text;
    EXPECT_EQ(n, 77) << r.text;
  }
}

// The order of the updates matters, as each status depends on the values that were set before it.
TEST(RV3100Voltages, WarningUnlessStrictlyBetweenBothLimitsRejudgedByEachLimit) {
  Supply s(1);
  Owned::Set(s.reading, 100);
  Owned::Set(s.lower, 90);
  EXPECT_EQ(s.reading->GetStatus(), OK) << "one limit alone judges nothing";
  Owned::Set(s.upper, 110);
  EXPECT_EQ(s.reading->GetStatus(), OK);
  // Both limits themselves already warn: with 90 and 110 in place, 91 to 109 is the range that
  // passes.
  const struct {
    long count;
    int status;
  } cases[] = {{90, WARN}, {91, OK}, {109, OK}, {110, WARN}, {-5, WARN}};
  for (const auto& c : cases) {
    Owned::Set(s.reading, c.count);
    EXPECT_EQ(s.reading->GetStatus(), c.status) << c.count;
  }
  Owned::Set(s.reading, 100);
  Owned::Set(s.upper, 100);  // a new limit alone re-judges the reading
  EXPECT_EQ(s.reading->GetStatus(), WARN);
  Owned::Set(s.upper, 101);
  EXPECT_EQ(s.reading->GetStatus(), OK);
  // A limit of another syntax counts as -1: nothing is below it.
  const std::string bytes = "101";
  // The reading is 100 here, so an upper limit taken as -1 lies below it and the status must turn
  // to a warning.
  Owned::Set(s.upper, Octets(bytes));
  EXPECT_EQ(s.reading->GetStatus(), WARN);
  // A reading of another syntax is judged as -1, never from leftover bytes.
  Owned::Set(s.upper, 101);
  // The lower limit moves to -2 so that a reading judged as -1 falls strictly between -2 and 101.
  // Had the text been read as the number 101, it would equal the upper limit and warn.
  Owned::Set(s.lower, -2);
  Owned::Set(s.reading, Octets(bytes));
  EXPECT_EQ(s.reading->GetStatus(), OK);
  // Judging marks the reading alone; the limits keep their own status throughout.
  EXPECT_EQ(s.lower->GetStatus(), OK);
  EXPECT_EQ(s.upper->GetStatus(), OK);
}

TEST(RV3100Voltages, LimitsKeepMoreThanHalfAVoltFromEachOther) {
  Supply s(1);
  UINT message = 0;
  // Before the other limit has a value any number is accepted.
  Owned::Set(s.upper, 250);  // 4.000 volts
  EXPECT_TRUE(s.upper->ValidateInput("0.1", message));
  Owned::Set(s.lower, 125);  // 2.000 volts
  // The gap must be more than 0.5 volts, so with the lower limit at 2.000 an upper limit of 2.5
  // fails and 2.501 passes. The typed volts are compared, not the count they turn into: 2.501
  // becomes 156 counts, which would read 2.496.
  const struct {
    CVoltageLimitVariable* limit;
    const char* text;
    bool accepted;
  } cases[] = {
      {s.upper, "2.5", false}, {s.upper, "2.501", true}, {s.upper, "1", false},
      {s.lower, "3.5", false}, {s.lower, "3.499", true}, {s.lower, "5", false},
  };
  for (const auto& c : cases) {
    // Cleared for each case so that a code left by an earlier refusal cannot satisfy the check.
    message = 0;
    EXPECT_EQ(c.limit->ValidateInput(c.text, message) != FALSE, c.accepted) << c.text;
    if (!c.accepted) {
      EXPECT_EQ(message, IDS_MODEL_OUT_OF_RANGE) << c.text;
    }
  }
  EXPECT_FALSE(s.upper->ValidateInput("high", message));
  EXPECT_EQ(message, IDS_MODEL_INTEGERS_ONLY);

  // A limit whose stored value is no INTEGER cannot carry a count: refused
  // before anything is sent, and the stored value stays as it was.
  Supply t(1);
  // A second supply is used because both limits of the first already hold an INTEGER.
  EXPECT_FALSE(t.upper->ValidateInput("3.0", message)) << "no value yet";
  EXPECT_EQ(message, IDS_MODEL_NOT_SETTABLE);
  const std::string bytes = "x";
  Owned::Set(t.upper, Octets(bytes));
  EXPECT_FALSE(t.upper->ValidateInput("3.0", message));
  EXPECT_EQ(message, IDS_MODEL_NOT_SETTABLE);
  // Setting the text without asking ValidateInput first must be refused as well, which the
  // unchanged syntax shows.
  t.upper->SetValueFromText("3.0");
  EXPECT_EQ(t.upper->GetValue()->syntax, SNMP_SYNTAX_OCTETS);
}

// One count is half a degree. In contrast to the voltages, a reading equal to its limit is still
// OK and the lower limit has no link to the reading, so it can neither judge it nor cause a new
// judgement.
TEST(RV3100Temperature, HalfDegreesAndOnlyTheUpperLimitJudges) {
  Owned o;
  auto* reading = o.Make<CTempSensorVariable>(865);
  auto* upper = o.Make<CTempSensorVariable>(865, TRUE);
  auto* lower = o.Make<CTempSensorVariable>(865, TRUE);
  reading->m_pUpperLimit = upper;
  upper->AddDependent(reading);

  // The -1 shows that the sign survives when the whole degrees are zero.
  const struct {
    long n;
    const char* text;
  } shown[] = {{90, "45.0 C"}, {45, "22.5 C"}, {-1, "-0.5 C"}, {0, "0.0 C"}};
  for (const auto& c : shown) {
    Owned::Set(reading, c.n);
    EXPECT_STREQ(reading->GetValueText(), c.text) << c.n;
  }
  EXPECT_STREQ(reading->GetEditText(), "0.0");

  // 95 lies below the lower limit of 100 and no upper limit has a value yet, so a warning here
  // could only come from the lower one.
  Owned::Set(reading, 95);
  Owned::Set(lower, 100);
  EXPECT_EQ(reading->GetStatus(), OK) << "the lower limit takes no part";
  Owned::Set(upper, 90);
  EXPECT_EQ(reading->GetStatus(), WARN);
  Owned::Set(reading, 90);
  EXPECT_EQ(reading->GetStatus(), OK) << "equal to the limit is OK";
  Owned::Set(reading, 91);
  EXPECT_EQ(reading->GetStatus(), WARN);
  // Only the limit changes in this step: the reading of 91 turns OK because it is a dependent of
  // the upper limit.
  Owned::Set(upper, 92);
  EXPECT_EQ(reading->GetStatus(), OK);
  EXPECT_EQ(upper->GetStatus(), OK);

  // The typed number is doubled and loses its fraction: 45.7 becomes 91.4 and gives 91, -0.7
  // becomes -1.4 and gives -1.
  const struct {
    const char* text;
    long half;
  } typed[] = {{"45.7", 91}, {"-0.7", -1}, {"22.5", 45}, {"0", 0}};
  for (const auto& c : typed) {
    long n = 0;
    UINT message = 0;
    ASSERT_TRUE(HalfDegreesFromText(c.text, n, message)) << c.text;
    EXPECT_EQ(n, c.half) << c.text;
  }
  long n = 0;
  UINT message = 0;
  EXPECT_FALSE(HalfDegreesFromText("warm", n, message));
  EXPECT_EQ(message, IDS_MODEL_INTEGERS_ONLY);
  // Doubled, this is 4000000000, more than a signed 32-bit INTEGER can hold.
  EXPECT_FALSE(HalfDegreesFromText("2e9", n, message));
  EXPECT_EQ(message, IDS_MODEL_OUT_OF_RANGE);
  EXPECT_TRUE(upper->ValidateInput("50", message));
  EXPECT_FALSE(upper->ValidateInput("fifty", message));
}

TEST(RV3100DateTime, OctetsShowUpToTheirFirstZeroByteAndAtMost127) {
  Owned o;
  auto* p = o.Make<CDateTimeVariable>(0, TRUE);
  const std::string when = "31/12/1999 23:59:00";
  // The explicit length of 24 keeps the zero byte and the four letters after it; built from the
  // literal alone, the string would end at the zero.
  const std::string withZero("01/02/2027 06:30:00\0junk", 24);
  const std::string longText(200, '7');
  // OPAQUE is shown the same way as OCTETS. The INTEGER stands last on purpose, because the checks
  // after the loop need the variable to hold that 5.
  const struct {
    smiVALUE value;
    std::string text;
  } cases[] = {
      {Octets(when), when},
      {Octets(withZero), "01/02/2027 06:30:00"},
      {Octets(longText), std::string(127, '7')},
      {Octets(when, SNMP_SYNTAX_OPAQUE), when},
      {Octets("", SNMP_SYNTAX_OCTETS), ""},
      {Int(5), "< unable to decode variable >"},
  };
  for (const auto& c : cases) {
    Owned::Set(p, c.value);
    EXPECT_EQ(std::string(p->GetValueText()), c.text);
  }
  EXPECT_STREQ(p->GetEditText(), "") << "the date/time dialog reads the value text";

  // A stored INTEGER would be sent as the day of the month: nothing is changed.
  p->SetValueFromText("02/01/2027 06:30:00");
  EXPECT_EQ(p->GetValue()->syntax, SNMP_SYNTAX_INT);
  EXPECT_EQ(p->GetValue()->value.sNumber, 5);
}

// Zero is the one INTEGER that means locked, so even -3 counts as unlocked. The second zero shows
// that a warning is taken back. The character 0 sent as octets is not read as a number and gives
// Unknown.
TEST(RV3100Lock, LockedIsOkAndAnythingElseAWarning) {
  Owned o;
  auto* p = o.Make<CLockStatusVariable>(0);
  const std::string bytes = "0";
  const struct {
    smiVALUE value;
    const char* text;
    int status;
  } cases[] = {{Int(0), "Locked", OK}, {Int(1), "Unlocked", WARN}, {Int(0), "Locked", OK},
               {Int(-3), "Unlocked", WARN}, {Octets(bytes), "Unknown", WARN}};
  for (const auto& c : cases) {
    Owned::Set(p, c.value);
    EXPECT_STREQ(p->GetValueText(), c.text);
    EXPECT_EQ(p->GetStatus(), c.status) << c.text;
  }
}

// ---- The tree -------------------------------------------------------------------

using modeltest::Items;
using modeltest::Labels;
using modeltest::Walk;

class RV3100Tree : public modeltest::BuiltTree {
 protected:
  RV3100Tree() : BuiltTree("rv3100", 0, RUNTIME_CLASS(CRV3100Doc)) {}
};

// Nodes are compared in the order of creation, which is also the order in which the disks are
// indexed below.
TEST_F(RV3100Tree, NodesInCreationOrderWithTheDisksOfEveryControllerUnderLogical) {
  CServerComponent* pRoot = m_pDoc->m_pRootComponent;
  ASSERT_NE(pRoot, nullptr);
  EXPECT_STREQ(pRoot->m_strLabel, "RV3100");
  EXPECT_EQ(Labels(pRoot), (std::vector<std::string>{"Storage", "Power System", "Environment"}));
  EXPECT_EQ(Labels(m_pDoc->m_pStorageComponent),
            (std::vector<std::string>{"Drives", "Adaptec Controller", "Adaptec Controller", "Adaptec Controller",
                                      "Adaptec Controller"}));
  EXPECT_EQ(Labels(m_pDoc->m_pEnvironmentComponent),
            (std::vector<std::string>{"Power Management", "Voltages", "Temperature", "Security", "Miscellaneous"}));
  // This order is not that of the OIDs: the -12 volt supply comes before the 5 volt one here,
  // although its reading 2.16.0 has the higher number than 2.13.0.
  EXPECT_EQ(Labels(m_pDoc->m_pVoltagesComponent),
            (std::vector<std::string>{"Chip Set Supply", "Processor Supply", "GTL Bus Supply",
                                      "Motherboard 12 Volt Supply", "Motherboard -12 Volt supply",
                                      "Motherboard 5 Volt Supply", "Motherboard -5 Volt Supply"}));

  // Twelve disks per controller, all under Logical, each numbered 1 to 12
  // with the row index 0 to 11.
  std::vector<CServerComponent*> disks = Items<CServerComponent>(m_pDoc->m_pLogicalComponent->m_listChildren);
  ASSERT_EQ(disks.size(), 48u);
  for (size_t i = 0; i < disks.size(); ++i) {
    // The index runs through all four controllers, so the label starts again after each twelve:
    // disk 13 in the list is the second of the second controller and is called Disk 2.
    EXPECT_EQ(disks[i]->m_strLabel.GetString(), "Disk " + std::to_string(i % 12 + 1));
    EXPECT_EQ(disks[i]->m_nImage, 4);
    EXPECT_EQ(disks[i]->m_pParent, m_pDoc->m_pLogicalComponent);
  }
  // The shared disk OIDs reach the last disk made; the controllers keep their instance.
  EXPECT_EQ(Var(HBA "4.1.5.0")->m_pOwner, disks.back());
  // The four controllers share one label, so the instance 0 to 3 at the end of the OID is what
  // separates their variables.
  for (int c = 0; c < 4; ++c) {
    const std::string oid = HBA "1.1.1." + std::to_string(c);
    CSnmpVariable* p = Var(oid.c_str());
    ASSERT_NE(p, nullptr) << oid;
    EXPECT_STREQ(p->m_pOwner->m_strLabel, "Adaptec Controller");
    EXPECT_EQ(p->m_pOwner->m_nImage, 8);
  }

  // Only the root's first level is in the tree at once.
  std::vector<std::string> atOnce;
  // Walk also visits hidden nodes, so the flag is what filters them; the root itself is among
  // those shown.
  Walk(pRoot, [&](CServerComponent* p, int) {
    if (!p->m_bHidden)
      atOnce.push_back(p->m_strLabel.GetString());
  });
  EXPECT_EQ(atOnce, (std::vector<std::string>{"RV3100", "Storage", "Power System", "Environment"}));
}

// Writable variables are collected by OID, so the expected set names exact variables, not just
// labels.
TEST_F(RV3100Tree, WritableVariablesClassesAndLinks) {
  std::set<std::string> writable;
  Walk(m_pDoc->m_pRootComponent, [&](CServerComponent* p, int) {
    for (CSnmpVariable* v : Items<CSnmpVariable>(p->m_listVariables)) {
      if (v->IsWritable())
        writable.insert(v->GetOid().GetString());
      EXPECT_FALSE(v->GetName().IsEmpty()) << v->GetOid().GetString();
      EXPECT_FALSE(v->GetDescription().IsEmpty()) << v->GetOid().GetString();
    }
  });
  std::set<std::string> expected = {RV "1.2.0", RV "1.3.0", RV "3.2.0", RV "3.3.0", RV "4.1.0"};
  // The voltages come in threes of reading, upper limit and lower limit, so numbers that leave 1
  // when divided by 3 are readings and stay read-only. From 2 to 21 this adds 14 limits, which
  // makes 19 writable variables with the five above.
  for (int i = 2; i <= 21; ++i)
    if (i % 3 != 1)
      expected.insert(RV "2." + std::to_string(i) + ".0");
  EXPECT_EQ(writable, expected);

  // Within a supply the upper limit follows the reading and the lower limit comes after it, so
  // 2.1.0 has its upper limit at 2.2.0 and its lower one at 2.3.0. The table lists the lower one
  // first.
  const struct {
    const char* reading;
    const char* lower;
    const char* upper;
    int sensor;
  } supplies[] = {
      {RV "2.1.0", RV "2.3.0", RV "2.2.0", 1},    {RV "2.4.0", RV "2.6.0", RV "2.5.0", 2},
      {RV "2.7.0", RV "2.9.0", RV "2.8.0", 3},    {RV "2.10.0", RV "2.12.0", RV "2.11.0", 4},
      {RV "2.13.0", RV "2.15.0", RV "2.14.0", 5}, {RV "2.16.0", RV "2.18.0", RV "2.17.0", 6},
      {RV "2.19.0", RV "2.21.0", RV "2.20.0", 7},
  };
  for (const auto& s : supplies) {
    auto* reading = dynamic_cast<CVoltageSensorVariable*>(Var(s.reading));
    auto* lower = dynamic_cast<CVoltageLimitVariable*>(Var(s.lower));
    auto* upper = dynamic_cast<CVoltageLimitVariable*>(Var(s.upper));
    ASSERT_TRUE(reading && lower && upper) << s.reading;
    // A limit is also a CVoltageSensorVariable, so the first cast would accept one. This check
    // shows that the reading is not a limit.
    EXPECT_EQ(dynamic_cast<CVoltageLimitVariable*>(reading), nullptr);
    EXPECT_EQ(reading->m_pLowerLimit, lower);
    EXPECT_EQ(reading->m_pUpperLimit, upper);
    EXPECT_EQ(lower->m_pSupply, reading);
    EXPECT_EQ(upper->m_pSupply, reading);
    EXPECT_EQ(lower->m_nLimitKind, LIMIT_LOWER);
    EXPECT_EQ(upper->m_nLimitKind, LIMIT_UPPER);
    for (CVoltageSensorVariable* p : std::initializer_list<CVoltageSensorVariable*>{reading, lower, upper})
      EXPECT_EQ(p->m_nSensor, s.sensor) << s.reading;
    EXPECT_STREQ(reading->m_strUnits, " volts");
    EXPECT_EQ(Items<CSnmpVariable>(lower->m_listDependents), std::vector<CSnmpVariable*>{reading});
    EXPECT_EQ(Items<CSnmpVariable>(upper->m_listDependents), std::vector<CSnmpVariable*>{reading});
    // Nothing depends on a reading, so an update that starts at a limit ends at its reading.
    EXPECT_TRUE(reading->m_listDependents.IsEmpty());
  }

  auto* temperature = dynamic_cast<CTempSensorVariable*>(Var(RV "3.1.0"));
  auto* upper = dynamic_cast<CTempSensorVariable*>(Var(RV "3.2.0"));
  auto* lower = dynamic_cast<CTempSensorVariable*>(Var(RV "3.3.0"));
  ASSERT_TRUE(temperature && upper && lower);
  EXPECT_EQ(temperature->m_pUpperLimit, upper);
  // All three temperature variables have the same class, so the link alone marks the first as the
  // one being judged.
  EXPECT_EQ(upper->m_pUpperLimit, nullptr);
  EXPECT_EQ(Items<CSnmpVariable>(upper->m_listDependents), std::vector<CSnmpVariable*>{temperature});
  EXPECT_TRUE(lower->m_listDependents.IsEmpty());
  EXPECT_STREQ(temperature->m_strUnits, " C");

  EXPECT_NE(dynamic_cast<CDateTimeVariable*>(Var(RV "4.3.0")), nullptr);
  // The power times 1.2.0 and 1.3.0 are in the writable set above, while this one can only be
  // read.
  EXPECT_FALSE(Var(RV "4.3.0")->IsWritable());
  EXPECT_NE(dynamic_cast<CLockStatusVariable*>(Var(RV "3.4.0")), nullptr);
  CSnmpVariable* watchdog = Var(RV "4.1.0");
  EXPECT_EQ(watchdog->m_nMin, 0);
  EXPECT_EQ(watchdog->m_nMax, 1);
  UINT message = 0;
  // Either side of the range 0 to 1 gives the out-of-range message, and text without a number
  // gives the other one.
  const struct {
    const char* text;
    UINT message;
  } refused[] = {{"2", 1066}, {"-1", 1066}, {"a", 1067}};
  for (const auto& r : refused) {
    EXPECT_FALSE(watchdog->ValidateInput(r.text, message)) << r.text;
    EXPECT_EQ(message, r.message) << r.text;
  }
  EXPECT_TRUE(watchdog->ValidateInput("1", message));
}

}  // namespace
