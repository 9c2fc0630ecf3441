// Walks, stop rules, aliases, alerts and Sets against real snmpsimd agents on
// loopback, through a server window opened as the console opens it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <QSocketNotifier>

#include "framework/test_hook.h"
#include "shell_wiring.h"
#include "monitor/edit_dialogs.h"
#include "monitor/resource_monitor.h"
#include "monitor/server_tree_view.h"
#include "test_support.h"
#include "testkit/snmp.h"

using namespace enginetest;
using orlix::testkit::PumpFor;
using orlix::testkit::PumpUntil;
using orlix::testkit::SnmpRecord;
using orlix::testkit::SnmpSimAgent;

namespace {

// One agent port for the process (the layer's setting); each test its own address.
std::uint16_t AgentPort() {
  // The lambda runs only on the first call, so every later call returns the same port. The port is
  // picked against the whole address list because each test binds it on a different loopback
  // address.
  static std::uint16_t port = [] {
    std::vector<std::string> addresses;
    for (int i = 2; i <= 12; ++i) addresses.push_back("127.0.0." + std::to_string(i));
    return orlix::testkit::PickFreeUdpPort(addresses);
  }();
  return port;
}

// Fixture that opens one server window on one agent and logs each request the window sends. Tests
// judge a walk by this log: a GetNext for an OID means that some walk went on from it.
class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    StartSnmp(AgentPort(), orlix::testkit::PickFreeUdpPort({"127.0.0.1"}));
    // The observer captures this and writes to the fixture's members, so TearDown has to remove it
    // before the fixture goes. The tick it stores is what WaitQuiet() measures from.
    SetSnmpRequestObserver([this](CServerDoc*, smiINT32 type, const CString& oid) {
      m_requests.push_back({type, oid.str()});
      m_lastRequestTick = GetTickCount();
    });
    // These are statics of the document class and outlive a test. They are set before a window is
    // opened, and TearDown puts the defaults back for the next test.
    CTestModelDoc::s_pfnBuild = &BuildDefaultTree;
    CTestModelDoc::s_bStartCycle = FALSE;
    orlix::testhook::Reset();
  }
  void TearDown() override {
    // The window goes first: it was opened with a plain pointer to m_server, which is destroyed
    // with the fixture after TearDown.
    CloseServerWindow(m_window);
    SetSnmpRequestObserver(nullptr);
    // A test may have set an alert observer that refers to its own local variables, so it must not
    // stay registered for the next test.
    SetHealthAlertObserver(nullptr);
    CTestModelDoc::s_pfnBuild = &BuildDefaultTree;
    CTestModelDoc::s_bStartCycle = TRUE;
  }

  // Starts an agent on 127.0.0.n with the records and opens a window on it.
  void Open(int n, const std::vector<SnmpRecord>& records, int serverType = 1,
            void (*build)(CTestModelDoc*, CServerTreeView*) = &BuildDefaultTree) {
    // ASSERT_* can only be used in a function returning void, so Open() returns nothing and leaves
    // its results in m_agent, m_server and m_window.
    std::string address = "127.0.0." + std::to_string(n);
    ASSERT_TRUE(m_agent.Start(address, AgentPort(), {{"public", records}})) << m_agent.error();
    // The name "Alpha" comes back in the alert and trap lines the tests compare. Assigning
    // m_server destroys the previous object, so a test that opens a second window closes the first
    // one beforehand.
    m_server = std::make_unique<CServerProperties>("Alpha", serverType, address.c_str(), "public");
    // Has to be set before OpenServerWindow(), which builds the document's tree.
    CTestModelDoc::s_pfnBuild = build;
    m_window = OpenServerWindow(m_server.get());
    ASSERT_NE(m_window.doc, nullptr);
    ASSERT_NE(m_window.tree, nullptr);
  }

  // Runs the loop until no request went out for a while.
  void WaitQuiet(int quietMs = 1500, int timeoutMs = 20000) {
    // Counting from now, not from the last logged request, gives the loop at least quietMs to run
    // even if nothing has been sent for a long time. With the default 1500, a request seen after
    // 1000 ms moves the earliest return to about 2500 ms.
    m_lastRequestTick = GetTickCount();
    DWORD start = GetTickCount();
    // The differences are unsigned, so they stay right when the tick counter wraps to zero.
    // Reaching timeoutMs ends the wait without reporting a failure; the checks after it have to
    // notice.
    while (GetTickCount() - m_lastRequestTick < static_cast<DWORD>(quietMs) &&
           GetTickCount() - start < static_cast<DWORD>(timeoutMs)) {
      PumpFor(50);
    }
  }

  // Counts the walks that stepped on from this OID, plus any walk started at it. An OID that was
  // only returned by the agent is not counted.
  int GetNextsFor(const std::string& oid) const {
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(), [&](const auto& r) {
      return r.first == SNMP_PDU_GETNEXT && r.second == oid;
    }));
  }
  std::vector<std::string> GetNextOids() const {
    std::vector<std::string> oids;
    for (const auto& r : m_requests) {
      if (r.first == SNMP_PDU_GETNEXT) oids.push_back(r.second);
    }
    return oids;
  }

  SnmpSimAgent m_agent;
  // Declared ahead of m_window, which holds on to this object through the opened document, so it
  // is also destroyed after it.
  std::unique_ptr<CServerProperties> m_server;
  ServerWindow m_window;
  // PDU type and OID in the order sent. A test that opens several windows clears it, or the counts
  // would add up.
  std::vector<std::pair<smiINT32, std::string>> m_requests;
  DWORD m_lastRequestTick = 0;
};

