// The relay as the console meets it: the real program, registered by its own
// start, created by ProgID through the COM layer on a private bus, relaying to
// a real dde_peer process.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>

#include <string>
#include <vector>

#include "com/com.h"
#include "dde_testkit.h"
#include "ddeml/ddeml.h"
#include "framework/framework.h"
#include "framework/oleauto.h"
#include "registry/registry.h"
#include "support/test_application.h"

using ddetest::Peer;

namespace {

constexpr const char* kProgID = "VelkoraOrlix.Pashel.1";
constexpr const char* kClsid = "{3CCF3386-BE10-11CF-884C-00A0247E54E3}";
constexpr const char* kSettings = "Software\\Velkora\\Orlix\\TrapTargetModules\\DDE";
// The methods are called by number through InvokeHelper, so these must match the numbers the relay
// itself gives them.
constexpr DISPID kConfigure = 1, kIsActive = 2, kTrap = 3;

// A pointer, so that the bus is made in SetUpTestSuite after the application object exists and not
// during static initialisation.
ddetest::PrivateBus* g_bus = nullptr;

// Reads the default value of a key. The two marker texts keep a missing key apart from a key
// without a readable default value, and show up plainly in a failed comparison.
std::string ReadClassesRoot(const std::string& path) {
  HKEY k = nullptr;
  if (RegOpenKeyA(HKEY_CLASSES_ROOT, path.c_str(), &k) != ERROR_SUCCESS) return "<missing>";
  char data[1024] = {};
  DWORD size = sizeof data, type = 0;
  LONG rc = RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(k);
  return rc == ERROR_SUCCESS ? std::string(data) : "<no value>";
}

// The test tables fill this by position: service, topic, item, data, command, mode. The first five
// are all strings, so changing their order would still compile but silently change the meaning of
// each row. Mode 0 is execute and 1 is poke.
struct Settings {
  std::string service = "PeerSvc", topic = "Alerts", item, data, command;
  DWORD mode = 0;
};

void WriteSettings(const Settings& s) {
  // Clearing the key first keeps values of an earlier row from leaking into the next one.
  orlix::RegDeleteTree(HKEY_CURRENT_USER, kSettings);
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kSettings, &k), ERROR_SUCCESS);
  auto text = [&](const char* name, const std::string& v) {
    // The size counts the terminating zero, so an empty text is stored as one byte.
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>(v.size() + 1));
  };
  text("DDEServer", s.service);
  text("Topic", s.topic);
  text("Item", s.item);
  text("Data", s.data);
  text("Command", s.command);
  RegSetValueExA(k, "DDEClient", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&s.mode), 4);
  DWORD enabled = 1;
  RegSetValueExA(k, "DDEEnabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled), 4);
  RegCloseKey(k);
}

