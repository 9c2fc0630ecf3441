// The sound module as the console meets it: a shared library registered by
// its own DllRegisterServer, created by its ProgID through the COM layer and
// called by dispatch id; sound goes to ALSA, pointed at a file.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "com/com.h"
#include "framework/framework.h"
#include "framework/oleauto.h"
#include "framework/test_hook.h"
#include "registry/registry.h"
#include "sound_settings.h"
#include "sound_testkit.h"
#include "support/test_application.h"

namespace th = orlix::testhook;

namespace {

constexpr const char* kProgID = "VelkoraOrlix.Sondrel.1";
constexpr const char* kClsid = "{E5772BA6-E476-11CF-884D-00A0247E54E3}";
using sondreltest::kSettings;
// The one text that is exempt from the interval rule. The module matches it as a whole string and
// without regard to case.
constexpr const char* kTest = "Orlix test message";
// These ids are passed to the module as plain numbers, so they have to agree with its dispatch
// table; the compiler cannot notice a mismatch.
constexpr DISPID kConfigure = 1, kIsActive = 2, kTrap = 3;
// Far enough from the epoch that "never played" is long ago.
constexpr long long kBase = 1800000000;

// The clock hook takes a plain function pointer without any context, so the time it returns has to
// live in a global that the tests move.
long long g_now = kBase;
long long TestClock() { return g_now; }

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Subkey names and value names (with their data) of a key under HKEY_CLASSES_ROOT.
struct KeyContents {
  bool exists = false;
  std::vector<std::string> subkeys;
  std::vector<std::pair<std::string, std::string>> values;
};
// An empty path lists HKEY_CLASSES_ROOT itself. A missing key gives exists == false and empty
// lists, so a comparison with expected entries fails without a separate check.
KeyContents Contents(const std::string& path) {
  KeyContents c;
  HKEY k = nullptr;
  if (RegOpenKeyA(HKEY_CLASSES_ROOT, path.empty() ? nullptr : path.c_str(), &k) != ERROR_SUCCESS) return c;
  c.exists = true;
  for (DWORD i = 0;; ++i) {
    char name[512];
    // n is the buffer size on the way in and the name's length on the way out, so it has to be set
    // again on every round.
    DWORD n = sizeof name;
    if (RegEnumKeyExA(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    c.subkeys.push_back(Lower(std::string(name, n)));
  }
  for (DWORD i = 0;; ++i) {
    char name[512];
    DWORD n = sizeof name;
    char data[1024] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegEnumValueA(k, i, name, &n, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) break;
    // strnlen cuts the text at its terminating zero and stays within size if the data has none.
    c.values.emplace_back(std::string(name, n), std::string(data, strnlen(data, size)));
  }
  RegCloseKey(k);
  return c;
}

// Each test starts without settings, with an empty folder for the device output and with the clock
// back at kBase. Tests call Create first, then write settings and move g_now; the module picks up
// both on its next call.
class SondrelModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartTestApplication("sondrel_module_test");
    OleInitialize(nullptr);
  }
  void SetUp() override {
    th::Reset();
    orlix::RegDeleteTree(HKEY_CURRENT_USER, kSettings);
    dir_ = std::filesystem::temp_directory_path() / ("sondrel-mod-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    capture_ = (dir_ / "played.raw").string();
    soundkit::UseAlsaFile(dir_.string(), capture_);
    wav_ = (dir_ / "alert.wav").string();
    samples_ = soundkit::WriteWav(wav_, 16, 2, 22050, 2205);
    g_now = kBase;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Registers the library as an administrator's tool does: load it, call its export.
  static HRESULT Register() {
    // RTLD_NOW makes an unresolved symbol fail here, as E_FAIL, and not later in the middle of a
    // call.
    void* lib = dlopen(ORLIX_SONDREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return E_FAIL;
    auto reg = reinterpret_cast<PFN_DllRegisterServer>(dlsym(lib, "DllRegisterServer"));
    const HRESULT hr = reg ? reg() : E_FAIL;
    // The library is let go before returning, so what lasts of a registration is only what it
    // wrote to the registry.
    dlclose(lib);
    return hr;
  }
  // The clock of the library the COM layer loaded.
  static void UseTestClock(bool on) {
    // RTLD_NOLOAD returns a handle only if the library is already loaded. The clock is thus set in
    // the copy that serves the object, and calling this before CreateDispatch fails the assertion
    // below instead of loading the library anew.
    void* lib = dlopen(ORLIX_SONDREL_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr) << "the module is not loaded";
    auto set = reinterpret_cast<void (*)(long long (*)())>(dlsym(lib, "SondrelSetTestClock"));
    ASSERT_NE(set, nullptr);
    set(on ? &TestClock : nullptr);
    // Drops only the reference taken by the dlopen above; the COM layer's own keeps the library
    // and its clock setting in place.
    dlclose(lib);
  }
  static void Settings(const std::string& filename, DWORD interval) {
    sondreltest::WriteSettings(filename, interval);
  }
  // The order matters: the ProgID can be resolved only after registration, and the clock can be
  // replaced only once creation has loaded the library.
  void Create(COleDispatchDriver& d) {
    ASSERT_EQ(Register(), S_OK);
    COleException e;
    ASSERT_TRUE(d.CreateDispatch(kProgID, &e)) << ComErrorText(e.m_sc);
    UseTestClock(true);
  }
  static BOOL IsActive(COleDispatchDriver& d) {
    // Starting from -1 makes a call that stores no result fail the EXPECT_FALSE checks.
    BOOL r = -1;
    d.InvokeHelper(kIsActive, DISPATCH_METHOD, VT_BOOL, &r, reinterpret_cast<const BYTE*>(VTS_NONE));
    return r;
  }
  static BOOL Trap(COleDispatchDriver& d, const char* a, const char* b = "", const char* c = "") {
    // The value -1 is neither TRUE nor FALSE, so the interval table, which compares exactly, also
    // notices a call that stored nothing.
    BOOL r = -1;
    // The three joined VTS_BSTR marks tell InvokeHelper how many arguments to read and as what.
    // They must match the arguments that follow, since the compiler does not check them.
    d.InvokeHelper(kTrap, DISPATCH_METHOD, VT_BOOL, &r, reinterpret_cast<const BYTE*>(VTS_BSTR VTS_BSTR VTS_BSTR),
                   a, b, c);
    return r;
  }
  // Bytes the sound device received since the last call (each play writes
  // the capture file afresh).
  size_t Played() {
    const size_t bytes = std::filesystem::exists(capture_) ? std::filesystem::file_size(capture_) : 0;
    // Without the removal a later call that played nothing would report the earlier play's size
    // again.
    std::filesystem::remove(capture_);
    return bytes;
  }

  std::filesystem::path dir_;
  std::string capture_, wav_, samples_;
};

}  // namespace

// Exactly the five entries, with the library's full path.
TEST_F(SondrelModuleTest, RegisterServerWritesTheFiveEntries) {
  EXPECT_EQ(Register(), S_OK);
  const std::string clsid = Lower(kClsid);
  // The whole root is compared, so the test needs a registry in which no other class is
  // registered.
  const KeyContents root = Contents("");
  EXPECT_EQ(root.subkeys, (std::vector<std::string>{"clsid", Lower(kProgID)}));
  const KeyContents prog = Contents(kProgID);
  EXPECT_EQ(prog.subkeys, std::vector<std::string>{"clsid"});
  EXPECT_EQ(prog.values, (std::vector<std::pair<std::string, std::string>>{{"", kProgID}}));
  EXPECT_EQ(Contents(std::string(kProgID) + "\\CLSID").values,
            (std::vector<std::pair<std::string, std::string>>{{"", kClsid}}));
  EXPECT_EQ(Contents("CLSID").subkeys, std::vector<std::string>{clsid});
  const KeyContents cls = Contents(std::string("CLSID\\") + kClsid);
  EXPECT_EQ(cls.subkeys, (std::vector<std::string>{"inprocserver32", "progid"}));
  EXPECT_EQ(cls.values, (std::vector<std::pair<std::string, std::string>>{{"", kProgID}}));
  EXPECT_EQ(Contents(std::string("CLSID\\") + kClsid + "\\ProgID").values,
            (std::vector<std::pair<std::string, std::string>>{{"", kProgID}}));
  const KeyContents server = Contents(std::string("CLSID\\") + kClsid + "\\InProcServer32");
  ASSERT_EQ(server.values.size(), 1u);
  EXPECT_EQ(server.values[0].first, "");
  // Only the expected side is resolved, so the module has to store an absolute path that is
  // already free of symbolic links.
  EXPECT_EQ(std::filesystem::path(server.values[0].second), std::filesystem::canonical(ORLIX_SONDREL_LIBRARY));
  // Registering again changes nothing and still succeeds.
  EXPECT_EQ(Register(), S_OK);
  EXPECT_EQ(Contents("").subkeys, root.subkeys);
}

TEST_F(SondrelModuleTest, IsActiveFollowsTheSettings) {
  COleDispatchDriver d;
  Create(d);
  EXPECT_FALSE(IsActive(d)) << "no settings key";
  // The settings change while the same object lives, so each answer shows that the module reads
  // them per call and not once at creation.
  Settings((dir_ / "missing.wav").string(), 10);
  EXPECT_FALSE(IsActive(d)) << "a missing file";
  Settings(wav_, 10);
  EXPECT_TRUE(IsActive(d)) << "a readable file";
  chmod(wav_.c_str(), 0);
  // Root can read a file whatever its mode, so the check would fail there for no fault of the
  // module.
  if (geteuid() != 0) {
    EXPECT_FALSE(IsActive(d)) << "an unreadable file";
  }
  EXPECT_TRUE(th::MessageBoxes().empty());
  EXPECT_EQ(Played(), 0u);
}

// The interval rule on the module's clock, and what the device receives.
TEST_F(SondrelModuleTest, TrapPlaysAtMostOncePerInterval) {
  COleDispatchDriver d;
  Create(d);
  Settings(wav_, 10);
  // With interval 10 the play at 0 blocks 9 but not 10, so a refused call does not restart the
  // wait. The test message at 11 does, which is why 20 is still refused, being 9 seconds later.
  // After the play at 21 the clock drops to 5: a time before the last play counts as free, and 6
  // is then measured from 5.
  struct Step {
    long long at;
    const char* first;
    const char* second;
    BOOL played;
  } steps[] = {
      {0, "[12:00:00] Warning on srv : Fans - Fan 1 is Failed", "", TRUE},
      {9, "[12:00:09] Error on srv : Fans - Fan 2 is Failed", "", FALSE},
      {9, "alert", "Orlix test message", FALSE},  // only the first string counts
      {10, "[12:00:10] Error on srv : Fans - Fan 2 is Failed", "", TRUE},
      {11, "ORLIX TEST MESSAGE", "", TRUE},        // exempt, and it restarts the interval
      {20, "alert", "", FALSE},
      {20, "Orlix test message!", "", FALSE},      // whole strings only
      {20, " Orlix test message", "", FALSE},
      {21, "orlix TEST message", "x", TRUE},
      {22, "alert", "", FALSE},
      {5, "alert after the clock went back", "", TRUE},
      {6, "alert", "", FALSE},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "t=" << s.at << " " << s.first);
    g_now = kBase + s.at;
    EXPECT_EQ(Trap(d, s.first, s.second, s.second), s.played);
    // Played also removes the capture, so each step has to call it, even when silence is expected.
    EXPECT_EQ(Played(), s.played ? samples_.size() : 0u);
  }
}

TEST_F(SondrelModuleTest, TrapWithoutPlayableSoundReturnsFalse) {
  COleDispatchDriver d;
  Create(d);
  // No settings: interval 0 and an empty name, which plays nothing.
  EXPECT_FALSE(Trap(d, kTest, kTest, kTest));
  Settings((dir_ / "missing.wav").string(), 5);
  EXPECT_FALSE(Trap(d, "alert"));
  // The failed play still started the interval.
  Settings(wav_, 5);
  // Four seconds are short of the interval of 5, so the now readable file stays silent although
  // nothing has been heard yet. At exactly 5 it plays.
  g_now = kBase + 4;
  EXPECT_FALSE(Trap(d, "alert"));
  g_now = kBase + 5;
  EXPECT_TRUE(Trap(d, "alert"));
  EXPECT_EQ(Played(), samples_.size());
}

TEST_F(SondrelModuleTest, ConfigureShowsTheModulesDialog) {
  COleDispatchDriver d;
  Create(d);
  std::string caption, interval;
  // The handler is queued before the dispatch call, because that call returns only after the
  // dialog has closed. The hook reaches the module's dialog since the module runs in the same
  // process.
  th::QueueModal([&](CWnd& dlg) {
    CString c;
    dlg.GetWindowText(c);
    caption = c.str();
    // The controls are addressed by number here: 1003 holds the interval and 1000 the name. The
    // numbers must stay in step with the module's dialog.
    dlg.GetDlgItem(1003)->GetWindowText(c);
    interval = c.str();
    auto* name = qobject_cast<QLineEdit*>(dlg.GetDlgItem(1000)->GetWidget());
    // Three blanks in an empty field still count as no name, so OK is refused with exactly one
    // message box.
    QTest::keyClicks(name, "   ");
    QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg.GetDlgItem(IDOK)->GetWidget()), Qt::LeftButton);
  });
  d.InvokeHelper(kConfigure, DISPATCH_METHOD | DISPATCH_NOTIMEOUT, VT_EMPTY, nullptr,
                 reinterpret_cast<const BYTE*>(VTS_I4), 0L);
  EXPECT_EQ(caption, "Sound Trap Module Configuration");
  EXPECT_EQ(interval, "5");
  ASSERT_EQ(th::MessageBoxes().size(), 1u);
  EXPECT_EQ(th::MessageBoxes()[0].text, "Please Type in a Filename ");
  EXPECT_EQ(th::MessageBoxes()[0].caption, "Sound Trap Error");
}

