// Test helpers for the trap log: a private ORLIX_HOME with the trap data
// source set up by the real set-up tool, on SQLite or on a PostgreSQL server
// that the test starts itself (loopback only).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace orlix::testing {

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline int Run(const std::string& cmd, std::string* output = nullptr) {
  std::string full = cmd + " 2>&1";
  FILE* p = popen(full.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  std::string out;
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int rc = pclose(p);
  if (output) *output = out;
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline int FreeLoopbackPort(int type = SOCK_STREAM) {
  int fd = socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// A temporary folder that is ORLIX_HOME for as long as the object lives.
class TempHome {
 public:
  TempHome() {
    char tmpl[] = "/tmp/orlix-test-XXXXXX";
    path_ = mkdtemp(tmpl);
    setenv("ORLIX_HOME", path_.c_str(), 1);
    unsetenv("ODBCINI");  // an earlier test's file is no business of this one
  }
  ~TempHome() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A PostgreSQL server of the test's own, on 127.0.0.1 and a socket in its folder.
class PgServer {
 public:
  PgServer() {
    bin_ = FindBin();
    if (bin_.empty()) {
      why_ = "no PostgreSQL server binaries under /usr/lib/postgresql";
      return;
    }
    char tmpl[] = "/tmp/orlix-pg-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // The server refuses to run as root: run it as nobody, in a folder nobody owns.
    if (geteuid() == 0) {
      passwd* pw = getpwnam("nobody");
      if (!pw || chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
        why_ = "cannot hand the server folder to user nobody";
        return;
      }
      as_ = "setpriv --reuid=" + std::to_string(pw->pw_uid) + " --regid=" + std::to_string(pw->pw_gid) +
            " --clear-groups ";
    }
    std::string out;
    if (Run(as_ + bin_ + "/initdb -D " + Quote(dir_ + "/data") + " -U orlix -A trust -E UTF8 --locale=C --no-sync",
            &out) != 0) {
      why_ = "initdb failed: " + out;
      return;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = FreeLoopbackPort();
      std::string opts = "-p " + std::to_string(port_) + " -k " + dir_ +
                         " -c listen_addresses=127.0.0.1 -c fsync=off";
      if (Run(as_ + bin_ + "/pg_ctl -D " + Quote(dir_ + "/data") + " -l " + Quote(dir_ + "/log") + " -w -t 30 -o " +
                  Quote(opts) + " start",
              &out) == 0) {
        running_ = true;
        break;
      }
      why_ = "pg_ctl start failed: " + out;
    }
  }
  ~PgServer() {
    Stop();
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  void Stop() {
    if (running_) Run(as_ + bin_ + "/pg_ctl -D " + Quote(dir_ + "/data") + " -m fast -w stop");
    running_ = false;
  }
  bool Restart() {
    std::string opts = "-p " + std::to_string(port_) + " -k " + dir_ +
                       " -c listen_addresses=127.0.0.1 -c fsync=off";
    running_ = Run(as_ + bin_ + "/pg_ctl -D " + Quote(dir_ + "/data") + " -l " + Quote(dir_ + "/log") +
                   " -w -t 30 -o " + Quote(opts) + " start") == 0;
    return running_;
  }
  // Stops (or resumes) the server and its backends, as a hung host would.
  void Freeze(bool frozen) {
    std::ifstream pidFile(dir_ + "/data/postmaster.pid");
    long master = 0;
    if (!(pidFile >> master) || master <= 0) return;
    std::vector<long> pids{master};
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
      std::ifstream stat(e.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      size_t close = line.rfind(')');
      long pid = 0, ppid = 0;
      char state = 0;
      if (close == std::string::npos ||
          std::sscanf(line.c_str(), "%ld", &pid) != 1 ||
          std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) != 2)
        continue;
      if (ppid == master) pids.push_back(pid);
    }
    for (long pid : pids) kill(static_cast<pid_t>(pid), frozen ? SIGSTOP : SIGCONT);
  }
  bool running() const { return running_; }
  const std::string& why() const { return why_; }
  int port() const { return port_; }

 private:
  static std::string FindBin() {
    std::error_code ec;
    std::string best;
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      std::string b = e.path().string() + "/bin";
      if (access((b + "/pg_ctl").c_str(), X_OK) == 0 && b > best) best = b;
    }
    return best;
  }
  std::string bin_, dir_, as_, why_;
  int port_ = 0;
  bool running_ = false;
};

// Runs the real set-up tool for the current ORLIX_HOME.
inline int SetUpSqlite(std::string* out = nullptr) { return Run(std::string(ORLIX_TRAPDSN) + " --sqlite", out); }

inline int SetUpPostgres(const PgServer& pg, std::string* out = nullptr) {
  return Run(std::string(ORLIX_TRAPDSN) + " --postgresql --host 127.0.0.1 --port " + std::to_string(pg.port()) +
                 " --dbname postgres --user orlix",
             out);
}

}  // namespace orlix::testing
