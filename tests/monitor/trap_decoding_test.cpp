// Wording of trap bindings: the named variables with their scaling, raw texts,
// the date-stamp rule of RV6500 windows, and independence from the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "monitor/resource_monitor.h"
#include "monitor/trap_decoding.h"
#include "testkit/snmp.h"

namespace {

// Line passes one binding and the name map to FormatTrapLine and returns the wording, so a test
// compares plain strings and needs neither an agent nor a window.
class TrapDecodingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { AfxRegisterResources(MonitorResources()); }

  TrapDecodingTest() {
    const char* names[][2] = {
        {"1.3.6.1.4.1.1098.104.2.1.0", "Chip set supply voltage"},
        {"1.3.6.1.4.1.1098.104.2.4.0", "Processor supply voltage"},
        {"1.3.6.1.4.1.1098.104.2.7.0", "GTL bus supply voltage"},
        {"1.3.6.1.4.1.1098.104.2.10.0", "Motherboard 12 volt supply voltage"},
        {"1.3.6.1.4.1.1098.104.2.13.0", "Motherboard 5 volt supply voltage"},
        {"1.3.6.1.4.1.1098.104.2.16.0", "Motherboard -12 volt supply voltage"},
        {"1.3.6.1.4.1.1098.104.2.19.0", "Motherboard -5 volt supply voltage"},
        {"1.3.6.1.4.1.1098.104.3.3.0", "Cabinet temperature"},
        {"1.3.6.1.4.1.1098.104.3.4.0", "Security status"},
    };
    for (auto& n : names) m_names.SetAt(n[0], n[1]);
  }

  static smiVALUE Int(smiINT n) {
    smiVALUE v{};
    v.syntax = SNMP_SYNTAX_INT;
    v.value.sNumber = n;
    return v;
  }
  static smiVALUE Unsigned(smiUINT32 syntax, smiUINT32 n) {
    smiVALUE v{};
    v.syntax = syntax;
    v.value.uNumber = n;
    return v;
  }
  // The value points into bytes, which must outlive it.
  static smiVALUE Octets(std::string& bytes, smiUINT32 syntax = SNMP_SYNTAX_OCTETS) {
    smiVALUE v{};
    v.syntax = syntax;
    // The length covers every byte, including zeros inside the string, and does not count the
    // terminator that std::string adds.
    v.value.string.len = static_cast<smiUINT32>(bytes.size());
    v.value.string.ptr = reinterpret_cast<smiLPBYTE>(bytes.data());
    return v;
  }

  // The line or "-" when the binding is not worded.
  std::string Line(const char* oid, const smiVALUE& v, bool rv6500 = false) {
    CString line;
    // The dash keeps a refused binding apart from one that is worded as an empty line;
    // RawTextBindings needs both results.
    if (!FormatTrapLine(m_names, oid, &v, rv6500 ? TRUE : FALSE, line)) return "-";
    return line.str();
  }

  CMapStringToString m_names;
};

struct NamedCase {
  const char* oid;
  smiINT value;
  const char* line;
};

// The voltages are raw counts times a factor per sensor: 200 * 0.016 = 3.200 and 94 * 0.016 =
// 1.504. The temperature counts half degrees, so 61 gives 30.5. For the security status 0 means
// locked and the other tested values, including -1, mean unlocked.
const NamedCase kNamedCases[] = {
    {"1.3.6.1.4.1.1098.104.2.1.0", 200, "Chip set supply voltage = 3.200"},
    {"1.3.6.1.4.1.1098.104.2.4.0", 181, "Processor supply voltage = 2.896"},
    {"1.3.6.1.4.1.1098.104.2.7.0", 94, "GTL bus supply voltage = 1.504"},
    {"1.3.6.1.4.1.1098.104.2.10.0", 186, "Motherboard 12 volt supply voltage = 11.994"},
    {"1.3.6.1.4.1.1098.104.2.13.0", 186, "Motherboard 5 volt supply voltage = 5.000"},
    {"1.3.6.1.4.1.1098.104.2.16.0", -189, "Motherboard -12 volt supply voltage = -12.007"},
    {"1.3.6.1.4.1.1098.104.2.19.0", -193, "Motherboard -5 volt supply voltage = -4.995"},
    {"1.3.6.1.4.1.1098.104.3.3.0", 61, "Cabinet temperature = 30.5"},
    {"1.3.6.1.4.1.1098.104.3.4.0", 0, "Security status = Locked"},
    {"1.3.6.1.4.1.1098.104.3.4.0", 1, "Security status = Unlocked"},
    {"1.3.6.1.4.1.1098.104.3.4.0", -1, "Security status = Unlocked"},
};

