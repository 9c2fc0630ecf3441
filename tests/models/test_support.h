// Shared pieces of the model tests: the application object with every string
// table the windows need, and the RV5300 data set.
#pragma once

#include <string>
#include <vector>

#include "app.h"
#include "testkit/snmp.h"

namespace modeltest {

// Registers the resource tables once and gives the test application.
COrlixApp& App();

// The records of a .snmprec file (writecache records become writable ones).
std::vector<orlix::testkit::SnmpRecord> LoadSnmprec(const std::string& path);

// The RV5300 data set of these tests.
std::string RV5300DataSet();

}  // namespace modeltest
