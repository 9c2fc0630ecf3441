// The COM layer against real peers: a module library loaded with dlopen, a
// local-server program started as a second process, a private bus per test.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <cstring>
#include <string>

#include "../registry/home.h"
#include "framework/framework.h"

namespace {

// Exercises a COM-style automation layer from the client side: activation by program id or class
// id, calls by dispatch id, and what the caller gets when the peer fails. The fixture tests write
// class entries under HKEY_CLASSES_ROOT first, then create a CTestDriver, whose wrappers pass
// typed arguments to InvokeHelper; Failure turns the exceptions of a failed call back into a
// result code to compare. Dispatch ids above 4 mean different things in the module and in the
// server, so TextOf and LongOf take the id from the test. The executable is also its own second
// client: one test starts it with a switch, reads a server pid from its output and watches that
// process end.
const char* const kModuleProgId = "OrlixTest.Module.1";
const char* const kServerProgId = "OrlixTest.Server.1";
const char* const kModuleClsid = "{6B1F0C21-3A5D-4C1E-9A10-527E11428001}";
const char* const kServerClsid = "{7C2D4E10-5B3A-4F61-8E22-0D9A3B7C5E01}";

// The two failures give different marker texts, so a failed comparison shows whether the key
// itself is absent or only its default value.
std::string ReadDefault(const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "(missing)";
  char buf[1024] = {};
  // One byte of the zeroed buffer is held back, so the text stays terminated even when the stored
  // data carries no NUL.
  DWORD size = sizeof buf - 1, type = 0;
  LONG rc = RegQueryValueEx(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS ? std::string(buf) : "(no value)";
}

// The ASSERT needs a void function and leaves only this helper; the calling test goes on after a
// failure here.
void SetDefault(const std::string& key, const std::string& value) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  // The size counts the terminating NUL: "abc" is stored as 4 bytes.
  RegSetValueEx(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                static_cast<DWORD>(value.size() + 1));
  RegCloseKey(h);
}

// A class registered by hand, as a broken installation would leave it.
void RegisterClass(const std::string& progId, const std::string& clsid, const char* serverKey,
                   const std::string& path) {
  // The two entries form a chain: the program id leads to the class id, and the class id leads to
  // the path under the given server key.
  SetDefault(progId + "\\CLSID", clsid);
  SetDefault("CLSID\\" + clsid + "\\" + serverKey, path);
}

// Gives the exit code, or -1 when the program did not start, ran longer than 20 seconds or
// crashed. The tests expect codes from 0 to 3, so -1 cannot be taken for one of them.
int RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProgram(program);
  p.setArguments(args);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start();
  if (!p.waitForFinished(20000)) return -1;
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A zombie counts as gone: an ended child keeps its /proc entry until its parent reaps it, and
// waiting for the entry to vanish could then take forever.
bool ProcessGone(long pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  QByteArray text = stat.readAll();
  // The command name sits in parentheses and may contain some itself, so the search runs from the
  // end. In "12 (a) b) S 1" the last ')' is followed by a space and then the state letter, hence
  // the offset of 2.
  int close = text.lastIndexOf(')');
  return close < 0 || close + 2 >= text.size() || text[close + 2] == 'Z';
}

// Polls instead of blocking, and runs Qt events between polls so that timers and bus traffic of
// this process keep moving. The condition is tested before the clock, so one that already holds
// succeeds even with a limit of 0.
bool WaitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    usleep(10000);
  }
  return true;
}

// The trap module contract and the test members, by dispatch id only.
class CTestDriver : public COleDispatchDriver {
 public:
  // The flags let a caller add DISPATCH_NOTIMEOUT. The tests count on the peer taking time over
  // some values: 1500 outlasts a 500 ms limit in the server, and -500 keeps a module call open
  // past a 100 ms timer.
  void Configure(long value, WORD extraFlags = 0) {
    static const BYTE params[] = VTS_I4;
    InvokeHelper(1, DISPATCH_METHOD | extraFlags, VT_EMPTY, nullptr, params, value);
  }
  BOOL bIsActive() {
    BOOL r = FALSE;
    InvokeHelper(2, DISPATCH_METHOD, VT_BOOL, &r, nullptr);
    return r;
  }
  BOOL Trap(LPCTSTR a, LPCTSTR b, LPCTSTR c) {
    // The adjacent literals join into one byte string with one byte per argument. InvokeHelper
    // reads its variable arguments by it, so its length and order must match what is passed after
    // it.
    static const BYTE params[] = VTS_BSTR VTS_BSTR VTS_BSTR;
    BOOL r = FALSE;
    InvokeHelper(3, DISPATCH_METHOD, VT_BOOL, &r, params, a, b, c);
    return r;
  }
  CString Echo(LPCTSTR text) {
    static const BYTE params[] = VTS_BSTR;
    CString r;
    InvokeHelper(4, DISPATCH_METHOD, VT_BSTR, &r, params, text);
    return r;
  }
  // Serves the members without parameters whose id depends on the peer: the state text is 8 in the
  // module and 6 in the server.
  CString TextOf(DISPID id) {
    CString r;
    InvokeHelper(id, DISPATCH_METHOD, VT_BSTR, &r, nullptr);
    return r;
  }
  long LongOf(DISPID id) {
    long r = 0;
    InvokeHelper(id, DISPATCH_METHOD, VT_I4, &r, nullptr);
    return r;
  }
  CString TextOfLong(DISPID id, long v) {
    static const BYTE params[] = VTS_I4;
    CString r;
    InvokeHelper(id, DISPATCH_METHOD, VT_BSTR, &r, params, v);
    return r;
  }
};

