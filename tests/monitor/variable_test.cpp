// Variables, the component tree's status sets and the poll countdown, without
// windows: the document has no session and no views.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "monitor/resource_monitor.h"
#include "test_support.h"
#include "testkit/snmp.h"

using namespace enginetest;

namespace {

// Builds the model by hand instead of opening it through a template: the tree gets a null view and
// no poll cycle runs. Tests hand values straight to UpdateValue and read back texts, statuses and
// images.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : m_props("Alpha", 1, "127.0.0.1", "public") {
    App();
    // OID values are worded by the layer.
    StartSnmp(orlix::testkit::PickFreeUdpPort({"127.0.0.1"}), orlix::testkit::PickFreeUdpPort({"127.0.0.1"}));
    m_pDoc = new CTestModelDoc;
    // OnOpenDocument is not called here, so the server is set directly. The document only borrows
    // it; the destructor deletes the document before the member goes away.
    m_pDoc->m_pServerProperties = &m_props;
    BuildDefaultTree(m_pDoc, nullptr);
    m_pRow = m_pDoc->AddComponent("Fan 1", nullptr, 26, m_pDoc->m_pFansComponent, m_pDoc, 0);
  }
  ~EngineTest() override {
    // Test observers capture locals of the test body, which are already gone when this runs, so
    // the observer is removed before the document is deleted.
    SetSnmpRequestObserver(nullptr);
    delete m_pDoc;
  }

  // The final FALSE attaches an ordinary variable; TRUE would make it a template. The default
  // lower bound of -1 switches the range check off.
  CSnmpVariable* Plain(const char* oid, const char* units = "", int nMin = -1, int nMax = -1) {
    return m_pRow->AttachVariable(new CSnmpVariable("Value", oid, units, "A value.", m_pRow, TRUE, nMin, nMax),
                                  FALSE);
  }
  // The owner is the component whose image follows this variable's status and whose name stands in
  // the alert line.
  CSnmpVariable* Judged(CServerComponent* pOwner, const char* oid, const char* name = "Fan speed") {
    return pOwner->AttachVariable(new CJudgedVariable(name, oid, "", "Judged.", pOwner, FALSE, -1, -1), FALSE);
  }

  CServerProperties m_props;
  CTestModelDoc* m_pDoc;
  CServerComponent* m_pRow;
};

// ---- value text ------------------------------------------------------------------

TEST_F(EngineTest, ValuesBecomeText) {
  smiUINT32 oidParts[] = {1, 3, 6, 1, 4, 1, 1098};
  smiVALUE oidValue{};
  oidValue.syntax = SNMP_SYNTAX_OID;
  // The length counts the numbers of the OID, not bytes. The value points into the local array,
  // which must live as long as it does.
  oidValue.value.oid.len = 7;
  oidValue.value.oid.ptr = oidParts;
  smiVALUE nullValue{};
  nullValue.syntax = SNMP_SYNTAX_NULL;
  // Units show only in the value text and bring their own leading space. Time ticks are hundredths
  // of a second cut to whole minutes: 359999 is 59 minutes and 360000 is 60. One unprintable byte
  // turns the whole string into hex, though a single zero at the end is first dropped. An address
  // needs exactly four bytes, otherwise it is hex too. One all-capitals name is replaced by
  // another text, and the match minds the case.
  struct Case {
    smiVALUE value;
    const char* units;
    const char* valueText;
    const char* editText;
  } cases[] = {
      {IntValue(12), " volts", "12 volts", "12"},
      {IntValue(-5), "", "-5", "-5"},
      {UnsignedValue(SNMP_SYNTAX_GAUGE32, 4294967295u), "", "4294967295", "4294967295"},
      {UnsignedValue(SNMP_SYNTAX_TIMETICKS, 359999), "", "59 mins", "59 mins"},
      {UnsignedValue(SNMP_SYNTAX_TIMETICKS, 360000), "", "60 mins", "60 mins"},
      {OctetValue("AB"), "", "AB", "AB"},
      {OctetValue("A\x80"), "", "41 80 ", "41 80 "},
      {OctetValue("HALVIK"), "", "TARVENHOLM ELECTRIC", "TARVENHOLM ELECTRIC"},
      {OctetValue("Halvik"), "", "Halvik", "Halvik"},
      {OctetValue(std::string("abc\0", 4)), "", "abc", "abc"},           // a terminator is not data
      {OctetValue(std::string("ab\0c", 4)), "", "61 62 00 63 ", "61 62 00 63 "},  // zero inside
      {OctetValue("a\x01z"), "", "61 01 7a ", "61 01 7a "},               // control byte
      {OctetValue(std::string("\x0a\x00\x00\x01", 4), SNMP_SYNTAX_IPADDR), "", "10.0.0.1", "10.0.0.1"},
      {OctetValue(std::string("\x0a\x00\x01", 3), SNMP_SYNTAX_IPADDR), "", "0a 00 01 ", "0a 00 01 "},
      {oidValue, "", "1.3.6.1.4.1.1098", "1.3.6.1.4.1.1098"},
      {nullValue, "", "", ""},
  };
  int i = 0;
  for (const auto& c : cases) {
    // A fresh OID for each case keeps the registrations apart, since a repeated OID would take
    // over the entry of the earlier one.
    CString oid = orlix::FormatC("1.3.6.1.4.1.9.%d.0", i++);
    CSnmpVariable* pVar = Plain(oid, c.units);
    pVar->UpdateValue(&c.value);
    EXPECT_EQ(pVar->GetValueText().str(), c.valueText) << oid.str();
    EXPECT_EQ(pVar->GetEditText().str(), c.editText) << oid.str();
  }
}