// Records under every walk root of the three models, and one after them all.
std::vector<SnmpRecord> AgentRecords() {
  // Each record is OID, snmpsim type tag (2 integer, 4 string, 66 gauge) and value. They stand in
  // ascending OID order, the order GetNext follows, so a walk from any of the roots passes the
  // later records and arrives at 9999.1.0.
  return {
      {"1.3.6.1.4.1.16.1.1.3.1.2.1", "2", "0"},
      {"1.3.6.1.4.1.232.12.2.2.1.0", "2", "2"},
      {"1.3.6.1.4.1.318.1.1.1.4.2.1.0", "66", "230"},
      {"1.3.6.1.4.1.343.2.6.2.1.1.1.1.2.1", "2", "1"},
      {"1.3.6.1.4.1.1050.25.1.0", "4", "board"},
      {"1.3.6.1.4.1.1098.104.2.1.0", "2", "200"},
      {"1.3.6.1.4.1.1597.1.2.1.1.2.0", "4", "DPT"},
      {"1.3.6.1.4.1.9999.1.0", "4", "last"},
  };
}

// Adds two variables that the agent answers: one whose units are appended to the value, giving
// "230 volts", and one on the last record, which shows that a walk got to the end.
void BuildWithVariables(CTestModelDoc* pDoc, CServerTreeView* pView) {
  BuildDefaultTree(pDoc, pView);
  CServerComponent* pFans = pDoc->m_pFansComponent;
  pFans->AttachVariable(new CSnmpVariable("UPS Volts", "1.3.6.1.4.1.318.1.1.1.4.2.1.0", " volts", "", pFans, FALSE,
                                          -1, -1),
                        FALSE);
  pFans->AttachVariable(new CSnmpVariable("Last", "1.3.6.1.4.1.9999.1.0", "", "", pFans, FALSE, -1, -1), FALSE);
}

// Each server type gets its own agent address and window, and the number of walk roots differs by
// type: 5 for types 0 and 1, 19 for type 2.
TEST_F(WalkTest, PollCycleStartsEveryRootAndEndsAtTheAgentsLastVariable) {
  struct Case {
    int type;
    size_t walks;
  } cases[] = {{0, 5}, {1, 5}, {2, 19}};
  int n = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Open(n++, AgentRecords(), c.type, &BuildWithVariables);
    // Drops whatever opening the window may have logged, so that the next count covers the scan
    // alone.
    m_requests.clear();
    m_window.doc->OnScanNow();
    // Checked before the event loop runs again. No reply has been handled yet, so the log holds
    // just the first GetNext of each root.
    EXPECT_EQ(m_requests.size(), c.walks);  // sent within the cycle itself
    WaitQuiet();
    // Every walk runs on to the last variable; its GetNext meets the end of the MIB.
    EXPECT_EQ(GetNextsFor("1.3.6.1.4.1.9999.1.0"), static_cast<int>(c.walks));
    // The value has come through a walk that started at some root above it; the test never asks
    // for this OID by name.
    CSnmpVariable* pVolts = m_window.doc->LookupVariable("1.3.6.1.4.1.318.1.1.1.4.2.1.0");
    ASSERT_NE(pVolts, nullptr);
    EXPECT_EQ(pVolts->GetValueText().str(), "230 volts");
    EXPECT_EQ(m_window.doc->LookupVariable("1.3.6.1.4.1.9999.1.0")->GetValueText().str(), "last");
    // Window before agent, and both before the next round: Open() then replaces m_server and
    // starts m_agent on another address.
    CloseServerWindow(m_window);
    m_agent.Stop();
  }
}