TEST_F(SondrelModuleTest, AnswersItsInterfaceAndUnloadsWhenReleased) {
  ASSERT_EQ(Register(), S_OK);
  // The test's own handle keeps the library loaded to the end, so canUnload remains a valid
  // pointer even after the object is gone.
  void* lib = dlopen(ORLIX_SONDREL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr);
  auto canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(lib, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_OK);
  {
    COleDispatchDriver d;
    COleException e;
    ASSERT_TRUE(d.CreateDispatch(kProgID, &e)) << ComErrorText(e.m_sc);
    EXPECT_EQ(canUnload(), S_FALSE);
    // The interface id differs from kClsid only in its first group, which ends in BA5 instead of
    // BA6.
    const IID iid = {0xE5772BA5, 0xE476, 0x11CF, {0x88, 0x4D, 0x00, 0xA0, 0x24, 0x7E, 0x54, 0xE3}};
    void* p = nullptr;
    EXPECT_EQ(d.m_lpDispatch->QueryInterface(iid, &p), S_OK);
    // A successful QueryInterface added a reference. Without this Release the object would outlive
    // the block and the last check would see S_FALSE.
    if (p) static_cast<IUnknown*>(p)->Release();
  }
  // Leaving the block destroyed the driver, which released the object, so the module reports
  // itself free again.
  EXPECT_EQ(canUnload(), S_OK);
  dlclose(lib);
}