// Each test drives relay processes from outside: by command line, by COM calls, or as a DDE
// partner or client on the private bus.
class RelayProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartTestApplication("relay_process_test");
    g_bus = new ddetest::PrivateBus;  // before the COM layer picks its bus
    OleInitialize(nullptr);
  }
  void SetUp() override {
    // A fatal failure here makes the framework skip the test body, so no test runs without a
    // working bus.
    ASSERT_TRUE(g_bus->ok());
    orlix::RegDeleteTree(HKEY_CURRENT_USER, kSettings);
  }
  // Gives the exit code. It waits for the program to end, so it suits only starts that end by
  // themselves, such as REGISTER.
  static int RunRelay(const QStringList& args, int timeoutMs = 10000) {
    QByteArray out;
    return ddetest::RunToEnd(QStringLiteral(ORLIX_PASHEL), args, &out, timeoutMs);
  }
  void Register() {
    ASSERT_EQ(RunRelay({"/REGISTER"}), 0);
  }
  // Registers first, so a test does not depend on another having run before it. Tests that wait
  // for CONNECT need the settings written and the peer ready before this call, because the relay
  // connects as it starts.
  void Create(COleDispatchDriver& d) {
    Register();
    COleException e;
    ASSERT_TRUE(d.CreateDispatch(kProgID, &e)) << ComErrorText(e.m_sc);
  }
  // Waits until the relay's own DDE service is on the test bus (or, with
  // present false, gone from it).
  static bool WaitOwnService(bool present, int timeoutMs = 5000) {
    const QString bus = QStringLiteral("--address=") + g_bus->address();
    QByteArray out;
    return ddetest::SpinUntil(
        [&] {
          ddetest::RunToEnd("busctl", {bus, "list", "--no-pager"}, &out);
          return out.contains("org.orlix.Dde.svc_orlix") == present;
        },
        timeoutMs);
  }
  static BOOL IsActive(COleDispatchDriver& d) {
    // Neither TRUE nor FALSE, so a call that failed does not look like a real answer in an exact
    // comparison. ADD_FAILURE marks the test as failed in any case.
    BOOL r = -1;
    try {
      d.InvokeHelper(kIsActive, DISPATCH_METHOD, VT_BOOL, &r, reinterpret_cast<const BYTE*>(VTS_NONE));
    } catch (COleException* e) {
      ADD_FAILURE() << "bIsActive: " << ComErrorText(e->m_sc);
      // Framework exceptions are thrown as pointers, and whoever catches one has to delete it.
      e->Delete();
    }
    return r;
  }
  static BOOL Trap(COleDispatchDriver& d, const char* a, const char* b = "", const char* c = "") {
    BOOL r = -1;
    try {
      // The VTS_BSTR literals join into one list that describes three arguments. The compiler does
      // not check the arguments against it, so the number and types must be kept in step by hand.
      d.InvokeHelper(kTrap, DISPATCH_METHOD, VT_BOOL, &r, reinterpret_cast<const BYTE*>(VTS_BSTR VTS_BSTR VTS_BSTR),
                     a, b, c);
    } catch (COleException* e) {
      ADD_FAILURE() << "Trap: " << ComErrorText(e->m_sc);
      e->Delete();
    }
    return r;
  }
  static int Count(const Peer& p, const char* prefix) {
    int n = 0;
    for (auto& l : p.Lines()) n += l.startsWith(prefix);
    return n;
  }
};

TEST_F(RelayProcess, RegisterInAnySpellingRegistersAndEnds) {
  for (const char* arg : {"/REGISTER", "-register", "REGISTER", "/ReGiStEr", "register"}) {
    SCOPED_TRACE(arg);
    orlix::RegDeleteTree(HKEY_LOCAL_MACHINE, "Software\\Classes\\VelkoraOrlix.Pashel.1");
    orlix::RegDeleteTree(HKEY_LOCAL_MACHINE, (std::string("Software\\Classes\\CLSID\\") + kClsid).c_str());
    // Shows that the deletion worked. Otherwise the entries left by the previous spelling could
    // pass for this one's success.
    ASSERT_EQ(ReadClassesRoot(std::string(kProgID) + "\\CLSID"), "<missing>");
    EXPECT_EQ(RunRelay({arg}), 0);
    EXPECT_EQ(ReadClassesRoot(std::string(kProgID) + "\\CLSID"), kClsid);
    EXPECT_EQ(ReadClassesRoot(kProgID), "VelkoraPashel");
    EXPECT_EQ(ReadClassesRoot(std::string("CLSID\\") + kClsid + "\\LocalServer32"), ORLIX_PASHEL);
  }
  // Unknown switches and 8-bit bytes change nothing of that.
  EXPECT_EQ(RunRelay({"/bogus", "-\xE9t\xE9", "/REGISTER"}), 0);
  EXPECT_EQ(ReadClassesRoot(std::string(kProgID) + "\\CLSID"), kClsid);
}

TEST_F(RelayProcess, EmbeddingWithRegisterStaysAsAServer) {
  Register();
  QProcess p;
  // COM starts a local server with -Embedding. With that switch REGISTER must not end the process,
  // or the object being created would have no server.
  p.start(QStringLiteral(ORLIX_PASHEL), {"-Embedding", "/REGISTER"});
  ASSERT_TRUE(p.waitForStarted(5000));
  ddetest::Spin(1500);
  // A start with REGISTER alone ends by itself, so still running after the pause means the process
  // stayed as a server.
  EXPECT_EQ(p.state(), QProcess::Running);
  // No client holds an object whose release could end this process, so it is killed.
  p.kill();
  p.waitForFinished(3000);
}

