// Times programs from exec to the moment the X server maps their main window
// (a top-level window whose name starts with a given text), side by side,
// alternating which goes first, and prints min / median / max and the ratio.
//
//   bench_startup ROUNDS NAME1 TITLE1 PROGRAM1 [ARG] -- NAME2 TITLE2 PROGRAM2 [ARG]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// posix_spawn takes the child's environment as an argument. Handing on this process's own gives
// both programs the same DISPLAY that xcb_connect reads here.
extern char** environ;

namespace {

// One side of the comparison. title is only the start of the window name, argv begins with the
// program's path, and ms gets one entry for each counted round; warm-up runs leave none.
struct Program {
  std::string name, title;
  std::vector<std::string> argv;
  std::vector<double> ms;
};

// Waits for the server's answer. The value has no closing NUL, so its length is taken from the
// reply; with no reply, as for a window already gone, the name is empty.
std::string WindowName(xcb_connection_t* c, xcb_window_t w) {
  auto cookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
  std::string name;
  if (reply) {
    name.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
  }
  return name;
}

// One run: milliseconds from the exec to the map of the window, or -1.
double RunOnce(xcb_connection_t* c, xcb_window_t root, Program& p) {
  // These pointers reach into the strings of p.argv, which must stay unchanged until the spawn;
  // the null entry ends the list.
  std::vector<char*> argv;
  for (std::string& a : p.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&files);
  double ms = -1;
  const auto deadline = start + std::chrono::seconds(30);
  // Polls instead of blocking, so that the deadline holds even when no event comes. The 200 µs
  // sleep limits how finely the map is timed.
  while (ms < 0 && std::chrono::steady_clock::now() < deadline) {
    xcb_generic_event_t* e = xcb_poll_for_event(c);
    if (!e) {
      if (xcb_connection_has_error(c)) break;
      usleep(200);
      continue;
    }
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      // Taken before WindowName, whose round trip to the server would otherwise count as start-up
      // time.
      const auto now = std::chrono::steady_clock::now();
      auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
      if (map->event == root && WindowName(c, map->window).rfind(p.title, 0) == 0)
        ms = std::chrono::duration<double, std::milli>(now - start).count();
    }
    free(e);
  }
  // Also done after a time-out. Waiting for the exit keeps this program from running into the next
  // measurement.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return ms;
}

// Sorts its own copy, so the caller's times keep their order. An even count averages the middle
// pair: 10, 12, 14, 20 gives 13. The list must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: bench_startup ROUNDS NAME TITLE PROGRAM [ARG...] -- NAME TITLE PROGRAM [ARG...]\n");
    return 2;
  }
  // A ROUNDS that is no number reads as 0 and becomes 1, so the statistics below have at least one
  // time each.
  const int rounds = std::max(1, std::atoi(argv[1]));
  std::vector<Program> programs(1);
  int field = 0;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--")) {
      programs.emplace_back();
      field = 0;
      continue;
    }
    Program& p = programs.back();
    if (field == 0) p.name = argv[i];
    else if (field == 1) p.title = argv[i];
    else p.argv.push_back(argv[i]);
    ++field;
  }
  if (programs.size() != 2 || programs[0].argv.empty() || programs[1].argv.empty()) {
    std::fprintf(stderr, "bench_startup: two programs are needed\n");
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "bench_startup: cannot reach the X server (DISPLAY)\n");
    return 1;
  }
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  // One warm-up run each (file cache), then the rounds, alternating the order.
  for (Program& p : programs) RunOnce(c, root, p);
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 2; ++k) {
      // Round 0 runs programs 0, 1; round 1 runs 1, 0.
      Program& p = programs[(r + k) % 2];
      const double ms = RunOnce(c, root, p);
      if (ms < 0) {
        std::fprintf(stderr, "bench_startup: %s mapped no window named \"%s...\" within 30 s\n", p.name.c_str(),
                     p.title.c_str());
        return 1;
      }
      p.ms.push_back(ms);
    }
  }
  for (Program& p : programs) {
    std::printf("%-8s exec to main window mapped, %d runs: min %.1f ms  median %.1f ms  max %.1f ms\n", p.name.c_str(),
                rounds, *std::min_element(p.ms.begin(), p.ms.end()), Median(p.ms),
                *std::max_element(p.ms.begin(), p.ms.end()));
  }
  std::printf("ratio %s / %s (medians): %.2f\n", programs[0].name.c_str(), programs[1].name.c_str(),
              Median(programs[0].ms) / Median(programs[1].ms));
  xcb_disconnect(c);
  return 0;
}