TEST_F(EngineTest, StoredValueIsAnOwnCopy) {
  CSnmpVariable* pVar = Plain("1.3.6.1.4.1.9.1.0");
  std::string bytes = "first";
  smiVALUE v = OctetValue(bytes);
  pVar->UpdateValue(&v);
  bytes = "XXXXX";  // the agent's buffer is reused after the call
  ASSERT_EQ(pVar->GetValue()->syntax, SNMP_SYNTAX_OCTETS);
  // The stored bytes are read with an explicit length, because an octet string need not end in a
  // zero.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pVar->GetValue()->value.string.ptr), 5), "first");
}

// ---- typed input -------------------------------------------------------------------

TEST_F(EngineTest, TypedInputIsCheckedAgainstTheRange) {
  // Both variables have the upper bound 100, but only this one is checked. The lower bound of -1
  // on the other lets everything through, even "abc" and the empty text.
  CSnmpVariable* pRanged = Plain("1.3.6.1.4.1.9.2.0", "", 0, 100);
  CSnmpVariable* pFree = Plain("1.3.6.1.4.1.9.3.0", "", -1, 100);
  // Leading digits are enough, so "12abc" is accepted as 12. Text without a number gets the
  // integers-only message, and so does -9998, although it is a number; -1 and 101 are reported as
  // out of range.
  struct Case {
    const char* text;
    UINT message;  // 0: accepted
  } cases[] = {{"50", 0},     {"0", 0},        {"100", 0},    {"101", IDS_OUT_OF_RANGE}, {"-1", IDS_OUT_OF_RANGE},
               {"abc", IDS_INTEGERS_ONLY}, {"", IDS_INTEGERS_ONLY}, {"-9998", IDS_INTEGERS_ONLY}, {"12abc", 0},
               {"  7", 0},    {"99999999999", IDS_OUT_OF_RANGE}};
  for (const auto& c : cases) {
    UINT nMessage = 0;
    BOOL bOk = pRanged->ValidateInput(c.text, nMessage);
    EXPECT_EQ(bOk == TRUE, c.message == 0) << c.text;
    // The message is looked at only after a refusal, and before the next call, which is given the
    // same variable.
    if (!bOk) {
      EXPECT_EQ(nMessage, c.message) << c.text;
    }
    EXPECT_TRUE(pFree->ValidateInput(c.text, nMessage)) << c.text;
  }
}

