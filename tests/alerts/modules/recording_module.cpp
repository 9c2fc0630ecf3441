/*
 * Records automation calls for the tests and answers them as control files dictate. Each dispatch
 * map routes a call by name or number to the shared base class, whose methods use the derived
 * class's Kind() both to tag the log line and to look the class up in the control files. Nothing
 * is cached between calls: the log path and the control files are read anew each time, so a test
 * can change a module's behaviour while it is loaded.
 */
#include "recording_module.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string LogPath() {
  const char* p = std::getenv("ORLIX_TEST_MODULE_LOG");
  return p ? p : "";
}

// Bytes go through unsigned char so that values above 127 index the digit table correctly; "A"
// becomes "41". Null and empty both give "-", which keeps the number of words in a Trap record
// fixed.
std::string Hex(const char* text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
    out += digits[*p >> 4];
    out += digits[*p & 15];
  }
  return out.empty() ? "-" : out;
}

// The stream is opened for appending and closed again within the call, so the line is in the file
// on return and modules in several processes can share one log.
void Record(const char* kind, const std::string& what) {
  const std::string path = LogPath();
  if (path.empty()) return;
  std::ofstream out(path, std::ios::app);
  out << kind << ' ' << getpid() << ' ' << what << '\n';
}

// Compares the first word of each line and stops at the first match. A missing file reads as an
// empty one.
bool Listed(const std::string& file, const char* kind, long* value = nullptr) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name != kind) continue;
    if (value) words >> *value;
    return true;
  }
  return false;
}

}  // namespace

// The lock counts this object against unloading the library or ending the server, so the
// destructor must release exactly one.
CRecordingModule::CRecordingModule() {
  EnableAutomation();
  AfxOleLockApp();
}

CRecordingModule::~CRecordingModule() { AfxOleUnlockApp(); }

void CRecordingModule::Configure(long hWndParent) {
  Record(Kind(), "Configure " + std::to_string(hWndParent));
  if (Listed(LogPath() + ".box", Kind())) AfxMessageBox("Configured", MB_OK);
}

BOOL CRecordingModule::bIsActive() {
  const BOOL active = Listed(LogPath() + ".inactive", Kind()) ? FALSE : TRUE;
  Record(Kind(), active ? "bIsActive TRUE" : "bIsActive FALSE");
  return active;
}

// The record is written before the delay, so a test can see the call while Trap is still running.
BOOL CRecordingModule::Trap(LPCTSTR lpszFirst, LPCTSTR lpszSecond, LPCTSTR lpszThird) {
  Record(Kind(), "Trap " + Hex(lpszFirst) + ' ' + Hex(lpszSecond) + ' ' + Hex(lpszThird));
  long ms = 0;
  if (Listed(LogPath() + ".slow", Kind(), &ms) && ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return TRUE;
}

// Class ids of the four test classes.
IMPLEMENT_DYNCREATE(CRecordingDdeModule, CCmdTarget)
IMPLEMENT_OLECREATE(CRecordingDdeModule, "OrlixTest.RecordingDde.1", 0x6f1e0a01, 0x51c2, 0x4c3e, 0x9a, 0x10, 0x2b,
                    0x44, 0x61, 0x70, 0x01, 0x01)
IMPLEMENT_DYNCREATE(CRecordingEMailModule, CCmdTarget)
IMPLEMENT_OLECREATE(CRecordingEMailModule, "OrlixTest.RecordingEMail.1", 0x6f1e0a02, 0x51c2, 0x4c3e, 0x9a, 0x10,
                    0x2b, 0x44, 0x61, 0x70, 0x01, 0x02)
IMPLEMENT_DYNCREATE(CRecordingSoundModule, CCmdTarget)
IMPLEMENT_OLECREATE(CRecordingSoundModule, "OrlixTest.RecordingSound.1", 0x6f1e0a03, 0x51c2, 0x4c3e, 0x9a, 0x10,
                    0x2b, 0x44, 0x61, 0x70, 0x01, 0x03)
IMPLEMENT_DYNCREATE(CRecordingScreenModule, CCmdTarget)
IMPLEMENT_OLECREATE(CRecordingScreenModule, "OrlixTest.RecordingScreen.1", 0x6f1e0a04, 0x51c2, 0x4c3e, 0x9a, 0x10,
                    0x2b, 0x44, 0x61, 0x70, 0x01, 0x04)

const char* CRecordingDdeModule::Kind() const { return "dde"; }
const char* CRecordingEMailModule::Kind() const { return "email"; }
const char* CRecordingSoundModule::Kind() const { return "sound"; }
const char* CRecordingScreenModule::Kind() const { return "screen"; }

// The order of the entries matters, because members are numbered by their position: here Configure
// is 1, bIsActive 2 and Trap 3. The screen class has its own map below in the reverse order.
#define ORLIX_STANDARD_DISPATCH(theClass)                                                   \
  BEGIN_DISPATCH_MAP(theClass, CRecordingModule)                                            \
    DISP_FUNCTION(theClass, "Configure", Configure, VT_EMPTY, VTS_I4)                       \
    DISP_FUNCTION(theClass, "bIsActive", bIsActive, VT_BOOL, VTS_NONE)                      \
    DISP_FUNCTION(theClass, "Trap", Trap, VT_BOOL, VTS_BSTR VTS_BSTR VTS_BSTR)             \
  END_DISPATCH_MAP()

ORLIX_STANDARD_DISPATCH(CRecordingDdeModule)
ORLIX_STANDARD_DISPATCH(CRecordingEMailModule)
ORLIX_STANDARD_DISPATCH(CRecordingSoundModule)

BEGIN_DISPATCH_MAP(CRecordingScreenModule, CRecordingModule)
  DISP_FUNCTION(CRecordingScreenModule, "Trap", Trap, VT_BOOL, VTS_BSTR VTS_BSTR VTS_BSTR)
  DISP_FUNCTION(CRecordingScreenModule, "bIsActive", bIsActive, VT_BOOL, VTS_NONE)
  DISP_FUNCTION(CRecordingScreenModule, "Configure", Configure, VT_EMPTY, VTS_I4)
END_DISPATCH_MAP()