// A walk from just below each OID: does it take the next step from it?
TEST_F(WalkTest, StopRules) {
  // Each case OID becomes a record on the agent. The expected result is whether a walk that
  // receives this OID sends a further GetNext from it.
  struct Case {
    const char* oid;
    bool goesOn;
  } cases[] = {
      {"1.3.6.1.4.1.77.1.1.1.0", false},
      {"1.3.6.1.4.1.770.1.0", false},  // begins with the 77 prefix too
      {"1.3.6.1.4.1.7701.1.0", false},
      {"1.3.6.1.4.1.16.1.1.1.1.16.1", false},
      {"1.3.6.1.4.1.16.1.1.3.1.9.2", false},
      {"1.3.6.1.4.1.16.1.1.3.1.14.2", false},
      {"1.3.6.1.4.1.16.1.1.2.1.13.1", false},
      {"1.3.6.1.4.1.16.1.1.3.1.11.2", true},
      {"1.3.6.1.4.1.16.1.1.2.1.4.1", true},
      {"1.3.6.1.4.1.343.2.6.2.1.1.28.1.8.1", false},
      {"1.3.6.1.4.1.343.2.6.2.1.1.28.1.16.1", false},
      {"1.3.6.1.4.1.343.2.6.2.1.1.32.1.3.1", false},
      {"1.3.6.1.4.1.343.2.6.2.1.1.1.1.5.1", false},
      {"1.3.6.1.4.1.343.2.6.2.1.1.14.1.10.1.1", false},
      {"1.3.6.1.4.1.343.2.6.2.1.1.14.1.23.1", false},
      {"1.3.6.1.4.1.343.2.6.2.1.1.16.1.13.1", false},
      {"1.3.6.1.4.1.343.2.6.2.1.1.18.1.10.1", false},
      {"1.3.6.1.4.1.343.2.6.2.1.1.18.1.23.1", false},
      {"1.3.6.1.4.1.343.2.6.2.1.1.21.1.7.1", false},
      {"1.3.6.1.4.1.795.2.6.1.5.1.1", false},
      {"1.3.6.1.4.1.343.2.6.2.1.1.99.1", true},  // no alias registered: goes on
      {"1.3.6.1.4.1.795.2.6.1.4.1", true},
  };
  std::vector<SnmpRecord> records;
  for (const auto& c : cases) records.push_back({c.oid, "2", "1"});
  // Follows the highest case OID, 7701.1.0, so that a walk which wrongly went on from there would
  // still have a variable to find.
  records.push_back({"1.3.6.1.4.1.9999.1.0", "2", "1"});
  Open(3, records);
  // Every walk starts at once from the parent of its OID; the ones that go on
  // take their next step from it.
  for (const auto& c : cases) {
    // Cutting the last arc gives the start: 1.3.6.1.4.1.16.1.1.3.1.11.2 is asked for as ...3.1.11,
    // and the agent's next variable after that is the case OID itself.
    std::string oid = c.oid;
    m_window.doc->SendGetNextRequest(oid.substr(0, oid.rfind('.')).c_str());
  }
  WaitQuiet(1000);
  // All walks share one log, so a stopped case passes only if no walk went past it. The walk that
  // goes on from ...16.1.1.3.1.11.2 next receives ...14.2, for instance, and has to stop there as
  // well.
  for (const auto& c : cases) EXPECT_EQ(GetNextsFor(c.oid) > 0, c.goesOn) << c.oid;
}

// Two neighbouring variables: the walk gets Limit first and can reach After only by going on from
// it. Limit is created writable, as a variable with a pending Set would be.
void BuildWithPending(CTestModelDoc* pDoc, CServerTreeView* pView) {
  BuildDefaultTree(pDoc, pView);
  CServerComponent* pFans = pDoc->m_pFansComponent;
  pFans->AttachVariable(new CSnmpVariable("Limit", "1.3.6.1.4.1.9.1.1.0", "", "", pFans, TRUE, -1, -1), FALSE);
  pFans->AttachVariable(new CSnmpVariable("After", "1.3.6.1.4.1.9.1.2.0", "", "", pFans, FALSE, -1, -1), FALSE);
}