TEST_F(EngineTest, SetValueFromTextConvertsBySyntaxAndMarksPending) {
  std::vector<std::string> sets;
  // The observer is told of each request even when there is no session to send it, so the test can
  // count sets without an agent.
  SetSnmpRequestObserver([&](CServerDoc*, smiINT32 type, const CString& oid) {
    if (type == SNMP_PDU_SET) sets.push_back(oid.str());
  });
  CSnmpVariable* pNumber = Plain("1.3.6.1.4.1.9.4.0");
  smiVALUE v = IntValue(5);
  pNumber->UpdateValue(&v);
  pNumber->SetValueFromText("12abc");
  // The stored value changes at once while the shown text keeps the last answer; the two differ
  // until the next UpdateValue.
  EXPECT_EQ(pNumber->GetValue()->value.sNumber, 12);
  EXPECT_TRUE(pNumber->IsSetPending());  // even though no session could send it
  EXPECT_EQ(pNumber->GetValueText().str(), "5");  // shown text waits for the reply
  pNumber->SetValueFromText("none");
  // Text without a number is stored as 0 and not refused: the range check is a separate call,
  // ValidateInput, which a caller makes first.
  EXPECT_EQ(pNumber->GetValue()->value.sNumber, 0);

  CSnmpVariable* pText = Plain("1.3.6.1.4.1.9.5.0");
  smiVALUE t = OctetValue("old");
  pText->UpdateValue(&t);
  pText->SetValueFromText("abc");
  // The syntax of the last answer picks the conversion, so this one stays a string. The terminator
  // is sent as data, which makes "abc" four bytes long.
  ASSERT_EQ(pText->GetValue()->value.string.len, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pText->GetValue()->value.string.ptr), 4), std::string("abc\0", 4));
  // Two sets for the number and one for the text, in the order of the calls.
  EXPECT_EQ(sets, (std::vector<std::string>{"1.3.6.1.4.1.9.4.0", "1.3.6.1.4.1.9.4.0", "1.3.6.1.4.1.9.5.0"}));

  // The next value clears the mark.
  pText->UpdateValue(&t);
  EXPECT_FALSE(pText->IsSetPending());
}

// ---- status and alerts ---------------------------------------------------------------

TEST_F(EngineTest, AlertsOnlyOnLeavingOk) {
  // Each step: 'c' starts a poll cycle, a digit is an answer with that value.
  struct Case {
    // A variable starts without a response, and an answer first brings it back to OK, so "c1"
    // already leaves OK and alerts. A cycle that begins while the last one is still unanswered
    // means no response: in "c1cc1" the second c does that, so the last 1 alerts again. In "c1c1"
    // each cycle was answered and nothing new is raised.
    const char* steps;
    std::vector<std::string> kinds;  // "Warning" / "Error" per alert line
    int finalStatus;
  } cases[] = {
      {"c2", {"Error"}, VARSTATUS_ERROR},                     // 3 -> 0 -> 2
      {"c1", {"Warning"}, VARSTATUS_WARNING},
      {"c0", {}, VARSTATUS_OK},                               // 3 -> 0
      {"c0c1c2c1c2", {"Warning"}, VARSTATUS_ERROR},           // warning <-> error raise none
      {"c1c1c1c1", {"Warning"}, VARSTATUS_WARNING},           // staying in warning
      {"c1cc1", {"Warning", "Warning"}, VARSTATUS_WARNING},   // a missed cycle, then warning again
      {"c0cc", {}, VARSTATUS_NORESPONSE},                     // OK -> no response
      {"c0c1c0c2", {"Warning", "Error"}, VARSTATUS_ERROR},
  };
  int i = 0;
  for (const auto& c : cases) {
    // Each case gets its own variable, so no status is carried over from the case before.
    CSnmpVariable* pVar = Judged(m_pRow, orlix::FormatC("1.3.6.1.4.1.9.6.%d", i++));
    // Lives for one case only, so its lines belong to that case.
    AlertCollector alerts;
    for (const char* p = c.steps; *p; ++p) {
      if (*p == 'c') {
        pVar->MarkAwaitingReply();
      } else {
        smiVALUE v = IntValue(*p - '0');
        pVar->UpdateValue(&v);
      }
    }
    std::vector<std::string> kinds;
    for (const auto& line : alerts.lines) {
      // "[time] Kind on Alpha : Fan 1 - Fan speed is N"
      const std::string tail = " on Alpha : Fan 1 - Fan speed is ";
      // The two positions frame the kind: in "[t] Error on Alpha" the bracket is at 2 and " on" at
      // 9, so five characters from 4 give "Error". The checks before the cut demand a time, a kind
      // and exactly one digit at the end.
      const auto close = line.find("] ");
      const auto on = line.find(tail);
      ASSERT_TRUE(line.size() > 2 && line[0] == '[' && close != std::string::npos && close > 1 &&
                  on != std::string::npos && on > close + 2 && line.size() == on + tail.size() + 1 &&
                  std::isdigit(static_cast<unsigned char>(line.back())))
          << line;
      const std::string kind = line.substr(close + 2, on - close - 2);
      ASSERT_TRUE(kind == "Warning" || kind == "Error") << line;
      kinds.push_back(kind);
    }
    EXPECT_EQ(kinds, c.kinds) << c.steps;
    EXPECT_EQ(pVar->GetStatus(), c.finalStatus) << c.steps;
  }
}

