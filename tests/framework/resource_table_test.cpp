// Registering resource tables: a later table may not give a string id another text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "framework/resources.h"

namespace {

const ResourceTable& First() {
  static const ResourceTable t{"shell", {{987, "tarnel"}, {10, "Ten"}}};
  return t;
}
const ResourceTable& SameTexts() {
  static const ResourceTable t{"copy", {{10, "Ten"}, {11, "Eleven"}}};
  return t;
}
const ResourceTable& Clashing() {
  static const ResourceTable t{"models", {{12, "Twelve"}, {987, "Drives"}}};
  return t;
}

class ResourceRegistration : public ::testing::Test {
 protected:
  void SetUp() override { AfxResetResources(); }
  void TearDown() override { AfxResetResources(); }
};

TEST_F(ResourceRegistration, AClashingTextIsRefusedWithBothTablesNamed) {
  AfxRegisterResources(First());
  try {
    AfxRegisterResources(Clashing());
    FAIL() << "the clashing table was taken";
  } catch (const std::logic_error& e) {
    const std::string what = e.what();
    for (const char* part : {"\"models\"", "\"shell\"", "987", "\"Drives\"", "\"tarnel\""})
      EXPECT_NE(what.find(part), std::string::npos) << part << " missing from: " << what;
  }
  // The refused table is not searched: none of its ids, and the first text stays.
  EXPECT_STREQ(AfxFindString(987), "tarnel");
  EXPECT_EQ(AfxFindString(12), nullptr);
}

TEST_F(ResourceRegistration, EqualTextsAndRepeatedRegistrationAreAccepted) {
  AfxRegisterResources(First());
  EXPECT_NO_THROW(AfxRegisterResources(SameTexts()));
  EXPECT_NO_THROW(AfxRegisterResources(First()));
  EXPECT_STREQ(AfxFindString(11), "Eleven");
  EXPECT_STREQ(AfxFindString(10), "Ten");
}

}  // namespace
