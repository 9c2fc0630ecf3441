// The program's arguments leave the process's memory whole: the copy the
// application gets is the only one, and the strings block keeps no trace.
#include <gtest/gtest.h>

#include <string>

#include "framework/app.h"

namespace {

TEST(CommandLine, ArgumentsAreTakenWholeAndTheirBlockIsWiped) {
  // argv as the kernel lays it out: the strings end to end.
  char block[] = "orlix\0-style\0fusion x\0-reverse";
  const size_t size = sizeof block;  // with the final zero
  char* argv[] = {block, block + 6, block + 13, block + 22, nullptr};
  int argc = 4;
  AfxTakeCommandLine(argc, argv);
  EXPECT_EQ(argc, 1);
  EXPECT_STREQ(argv[0], "orlix");
  EXPECT_EQ(argv[1], nullptr);
  // Nothing of the arguments is left, and the block's last byte is not a zero,
  // so the visible command line ends with the program name.
  const std::string rest(block + 6, size - 6);
  EXPECT_EQ(rest, std::string(size - 7, '\0') + ' ');

  // A second call finds nothing more to take and changes nothing.
  char other[] = "orlix\0again";
  char* argv2[] = {other, other + 6, nullptr};
  int argc2 = 2;
  AfxTakeCommandLine(argc2, argv2);
  EXPECT_EQ(argc2, 2);
  EXPECT_STREQ(argv2[1], "again");
}

}  // namespace
