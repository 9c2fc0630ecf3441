/*
 * Provides Win32-style process start, variable expansion, file deletion and a version query over
 * POSIX calls, plus a register of the run's temporary files. WinExec splits the command line,
 * looks for the shortest run of words that names a program and starts it in a grandchild process.
 * Temporary paths live in one set guarded by tempMutex: CreateTemporaryFile adds to it, DeleteFile
 * takes entries out, and RemoveTemporaryFiles empties it and deletes the files.
 */
#include "win32/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// Quotes are dropped and only switch grouping, so "a b"c is the single word a bc, and a bare ""
// yields an empty word. An unclosed quote runs to the end of the text.
std::vector<std::string> splitWords(const char* text) {
  std::vector<std::string> words;
  std::string cur;
  bool inWord = false, quoted = false;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(cur);
      cur.clear();
      inWord = false;
    } else {
      cur += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(cur);
  return words;
}

bool isProgram(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

UINT errnoToWinExec(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOEXEC: case EACCES: case EISDIR: return ERROR_BAD_FORMAT;
    default: return 0;
  }
}

// Runs argv[0] by path in a grandchild so no zombie is left behind; the exec
// result comes back through a close-on-exec pipe.
UINT spawnDetached(const std::vector<std::string>& args) {
  // The pointers borrow from args, which must stay unchanged until the exec. Building the array
  // before fork keeps allocation out of the child processes.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 0;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return 0;
  }
  if (child == 0) {
    close(fds[0]);
    const pid_t grandchild = fork();
    if (grandchild < 0) {
      int e = errno;
      (void)!write(fds[1], &e, sizeof e);
      _exit(1);
    }
    // The middle process exits at once, so the parent's waitpid returns quickly and the orphaned
    // grandchild is reaped by the system.
    if (grandchild > 0) _exit(0);
    setsid();
    execv(argv[0], argv.data());
    int e = errno;
    (void)!write(fds[1], &e, sizeof e);
    _exit(127);
  }
  // The parent's own write end has to go, or the read below would never see end of file after a
  // successful exec.
  close(fds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int execErr = 0;
  ssize_t n;
  do {
    n = read(fds[0], &execErr, sizeof execErr);
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  // A full int is the errno of a failed second fork or exec. A successful exec closes the pipe
  // without writing, so read gives 0 and the result is 33, above the 31 that marks success.
  if (n == static_cast<ssize_t>(sizeof execErr)) return errnoToWinExec(execErr);
  return 33;
}

std::mutex tempMutex;
// Callers hold tempMutex for as long as they use the returned reference.
std::set<std::string>& tempFiles() {
  static std::set<std::string> files;
  return files;
}

// Only prepends the current directory: in /w, a.tmp becomes /w/a.tmp but ./a.tmp becomes
// /w/./a.tmp. The register compares these texts, so record and forget need the same spelling.
std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

}  // namespace

UINT WinExec(LPCSTR lpCmdLine, UINT /*uCmdShow*/) {
  if (!lpCmdLine) return ERROR_FILE_NOT_FOUND;
  const auto words = splitWords(lpCmdLine);
  if (words.empty()) return ERROR_FILE_NOT_FOUND;
  // Shortest run of words that names a program, as an unquoted path may hold blanks.
  std::string path;
  // For /opt/my app/run x, the first try is /opt/my, the second /opt/my app/run, which then gets x
  // as its argument.
  for (size_t take = 1; take <= words.size(); ++take) {
    std::string candidate = words[0];
    for (size_t i = 1; i < take; ++i) candidate += " " + words[i];
    if (isProgram(candidate)) {
      std::vector<std::string> args{candidate};
      args.insert(args.end(), words.begin() + static_cast<long>(take), words.end());
      return spawnDetached(args);
    }
  }
  // Nothing runnable: report why the plain first word fails.
  return spawnDetached(std::vector<std::string>(words.begin(), words.end()));
}

DWORD ExpandEnvironmentStrings(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
  if (!lpSrc || (!lpDst && nSize > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string out;
  for (const char* p = lpSrc; *p;) {
    const char* end = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
    // A percent sign without a partner, or directly followed by another, is copied alone. With
    // A=x, %%A% therefore gives %x.
    if (end == nullptr || end == p + 1) {
      out += *p++;
      continue;
    }
    const std::string name(p + 1, end);
    if (const char* value = std::getenv(name.c_str())) {
      out += value;
    } else {
      out.append(p, end + 1);
    }
    p = end + 1;
  }
  const DWORD needed = static_cast<DWORD>(out.size() + 1);
  // A null buffer with nSize 0 asks for the size only: a three-character result returns 4.
  if (needed <= nSize) std::memcpy(lpDst, out.c_str(), needed);
  return needed;
}

BOOL DeleteFile(LPCSTR lpFileName) {
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st{};
  // lstat looks at a link itself, so a link to a folder is not refused here and unlink removes
  // just the link.
  if (lstat(lpFileName, &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(lpFileName) != 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND
                 : errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                    : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Without this, RemoveTemporaryFiles could later delete a new file made under the same name.
  orlix::ForgetTemporaryFile(lpFileName);
  return TRUE;
}

BOOL GetVersionEx(LPOSVERSIONINFO info) {
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFO)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  info->dwMajorVersion = 4;
  info->dwMinorVersion = 0;
  info->dwBuildNumber = 1381;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}

BOOL Enable3dControls() { return TRUE; }
BOOL Enable3dControlsStatic() { return TRUE; }
BOOL Ctl3dRegister(HINSTANCE) { return TRUE; }
BOOL Ctl3dUnregister(HINSTANCE) { return TRUE; }
BOOL Ctl3dAutoSubclass(HINSTANCE) { return TRUE; }

namespace orlix {

void RecordTemporaryFile(const std::string& path) {
  std::lock_guard lock(tempMutex);
  tempFiles().insert(absolutePath(path));
}

void ForgetTemporaryFile(const std::string& path) {
  std::lock_guard lock(tempMutex);
  tempFiles().erase(absolutePath(path));
}

std::vector<std::string> RecordedTemporaryFiles() {
  std::lock_guard lock(tempMutex);
  return {tempFiles().begin(), tempFiles().end()};
}

std::string CreateTemporaryFile(const std::string& folder, const std::string& prefix) {
  std::string dir = folder.empty() ? absolutePath(".") : absolutePath(folder);
  // A slash would place the file outside the requested folder.
  if (prefix.find('/') != std::string::npos) return {};
  std::string pattern = dir + "/" + prefix + "XXXXXX.tmp";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // The 4 is the length of .tmp, which mkstemps keeps while it replaces the six X before it in the
  // writable buffer.
  const int fd = mkstemps(buf.data(), 4);
  if (fd < 0) return {};
  close(fd);
  std::string path(buf.data());
  RecordTemporaryFile(path);
  return path;
}

int RemoveTemporaryFiles() {
  std::set<std::string> files;
  {
    std::lock_guard lock(tempMutex);
    // Taking the whole set lets the deletion run without the lock. Files that cannot be removed
    // are forgotten too, so a second call does not retry them.
    files.swap(tempFiles());
  }
  int removed = 0;
  for (const auto& f : files) {
    struct stat st{};
    // Only a plain file still at that path; a folder or link put there is left alone.
    if (lstat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(f.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace orlix