// The version block travels in the library file, where installers read it
// without loading the library; it says the library registers itself.
TEST(SondrelLibrary, VersionBlockMarksSelfRegistration) {
  // objcopy writes the raw bytes of that one section to its standard output, so the block is read
  // from the file without running any of the library's code.
  const std::string command = std::string("objcopy -O binary --only-section=orlix_version ") + ORLIX_SONDREL_LIBRARY +
                              " /dev/stdout";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string block;
  char buf[512];
  // A read from a pipe may return less than asked for, so the loop runs until it returns 0.
  // Appending by length keeps the zeros that separate the texts.
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) block.append(buf, n);
  pclose(pipe);
  std::vector<std::string> texts;
  // Cuts the block at each zero byte and keeps empty texts, so that names and values stay paired.
  // For "a\0b\0" start moves from 0 to 2 to 4 and gives "a" and "b". A tail without a zero is
  // dropped.
  for (size_t start = 0; start < block.size();) {
    const size_t end = block.find('\0', start);
    if (end == std::string::npos) break;
    texts.push_back(block.substr(start, end - start));
    start = end + 1;
  }
  // Names and values alternate, so an odd count would mean that a name lacks its value or the
  // pairs have slipped.
  ASSERT_EQ(texts.size() % 2, 0u);
  std::map<std::string, std::string> entries;
  for (size_t i = 0; i + 1 < texts.size(); i += 2) entries[texts[i]] = texts[i + 1];
  // For this entry only its presence counts. count does not insert a missing name, while the
  // lookups below would add it with an empty value and then fail their comparison.
  EXPECT_EQ(entries.count("OLESelfRegister"), 1u);
  EXPECT_EQ(entries["InternalName"], "Sondrel");
  EXPECT_EQ(entries["OriginalFilename"], "libsondrel.so");
}