TEST_F(WalkTest, SetPendingVariableEndsTheWalk) {
  Open(4, {{"1.3.6.1.4.1.9.1.1.0", "2", "7"}, {"1.3.6.1.4.1.9.1.2.0", "2", "8"}}, 1, &BuildWithPending);
  CSnmpVariable* pLimit = m_window.doc->LookupVariable("1.3.6.1.4.1.9.1.1.0");
  CSnmpVariable* pAfter = m_window.doc->LookupVariable("1.3.6.1.4.1.9.1.2.0");
  // Marked by hand without sending a Set, so the only request on the way is the walk's own.
  pLimit->SetSetPending();
  m_window.doc->SendGetNextRequest("1.3.6.1.4.1.9.1");
  ASSERT_TRUE(PumpUntil([&] { return pLimit->HasValue(); }, 10000));
  // HasValue() turns true as soon as the reply is handled. The extra wait gives a walk that did
  // not stop the time to send its next GetNext and fail the checks below.
  WaitQuiet(500);
  EXPECT_FALSE(pLimit->IsSetPending());  // the value arrived and cleared the mark
  EXPECT_EQ(GetNextsFor("1.3.6.1.4.1.9.1.1.0"), 0);
  EXPECT_FALSE(pAfter->HasValue());
  // Without the mark the same walk goes on.
  m_window.doc->SendGetNextRequest("1.3.6.1.4.1.9.1");
  // The reply to the first walk cleared the mark, so this walk gets 7 for Limit, steps on from it
  // and brings After its 8.
  ASSERT_TRUE(PumpUntil([&] { return pAfter->HasValue(); }, 10000));
}

void BuildWithAliases(CTestModelDoc* pDoc, CServerTreeView* pView) {
  BuildDefaultTree(pDoc, pView);
  CServerComponent* pFans = pDoc->m_pFansComponent;
  // These are the rewritten OIDs, not the ones the agent serves. An answer can reach such a
  // variable only if the walk translates the agent's OID first.
  for (const char* oid : {"1.3.6.1.4.1.343.2.6.2.1.1.21.1.6.0", "1.3.6.1.4.1.343.2.6.2.1.1.16.1.12.2",
                          "1.3.6.1.4.1.343.2.6.2.1.1.18.1.52"}) {
    pFans->AttachVariable(new CSnmpVariable("Placeholder", oid, "", "", pFans, FALSE, -1, -1), FALSE);
  }
}

TEST_F(WalkTest, BoardTableAliases) {
  // How the names are formed: ...16.1.12.1.3 loses "1.3" and gets a 2, giving ...16.1.12.2.
  // ...18.1.5.12.1.3 loses ".12.1.3", so the 2 lands directly behind the 5 and gives ...18.1.52.
  // ...21.1.6.1 becomes ...21.1.6.0.
  Open(5,
       {{"1.3.6.1.4.1.343.2.6.2.1.1.16.1.12.1.3", "2", "12"},
        {"1.3.6.1.4.1.343.2.6.2.1.1.18.1.5.12.1.3", "2", "18"},
        {"1.3.6.1.4.1.343.2.6.2.1.1.21.1.6.1", "2", "21"}},
       2, &BuildWithAliases);
  // One walk is enough: tables 16, 18 and 21 follow each other in OID order, so it passes through
  // all three records.
  m_window.doc->SendGetNextRequest("1.3.6.1.4.1.343.2.6.2.1.1.16");
  WaitQuiet(800);
  struct Case {
    const char* placeholder;
    const char* value;
  } cases[] = {{"1.3.6.1.4.1.343.2.6.2.1.1.21.1.6.0", "21"},   // last arc replaced by 0
               {"1.3.6.1.4.1.343.2.6.2.1.1.16.1.12.2", "12"},  // three characters off, row number
               {"1.3.6.1.4.1.343.2.6.2.1.1.18.1.52", "18"}};   // seven characters off, row number
  for (const auto& c : cases) {
    CSnmpVariable* p = m_window.doc->LookupVariable(c.placeholder);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetValueText().str(), c.value) << c.placeholder;
  }
  // The agent's OIDs are not entered in the map.
  EXPECT_EQ(m_window.doc->LookupVariable("1.3.6.1.4.1.343.2.6.2.1.1.21.1.6.1"), nullptr);
}

// Puts a row component "Fan 1" under the fans and gives it a variable whose value sets its health.
// Both names appear in the alert line, and the row is what HiddenRowsAppearWhenAVariableAnswers
// looks for in the tree.
void BuildWithJudged(CTestModelDoc* pDoc, CServerTreeView* pView) {
  BuildDefaultTree(pDoc, pView);
  CServerComponent* pRow = pDoc->AddComponent("Fan 1", pView, 26, pDoc->m_pFansComponent, pDoc, 0);
  pRow->AttachVariable(new CJudgedVariable("Fan state", "1.3.6.1.4.1.9999.5.9.0", "", "", pRow, FALSE, -1, -1), FALSE);
}