TEST_F(RelayProcess, IsActiveFollowsTheStoredSettings) {
  COleDispatchDriver d;
  Create(d);
  EXPECT_FALSE(IsActive(d));  // no key
  struct Row {
    const char* what;
    Settings s;
    BOOL active;
  };
  // Topic and service are needed in each mode, and blanks count as empty. Beyond that, mode 0
  // needs a command, mode 1 needs both item and data, and mode 2 needs nothing more, so its row is
  // active with all three empty.
  const std::vector<Row> rows{
      {"execute complete", {"Svc", "Topic", "", "", "cmd", 0}, TRUE},
      {"empty topic", {"Svc", "", "", "", "cmd", 0}, FALSE},
      {"blank topic", {"Svc", "  \t", "", "", "cmd", 0}, FALSE},
      {"empty service", {"", "Topic", "", "", "cmd", 0}, FALSE},
      {"execute, command of blanks", {"Svc", "Topic", "", "", "   ", 0}, FALSE},
      {"poke with item and data", {"Svc", "Topic", "Item", "d", "", 1}, TRUE},
      {"poke with item, no data", {"Svc", "Topic", "Item", "", "cmd", 1}, FALSE},
      {"poke with data, blank item", {"Svc", "Topic", " ", "d", "", 1}, FALSE},
      {"mode 2", {"Svc", "Topic", "", "", "", 2}, TRUE},
      {"8-bit texts", {"Sv\xE9", "T\xF6pic", "", "", "\xFF", 0}, TRUE},
  };
  for (const Row& r : rows) {
    // The same running relay answers for each row, so it must read the registry on each call and
    // not only at its start.
    WriteSettings(r.s);
    EXPECT_EQ(IsActive(d), r.active) << r.what;
  }
}

TEST_F(RelayProcess, TrapSubstitutesTheAlertAndSendsItToThePartner) {
  Peer peer({"--service", "PeerSvc", "--topic", "Alerts"});
  ASSERT_TRUE(peer.ready());
  WriteSettings({"PeerSvc", "Alerts", "", "", "x", 0});
  COleDispatchDriver d;
  Create(d);
  ASSERT_TRUE(peer.WaitForLine("CONNECT Alerts"));
  struct Row {
    const char* what;
    Settings s;
    const char* alert;
    QByteArray expected;  // the record line; empty: nothing is sent
  };
  // A text with its terminating zero, as it travels.
  auto hex = [](const char* text) { return (QByteArray(text) + '\0').toHex(); };
  // In a command, quotes from the alert become apostrophes and control characters become blanks:
  // a"b with a tab after it would arrive as a'b and a blank. The template's own quotes stay, so
  // the alert remains inside the argument they enclose. A poke carries its data with quotes
  // unchanged.
  const std::vector<Row> rows{
      {"first $ALERT$ only", {"", "", "", "", "[a(\"$ALERT$\")] $ALERT$", 0}, "Disk fail",
       "EXECUTE " + hex("[a(\"Disk fail\")] $ALERT$")},
      {"no mark", {"", "", "", "", "[beep]", 0}, "anything", "EXECUTE " + hex("[beep]")},
      {"marks are case-sensitive", {"", "", "", "", "$alert$", 0}, "x", "EXECUTE " + hex("$alert$")},
      {"quote and control characters in a command", {"", "", "", "", "[show(\"$ALERT$\")]", 0},
       "a\"b\")][del(\"c\td\x01", "EXECUTE " + hex("[show(\"a'b')][del('c d \")]")},
      {"8-bit bytes pass unchanged", {"", "", "", "", "$ALERT$", 0}, "caf\xE9 \xFF",
       "EXECUTE " + hex("caf\xE9 \xFF")},
      {"poke with its zero, quotes kept", {"", "", "Last", "<$ALERT$>", "", 1}, "say \"hi\"",
       "POKE 1 Last " + hex("<say \"hi\">")},
      {"empty command is one zero byte", {"", "", "", "", "", 0}, "x", "EXECUTE 00"},
      {"mode 2 sends nothing", {"", "", "", "", "$ALERT$", 2}, "x", ""},
  };
  for (const Row& r : rows) {
    Settings s = r.s;
    // The rows leave service and topic empty; they are filled in here so that each row goes to the
    // one peer.
    s.service = "PeerSvc";
    s.topic = "Alerts";
    WriteSettings(s);
    const int before = peer.Lines().size();
    EXPECT_EQ(Trap(d, r.alert, "ignored", "ignored"), TRUE) << r.what;
    QList<QByteArray> lines = peer.Lines().mid(before);
    if (r.expected.isEmpty()) {
      EXPECT_TRUE(lines.isEmpty()) << r.what;
    } else {
      // The whole list is compared, so a second execute or a new CONNECT would fail the row as
      // well.
      EXPECT_EQ(lines, QList<QByteArray>{r.expected}) << r.what;
    }
  }
  // Without a settings key nothing is sent and Trap is still TRUE.
  orlix::RegDeleteTree(HKEY_CURRENT_USER, kSettings);
  const int before = peer.Lines().size();
  EXPECT_EQ(Trap(d, "x"), TRUE);
  EXPECT_EQ(peer.Lines().size(), before);
}

