// orlix-trap-burst SOURCE COUNT PORT[/COMMUNITY]... [--rate N]: sends COUNT
// SNMPv1 traps from SOURCE to each port on 127.0.0.1, unpaced or N a second.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "peers.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: orlix-trap-burst SOURCE COUNT PORT[/COMMUNITY]...\n");
    return 2;
  }
  std::vector<orlix::bench::BurstTarget> targets;
  double rate = 0;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--rate" && i + 1 < argc) {
      rate = std::atof(argv[++i]);
      continue;
    }
    orlix::bench::BurstTarget t;
    size_t slash = a.find('/');
    t.port = std::atoi(a.substr(0, slash).c_str());
    if (slash != std::string::npos) t.community = a.substr(slash + 1);
    targets.push_back(t);
  }
  std::string error;
  int sent = orlix::bench::SendBurst(argv[1], targets.data(), static_cast<int>(targets.size()), std::atoi(argv[2]),
                                     &error, rate);
  std::printf("%d\n", sent);
  if (!error.empty()) std::fprintf(stderr, "orlix-trap-burst: %s\n", error.c_str());
  return sent > 0 ? 0 : 1;
}