// A status going 3 -> 0 -> 2 raises one line even when five walks reach the
// variable and the alert's module calls keep the loop running.
TEST_F(WalkTest, OverlappingWalksRaiseOneAlert) {
  // The first four records are stepping stones. A walk from ...5.4 needs two replies to reach
  // 5.9.0 and the one from ...5 needs five, so the answers for the judged variable arrive one
  // after another.
  Open(6,
       {{"1.3.6.1.4.1.9999.5.1.0", "2", "0"},
        {"1.3.6.1.4.1.9999.5.2.0", "2", "0"},
        {"1.3.6.1.4.1.9999.5.3.0", "2", "0"},
        {"1.3.6.1.4.1.9999.5.4.0", "2", "0"},
        {"1.3.6.1.4.1.9999.5.9.0", "2", "2"}},
       1, &BuildWithJudged);
  std::vector<std::string> lines;
  // Pumping inside the observer lets further replies be handled while the first alert is still
  // being delivered. That nesting is what could produce a second line.
  SetHealthAlertObserver([&](const CString& line) {
    lines.push_back(line.str());
    PumpFor(300);  // a module that takes its time
  });
  CSnmpVariable* pVar = m_window.doc->LookupVariable("1.3.6.1.4.1.9999.5.9.0");
  ASSERT_NE(pVar, nullptr);
  // Called once, although five answers for the variable will follow.
  pVar->MarkAwaitingReply();
  for (const char* root : {"1.3.6.1.4.1.9999.5", "1.3.6.1.4.1.9999.5.1", "1.3.6.1.4.1.9999.5.2", "1.3.6.1.4.1.9999.5.3",
                           "1.3.6.1.4.1.9999.5.4"}) {
    m_window.doc->SendGetNextRequest(root);
  }
  WaitQuiet(1000);
  // Shows that each of the five walks did reach the variable; otherwise a single alert would prove
  // nothing.
  EXPECT_EQ(GetNextsFor("1.3.6.1.4.1.9999.5.9.0"), 5);
  ASSERT_EQ(lines.size(), 1u);
  // Matched from the closing bracket on, because the text in front of it is not fixed by the test.
  EXPECT_NE(lines[0].find("] Error on Alpha : Fan 1 - Fan state is 2"), std::string::npos) << lines[0];
}

TEST_F(WalkTest, HiddenRowsAppearWhenAVariableAnswers) {
  Open(7, {{"1.3.6.1.4.1.9999.5.9.0", "2", "0"}}, 1, &BuildWithJudged);
  CServerComponent* pFans = m_window.doc->m_pFansComponent;
  CSnmpVariable* pVar = m_window.doc->LookupVariable("1.3.6.1.4.1.9999.5.9.0");
  CServerComponent* pRow = pVar->m_pOwner;
  // Before any answer the group is hidden and the row has no tree item at all, so code that uses
  // GetItem() has to allow for null.
  EXPECT_TRUE(pFans->IsHidden());
  EXPECT_EQ(pRow->GetItem(), nullptr);
  m_window.doc->OnScanNow();
  // The agent holds just this one record, so each walk of the cycle that starts below it in OID
  // order lands on it.
  ASSERT_TRUE(PumpUntil([&] { return pVar->HasValue(); }, 10000));
  ASSERT_NE(pFans->GetItem(), nullptr);
  ASSERT_NE(pRow->GetItem(), nullptr);
  CTreeCtrl& tree = m_window.tree->GetTreeCtrl();
  // The items must be nested like the components, Environment, then fans, then "Fan 1", even
  // though they were inserted late.
  EXPECT_EQ(tree.GetParentItem(pRow->GetItem()), pFans->GetItem());
  EXPECT_EQ(tree.GetParentItem(pFans->GetItem()), m_window.doc->m_pEnvironmentComponent->GetItem());
  EXPECT_EQ(tree.GetItemText(pRow->GetItem()).str(), "Fan 1");
}

void BuildWithWritable(CTestModelDoc* pDoc, CServerTreeView* pView) {
  BuildDefaultTree(pDoc, pView);
  CServerComponent* pEnv = pDoc->m_pEnvironmentComponent;
  // TRUE makes the variable writable, and 0 and 100 are the limits the edit dialog checks against.
  // The unit " %" is shown in the list but not in the edit field.
  pEnv->AttachVariable(new CSnmpVariable("CPU threshold", "1.3.6.1.4.1.9999.7.1.0", " %", "", pEnv, TRUE, 0, 100),
                       FALSE);
}