TEST_F(RelayProcess, PartnerBackAfterALossGetsTheNextAlert) {
  auto peer = std::make_unique<Peer>(QStringList{"--service", "PeerSvc", "--topic", "Alerts"});
  ASSERT_TRUE(peer->ready());
  WriteSettings({"PeerSvc", "Alerts", "", "", "[$ALERT$]", 0});
  COleDispatchDriver d;
  Create(d);
  ASSERT_TRUE(peer->WaitForLine("CONNECT"));
  EXPECT_TRUE(Trap(d, "one"));
  EXPECT_EQ(Count(*peer, "EXECUTE"), 1);
  peer.reset();  // killed
  // TRUE says only that the call was handled, not that the alert was delivered.
  EXPECT_TRUE(Trap(d, "lost"));  // nobody there: dropped, the relay keeps running
  peer = std::make_unique<Peer>(QStringList{"--service", "PeerSvc", "--topic", "Alerts"});
  ASSERT_TRUE(peer->ready());
  EXPECT_TRUE(Trap(d, "two"));
  // A new peer starts with no lines. Exactly these two show that the relay connected again during
  // the trap and did not send "lost" later. "[two]" is 5 characters, 6 with its zero.
  EXPECT_EQ(peer->Lines(), (QList<QByteArray>{"CONNECT Alerts", "EXECUTE " + QByteArray("[two]\0", 6).toHex()}));
}

TEST_F(RelayProcess, TimedOutExecuteIsNotSentAgain) {
  // The delay of 6500 ms is longer than the relay waits, so the execute arrives but its answer
  // comes too late.
  Peer peer({"--service", "PeerSvc", "--topic", "Alerts", "--delay-ms", "6500"});
  ASSERT_TRUE(peer.ready());
  WriteSettings({"PeerSvc", "Alerts", "", "", "[$ALERT$]", 0});
  COleDispatchDriver d;
  Create(d);
  ASSERT_TRUE(peer.WaitForLine("CONNECT"));
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(Trap(d, "slow"));
  // The limit is 100 ms below the time-out to allow for timer inaccuracy.
  EXPECT_GE(t.elapsed(), 4900);  // the relay's 5000 ms time-out
  ASSERT_TRUE(peer.WaitForLine("EXECUTE", 5000));
  EXPECT_TRUE(Trap(d, "next"));  // the peer stalls on this one too
  ASSERT_TRUE(ddetest::SpinUntil([&] { return Count(peer, "EXECUTE") >= 2; }, 8000));
  // Leaves time for an unwanted repeat to arrive before the lines are compared.
  ddetest::Spin(500);
  QList<QByteArray> executes;
  for (auto& l : peer.Lines())
    if (l.startsWith("EXECUTE")) executes << l;
  EXPECT_EQ(executes, (QList<QByteArray>{"EXECUTE " + QByteArray("[slow]\0", 7).toHex(),
                                         "EXECUTE " + QByteArray("[next]\0", 7).toHex()}));
}