// Runs a call and gives the result code it failed with (S_OK when it did not).
template <typename F>
HRESULT Failure(F&& call) {
  // The exceptions arrive as pointers, so the code is copied out before Delete frees the object.
  // Exceptions of other types pass through and fail the test.
  try {
    call();
  } catch (COleException* e) {
    HRESULT hr = e->m_sc;
    e->Delete();
    return hr;
  } catch (COleDispatchException* e) {
    HRESULT hr = e->m_scError;
    e->Delete();
    return hr;
  }
  return S_OK;
}

// Gives the 255 byte values from 1 to 255. Zero is left out because the wrappers take C strings,
// which would end there; the bytes above 127 do not form valid UTF-8 here, so a text conversion on
// the way would show.
std::string AllBytes() {
  std::string s;
  for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

// The home member is constructed before SetUp and destroyed after TearDown, so it outlives the
// layer's initialisation and shutdown in each test.
class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test talks over a bus of its own: the layer starts a private one.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Some tests set this variable in their own body, and it would otherwise last for the rest of
    // the process and shorten the calls of later tests.
    unsetenv("ORLIX_COM_TIMEOUT");
    CoSetCallTimeout(0);
    ASSERT_TRUE(AfxOleInit());
  }
  void TearDown() override { OleUninitialize(); }

  void RegisterModule() {
    ASSERT_EQ(RunTool(ORLIX_REGSVR, {ORLIX_TEST_MODULE}), 0);
    // The tool wrote the entries from another process, so this process resets its registry state
    // before it looks for them.
    orlix::RegistryReset();
  }
  void RegisterServer(const char* program = ORLIX_TEST_SERVER) {
    // Compares the text, not the pointers. A different program is not asked to register itself;
    // its entries are written directly.
    if (std::string(program) == ORLIX_TEST_SERVER) {
      // Started by hand, the server registers itself and ends.
      ASSERT_EQ(RunTool(program, {}), 0);
      orlix::RegistryReset();
    } else {
      // Written from within this process, so no reset follows, unlike after an outside
      // registration.
      RegisterClass(kServerProgId, kServerClsid, "LocalServer32", program);
    }
  }

  TempHome home_;
};

// ---------------------------------------------------------------- basics

TEST(ComBasics, GuidTextRoundTripsAndRejectsMalformedText) {
  GUID g{};
  ASSERT_EQ(CLSIDFromString("{e5772ba6-E476-11cf-884D-00A0247E54E3}", &g), S_OK);
  // 38 characters and the terminating NUL. The returned count includes the NUL, so 39 fits
  // exactly, while a size of 38 gives 0.
  char text[39];
  EXPECT_EQ(StringFromGUID2(g, text, sizeof text), 39);
  EXPECT_STREQ(text, "{E5772BA6-E476-11CF-884D-00A0247E54E3}");
  EXPECT_EQ(StringFromGUID2(g, text, 38), 0);
  // In order: empty, no braces, one digit short, a digit that is not hexadecimal, a wrong
  // separator, and text after the closing brace.
  for (const char* bad : {"", "E5772BA6-E476-11CF-884D-00A0247E54E3", "{E5772BA6-E476-11CF-884D-00A0247E54E}",
                          "{E5772BA6-E476-11CF-884D-00A0247E54EG}", "{E5772BA6+E476-11CF-884D-00A0247E54E3}",
                          "{E5772BA6-E476-11CF-884D-00A0247E54E3}x"}) {
    EXPECT_EQ(CLSIDFromString(bad, &g), CO_E_CLASSSTRING) << bad;
    // A failed parse must also clear the output. On the first pass it still holds the valid id
    // from above, so a parser that leaves it alone is caught.
    EXPECT_EQ(g, GUID_NULL);
  }
}