TEST_F(WalkTest, EditVariableSendsASetThatTheAgentKeeps) {
  Open(8, {{"1.3.6.1.4.1.9999.7.1.0", "2", "50", /*writable=*/true}}, 1, &BuildWithWritable);
  CSnmpVariable* pVar = m_window.doc->LookupVariable("1.3.6.1.4.1.9999.7.1.0");
  m_window.doc->OnScanNow();
  ASSERT_TRUE(PumpUntil([&] { return pVar->HasValue(); }, 10000));
  EXPECT_EQ(pVar->GetValueText().str(), "50 %");

  // Filled inside the queued callback and compared after Edit() returns, when the dialog no longer
  // exists.
  std::string shownValue;
  bool selected = false;
  // First an out-of-range value (the dialog stays open), then a good one.
  orlix::testhook::QueueModal([&](CWnd& modal) {
    auto& dlg = dynamic_cast<CEditVariableDlg&>(modal);
    CString shown;
    dlg.GetDlgItemText(IDC_VARIABLE_VALUE, shown);
    shownValue = shown.str();
    int nStart = -1, nEnd = -1;
    dlg.m_editValue.GetSel(nStart, nEnd);
    selected = nStart == 0 && nEnd == shown.GetLength();
    dlg.SetDlgItemText(IDC_VARIABLE_VALUE, "101");
    dlg.OnOK();
    // A living window handle after OnOK() means that 101 was refused. The second OnOK() with 75
    // then ends the dialog.
    EXPECT_TRUE(dlg.GetSafeHwnd() != nullptr);
    dlg.SetDlgItemText(IDC_VARIABLE_VALUE, "75");
    dlg.OnOK();
  });
  pVar->Edit();
  EXPECT_EQ(shownValue, "50");  // the value without its units, wholly selected
  EXPECT_TRUE(selected);
  // Exactly one message: 101 gave it and 75 passed without one.
  ASSERT_EQ(orlix::testhook::MessageBoxes().size(), 1u);
  EXPECT_EQ(orlix::testhook::MessageBoxes()[0].text, "The value is out of range  - Please retype");
  // The Set's reply updates the variable like any other answer. A poll reply of
  // the walk still running may reach the variable first and clear the mark with
  // the old value, so wait for the new value itself.
  ASSERT_TRUE(PumpUntil([&] { return !pVar->IsSetPending() && pVar->GetValueText().str() == "75 %"; }, 10000));
  std::string agentValue;
  // Asks the agent itself, past the window, so a value merely stored in the variable would not
  // satisfy the check.
  ASSERT_TRUE(orlix::testkit::SnmpGetText(m_agent.address(), AgentPort(), "public", "1.3.6.1.4.1.9999.7.1.0",
                                          &agentValue));
  EXPECT_EQ(agentValue, "75");
}

// ---- traps -------------------------------------------------------------------------

// Trap lines reach the trap window's entry, one per worded binding.
class TrapTest : public WalkTest {
 protected:
  // The base SetUp comes first. The map gives two OIDs a wording; bindings without an entry are
  // judged by their content, as the tests below show.
  void SetUp() override {
    WalkTest::SetUp();
    COrlixApp& app = App();
    const char* names[][2] = {{"1.3.6.1.4.1.1098.104.2.10.0", "Motherboard 12 volt supply voltage"},
                              {"1.3.6.1.4.1.1098.104.3.3.0", "Cabinet temperature"}};
    for (auto& n : names) app.m_mapTrapVarNames.SetAt(n[0], n[1]);
    // The wiring is shared by the whole process, so the former function is kept and put back in
    // TearDown.
    m_oldAddTrap = GetShellWiring().addTrap;
    GetShellWiring().addTrap = [](CView*, const CString& server, const CString& oid, const CString& line) {
      s_lines.push_back(server.str() + "|" + oid.str() + "|" + line.str());
    };
    s_lines.clear();
  }
  // The trap document is an ordinary window document borrowed from the test. The pointer to it is
  // cleared before the base class closes that window, so the application is not left pointing at a
  // closed document.
  void TearDown() override {
    GetShellWiring().addTrap = m_oldAddTrap;
    App().m_pTrapsDoc = nullptr;
    WalkTest::TearDown();
  }
  // Any open document with a view stands in for the trap window.
  void UseAsTrapWindow(CDocument* pDoc) { App().m_pTrapsDoc = reinterpret_cast<CTrapsDoc*>(pDoc); }

  // Static because addTrap is a plain function pointer, and a lambda can be stored there only if
  // it captures nothing. SetUp empties it for each test.
  static std::vector<std::string> s_lines;
  void (*m_oldAddTrap)(CView*, const CString&, const CString&, const CString&) = nullptr;
};
std::vector<std::string> TrapTest::s_lines;