TEST_F(TrapDecodingTest, NamedVariablesAreScaled) {
  for (const auto& c : kNamedCases) {
    EXPECT_EQ(Line(c.oid, Int(c.value)), c.line) << c.oid << " " << c.value;
  }
  // Unsigned syntaxes are read unsigned: all ones is not -1.
  EXPECT_EQ(Line("1.3.6.1.4.1.1098.104.2.1.0", Unsigned(SNMP_SYNTAX_GAUGE32, 4294967295u)),
            "Chip set supply voltage = 68719476.720");
  // Each of these syntaxes takes the same path as the gauge: 61 / 2 = 30.5.
  for (smiUINT32 syntax : {SNMP_SYNTAX_CNTR32, SNMP_SYNTAX_TIMETICKS, SNMP_SYNTAX_UINT32}) {
    EXPECT_EQ(Line("1.3.6.1.4.1.1098.104.3.3.0", Unsigned(syntax, 61)), "Cabinet temperature = 30.5");
  }
  // A number given as text is read as atof reads it.
  std::string text = "61";
  EXPECT_EQ(Line("1.3.6.1.4.1.1098.104.3.3.0", Octets(text)), "Cabinet temperature = 30.5");
  std::string junk = "abc";
  // Text without a leading number reads as 0, and 0 is the locked state.
  EXPECT_EQ(Line("1.3.6.1.4.1.1098.104.3.4.0", Octets(junk)), "Security status = Locked");
  // A syntax outside the three groups gives nothing, even for a named OID.
  smiVALUE null{};
  null.syntax = SNMP_SYNTAX_NULL;
  EXPECT_EQ(Line("1.3.6.1.4.1.1098.104.3.3.0", null), "-");
}

TEST_F(TrapDecodingTest, RawTextBindings) {
  EXPECT_EQ(Line("1.3.6.1.4.1.9.9.1", Int(5)), "-");  // numbers outside the map say nothing
  std::string empty;
  // An empty string says nothing, unlike the string below that holds bytes but begins with a zero.
  EXPECT_EQ(Line("1.3.6.1.4.1.9.9.1", Octets(empty)), "-");
  std::string text = "Fan 2 failed";
  EXPECT_EQ(Line("1.3.6.1.4.1.9.9.1", Octets(text)), "Fan 2 failed");
  // The text stops at a zero byte and at 255 bytes.
  std::string zero("ab\0cd", 5);
  // The explicit length 5 keeps the zero and the two letters after it in the string; built from
  // the literal alone it would end at "ab".
  EXPECT_EQ(Line("1.3.6.1.4.1.9.9.1", Octets(zero)), "ab");
  // A string that holds bytes makes a line even when its text is empty.
  std::string leadingZero("\0abc", 4);
  EXPECT_EQ(Line("1.3.6.1.4.1.9.9.1", Octets(leadingZero)), "");
  std::string address("\x0a\x00\x00\x01", 4);
  // Four bytes of address syntax become dotted numbers. Read as text, they would stop at the zero
  // in second place.
  EXPECT_EQ(Line("1.3.6.1.4.1.9.9.1", Octets(address, SNMP_SYNTAX_IPADDR)), "10.0.0.1");
  std::string highAddress("\xc0\xa8\xff\x07", 4);
  // Bytes above 127 must be read unsigned: c0 is 192, a8 is 168 and ff is 255.
  EXPECT_EQ(Line("1.3.6.1.4.1.9.9.1", Octets(highAddress, SNMP_SYNTAX_IPADDR)), "192.168.255.7");
  std::string longText(300, 'x');
  // Index 254 is the 255th byte, the last one kept; the z after it is the first to be cut, so the
  // final character shows exactly where the limit lies.
  longText[254] = 'y';
  longText[255] = 'z';
  std::string line = Line("1.3.6.1.4.1.9.9.1", Octets(longText));
  EXPECT_EQ(line.size(), 255u);
  EXPECT_EQ(line.back(), 'y');
  // The text has twelve bytes, so even the address syntax falls back to plain text here.
  for (smiUINT32 syntax : {SNMP_SYNTAX_BITS, SNMP_SYNTAX_IPADDR, SNMP_SYNTAX_OPAQUE, SNMP_SYNTAX_NSAPADDR}) {
    EXPECT_EQ(Line("1.3.6.1.4.1.9.9.1", Octets(text, syntax)), "Fan 2 failed") << syntax;
  }
}

