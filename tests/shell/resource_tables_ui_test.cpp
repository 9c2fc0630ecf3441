// Every resource table the program registers, registered the program's way:
// none may shadow another's texts.
#include <gtest/gtest.h>

#include <string>

#include "console_wiring.h"
#include "framework/resources.h"
#include "shell_fixture.h"

TEST_F(ShellTest, EveryRegisteredTableIsReadBackAsWritten) {
  AfxResetResources();
  ASSERT_NO_THROW(WireConsole());
  for (const ResourceTable* table : ConsoleResourceTables()) {
    for (const StringResource& s : table->strings) {
      const char* found = AfxFindString(s.id);
      ASSERT_NE(found, nullptr) << table->name << " " << s.id;
      EXPECT_STREQ(found, s.text) << "string " << s.id << " of table " << table->name;
    }
  }
  // The two model node names the console's own strings once hid.
  EXPECT_EQ(LoadTestString(987), "Drives");
  EXPECT_EQ(LoadTestString(988), "Physical");
}