TEST_F(TrapTest, BindingsBecomeLinesAndAskForAnEarlyRescan) {
  Open(10, {{"1.3.6.1.4.1.9999.1.0", "2", "1"}}, 1);
  UseAsTrapWindow(m_window.doc);
  // Interval 300 with 100 seconds left, so the restart of the countdown by the trap can be told
  // apart from its normal course.
  m_window.doc->SetPollInterval(300);
  m_window.doc->m_nSecondsToScan = 100;  // 200 s since the countdown restarted
  orlix::testkit::V1Trap trap;
  trap.port = TrapPort();
  // The address the window was opened on, by which the trap is matched to the server "Alpha".
  trap.source = "127.0.0.10";
  // One binding for each outcome: a named integer is converted (186 to 11.994), a named string
  // holding a number as well (61 to 30.5), an unnamed text is shown as it is, and an unnamed
  // number is dropped.
  trap.bindings = {{"1.3.6.1.4.1.1098.104.2.10.0", 'i', "186"},
                   {"1.3.6.1.4.1.1098.104.3.3.0", 's', "61"},
                   {"1.3.6.1.4.1.1098.104.9.9.0", 's', "Chassis opened"},
                   {"1.3.6.1.4.1.1098.104.9.8.0", 'i', "7"}};  // a number outside the map: no line
  std::string error;
  ASSERT_TRUE(orlix::testkit::SendV1Trap(trap, &error)) << error;
  ASSERT_TRUE(PumpUntil([&] { return s_lines.size() >= 3; }, 5000));
  // Leaves time for a fourth line to arrive, which the exact comparison would then catch.
  PumpFor(200);
  EXPECT_EQ(s_lines, (std::vector<std::string>{
                         "Alpha|1.3.6.1.4.1.1098.104.2.10.0|Motherboard 12 volt supply voltage = 11.994",
                         "Alpha|1.3.6.1.4.1.1098.104.3.3.0|Cabinet temperature = 30.5",
                         "Alpha|1.3.6.1.4.1.1098.104.9.9.0|Chassis opened"}));
  // Three lines, one early cycle: it restarted the countdown.
  EXPECT_EQ(m_window.doc->GetSecondsToScan(), 300u);
  // This OID is one of the walk roots, so each cycle asks for it once. Three cycles for three
  // lines would give 3 here.
  EXPECT_EQ(GetNextsFor("1.3.6.1.4.1.318.1.1.1"), 1);

  // Only the two standard bindings: nothing is recorded.
  s_lines.clear();
  trap.bindings.clear();
  ASSERT_TRUE(orlix::testkit::SendV1Trap(trap, &error)) << error;
  // A fixed wait, since there is no event to wait for when nothing should happen.
  PumpFor(500);
  EXPECT_TRUE(s_lines.empty());
}

TEST_F(TrapTest, RecentStampsAreDroppedInRV6500Windows) {
  Open(11, {{"1.3.6.1.4.1.9999.1.0", "2", "1"}}, 2);
  UseAsTrapWindow(m_window.doc);
  orlix::testkit::V1Trap trap;
  trap.port = TrapPort();
  trap.source = "127.0.0.11";
  // The stamp to be dropped comes first. When the line for 199701 arrives, the binding before it
  // has already had its turn.
  trap.bindings = {{"1.3.6.1.4.1.343.9.1.0", 's', "199702 array rebuilt"},
                   {"1.3.6.1.4.1.343.9.2.0", 's', "199701 array rebuilt"}};
  std::string error;
  ASSERT_TRUE(orlix::testkit::SendV1Trap(trap, &error)) << error;
  ASSERT_TRUE(PumpUntil([&] { return !s_lines.empty(); }, 5000));
  PumpFor(300);
  EXPECT_EQ(s_lines, (std::vector<std::string>{"Alpha|1.3.6.1.4.1.343.9.2.0|199701 array rebuilt"}));
}

// ---- a peer that answers every GetNext with the OID it was asked for -------------

