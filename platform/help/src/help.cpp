/*
 * Records each help call and, for the commands it handles, starts a viewer as a child process.
 * WinHelp holds one lock from the record to the return: it drops viewers that have ended, then
 * either ends the running ones or builds an argument list and spawns another. The pids kept by
 * startViewer are what a later HELP_QUIT signals and waits for.
 */
#include "help/help.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace orlix {
namespace {

std::mutex helpMutex;
std::vector<HelpCall> calls;
std::vector<pid_t> viewers;

// waitpid with WNOHANG returns the pid once that child has ended and 0 while it still runs, so
// running viewers stay listed. Call with helpMutex held.
void reapViewers() {
  std::erase_if(viewers, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; });
}

std::string programDir() {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the path is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/'));
}

std::string resolveFile(const std::string& file) {
  if (file.empty() || file[0] == '/') return file;
  const char* dir = std::getenv("ORLIX_HELP_DIR");
  return (dir && *dir ? std::string(dir) : programDir()) + "/" + file;
}

bool startViewer(const std::string& viewer, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(viewer.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, viewer.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  viewers.push_back(pid);
  return true;
}

}  // namespace

std::vector<HelpCall> RecordedHelpCalls() {
  std::lock_guard lock(helpMutex);
  return calls;
}

void ClearRecordedHelpCalls() {
  std::lock_guard lock(helpMutex);
  calls.clear();
}

}  // namespace orlix

BOOL WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, DWORD_PTR dwData) {
  using namespace orlix;
  std::lock_guard lock(helpMutex);
  const std::string given = lpszHelp ? lpszHelp : "";
  calls.push_back({hWndMain, given, uCommand, dwData});
  reapViewers();

  if (uCommand == HELP_QUIT) {
    // A viewer that ignores the request to end is killed after a second, so
    // shut-down never waits on it.
    for (pid_t pid : viewers) kill(pid, SIGTERM);
    for (int i = 0; i < 100 && !viewers.empty(); ++i) {
      reapViewers();
      // 100 rounds of 10 ms make up the second; an empty list ends the loop early.
      if (!viewers.empty()) usleep(10000);
    }
    for (pid_t pid : viewers) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    viewers.clear();
    return TRUE;
  }
  const char* viewer = std::getenv("ORLIX_HELP_VIEWER");
  if (!viewer || !*viewer || given.empty()) return FALSE;

  const auto gt = given.find('>');
  // "orlix.hlp>how to" gives the file "orlix.hlp" and the window "how to", passed as one argument.
  // Without '>' gt is npos and substr takes the whole text.
  std::vector<std::string> args{resolveFile(given.substr(0, gt))};
  if (gt != std::string::npos) {
    args.push_back("--window");
    args.push_back(given.substr(gt + 1));
  }
  switch (uCommand) {
    case HELP_CONTEXT:
      args.push_back("--context");
      args.push_back(std::to_string(dwData));
      break;
    case HELP_FINDER:
    case HELP_CONTENTS:
      args.push_back("--contents");
      break;
    default:
      return FALSE;
  }
  return startViewer(viewer, args) ? TRUE : FALSE;
}
