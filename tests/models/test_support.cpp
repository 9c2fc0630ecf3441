/*
 * Creates the application object that the model tests share and parses their agent data, splitting
 * each line at its first two bars into OID, type and value.
 */
#include "test_support.h"

#include <fstream>

#include "console_wiring.h"

namespace modeltest {

COrlixApp& App() {
  // The static makes WireConsole run once, before the application is constructed.
  static COrlixApp* pApp = [] {
    WireConsole();
    return new COrlixApp;
  }();
  return *pApp;
}

std::vector<orlix::testkit::SnmpRecord> LoadSnmprec(const std::string& path) {
  std::vector<orlix::testkit::SnmpRecord> records;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t a = line.find('|');
    const size_t b = a == std::string::npos ? a : line.find('|', a + 1);
    if (b == std::string::npos)
      continue;
    orlix::testkit::SnmpRecord r;
    r.oid = line.substr(0, a);
    r.type = line.substr(a + 1, b - a - 1);
    r.value = line.substr(b + 1);
    const std::string cache = ":writecache";
    // For example, type 4:writecache with value=abc becomes type 4, value abc and writable.
    if (r.type.size() > cache.size() && r.type.compare(r.type.size() - cache.size(), cache.size(), cache) == 0) {
      r.type.resize(r.type.size() - cache.size());
      r.writable = true;
      if (r.value.rfind("value=", 0) == 0)
        r.value = r.value.substr(6);
    }
    records.push_back(r);
  }
  return records;
}

std::string RV5300DataSet() { return std::string(ORLIX_MODELS_DATA_DIR) + "/rv5300.snmprec"; }

}  // namespace modeltest
