/*
 * Drives the registry tool as a separate process and judges it by exit code and printed text. Each
 * call starts a new process, so a value read back later must have been stored outside the process
 * that set it. One test takes values through set, get, export and import; the other makes a write
 * fail.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "home.h"

namespace {

// Runs the tool and returns its exit code; standard output goes to *out.
int tool(const std::string& args, std::string* out = nullptr) {
  // The arguments reach a shell unescaped, so callers put single quotes round keys and names that
  // hold backslashes or blanks.
  std::string cmd = std::string(ORLIX_REG_TOOL) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string text;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int status = pclose(p);
  if (out) *out = text;
  return WEXITSTATUS(status);
}

}  // namespace

TEST(RegTool, SetGetExportImport) {
  TempHome home;
  const std::string key = "'HKCU\\Software\\Velkora\\Orlix\\Settings'";
  EXPECT_EQ(tool("set " + key + " 'Polling Interval' dword:3c"), 0);
  EXPECT_EQ(tool("set " + key + " Blob hex:00,ff"), 0);
  std::string out;
  EXPECT_EQ(tool("get " + key + " 'polling interval'", &out), 0);
  EXPECT_EQ(out, "dword:0000003c\n");
  // Exit code 1 stands for a missing value or file, 2 for malformed data or an unknown root key.
  EXPECT_EQ(tool("get " + key + " Missing"), 1);
  EXPECT_EQ(tool("set " + key + " X dword:xyz"), 2);
  EXPECT_EQ(tool("set 'HKXX\\A' X dword:1"), 2);
  const std::string file = home.path() + "/all.reg";
  EXPECT_EQ(tool("export '' '" + file + "'"), 0);
  std::string exported;
  EXPECT_EQ(tool("export", &exported), 0);

  TempHome fresh;
  EXPECT_EQ(tool("import '" + file + "'"), 0);
  std::string again;
  EXPECT_EQ(tool("export", &again), 0);
  EXPECT_EQ(again, exported);
  EXPECT_EQ(tool("get " + key + " Blob", &out), 0);
  EXPECT_EQ(out, "hex:00,ff\n");
  EXPECT_EQ(tool("import '" + home.path() + "/none.reg'"), 1);
}

// A write that the disk refuses (here: the file size limit) names the hive and
// the failure, and the hive keeps what it held.
TEST(RegTool, AWriteTheDiskRefusesSaysWhatFailed) {
  TempHome home;
  const std::string key = "'HKCU\\Software\\Velkora\\Orlix\\Settings'";
  ASSERT_EQ(tool("set " + key + " Small dword:1"), 0);
  std::string big = "hex:ab";
  // This makes 40000 bytes of data, past the 34 KiB limit below, yet about 120,000 characters of
  // text, under Linux's 128 KiB cap on one argument.
  for (int i = 1; i < 40000; ++i) big += ",ab";
  // An ignored XFSZ stays ignored across exec, so the oversized write returns an error instead of
  // killing the tool.
  const std::string cmd = "ulimit -f 34; trap '' XFSZ; exec " + std::string(ORLIX_REG_TOOL) + " set " + key +
                          " Big " + big + " 2>&1";
  FILE* p = popen(("bash -c \"" + cmd + "\"").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string err;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) err.append(buf, n);
  const int status = pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_NE(err.find(home.path() + "/config/hkcu.db"), std::string::npos) << err;
  EXPECT_NE(err.find("I/O error"), std::string::npos) << err;
  std::string out;
  EXPECT_EQ(tool("get " + key + " Small", &out), 0);
  EXPECT_EQ(out, "dword:00000001\n");
}
