/*
 * Runs WinHelp against viewers that the tests write as shell scripts into a temporary home and
 * name in ORLIX_HELP_VIEWER. A viewer is a separate process, so it reports through a file that
 * waitForFile polls. Tests that start a long-running viewer end it with HELP_QUIT, and they unset
 * the environment variables because these would carry over into the next test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../registry/home.h"
#include "help/help.h"

namespace {

std::string waitForFile(const std::string& path) {
  // 500 tries of 10 ms wait about five seconds; then the empty result fails the caller's
  // comparison instead of hanging.
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The closing newline marks a finished write, so half-written text is read again.
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

}  // namespace

TEST(Help, NoViewerOpensNothingButRecords) {
  TempHome home;
  unsetenv("ORLIX_HELP_VIEWER");
  orlix::ClearRecordedHelpCalls();
  HWND owner = HandleFromNumber<HWND>(5);
  EXPECT_FALSE(WinHelp(owner, "orlix.hlp>how to", HELP_CONTEXT, 1001));
  EXPECT_FALSE(WinHelp(owner, "orlix.hlp", HELP_FINDER, 0));
  EXPECT_TRUE(WinHelp(nullptr, "orlix.hlp>how to", HELP_QUIT, 0));
  const auto calls = orlix::RecordedHelpCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].window, owner);
  EXPECT_EQ(calls[0].file, "orlix.hlp>how to");
  EXPECT_EQ(calls[0].command, HELP_CONTEXT);
  EXPECT_EQ(calls[0].data, 1001u);
  EXPECT_EQ(calls[1].command, HELP_FINDER);
  EXPECT_EQ(calls[2].command, HELP_QUIT);
}

// The configured viewer gets the file, window and topic as separate arguments,
// and HELP_QUIT ends it.
TEST(Help, ViewerIsStartedWithTheTopicAndEndedOnQuit) {
  TempHome home;
  const std::string out = home.path() + "/args.txt";
  const std::string viewer = home.path() + "/viewer";
  // Brackets show where one argument ends, so "how to" must arrive as a single one. exec turns the
  // script into the sleep, so ending the viewer leaves no child behind.
  std::ofstream(viewer) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" << out
                        << "'\necho >> '" << out << "'\nexec sleep 30\n";
  chmod(viewer.c_str(), 0700);
  setenv("ORLIX_HELP_VIEWER", viewer.c_str(), 1);
  setenv("ORLIX_HELP_DIR", "/opt/help", 1);
  struct Case {
    const char* file;
    UINT command;
    DWORD_PTR data;
    const char* args;
  } cases[] = {
      {"orlix.hlp>how to", HELP_CONTEXT, 1002, "[/opt/help/orlix.hlp][--window][how to][--context][1002]\n"},
      {"/x/orlix.hlp", HELP_FINDER, 0, "[/x/orlix.hlp][--contents]\n"},
  };
  for (const auto& c : cases) {
    // The script appends, and an old file would satisfy waitForFile at once.
    std::filesystem::remove(out);
    EXPECT_TRUE(WinHelp(nullptr, c.file, c.command, c.data));
    EXPECT_EQ(waitForFile(out), c.args);
  }
  EXPECT_TRUE(WinHelp(nullptr, "orlix.hlp>how to", HELP_QUIT, 0));  // waits for the viewers to end
  unsetenv("ORLIX_HELP_VIEWER");
  unsetenv("ORLIX_HELP_DIR");
}

TEST(Help, QuitEndsAViewerThatIgnoresTheRequest) {
  TempHome home;
  const std::string viewer = home.path() + "/stubborn";
  const std::string ready = home.path() + "/ready";
  // TERM is ignored before the ready file is written, so once that file is seen the quit cannot
  // arrive too early.
  std::ofstream(viewer) << "#!/bin/sh\ntrap '' TERM\necho > '" << ready << "'\nwhile :; do sleep 1; done\n";
  chmod(viewer.c_str(), 0700);
  setenv("ORLIX_HELP_VIEWER", viewer.c_str(), 1);
  EXPECT_TRUE(WinHelp(nullptr, "orlix.hlp", HELP_FINDER, 0));
  EXPECT_EQ(waitForFile(ready), "\n");
  EXPECT_TRUE(WinHelp(nullptr, "orlix.hlp>how to", HELP_QUIT, 0));  // returns, does not hang
  unsetenv("ORLIX_HELP_VIEWER");
}

TEST(Help, MissingViewerProgramFailsCleanly) {
  TempHome home;
  setenv("ORLIX_HELP_VIEWER", (home.path() + "/no-such-viewer").c_str(), 1);
  EXPECT_FALSE(WinHelp(nullptr, "orlix.hlp", HELP_FINDER, 0));
  unsetenv("ORLIX_HELP_VIEWER");
}
