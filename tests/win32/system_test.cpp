/*
 * Runs the Win32-style system calls against the real file system and real processes: starting a
 * program, deleting files, the last error, the system version and the list of temporary files.
 * Tests that need files work in a TempDir, which removes its folder when the test ends. A started
 * program runs on its own, so its script writes the arguments it got to a file and waitForLine
 * polls that file. Failures are compared by their exact Win32 codes.
 */
#include "win32/system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct TempDir {
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "orlix-win32-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's writable buffer and not
    // c_str().
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

std::string waitForLine(const std::string& path) {
  // Tries 500 times with 10 ms between, about five seconds in all. Text without a final newline is
  // taken as half written and read again.
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "(nothing)";
}

}  // namespace

// The program runs by path with its words as arguments; nothing in the text
// reaches a shell.
TEST(WinExec, StartsByPathWithoutAShell) {
  TempDir dir;
  fs::create_directory(dir.path + "/DMI Tools");
  const std::string prog = dir.path + "/DMI Tools/ldcm.exe";
  const std::string out = dir.path + "/args.txt";
  // The newline comes from a second command after the loop, so it marks the output as complete.
  // With no arguments the file holds just that newline.
  std::ofstream(prog) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" << out << "'\necho >> '"
                      << out << "'\n";
  chmod(prog.c_str(), 0700);
  struct Case {
    std::string command;
    std::string args;
  } cases[] = {
      {prog, "\n"},                                  // unquoted path with a blank
      {"\"" + prog + "\" one \"two words\"", "[one][two words]\n"},
      {prog + " ; touch " + dir.path + "/pwned $(id)", "[;][touch][" + dir.path + "/pwned][$(id)]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Otherwise the wait below could return the output of the case before.
    fs::remove(out);
    // WinExec reports success with a value above 31; lower values are error codes.
    EXPECT_GT(WinExec(c.command.c_str(), SW_SHOW), 31u);
    EXPECT_EQ(waitForLine(out), c.args);
  }
  // A shell would have taken the semicolon as the end of a command and run touch, which creates
  // this file.
  EXPECT_FALSE(fs::exists(dir.path + "/pwned"));
}

TEST(WinExec, FailuresGiveTheWinExecCodes) {
  TempDir dir;
  const std::string plain = dir.path + "/notes.txt";
  std::ofstream(plain) << "text";
  // A text file used as a folder gives "path not found", while a plain file that is no program
  // gives "bad format".
  struct Case {
    std::string command;
    UINT result;
  } cases[] = {
      {dir.path + "/missing.exe", ERROR_FILE_NOT_FOUND},
      {plain + "/ldcm.exe", ERROR_PATH_NOT_FOUND},
      {plain, ERROR_BAD_FORMAT},
      {"", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) EXPECT_EQ(WinExec(c.command.c_str(), SW_SHOW), c.result) << c.command;
}

TEST(Win32, DeleteFileAndLastError) {
  TempDir dir;
  const std::string f = dir.path + "/a.tmp";
  std::ofstream(f) << "x";
  EXPECT_TRUE(DeleteFile(f.c_str()));
  EXPECT_FALSE(fs::exists(f));
  // Cleared so that the code read below must come from the failing call.
  SetLastError(0);
  EXPECT_FALSE(DeleteFile(f.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(DeleteFile(dir.path.c_str()));  // never a folder
  EXPECT_TRUE(fs::exists(dir.path));
  // The last error is per thread.
  SetLastError(42);
  std::thread([] { EXPECT_EQ(GetLastError(), 0u); }).join();
  EXPECT_EQ(GetLastError(), 42u);
}

TEST(Win32, VersionIsNtFourOrLater) {
  OSVERSIONINFO info{};
  EXPECT_FALSE(GetVersionEx(&info));  // size not set
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionEx(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_GE(info.dwMajorVersion, 4u);
  EXPECT_TRUE(Enable3dControls());
}

// Shut-down removes the run's own temporary files and nothing else.
TEST(Win32, OnlyTheRunsOwnTemporaryFilesAreRemoved) {
  TempDir dir;
  const std::string foreign = dir.path + "/foreign.tmp";
  std::ofstream(foreign) << "keep";
  const std::string a = orlix::CreateTemporaryFile(dir.path, "trap");
  const std::string b = orlix::CreateTemporaryFile(dir.path, "trap");
  ASSERT_FALSE(a.empty());
  ASSERT_NE(a, b);
  EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
  struct stat st{};
  ASSERT_EQ(stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  // A recorded path that became a folder is left alone; one already gone is skipped.
  fs::remove(b);
  fs::create_directory(b);
  const std::string cwdFile = "own.tmp";
  const auto old = fs::current_path();
  // The relative name is recorded while this folder is current. The old folder is restored before
  // the removal, so only a stored full path still leads to the file.
  fs::current_path(dir.path);
  std::ofstream(cwdFile) << "mine";
  orlix::RecordTemporaryFile(cwdFile);  // recorded by its full path
  fs::current_path(old);
  // Counts a and own.tmp; b is a folder by now and is not counted.
  EXPECT_EQ(orlix::RemoveTemporaryFiles(), 2);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(dir.path + "/own.tmp"));
  EXPECT_TRUE(fs::is_directory(b));
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_TRUE(orlix::RecordedTemporaryFiles().empty());
}
