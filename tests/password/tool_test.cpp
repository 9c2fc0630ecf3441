/*
 * Runs the password tool as a child process, feeds it lines on standard input, and checks its exit
 * status and what it left in the profile. The child inherits ORLIX_HOME from the test, so both use
 * the same private registry, and the TempHome must exist before the first call.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../registry/home.h"
#include "password/password_store.h"

using namespace orlix::password;

namespace {

int tool(const std::string& args, const std::string& input) {
  const std::string cmd = std::string(ORLIX_PASSWORD_TOOL) + " " + args + " >/dev/null 2>&1";
  FILE* p = popen(cmd.c_str(), "w");
  fwrite(input.data(), 1, input.size(), p);
  // Closing the pipe ends the tool's input and waits for it to exit, so its writes can be checked
  // right afterwards.
  return WEXITSTATUS(pclose(p));
}

bool stored(const char* password) {
  BYTE key[96];
  const auto profile = ConsoleProfile();
  return LoadPasswordKey(profile, key, false) && PasswordMatches(password, ReadPasswordDigest(profile), key);
}

}  // namespace

TEST(PasswordTool, FirstPasswordThenChangesNeedTheOldOne) {
  TempHome home;
  EXPECT_EQ(tool("--stdin", "first\nother\n"), 1);  // confirmation differs
  // Refused although both lines agree; neither failed attempt may leave a value behind.
  EXPECT_EQ(tool("--stdin", "thirteen-char\nthirteen-char\n"), 1);
  DWORD type;
  EXPECT_EQ(ConsoleProfile().QueryValue("Settings", "Password", &type, nullptr), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(tool("--stdin --if-missing", "first\nfirst\n"), 0);
  EXPECT_TRUE(stored("first"));
  std::string raw;
  ConsoleProfile().QueryValue("Settings", "Password", &type, &raw);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(raw.size(), 128u);

  EXPECT_EQ(tool("--stdin --if-missing", ""), 0);  // stored: asks nothing
  // Once a password is stored, the input is the old password, the new one and its confirmation.
  EXPECT_EQ(tool("--stdin", "wrong\nnew\nnew\n"), 1);
  EXPECT_TRUE(stored("first"));
  EXPECT_EQ(tool("--stdin", "first\nnew\nnew\n"), 0);
  EXPECT_TRUE(stored("new"));
  EXPECT_FALSE(stored("first"));
  EXPECT_EQ(tool("--stdin", "new\n\n\n"), 0);  // the empty password is a password
  EXPECT_TRUE(stored(""));
}

TEST(PasswordTool, DamagedStoredValueIsNotReplacedWithoutTheAdministrator) {
  TempHome home;
  ConsoleProfile().SetValue("Settings", "Password", REG_SZ, "abc", 3);
  // Three bytes are not the 128-byte stored form and give no digest. The tool must not take that
  // for a first run and set a new password.
  EXPECT_EQ(tool("--stdin", "x\ny\ny\n"), 1);
  DWORD type;
  std::string raw;
  ConsoleProfile().QueryValue("Settings", "Password", &type, &raw);
  EXPECT_EQ(raw, "abc");
}