TEST_F(EngineTest, AlertLineCarriesTheValueText) {
  // Built directly because Judged passes no units, and this test wants them in the line.
  CSnmpVariable* pVar = m_pRow->AttachVariable(
      new CJudgedVariable("Temperature", "1.3.6.1.4.1.9.7.0", " C", "Judged.", m_pRow, FALSE, -1, -1), FALSE);
  AlertCollector alerts;
  pVar->MarkAwaitingReply();
  smiVALUE v = IntValue(2);
  pVar->UpdateValue(&v);
  // Must hold before the first line is read below.
  ASSERT_EQ(alerts.lines.size(), 1u);
  EXPECT_NE(alerts.lines[0].find("] Error on Alpha : Fan 1 - Temperature is 2 C"), std::string::npos) << alerts.lines[0];
  // A template has no component to name: it keeps its status and alerts nobody.
  auto* pTemplate = m_pRow->AttachVariable(
      new CJudgedVariable("Column", "1.3.6.1.4.1.9.8", "", "", nullptr, FALSE, -1, -1), TRUE);
  // The judging still runs without an owner, so the status is stored, but the alert count stays at
  // one.
  pTemplate->UpdateValue(&v);
  EXPECT_EQ(pTemplate->GetStatus(), VARSTATUS_ERROR);
  EXPECT_EQ(alerts.lines.size(), 1u);
}

// Replies that arrive while an alert is being handed out (the module calls run a
// nested loop) see the status already stored.
TEST_F(EngineTest, ReenteredRepliesRaiseOneAlert) {
  CSnmpVariable* pVar = Judged(m_pRow, "1.3.6.1.4.1.9.9.0");
  std::vector<std::string> lines;
  int depth = 0;
  SetHealthAlertObserver([&](const CString& line) {
    lines.push_back(line.str());
    // The limit only stops an endless recursion if the rule is broken. When it holds, the nested
    // update finds the error already stored, raises nothing, and this observer runs once.
    if (depth++ < 4) {
      smiVALUE again = IntValue(2);
      pVar->UpdateValue(&again);
    }
  });
  pVar->MarkAwaitingReply();
  smiVALUE v = IntValue(2);
  for (int walk = 0; walk < 5; ++walk) pVar->UpdateValue(&v);
  // The observer refers to locals of this test, and the fixture's destructor removes only the
  // request observer.
  SetHealthAlertObserver(nullptr);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(pVar->GetStatus(), VARSTATUS_ERROR);
}

TEST_F(EngineTest, DependentsAreJudgedAgain) {
  CSnmpVariable* pLimit = Plain("1.3.6.1.4.1.9.10.0");
  CSnmpVariable* pReading = Judged(m_pRow, "1.3.6.1.4.1.9.11.0");
  int checks = 0;
  // Counts how often it is judged and never gets a value of its own, so each count comes from the
  // variable it depends on.
  struct Counting : CSnmpVariable {
    int* n;
    Counting(int* counter, CServerComponent* owner)
        : CSnmpVariable("Counted", "1.3.6.1.4.1.9.12.0", "", "", owner, FALSE, -1, -1), n(counter) {}
    void CheckStatus() override { ++*n; }
  };
  auto* pCounted = static_cast<Counting*>(m_pRow->AttachVariable(new Counting(&checks, m_pRow), FALSE));
  pLimit->AddDependent(pCounted);
  pLimit->AddDependent(pReading);
  smiVALUE v = IntValue(3);
  pLimit->UpdateValue(&v);
  // The value is the same as before, yet the dependents are judged again: two updates give two
  // checks.
  pLimit->UpdateValue(&v);
  EXPECT_EQ(checks, 2);
}