class EchoAgent {
 public:
  // Answers are sent from the test's own event loop through the notifier, without a thread, so the
  // agent replies only while the loop is pumped. Returns false if the address and port cannot be
  // bound.
  bool Start(const std::string& address, std::uint16_t port) {
    m_fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &sin.sin_addr);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0) return false;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { Answer(); });
    return true;
  }
  // The notifier goes before the descriptor is closed, so Qt does not keep watching a closed
  // socket.
  ~EchoAgent() {
    m_notifier.reset();
    if (m_fd >= 0) close(m_fd);
  }
  // Counts requests that were fully parsed and answered; a malformed datagram leaves it unchanged.
  int requests = 0;

 private:
  // Minimal BER: enough to read an SNMPv1 GetNext and write its response.
  static bool ReadTlv(const std::string& s, size_t& pos, unsigned char& tag, std::string& content) {
    if (pos + 2 > s.size()) return false;
    tag = static_cast<unsigned char>(s[pos++]);
    size_t len = static_cast<unsigned char>(s[pos++]);
    // Long form: the low seven bits give the number of length bytes that follow. 0x82 0x01 0x2C
    // reads as n = 2 and len = 300.
    if (len & 0x80) {
      size_t n = len & 0x7f;
      len = 0;
      while (n-- > 0 && pos < s.size()) len = (len << 8) | static_cast<unsigned char>(s[pos++]);
    }
    // A length that reaches beyond the received bytes ends the parse; Answer() then sends nothing.
    if (pos + len > s.size()) return false;
    content = s.substr(pos, len);
    pos += len;
    return true;
  }
  static std::string Tlv(unsigned char tag, const std::string& content) {
    std::string out(1, static_cast<char>(tag));
    // Lengths up to 127 take one byte. Longer ones are written with two length bytes, so 130
    // becomes 0x82 0x00 0x82; this holds for contents up to 65535 bytes.
    if (content.size() < 128) {
      out += static_cast<char>(content.size());
    } else {
      out += static_cast<char>(0x82);
      out += static_cast<char>(content.size() >> 8);
      out += static_cast<char>(content.size() & 0xff);
    }
    return out + content;
  }
  void Answer() {
    char buf[2048];
    sockaddr_in from{};
    socklen_t fromLen = sizeof(from);
    ssize_t n = recvfrom(m_fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n <= 0) return;
    std::string msg(buf, static_cast<size_t>(n)), seq, version, community, pdu, reqId, status, index, vbl, vb, oid;
    unsigned char tag;
    size_t pos = 0;
    if (!ReadTlv(msg, pos, tag, seq)) return;
    // Each level's content is copied into a string of its own, so reading starts at 0 again
    // whenever the parse goes one level deeper.
    pos = 0;
    if (!ReadTlv(seq, pos, tag, version) || !ReadTlv(seq, pos, tag, community) || !ReadTlv(seq, pos, tag, pdu)) {
      return;
    }
    size_t p = 0;
    if (!ReadTlv(pdu, p, tag, reqId) || !ReadTlv(pdu, p, tag, status) || !ReadTlv(pdu, p, tag, index) ||
        !ReadTlv(pdu, p, tag, vbl)) {
      return;
    }
    p = 0;
    if (!ReadTlv(vbl, p, tag, vb)) return;
    p = 0;
    if (!ReadTlv(vb, p, tag, oid)) return;
    ++requests;
    // The value is the integer 1. What matters is the OID, which is sent back byte for byte
    // without being decoded.
    std::string value = Tlv(0x02, std::string(1, '\x01'));
    std::string answerVbl = Tlv(0x30, Tlv(0x30, Tlv(0x06, oid) + value));
    // A GetResponse with the request id of the question, by which the sender matches it, and zero
    // for error status and error index. std::string(1, '\0') is needed because a "\0" literal
    // would convert to an empty string.
    std::string answerPdu = Tlv(0xA2, Tlv(0x02, reqId) + Tlv(0x02, std::string(1, '\0')) +
                                          Tlv(0x02, std::string(1, '\0')) + answerVbl);
    std::string answer = Tlv(0x30, Tlv(0x02, version) + Tlv(0x04, community) + answerPdu);
    sendto(m_fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
  }

  int m_fd = -1;
  std::unique_ptr<QSocketNotifier> m_notifier;
};

// An answer with the OID that was asked for is not a step forward. A walk that followed it would
// repeat the same request without end.
TEST_F(WalkTest, WalkThatDoesNotMoveForwardEnds) {
  EchoAgent echo;
  ASSERT_TRUE(echo.Start("127.0.0.9", AgentPort()));
  m_server = std::make_unique<CServerProperties>("Echo", 1, "127.0.0.9", "public");
  m_window = OpenServerWindow(m_server.get());
  ASSERT_NE(m_window.doc, nullptr);
  m_window.doc->SendGetNextRequest("1.3.6.1.4.1.9.3.1.0");
  ASSERT_TRUE(PumpUntil([&] { return echo.requests > 0; }, 10000));
  // One request has been answered by now; 800 ms is ample on loopback for a second one to show up
  // in both counts.
  PumpFor(800);
  EXPECT_EQ(echo.requests, 1);
  EXPECT_EQ(GetNextsFor("1.3.6.1.4.1.9.3.1.0"), 1);
}

}  // namespace