TEST(ComBasics, AutomationStringsCarryEveryByte) {
  // The explicit length of 3 keeps the NUL inside "a\0b"; without it the string would stop after
  // "a". With the 255 other bytes the total is 258.
  const std::string bytes = std::string("a\0b", 3) + AllBytes();
  BSTR b = SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
  ASSERT_NE(b, nullptr);
  // The length comes from the one stored with the string, not from a search for NUL, which would
  // give 1.
  EXPECT_EQ(SysStringByteLen(b), bytes.size());
  EXPECT_EQ(std::string(b, SysStringByteLen(b)), bytes);
  EXPECT_EQ(b[bytes.size()], '\0');
  VARIANT v, copy;
  VariantInit(&v);
  VariantInit(&copy);
  v.vt = VT_BSTR;
  // From here the variant owns the string, so clearing it frees the string and no separate
  // SysFreeString may follow.
  v.bstrVal = b;
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  // The copy must have a buffer of its own, or the two clears below would free the same string
  // twice.
  EXPECT_NE(copy.bstrVal, b);
  EXPECT_EQ(std::string(copy.bstrVal, SysStringByteLen(copy.bstrVal)), bytes);
  VariantClear(&v);
  VariantClear(&copy);
  EXPECT_EQ(v.vt, VT_EMPTY);
  // A null BSTR stands for an empty string: its length is 0 and freeing it does nothing.
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(ComBasics, VariantConversions) {
  // The text is used only for VT_BSTR inputs and the number for the others; the expected value is
  // compared only when the conversion succeeds.
  struct Case {
    VARTYPE from;
    LONG value;
    const char* text;
    VARTYPE to;
    HRESULT hr;
    LONG expect;
  };
  // Automation's true is -1, so 7 becomes -1 as a boolean and true becomes -1 as a number. Text
  // must be a number as a whole, so "4x" and "" are mismatches, and 70000 is above the 16-bit
  // limit of 32767.
  const Case cases[] = {
      {VT_BOOL, -1, nullptr, VT_I4, S_OK, -1},         {VT_I4, 7, nullptr, VT_BOOL, S_OK, -1},
      {VT_BSTR, 0, "42", VT_I4, S_OK, 42},             {VT_BSTR, 0, "4x", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {VT_BSTR, 0, "", VT_I4, DISP_E_TYPEMISMATCH, 0}, {VT_BSTR, 0, "1", VT_BOOL, DISP_E_TYPEMISMATCH, 0},
      {VT_I4, 70000, nullptr, VT_I2, DISP_E_OVERFLOW, 0}, {VT_EMPTY, 0, nullptr, VT_BOOL, DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    VARIANT in, out;
    VariantInit(&in);
    VariantInit(&out);
    in.vt = c.from;
    if (c.from == VT_BSTR) in.bstrVal = SysAllocString(c.text);
    else if (c.from == VT_BOOL) in.boolVal = static_cast<VARIANT_BOOL>(c.value);
    else in.lVal = c.value;
    EXPECT_EQ(VariantChangeType(&out, &in, 0, c.to), c.hr) << c.from << "->" << c.to;
    if (c.hr == S_OK) {
      EXPECT_EQ(out.vt, c.to);
      // Reads the union member that belongs to the target type; a boolean fills only 16 bits, so
      // reading it through lVal could pick up unrelated bytes.
      EXPECT_EQ(c.to == VT_BOOL ? out.boolVal : out.lVal, c.expect);
    }
    VariantClear(&in);
    VariantClear(&out);
  }
}

TEST(ComBasics, CommandLineSwitchesOfAnAutomationStart) {
  // A switch needs a leading '-' or '/', ignores case and must match as a whole word, so
  // "-Embeddings" does not count. It may also follow another switch, as in the last case.
  struct Case {
    const char* line;
    BOOL embedded, automated;
  } cases[] = {
      {"-Embedding", TRUE, FALSE},  {"/Embedding", TRUE, FALSE},  {"/embedding", TRUE, FALSE},
      {"-Automation", FALSE, TRUE}, {"/AUTOMATION", FALSE, TRUE}, {"Embedding", FALSE, FALSE},
      {"-Embeddings", FALSE, FALSE}, {"", FALSE, FALSE},           {"/Register -Embedding", TRUE, FALSE},
  };
  for (const Case& c : cases) {
    // A new application and a new info object for each line keep a flag set by one case from
    // showing up in the next.
    CWinApp app("switches");
    AfxSetCommandLine(&app, c.line);
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ(info.m_bRunEmbedded, c.embedded) << c.line;
    EXPECT_EQ(info.m_bRunAutomated, c.automated) << c.line;
  }
}

// ---------------------------------------------------------------- in-process

TEST_F(ComTest, CreationFailuresGiveResultsNotCrashes) {
  // Not registered, a library that does not exist, a library without the exports,
  // a program that does not exist, a malformed stored class id.
  RegisterClass("OrlixTest.Missing.1", "{00000000-0000-0000-0000-0000000000A1}", "InprocServer32",
                "/nonexistent/libmissing.so");
  // This library can be loaded, so the failure comes one step later than for the missing file and
  // has its own code.
  RegisterClass("OrlixTest.NoExports.1", "{00000000-0000-0000-0000-0000000000A2}", "InprocServer32",
                ORLIX_NO_EXPORTS);
  RegisterClass("OrlixTest.NoProgram.1", "{00000000-0000-0000-0000-0000000000A3}", "LocalServer32",
                "/nonexistent/orlix-server");
  // This program starts without error and ends at once without ever offering an object, so the
  // failure shows only while waiting for the server. The time limit below checks that the wait
  // stays short.
  RegisterClass("OrlixTest.NotAServer.1", "{00000000-0000-0000-0000-0000000000A4}", "LocalServer32", "/bin/true");
  SetDefault("OrlixTest.Malformed.1\\CLSID", "{not a class id}");
  struct Case {
    const char* progId;
    HRESULT hr;
  } cases[] = {
      {"OrlixTest.Unknown.1", REGDB_E_CLASSNOTREG},   {"OrlixTest.Missing.1", CO_E_DLLNOTFOUND},
      {"OrlixTest.NoExports.1", CO_E_ERRORINDLL},     {"OrlixTest.NoProgram.1", CO_E_SERVER_EXEC_FAILURE},
      {"OrlixTest.Malformed.1", CO_E_CLASSSTRING},    {"", CO_E_CLASSSTRING},
      {"OrlixTest.NotAServer.1", CO_E_SERVER_EXEC_FAILURE},
  };
  for (const Case& c : cases) {
    CTestDriver d;
    // With an exception object passed in, the failure is stored there and FALSE comes back, so no
    // Failure wrapper is needed.
    COleException e;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(d.CreateDispatch(c.progId, &e)) << c.progId;
    EXPECT_EQ(e.m_sc, c.hr) << c.progId << ": " << ComErrorText(e.m_sc);
    EXPECT_EQ(d.m_lpDispatch, nullptr);
    EXPECT_LT(t.elapsed(), 5000) << c.progId;
    // A driver without an object must report E_POINTER on a call instead of following its null
    // pointer.
    EXPECT_EQ(Failure([&] { d.bIsActive(); }), E_POINTER);
  }
}

TEST_F(ComTest, RegistrationToolWritesTheFiveEntriesAndRemovesThem) {
  RegisterModule();
  // The registered path is absolute with links resolved, so the expected text has to be resolved
  // the same way before comparing.
  char real[PATH_MAX];
  ASSERT_NE(realpath(ORLIX_TEST_MODULE, real), nullptr);
  const std::string clsidKey = std::string("CLSID\\") + kModuleClsid;
  EXPECT_EQ(ReadDefault(kModuleProgId), kModuleProgId);
  EXPECT_EQ(ReadDefault(std::string(kModuleProgId) + "\\CLSID"), kModuleClsid);
  EXPECT_EQ(ReadDefault(clsidKey), kModuleProgId);
  EXPECT_EQ(ReadDefault(clsidKey + "\\ProgID"), kModuleProgId);
  EXPECT_EQ(ReadDefault(clsidKey + "\\InProcServer32"), real);

  EXPECT_EQ(RunTool(ORLIX_REGSVR, {"-u", ORLIX_TEST_MODULE}), 0);
  orlix::RegistryReset();
  EXPECT_EQ(ReadDefault(kModuleProgId), "(missing)");
  EXPECT_EQ(ReadDefault(clsidKey), "(missing)");
  // The tool's own failures.
  EXPECT_EQ(RunTool(ORLIX_REGSVR, {}), 1);
  // The exit codes tell the stages apart: 1 for no library named, 2 for one that cannot be loaded,
  // 3 for one that loads but lacks the exports.
  EXPECT_EQ(RunTool(ORLIX_REGSVR, {"/nonexistent/lib.so"}), 2);
  EXPECT_EQ(RunTool(ORLIX_REGSVR, {ORLIX_NO_EXPORTS}), 3);
}

TEST_F(ComTest, InProcessModuleAnswersByDispatchIdWithItsOwnState) {
  RegisterModule();
  // The program's own tables and window, as the console's would be.
  static const ResourceTable programTable = [] {
    ResourceTable t;
    t.name = "program";
    // Id 1 exists in both the module and the program and id 2 only here, so the text that comes
    // back shows which table answered.
    t.strings = {{1, "string 1 of the program"}, {2, "string 2 of the program"}};
    return t;
  }();
  AfxRegisterResources(programTable);
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, "Health Alerts", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));

  {
    CTestDriver d;
    ASSERT_TRUE(d.CreateDispatch(kModuleProgId));
    // RTLD_NOLOAD gives a handle only if the library is already in memory. A handle also adds a
    // reference, so it is closed again; otherwise the unload check at the end could not pass.
    void* loaded = dlopen(ORLIX_TEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    if (loaded) dlclose(loaded);
    EXPECT_TRUE(d.bIsActive());
    const std::string bytes = AllBytes();
    EXPECT_TRUE(d.Trap(bytes.c_str(), "", ""));
    const long hwnd = static_cast<long>(NumberFromHandle(window.GetSafeHwnd()));
    d.Configure(hwnd);
    // The state text joins the three Trap arguments with '|' and adds '#' and the configured
    // number, so two empty arguments leave "||" before it.
    EXPECT_EQ(std::string(d.TextOf(8)), bytes + "||#" + std::to_string(hwnd));
    EXPECT_EQ(std::string(d.Echo(bytes.c_str())), bytes);
    // The module finds its own string 1 first, and never the program's others.
    EXPECT_EQ(std::string(d.TextOfLong(5, 1)), "string 1 of the module");
    // The module has no string 2 of its own, so the lookup made inside it goes on to the program's
    // table.
    EXPECT_EQ(std::string(d.TextOfLong(5, 2)), "string 2 of the program");
    // Once the call has returned, the program must find its own string 1 again; the module's state
    // may apply only during the call.
    EXPECT_STREQ(AfxFindString(1), "string 1 of the program");
    EXPECT_EQ(std::string(d.TextOf(6)), "TestModule");
    EXPECT_EQ(d.LongOf(9), 1);
    // The window handle the program passes names the same window in the module.
    EXPECT_EQ(std::string(d.TextOfLong(7, hwnd)), "Health Alerts");
    // The module's window handles its messages in the module's state, even
    // when the program's code sends them.
    const HWND moduleWnd = HandleFromNumber<HWND>(static_cast<std::uintptr_t>(d.LongOf(10)));
    EXPECT_EQ(::SendMessage(moduleWnd, WM_USER + 1, 1, 0), 1);
    EXPECT_STREQ(AfxFindString(1), "string 1 of the program");
    // A second object of the same library: the library's application starts once.
    CTestDriver second;
    // Created from the class id text this time, which skips the program id entry. Member 9 must
    // still give 1.
    ASSERT_TRUE(second.CreateDispatch(kModuleClsid));
    EXPECT_EQ(second.LongOf(9), 1);
  }
  // With the last object released the library may unload, and it does.
  EXPECT_EQ(dlopen(ORLIX_TEST_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_STREQ(AfxFindString(1), "string 1 of the program");
  window.DestroyWindow();
}

TEST_F(ComTest, InProcessCallInANestedLoopRefusesReentry) {
  RegisterModule();
  CTestDriver d, other;
  ASSERT_TRUE(d.CreateDispatch(kModuleProgId));
  ASSERT_TRUE(other.CreateDispatch(kModuleProgId));
  // Both start with the opposite of the expected result, so the test fails if the timer never
  // fires inside the call.
  HRESULT same = S_OK, second = E_FAIL;
  QTimer::singleShot(100, [&] {
    same = Failure([&] { d.Trap("again", "", ""); });
    second = Failure([&] { other.Trap("other", "", ""); });
  });
  // The module runs an event loop inside this call, so the 100 ms timer fires on the same thread
  // while the object is still busy.
  d.Configure(-500);
  EXPECT_EQ(same, RPC_E_CALL_REJECTED);
  EXPECT_EQ(second, S_OK);
  // The refusal must not leave the object marked as busy once the outer call is over.
  EXPECT_TRUE(d.Trap("after", "", ""));
}

TEST_F(ComTest, DispatchRefusesWrongCallsWithoutCrashing) {
  RegisterModule();
  CTestDriver d;
  ASSERT_TRUE(d.CreateDispatch(kModuleProgId));
  // Borrowed, not owned: the driver keeps the reference and releases it.
  IDispatch* disp = d.m_lpDispatch;
  // Calls Invoke directly, past the argument handling of InvokeHelper. The variants belong to the
  // caller even when the call fails, so the lambda clears them after each call.
  auto invoke = [&](DISPID id, std::vector<VARIANT> args, UINT named = 0) {
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS p{args.empty() ? nullptr : args.data(), named ? &put : nullptr, static_cast<UINT>(args.size()), named};
    VARIANT r;
    VariantInit(&r);
    UINT argErr = 99;
    HRESULT hr = disp->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, &argErr);
    VariantClear(&r);
    for (VARIANT& v : args) VariantClear(&v);
    return hr;
  };
  auto i4 = [](LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
  };
  auto str = [](const char* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
  };
  EXPECT_EQ(invoke(0, {}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(invoke(99, {}), DISP_E_MEMBERNOTFOUND);
  // 0x10001 is 65537, whose low 16 bits are 1. An id cut to 16 bits would reach member 1 instead
  // of being refused.
  EXPECT_EQ(invoke(0x10001, {}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(invoke(2, {i4(1)}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(invoke(3, {str("a")}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(invoke(1, {str("twelve")}), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(invoke(1, {str("12")}), S_OK);
  EXPECT_EQ(invoke(1, {i4(1)}, 1), DISP_E_NONAMEDARGS);
  // Automation passes arguments last first, so the number 5 is the first parameter and is
  // converted to text. With the 12 set two calls earlier the state reads "5|b|c#12"; the refused
  // call in between changed nothing.
  EXPECT_EQ(invoke(3, {str("c"), str("b"), i4(5)}), S_OK);
  EXPECT_EQ(std::string(d.TextOf(8)), "5|b|c#12");
  DISPID id = 0;
  // Written in lower case on purpose: names are matched without regard to case.
  LPOLESTR names[] = {const_cast<char*>("trap")};
  EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 3);
  LPOLESTR unknown[] = {const_cast<char*>("Nothing")};
  EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

// ---------------------------------------------------------------- local server

TEST_F(ComTest, LocalServerRunsOneProcessPerObjectAndEndsWithIt) {
  RegisterServer();
  EXPECT_EQ(ReadDefault(std::string("CLSID\\") + kServerClsid + "\\LocalServer32"),
            std::string(realpath(ORLIX_TEST_SERVER, nullptr)));
  EXPECT_EQ(ReadDefault(kServerProgId), "OrlixTestServer");
  long pid1 = 0, pid2 = 0;
  {
    CTestDriver a, b;
    ASSERT_TRUE(a.CreateDispatch(kServerProgId));
    ASSERT_TRUE(b.CreateDispatch(kServerProgId));
    // Member 5 of the server gives its own process id, which must differ between the two objects
    // and from this process.
    pid1 = a.LongOf(5);
    pid2 = b.LongOf(5);
    EXPECT_NE(pid1, pid2);
    EXPECT_NE(pid1, static_cast<long>(getpid()));
    EXPECT_EQ(CoGetServerProcessId(a.m_lpDispatch), pid1);
    EXPECT_TRUE(a.bIsActive());
    const std::string bytes = AllBytes();
    EXPECT_TRUE(a.Trap(bytes.c_str(), "", ""));
    // In the server the number after '#' goes up with Trap: one call gives 1 here, while the other
    // object still shows 0 and no text, so the two share no state.
    EXPECT_EQ(std::string(a.TextOf(6)), bytes + "||#1");
    EXPECT_EQ(std::string(b.TextOf(6)), "#0");
    EXPECT_EQ(std::string(a.Echo(bytes.c_str())), bytes);
    a.ReleaseDispatch();
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(pid1); }, 5000));
    // Releasing one object must end only its own process.
    EXPECT_FALSE(ProcessGone(pid2));
  }
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(pid2); }, 5000));
}

TEST_F(ComTest, KilledServerFailsTheNextCallPromptly) {
  RegisterServer();
  CTestDriver d, other;
  ASSERT_TRUE(d.CreateDispatch(kServerProgId));
  ASSERT_TRUE(other.CreateDispatch(kServerProgId));
  const long pid = d.LongOf(5);
  ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
  // Waits for the process to be gone, so the next call meets a lost peer rather than racing with
  // the signal.
  ASSERT_TRUE(WaitUntil([&] { return ProcessGone(pid); }, 5000));
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(Failure([&] { d.Trap("after", "", ""); }), RPC_E_DISCONNECTED);
  // A repeated call must fail the same way, and the shared limit below leaves no room for waiting
  // on a reply that cannot come.
  EXPECT_EQ(Failure([&] { d.bIsActive(); }), RPC_E_DISCONNECTED);
  EXPECT_LT(t.elapsed(), 3000);
  // The other module's process is untouched.
  EXPECT_TRUE(other.Trap("still", "", ""));
}

TEST_F(ComTest, KilledServerMidCallFailsThatCall) {
  RegisterServer();
  CTestDriver d;
  ASSERT_TRUE(d.CreateDispatch(kServerProgId));
  const long pid = d.LongOf(5);
  // Fires during the call, because the client runs its event loop while it waits for the reply.
  QTimer::singleShot(300, [&] { kill(static_cast<pid_t>(pid), SIGKILL); });
  QElapsedTimer t;
  t.start();
  // The server would be busy for far longer than the limit below and the timeout is switched off,
  // so only noticing the lost connection can end this call in time.
  EXPECT_EQ(Failure([&] { d.Configure(20000, DISPATCH_NOTIMEOUT); }), RPC_E_DISCONNECTED);
  EXPECT_LT(t.elapsed(), 5000);
}

TEST_F(ComTest, StoppedServerIsGivenUpAfterTheTimeout) {
  setenv("ORLIX_COM_TIMEOUT", "700", 1);
  RegisterServer();
  CTestDriver d;
  ASSERT_TRUE(d.CreateDispatch(kServerProgId));
  const long pid = d.LongOf(5);
  // A stopped process is still alive and keeps its connection open, so nothing reports a loss and
  // only the timeout can end the call.
  ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGSTOP), 0);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(Failure([&] { d.Trap("stopped", "", ""); }), RPC_E_TIMEOUT);
  // The limit is 700 ms; 100 ms of slack covers timer rounding, while an early failure for another
  // reason would fall below it.
  EXPECT_GE(t.elapsed(), 600);
  EXPECT_LT(t.elapsed(), 5000);
  // A stopped process cannot react to the release of its object, so it is killed here; SIGKILL
  // also works on a stopped process.
  kill(static_cast<pid_t>(pid), SIGKILL);
  kill(static_cast<pid_t>(pid), SIGCONT);
}

TEST_F(ComTest, CallWithoutTimeoutWaitsAndTheWaitRefusesReentry) {
  setenv("ORLIX_COM_TIMEOUT", "500", 1);
  RegisterServer();
  CTestDriver d;
  ASSERT_TRUE(d.CreateDispatch(kServerProgId));
  EXPECT_EQ(Failure([&] { d.Configure(1500); }), RPC_E_TIMEOUT);
  // The first server may still be busy with the call that was given up, so the second half uses an
  // object in a process of its own.
  CTestDriver fresh;
  ASSERT_TRUE(fresh.CreateDispatch(kServerProgId));
  // While the call waits the loop runs: timers fire, and a second call to the
  // same object is refused instead of entering it.
  int ticks = 0;
  HRESULT reentry = S_OK;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // True once, on the third tick at about 300 ms, well inside the 1500 ms call. The counter
    // moves before the call is made, so a nested tick cannot start it again.
    if (ticks++ == 2) reentry = Failure([&] { fresh.Trap("re-entered", "", ""); });
  });
  timer.start(100);
  EXPECT_EQ(Failure([&] { fresh.Configure(1500, DISPATCH_NOTIMEOUT); }), S_OK);
  timer.stop();
  // About 15 ticks fit into 1500 ms; asking for 5 leaves room for a slow machine and still shows
  // that the loop ran.
  EXPECT_GE(ticks, 5);
  EXPECT_EQ(reentry, RPC_E_CALL_REJECTED);
  // A count of 0 shows that the refused Trap never reached the server.
  EXPECT_EQ(std::string(fresh.TextOf(6)), "#0");
}

TEST_F(ComTest, MalformedRepliesAreRefused) {
  setenv("ORLIX_COM_TIMEOUT", "1500", 1);
  // Registered under the normal server's ids, so the client activates it in the usual way and only
  // the replies differ.
  RegisterClass(kServerProgId, kServerClsid, "LocalServer32", ORLIX_ROGUE_SERVER);
  CTestDriver d;
  ASSERT_TRUE(d.CreateDispatch(kServerProgId));
  struct Case {
    DISPID id;
    HRESULT hr;
  } cases[] = {
      {1, RPC_E_INVALID_DATA},  // wrong reply signature
      {2, RPC_E_INVALID_DATA},  // two results
      {3, RPC_E_INVALID_DATA},  // a text result, not an 8-bit string
      {4, RPC_E_INVALID_DATA},  // the answer came from another connection
      {5, RPC_E_SERVERFAULT},
      {7, RPC_E_INVALID_DATA},
      {6, S_OK},
  };
  for (const Case& c : cases) {
    BOOL r = FALSE;
    // One object serves all the cases, and the valid reply comes last, so it also shows that six
    // bad replies did not break the connection.
    EXPECT_EQ(Failure([&] { d.InvokeHelper(c.id, DISPATCH_METHOD, VT_BOOL, &r, nullptr); }), c.hr) << c.id;
  }
}

TEST_F(ComTest, ServerRefusesWrongCallsAndShowsItsObjectOnTheBus) {
  RegisterServer();
  CTestDriver d;
  ASSERT_TRUE(d.CreateDispatch(kServerProgId));
  const long pid = d.LongOf(5);
  const QString address = QString::fromUtf8(CoGetBusAddress());
  ASSERT_FALSE(address.isEmpty());
  // A connection of its own makes these calls come from a plain bus peer, past the checks of the
  // client layer.
  QDBusConnection bus = QDBusConnection::connectToBus(address, "test-peer");
  ASSERT_TRUE(bus.isConnected());
  QString server;
  // Server names share a prefix, so the right one is found by asking the bus which process owns
  // each.
  for (const QString& name : bus.interface()->registeredServiceNames().value())
    if (name.startsWith("org.orlix.Com.Server.") &&
        bus.interface()->servicePid(name).value() == static_cast<uint>(pid))
      server = name;
  ASSERT_FALSE(server.isEmpty());
  const QString path = "/org/orlix/com/object/1";
  auto call = [&](const QString& member, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(server, path, "org.orlix.Com.Dispatch", member);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, 5000);
  };
  // A normal reply carries the result code as its first value. An error reply gives 1, which
  // equals none of the expected codes.
  auto hrOf = [](const QDBusMessage& r) { return r.type() == QDBusMessage::ReplyMessage ? r.arguments().value(0).toInt() : 1; };
  // Arguments of the wrong shape give a D-Bus error, while a well-formed call with a wrong member,
  // count or value gives a normal reply that holds a result code.
  EXPECT_EQ(call("Invoke", {QString("wrong")}).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_EQ(call("Invoke", {3, QVariant::fromValue<quint16>(1)}).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_EQ(hrOf(call("Invoke", {99, QVariant::fromValue<quint16>(DISPATCH_METHOD), QVariantList{}})), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(hrOf(call("Invoke", {3, QVariant::fromValue<quint16>(DISPATCH_METHOD), QVariantList{QByteArray("one")}})), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(hrOf(call("Invoke", {1, QVariant::fromValue<quint16>(DISPATCH_METHOD), QVariantList{QByteArray("x")}})), DISP_E_TYPEMISMATCH);
  // Member 2 is called without arguments elsewhere, yet the answer names the type: a value that
  // cannot become a variant is refused before the arguments are counted.
  EXPECT_EQ(hrOf(call("Invoke", {2, QVariant::fromValue<quint16>(DISPATCH_METHOD), QVariantList{2.5}})), DISP_E_BADVARTYPE);
  EXPECT_EQ(call("Nothing", {}).errorName(), "org.freedesktop.DBus.Error.UnknownMethod");
  QDBusMessage missing = QDBusMessage::createMethodCall(server, "/org/orlix/com/object/77", "org.orlix.Com.Dispatch", "Invoke");
  missing.setArguments({2, QVariant::fromValue<quint16>(1), QVariantList{}});
  EXPECT_EQ(bus.call(missing, QDBus::Block, 5000).errorName(), "org.freedesktop.DBus.Error.UnknownObject");
  // The server still serves its client.
  EXPECT_TRUE(d.Trap("fine", "", ""));

  // As an administrator inspects it.
  QProcess busctl;
  busctl.start("busctl", {"--address=" + address, "introspect", server, path});
  ASSERT_TRUE(busctl.waitForFinished(10000));
  // Error output is included so that a failure of busctl itself shows in the test message.
  const QString out = QString::fromUtf8(busctl.readAllStandardOutput() + busctl.readAllStandardError());
  EXPECT_TRUE(out.contains("org.orlix.Com.Dispatch")) << out.toStdString();
  EXPECT_TRUE(out.contains(".Invoke")) << out.toStdString();
  busctl.start("busctl", {"--address=" + address, "tree", server});
  ASSERT_TRUE(busctl.waitForFinished(10000));
  EXPECT_TRUE(QString::fromUtf8(busctl.readAllStandardOutput()).contains(path));
  QDBusConnection::disconnectFromBus("test-peer");
}

TEST_F(ComTest, UsesTheSessionBusTheEnvironmentNames) {
  QProcess daemon;
  // The daemon prints its address on standard output once it is ready, so the first line serves
  // both as the address and as the signal to go on.
  daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  ASSERT_TRUE(daemon.waitForReadyRead(5000));
  const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
  // Must be set before the layer first needs a bus; SetUp has cleared it, and without it a private
  // bus would be used.
  setenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8().constData(), 1);
  RegisterServer();
  {
    CTestDriver d;
    ASSERT_TRUE(d.CreateDispatch(kServerProgId));
    EXPECT_EQ(QString::fromUtf8(CoGetBusAddress()), address);
    EXPECT_TRUE(d.bIsActive());
  }
  daemon.terminate();
  daemon.waitForFinished(3000);
}

// While a call runs a nested loop in the server (a modal dialog), the server
// still answers other calls, and refuses those that would enter the same object.
TEST_F(ComTest, ServerAnswersWhileACallRunsANestedLoop) {
  RegisterServer();
  CTestDriver d;
  ASSERT_TRUE(d.CreateDispatch(kServerProgId));
  const long pid = d.LongOf(5);
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(CoGetBusAddress()), "nested-peer");
  QString server;
  for (const QString& name : bus.interface()->registeredServiceNames().value())
    if (name.startsWith("org.orlix.Com.Server.") && bus.interface()->servicePid(name).value() == static_cast<uint>(pid))
      server = name;
  ASSERT_FALSE(server.isEmpty());
  // Stays at -1 unless the expected refusal arrives, and then the lower bound below fails.
  qint64 answeredAfter = -1;
  QElapsedTimer t;
  QTimer::singleShot(300, [&] {
    QDBusMessage m = QDBusMessage::createMethodCall(server, "/org/orlix/com/object/1", "org.orlix.Com.Dispatch", "Invoke");
    m.setArguments({5, QVariant::fromValue<quint16>(DISPATCH_METHOD), QVariantList{}});
    // This blocks the client, which is itself waiting in Configure, so the answer depends on the
    // server alone.
    QDBusMessage r = bus.call(m, QDBus::Block, 1000);
    // Answered at once, and refused: the object is inside a call.
    if (r.type() == QDBusMessage::ReplyMessage && r.arguments().value(0).toInt() == RPC_E_CALL_REJECTED)
      answeredAfter = t.elapsed();
  });
  t.start();
  d.Configure(-1500, DISPATCH_NOTIMEOUT);
  EXPECT_GE(answeredAfter, 250);
  // The outer call lasts 1500 ms, so an answer before 1400 came while it was still running. The
  // lower bound is 250 because the clock starts just after the 300 ms timer is set.
  EXPECT_LT(answeredAfter, 1400);
  QDBusConnection::disconnectFromBus("nested-peer");
}

// A client that goes without releasing its object, and a bus that goes: the
// server process ends either way.
TEST_F(ComTest, ServerEndsWhenItsClientOrItsBusVanishes) {
  RegisterServer();
  for (bool killBus : {false, true}) {
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QByteArray address = daemon.readLine().trimmed();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Goes into the child's environment only; this process keeps its own setting.
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {killBus ? "--create-and-wait" : "--create-and-vanish"});
    ASSERT_TRUE(child.waitForReadyRead(10000));
    // The pid belongs to the server that the child started, not to the child, and the server is
    // what has to end.
    const long pid = child.readLine().trimmed().toLong();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(ProcessGone(pid));
    if (killBus) daemon.kill();
    else ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(pid); }, 5000)) << (killBus ? "bus gone" : "client gone");
    // In the bus case the child is still asleep and must be ended; in the other it has already
    // exited and this does nothing.
    child.kill();
    child.waitForFinished(2000);
    daemon.kill();
    daemon.waitForFinished(2000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--create-and-vanish") == 0 || std::strcmp(argv[1], "--create-and-wait") == 0)) {
    // The client of ServerEndsWhenItsClientOrItsBusVanishes.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    AfxEnsureQtApplication();
    AfxOleInit();
    CTestDriver d;
    // Nothing is printed on failure, so the waiting test fails at its read instead of taking a
    // wrong pid.
    if (!d.CreateDispatch(kServerProgId)) return 2;
    std::printf("%ld\n", d.LongOf(5));
    // Standard output is a pipe here and therefore buffered, and _exit does not flush it; without
    // this line the pid would be lost.
    std::fflush(stdout);
    // _exit skips the destructors, so the object is never released and the server sees its client
    // disappear.
    if (std::strcmp(argv[1], "--create-and-vanish") == 0) _exit(0);
    // Keeps the client and its reference alive while the test kills the bus, but no longer than 30
    // seconds if the test never ends it.
    sleep(30);
    _exit(0);
  }
  ::testing::GTEST_FLAG(catch_exceptions) = true;
  ::testing::InitGoogleTest(&argc, argv);
  // Lets the tests run without a display, but keeps a platform that the caller has chosen. It must
  // come before the application object, which reads it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  AfxEnsureQtApplication();
  return RUN_ALL_TESTS();
}