// ---- component tree -------------------------------------------------------------------

TEST_F(EngineTest, StatusImagesClimbToTheRootAndClear) {
  CServerComponent* pRoot = m_pDoc->m_pRootComponent;
  CServerComponent* pEnv = m_pDoc->m_pEnvironmentComponent;
  CServerComponent* pFans = m_pDoc->m_pFansComponent;
  CServerComponent* pOther = m_pDoc->AddComponent("Fan 2", nullptr, 26, pFans, m_pDoc, 1);
  CSnmpVariable* pA = Judged(m_pRow, "1.3.6.1.4.1.9.13.0");
  CSnmpVariable* pB = Judged(pOther, "1.3.6.1.4.1.9.14.0");
  // Answers without starting a cycle, so no variable falls into no response by accident.
  auto answer = [](CSnmpVariable* p, int n) {
    smiVALUE v = IntValue(n);
    p->UpdateValue(&v);
  };
  auto images = [&] {
    // Ordered from the rows up to the root, so a status that climbs shows as a run of equal
    // numbers from its row to the right.
    return std::vector<int>{m_pRow->GetStatusImage(), pOther->GetStatusImage(), pFans->GetStatusImage(),
                            pEnv->GetStatusImage(), pRoot->GetStatusImage()};
  };
  answer(pA, 1);
  // 30 is the warning image and 28 the error image; 26 is the second row's own. Each ancestor
  // shows the worst status below it.
  EXPECT_EQ(images(), (std::vector<int>{30, 26, 30, 30, 30}));
  answer(pB, 2);
  EXPECT_EQ(images(), (std::vector<int>{30, 28, 28, 28, 28}));
  answer(pB, 0);
  // Once the error is gone, the ancestors fall back to the warning of the first row and not to
  // their own images.
  EXPECT_EQ(images(), (std::vector<int>{30, 26, 30, 30, 30}));
  answer(pA, 2);
  answer(pA, 1);
  // Going from error to warning must take the error out of every ancestor, or they would stay at
  // 28.
  EXPECT_EQ(images(), (std::vector<int>{30, 26, 30, 30, 30}));
  pA->MarkAwaitingReply();
  pA->MarkAwaitingReply();  // missed a cycle: no response counts as OK in the tree
  // With nothing left to report, each node shows the image it was created with: 26 for rows and
  // fans, 12 and 0 above them.
  EXPECT_EQ(images(), (std::vector<int>{26, 26, 26, 12, 0}));
}

