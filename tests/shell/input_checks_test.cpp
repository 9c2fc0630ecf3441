#include "input_checks.h"

#include <gtest/gtest.h>

#include "resource.h"

using orlix::shell::CheckCommunityText;
using orlix::shell::CheckLocalNameText;
using orlix::shell::ParseIPAddressText;
using orlix::shell::ParsePollingIntervalText;

TEST(LocalNameCheck, MessagesInOrder) {
  struct Case {
    std::string name;
    UINT message;
  } cases[] = {
      {"", IDS_NAME_EMPTY},
      {" web", IDS_NAME_LEADING_SPACE},
      {std::string(33, 'a'), IDS_NAME_TOO_LONG},
      {" " + std::string(40, 'a'), IDS_NAME_LEADING_SPACE},  // the leading blank is reported first
      {std::string(32, 'a'), 0},
      {"web ", 0},  // trailing blanks are allowed
      {"Mail server #2", 0},
      {"a\\b", IDS_NAME_BAD_CHARACTER},  // would split the registry key
      {"tab\there", IDS_NAME_BAD_CHARACTER},
      {std::string("nl\n"), IDS_NAME_BAD_CHARACTER},
      {"caf\xe9", 0},  // 8-bit text is a name like any other
  };
  for (const Case& c : cases) EXPECT_EQ(CheckLocalNameText(c.name), c.message) << '"' << c.name << '"';
}

TEST(CommunityCheck, MessagesInOrder) {
  EXPECT_EQ(CheckCommunityText(""), UINT(IDS_COMMUNITY_EMPTY));
  EXPECT_EQ(CheckCommunityText(" public"), UINT(IDS_COMMUNITY_LEADING_SPACE));
  EXPECT_EQ(CheckCommunityText(std::string(33, 'c')), UINT(IDS_NAME_TOO_LONG));
  EXPECT_EQ(CheckCommunityText(std::string(32, 'c')), 0u);
  EXPECT_EQ(CheckCommunityText("tarnel"), 0u);
}

TEST(IPAddressCheck, ReadsLikeFormattedInputAndGivesPlainDecimal) {
  struct Case {
    const char* text;
    bool ok;
    const char* canonical;
  } cases[] = {
      {"192.168.1.10", true, "192.168.1.10"},
      {"1.2.3.4x", true, "1.2.3.4"},        // what follows the fourth number is not examined
      {"1. 2. 3. 4", true, "1.2.3.4"},      // blanks may precede a number
      {"+1.2.3.4", true, "1.2.3.4"},        // and a sign
      {"010.001.1.1", true, "10.1.1.1"},    // decimal, never octal
      {"0.0.0.0", true, "0.0.0.0"},
      {"255.255.255.255", true, "255.255.255.255"},
      {"192.168.1", false, nullptr},        // three numbers
      {"256.1.1.1", false, nullptr},
      {"1.2.3.-1", false, nullptr},
      {"1.2.3.4.5", false, nullptr},        // four dots
      {"192.168.100.100x", false, nullptr}, // 16 characters
      {"1 .2.3.4", false, nullptr},         // a blank before the dot stops the reading
      {"a.b.c.d", false, nullptr},
      {"", false, nullptr},
      {"< not found >", false, nullptr},
      {"localhost", false, nullptr},        // names are not looked up
      {"99999999999.1.1", false, nullptr},
  };
  for (const Case& c : cases) {
    std::string canonical = "unchanged";
    EXPECT_EQ(ParseIPAddressText(c.text, &canonical), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(canonical, c.canonical) << c.text;
    }
  }
}

TEST(PollingIntervalCheck, WholeNumbersFrom30To3600) {
  struct Case {
    std::string text;
    bool ok;
    UINT value;
  } cases[] = {
      {"30", true, 30},
      {"3600", true, 3600},
      {"0060", true, 60},
      {"29", false, 0},
      {"3601", false, 0},
      {"0", false, 0},
      {"", false, 0},
      {"60s", false, 0},
      {" 60", false, 0},
      {"-60", false, 0},
      {"+60", false, 0},
      {"6 0", false, 0},
      {"4294967356", false, 0},                // 2^32 + 60 must not wrap to 60
      {std::string(400, '9'), false, 0},
      {"00000000000000000000000000060", true, 60},
      {"\xb2\xb3", false, 0},                  // bytes above 127 are never digits
      {"6\xb9", false, 0},
  };
  for (const Case& c : cases) {
    UINT value = 12345;
    EXPECT_EQ(ParsePollingIntervalText(c.text, &value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}
