// A shared library that is no automation server: it exports nothing of the contract.
extern "C" int OrlixTestNothingHere() { return 42; }