// A node's status is counted in all its ancestors, so a move has to take it out of the old chain
// and enter it in the new one.
TEST_F(EngineTest, MovedRowsTakeTheirStatusAlong) {
  CServerComponent* pRoot = m_pDoc->m_pRootComponent;
  CServerComponent* pEnv = m_pDoc->m_pEnvironmentComponent;
  CServerComponent* pFans = m_pDoc->m_pFansComponent;
  CServerComponent* pBank = m_pDoc->AddComponent("Bank", nullptr, 17, pFans, m_pDoc, 0);
  CServerComponent* pDeep = m_pDoc->AddComponent("Deep", nullptr, 22, pBank, m_pDoc, 0);
  CSnmpVariable* pVar = Judged(pDeep, "1.3.6.1.4.1.9.15.0");
  smiVALUE v = IntValue(2);
  pVar->UpdateValue(&v);
  ASSERT_EQ(pBank->GetStatusImage(), 28);
  // The chain is Deep, Bank, Fans, Environment, so the node climbs to Environment. Bank and Fans
  // lose the error, while Environment and the root, which are ancestors before and after, keep it.
  pDeep->MoveToGreatGrandparent();
  EXPECT_EQ(pDeep->GetParent(), pEnv);
  EXPECT_EQ(pBank->GetStatusImage(), 17);
  EXPECT_EQ(pFans->GetStatusImage(), 26);
  EXPECT_EQ(pEnv->GetStatusImage(), 28);
  EXPECT_EQ(pRoot->GetStatusImage(), 28);
  // Later answers keep it there, and clearing reaches its new ancestors.
  smiVALUE ok = IntValue(0);
  pVar->UpdateValue(&ok);
  EXPECT_EQ(pDeep->GetParent(), pEnv);
  // Had the move counted the error twice in Environment, it would still show here after the
  // variable turned OK.
  EXPECT_EQ(pEnv->GetStatusImage(), 12);
  EXPECT_EQ(pRoot->GetStatusImage(), 0);

  // Moving under Logical: the warning leaves Fans and joins Logical.
  m_pDoc->m_pLogicalComponent = m_pDoc->AddComponent("Logical", nullptr, 35, pRoot, m_pDoc, -1);
  smiVALUE warn = IntValue(1);
  CSnmpVariable* pRowVar = Judged(m_pRow, "1.3.6.1.4.1.9.16.0");
  pRowVar->UpdateValue(&warn);
  m_pRow->MoveToLogical();
  EXPECT_EQ(m_pRow->GetParent(), m_pDoc->m_pLogicalComponent);
  EXPECT_EQ(pFans->GetStatusImage(), 26);
  EXPECT_EQ(pEnv->GetStatusImage(), 12);
  EXPECT_EQ(m_pDoc->m_pLogicalComponent->GetStatusImage(), 30);
  // The root keeps the warning throughout, now reached through Logical instead of Environment.
  EXPECT_EQ(pRoot->GetStatusImage(), 30);
  m_pRow->MoveToLogical();  // already there: nothing changes
  EXPECT_EQ(m_pRow->GetParent(), m_pDoc->m_pLogicalComponent);
}

TEST_F(EngineTest, LastRegistrationOfAnOidWins) {
  CSnmpVariable* pFirst = Plain("1.3.6.1.4.1.9.17.0");
  CSnmpVariable* pSecond = Plain("1.3.6.1.4.1.9.17.0");
  // The document's map holds one variable per OID, and the later registration replaces the earlier
  // in it.
  EXPECT_EQ(m_pDoc->LookupVariable("1.3.6.1.4.1.9.17.0"), pSecond);
  EXPECT_NE(pFirst, pSecond);
  CSnmpVariable* pTemplate = m_pRow->AddVariable(IDS_NO_RESPONSE, "1.3.6.1.4.1.9.18", 0, IDS_NO_RESPONSE, FALSE,
                                                 TRUE, -1, -1);
  // A template has no owner, as in the alert test above, but is still found by the OID of its
  // column.
  EXPECT_EQ(pTemplate->m_pOwner, nullptr);
  EXPECT_EQ(pTemplate->GetName().str(), "< no response >");
  EXPECT_EQ(m_pDoc->LookupVariable("1.3.6.1.4.1.9.18"), pTemplate);
}

// ---- countdown ------------------------------------------------------------------------

class CountdownTest : public EngineTest {
 protected:
  CountdownTest() {
    // Counts only the walk requests, so other kinds of request cannot disturb the number of
    // cycles.
    SetSnmpRequestObserver([this](CServerDoc*, smiINT32 type, const CString&) {
      if (type == SNMP_PDU_GETNEXT) ++m_nGetNext;
    });
  }
  int Cycles() {
    // One cycle starts five walks for the server type used here, so five requests make one cycle.
    // Reading resets the count, which makes each call report only what happened since the last. A
    // type with more roots would need another divisor.
    int n = m_nGetNext / 5;
    m_nGetNext = 0;
    return n;
  }
  int m_nGetNext = 0;
};