// The first six characters are read as a number, and it counts as recent above 199701. So
// "1997021" is read as 199702 and is dropped, while "2001-03" gives only 2001 and stays, as does
// the negative number.
TEST_F(TrapDecodingTest, RecentStampsAreDroppedOnlyInRV6500Windows) {
  struct StampCase {
    const char* text;
    bool recent;
  } cases[] = {
      {"199702 disk rebuilt", true}, {"199701 disk rebuilt", false}, {"Disk rebuilt", false},
      {"-199702 x", false},          {"  1998x", false},             {"1997021", true},  // read from six characters
      {"2001-03", false},
  };
  for (const auto& c : cases) {
    std::string bytes = c.text;
    EXPECT_EQ(IsRecentStamp(c.text) == TRUE, c.recent) << c.text;
    // The same text is tried with the flag on and off, which shows that the flag alone decides
    // whether a recent stamp is dropped.
    EXPECT_EQ(Line("1.3.6.1.4.1.343.9", Octets(bytes), true), c.recent ? "-" : c.text) << c.text;
    EXPECT_EQ(Line("1.3.6.1.4.1.343.9", Octets(bytes), false), c.text) << c.text;
  }
}

// The decimal separator of the user's locale never reaches a line.
TEST_F(TrapDecodingTest, SameLinesUnderGermanLocale) {
  orlix::testkit::TempDir dir("orlix-locale");
  std::string cmd = "localedef -i de_DE -f UTF-8 " + dir.path() + "/de_DE.UTF-8 >/dev/null 2>&1";
  // Building the locale needs a tool and source data that a machine may lack, so the test is
  // skipped there instead of failing.
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8";
  // Has to be set before setlocale, which looks in this directory for the new locale.
  setenv("LOCPATH", dir.path().c_str(), 1);
  const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (set == nullptr) GTEST_SKIP() << "de_DE.UTF-8 cannot be selected";
  char probe[16];
  std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");  // the locale is really in force
  for (const auto& c : kNamedCases) {
    EXPECT_EQ(Line(c.oid, Int(c.value)), c.line) << c.oid;
  }
  std::string text = "30.5";
  // A reader that followed the locale would stop at the point and give 15.0. Read in full, 30.5 /
  // 2 is 15.25, which prints as 15.2 because an exact half goes to the even digit.
  EXPECT_EQ(Line("1.3.6.1.4.1.1098.104.3.3.0", Octets(text)), "Cabinet temperature = 15.2");
  // The locale belongs to the whole process, so later tests would inherit the comma if it were not
  // put back.
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}

}  // namespace