// The relay's own service, as a DDE client on the bus meets it.
TEST_F(RelayProcess, OwnServiceAcceptsButAnswersNoRequest) {
  COleDispatchDriver d;
  Create(d);
  ASSERT_TRUE(WaitOwnService(true));
  // The callback has to be a plain function pointer, so the lambda cannot capture anything. A
  // static can be used without capture, but it must be cleared in case the test runs more than
  // once in a process.
  static std::vector<UINT> types;
  types.clear();
  DWORD inst = 0;
  ASSERT_EQ(DdeInitializeA(
                &inst,
                [](UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA {
                  types.push_back(type);
                  return nullptr;
                },
                0, 0),
            DMLERR_NO_ERROR);
  auto hsz = [&](const char* s) { return DdeCreateStringHandleA(inst, s, CP_WINANSI); };
  // The relay's names are Orlix and System; the different spelling shows that case does not matter
  // in connecting.
  HCONV system = DdeConnect(inst, hsz("orlix"), hsz("SYSTEM"), nullptr);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(DdeClientTransaction(nullptr, 0, system, hsz("Topics"), CF_TEXT, XTYP_REQUEST, 5000, nullptr), nullptr);
  HCONV alerts = DdeConnect(inst, hsz("Orlix"), hsz("Orlix_alerts"), nullptr);
  ASSERT_NE(alerts, nullptr);
  EXPECT_EQ(DdeConnect(inst, hsz("Orlix"), hsz("Elsewhere"), nullptr), nullptr);
  // The advise loop is accepted, although no data ever follows, as the count of XTYP_ADVDATA below
  // shows.
  EXPECT_NE(DdeClientTransaction(nullptr, 0, alerts, hsz("Orlix_last"), CF_TEXT, XTYP_ADVSTART, 5000, nullptr),
            nullptr);
  EXPECT_TRUE(Trap(d, "an alert"));
  EXPECT_EQ(DdeClientTransaction(nullptr, 0, alerts, hsz("Orlix_last"), CF_TEXT, XTYP_REQUEST, 5000, nullptr), nullptr);
  // This code means the server refused the request, as opposed to a time-out or a lost
  // conversation. It is read right after the failed call because later DDE calls can replace it.
  EXPECT_EQ(DdeGetLastError(inst), DMLERR_NOTPROCESSED);
  char text[] = "poked";
  EXPECT_NE(DdeClientTransaction(reinterpret_cast<LPBYTE>(text), sizeof text, alerts, hsz("Orlix_last"), CF_TEXT,
                                 XTYP_POKE, 5000, nullptr),
            nullptr);
  // Even after an accepted poke the item cannot be read back.
  EXPECT_EQ(DdeClientTransaction(nullptr, 0, alerts, hsz("Orlix_last"), CF_TEXT, XTYP_REQUEST, 5000, nullptr), nullptr);
  ddetest::Spin(300);
  EXPECT_EQ(std::count(types.begin(), types.end(), XTYP_ADVDATA), 0);  // its advise requests are refused too
  // A wildcard connect lists both topics.
  HCONVLIST list = DdeConnectList(inst, nullptr, nullptr, nullptr, nullptr);
  QList<QByteArray> topics;
  for (HCONV c = DdeQueryNextServer(list, nullptr); c; c = DdeQueryNextServer(list, c)) {
    CONVINFO ci{};
    ci.cb = sizeof ci;
    DdeQueryConvInfo(c, QID_SYNC, &ci);
    char t[300] = {};
    DdeQueryStringA(inst, ci.hszTopic, t, sizeof t, CP_WINANSI);
    // Lower case makes the comparison independent of the spelling in which the topics are
    // reported.
    topics << QByteArray(t).toLower();
  }
  EXPECT_EQ(topics, (QList<QByteArray>{"system", "orlix_alerts"}));
  DdeDisconnectList(list);
  DdeUninitialize(inst);
}

TEST_F(RelayProcess, ReleasingTheObjectEndsTheProcess) {
  COleDispatchDriver d;
  Create(d);
  // The service must be seen first. Otherwise the wait for its absence could succeed before it had
  // ever appeared.
  ASSERT_TRUE(WaitOwnService(true));
  // This gives up the only reference to the object, and the relay ends with it; its service
  // leaving the bus is the sign of that.
  d.ReleaseDispatch();
  EXPECT_TRUE(WaitOwnService(false, 10000));
}

}  // namespace