TEST_F(CountdownTest, TickScanNowAndIntervalChanges) {
  m_pDoc->SetPollInterval(60);
  m_pDoc->ResetCountdown();
  // Set by hand to get near the end of the countdown without sixty ticks.
  m_pDoc->m_nSecondsToScan = 2;
  m_pDoc->OnTick();
  EXPECT_EQ(m_pDoc->GetSecondsToScan(), 1u);
  EXPECT_EQ(Cycles(), 0);
  m_pDoc->OnTick();  // reaches 0: restarts at the interval, then scans
  EXPECT_EQ(m_pDoc->GetSecondsToScan(), 60u);
  EXPECT_EQ(Cycles(), 1);

  m_pDoc->m_nSecondsToScan = 17;
  m_pDoc->OnScanNow();
  // A manual scan restarts the countdown too, so the next automatic one is a full interval away.
  EXPECT_EQ(m_pDoc->GetSecondsToScan(), 60u);
  EXPECT_EQ(Cycles(), 1);

  m_pDoc->m_nSecondsToScan = 40;
  m_pDoc->SetPollInterval(600);  // longer: the running countdown stays
  EXPECT_EQ(m_pDoc->GetSecondsToScan(), 40u);
  m_pDoc->PollAfterTrap();  // 560 s since the restart
  // The time since the restart is the interval minus what is left, 600 - 40 = 560, so the longer
  // interval alone makes the trap count as late enough.
  EXPECT_EQ(Cycles(), 1);
  EXPECT_EQ(m_pDoc->GetSecondsToScan(), 600u);
  m_pDoc->m_nSecondsToScan = 500;
  m_pDoc->SetPollInterval(60);  // shorter: cut to the interval
  EXPECT_EQ(m_pDoc->GetSecondsToScan(), 60u);
}

// A trap starts a cycle only when more than 120 seconds have passed since the restart: 120 does
// not, 121 does. With an interval of 120 or less that point is never reached.
TEST_F(CountdownTest, EarlyRescanAfterTrapIsStrict) {
  struct Case {
    DWORD interval;
    DWORD sinceRestart;
    bool rescan;
  } cases[] = {{120, 100, false}, {120, 120, false}, {300, 100, false}, {300, 120, false},
               {300, 121, true},  {121, 121, true},  {3600, 3599, true}, {60, 59, false}};
  for (const auto& c : cases) {
    m_pDoc->SetPollInterval(c.interval);
    // Sets the elapsed time through what is left: an interval of 300 with 121 elapsed leaves 179,
    // and after the rescan 300.
    m_pDoc->m_nSecondsToScan = c.interval - c.sinceRestart;
    // Called only to throw away requests counted earlier.
    Cycles();
    m_pDoc->PollAfterTrap();
    EXPECT_EQ(Cycles(), c.rescan ? 1 : 0) << c.interval << " " << c.sinceRestart;
    EXPECT_EQ(m_pDoc->GetSecondsToScan(), c.rescan ? c.interval : c.interval - c.sinceRestart);
    // Three lines of one trap: only the first can start a cycle.
    m_pDoc->PollAfterTrap();
    m_pDoc->PollAfterTrap();
    // After a rescan the elapsed time is 0, and without one it is still at most 120, so neither
    // extra call can start a cycle.
    EXPECT_EQ(Cycles(), 0);
  }
}

TEST_F(CountdownTest, WalkRootsByServerType) {
  std::vector<std::string> roots;
  // Takes the place of the counting observer, so Cycles is of no use in this test.
  SetSnmpRequestObserver([&](CServerDoc*, smiINT32, const CString& oid) { roots.push_back(oid.str()); });
  for (int type : {0, 1}) {
    roots.clear();
    m_props.SetServerType(type);
    m_pDoc->StartPollCycle();
    // The whole list is compared in order, and both types must give the same five roots.
    EXPECT_EQ(roots, (std::vector<std::string>{"1.3.6.1.4.1.318.1.1.1", "1.3.6.1.4.1.1597", "1.3.6.1.4.1.1050.25",
                                               "1.3.6.1.4.1.232.12", "1.3.6.1.4.1.1098.104"}));
  }
  roots.clear();
  m_props.SetServerType(2);
  m_pDoc->StartPollCycle();
  // Has to hold before single entries are read. Type 2 starts 19 walks, of which the first two and
  // the last are checked.
  ASSERT_EQ(roots.size(), 19u);
  EXPECT_EQ(roots.front(), "1.3.6.1.4.1.318.1.1.1");
  EXPECT_EQ(roots[1], "1.3.6.1.4.1.343.2.6.2.1.1.1.1");
  EXPECT_EQ(roots.back(), "1.3.6.1.4.1.1597.1.2.1.1.2.0");
}

}  // namespace
