// The DDE layer between this process and real dde_peer processes on a private bus.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstring>

#include "dde_testkit.h"
#include "dde_data.h"
#include "ddeml/ddeml.h"

using ddetest::Peer;

namespace {

// One callback as it arrived, copied into bytes so that it can be checked after the handles are
// gone. a and b are the texts of h1 and h2, empty when the handle was null.
struct Event {
  UINT type;
  QByteArray a, b, data;
};
// Shared with the callback, which is a plain function. The fixture empties the list before each
// test, so counts start at 0.
std::vector<Event> g_events;
DWORD g_inst = 0;
bool g_acceptConnect = true;

QByteArray Text(HSZ h) { return ddetest::HandleText(g_inst, h); }
QByteArray Bytes(HDDEDATA h) { return ddetest::DataBytes(h); }

// Records first and answers afterwards, so refused calls are counted too. Connects follow
// g_acceptConnect, pokes and executes are acknowledged, and everything else gets null, which means
// this side serves no requests and no advise loops.
HDDEDATA TestCallback(UINT type, UINT, HCONV, HSZ h1, HSZ h2, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  g_events.push_back({type, h1 ? Text(h1) : QByteArray(), h2 ? Text(h2) : QByteArray(),
                      data ? Bytes(data) : QByteArray()});
  switch (type) {
    case XTYP_CONNECT:
      return HandleFromNumber<HDDEDATA>(g_acceptConnect ? 1 : 0);
    case XTYP_POKE:
    case XTYP_EXECUTE:
      return HandleFromNumber<HDDEDATA>(DDE_FACK);
    default:
      return nullptr;
  }
}

int Count(UINT type) {
  int n = 0;
  for (auto& e : g_events) n += e.type == type;
  return n;
}

// Gives each test its own bus and its own DDE instance. bus_ is a member, so its address is in the
// environment before SetUp creates the instance, and the daemon still runs while TearDown shuts
// the instance down.
class DdeLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    g_acceptConnect = true;
    ASSERT_TRUE(bus_.ok());
    // DdeInitializeA creates a new instance only for an id of 0; another value would mean changing
    // an existing one.
    g_inst = 0;
    ASSERT_EQ(DdeInitializeA(&g_inst, TestCallback, 0, 0), DMLERR_NO_ERROR);
  }
  void TearDown() override {
    // String handles belong to the instance, so they are freed while it still exists.
    for (HSZ h : hszs_) DdeFreeStringHandle(g_inst, h);
    DdeUninitialize(g_inst);
  }
  // Keeps every handle for TearDown, so tests can create names right inside a call.
  HSZ S(const char* s) {
    HSZ h = DdeCreateStringHandleA(g_inst, s, CP_WINANSI);
    hszs_.push_back(h);
    return h;
  }
  HCONV Connect(const char* service, const char* topic) { return DdeConnect(g_inst, S(service), S(topic), nullptr); }
  // Sends exactly the given bytes and adds no terminating zero; callers put it in themselves. The
  // copy is there because the call takes a non-const pointer, and it lives until the synchronous
  // transaction returns.
  HDDEDATA Exec(HCONV c, const QByteArray& bytes, DWORD timeout = 5000) {
    QByteArray b = bytes;
    return DdeClientTransaction(reinterpret_cast<LPBYTE>(b.data()), static_cast<DWORD>(b.size()), c, nullptr, CF_TEXT,
                                XTYP_EXECUTE, timeout, nullptr);
  }
  HDDEDATA Poke(HCONV c, const char* item, const QByteArray& bytes, DWORD timeout = 5000) {
    QByteArray b = bytes;
    return DdeClientTransaction(reinterpret_cast<LPBYTE>(b.data()), static_cast<DWORD>(b.size()), c, S(item), CF_TEXT,
                                XTYP_POKE, timeout, nullptr);
  }

  ddetest::PrivateBus bus_;
  std::vector<HSZ> hszs_;
};

TEST(DdeStrings, CaseInsensitiveInLatin1AndKeepTheFirstSpelling) {
  ddetest::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  DWORD inst = 0;
  ASSERT_EQ(DdeInitializeA(&inst, TestCallback, 0, 0), DMLERR_NO_ERROR);
  // Text() reads through g_inst, and this test has no fixture to set it.
  g_inst = inst;
  HSZ a = DdeCreateStringHandleA(inst, "Orlix_Alerts", CP_WINANSI);
  // The same string as a in another case, so it yields an equal handle and counts as a second
  // owner.
  HSZ b = DdeCreateStringHandleA(inst, "ORLIX_alerts", CP_WINANSI);
  HSZ c = DdeCreateStringHandleA(inst, "Other", CP_WINANSI);
  HSZ upper = DdeCreateStringHandleA(inst, "\xC4rger", CP_WINANSI);  // A umlaut
  HSZ lower = DdeCreateStringHandleA(inst, "\xE4rger", CP_WINANSI);
  // 0xD7 and 0xF7 lie 0x20 apart, just like the letter pair 0xC4 and 0xE4. Folding the whole range
  // by that distance would wrongly make the two signs equal.
  HSZ times = DdeCreateStringHandleA(inst, "\xD7", CP_WINANSI);  // multiplication sign has no case
  HSZ divide = DdeCreateStringHandleA(inst, "\xF7", CP_WINANSI);
  EXPECT_EQ(DdeCmpStringHandles(a, b), 0);
  EXPECT_NE(DdeCmpStringHandles(a, c), 0);
  EXPECT_EQ(DdeCmpStringHandles(upper, lower), 0);
  EXPECT_NE(DdeCmpStringHandles(times, divide), 0);
  // b was created as ORLIX_alerts but reads back in the spelling of a, which came first.
  EXPECT_EQ(Text(b), QByteArray("Orlix_Alerts"));
  // Without a buffer the call returns the length, not counting the terminating zero: 12 for
  // Orlix_Alerts.
  EXPECT_EQ(DdeQueryStringA(inst, a, nullptr, 0, CP_WINANSI), 12u);
  char small[5];
  // A buffer of 5 takes 4 characters and the zero, and the result counts only the characters
  // copied.
  EXPECT_EQ(DdeQueryStringA(inst, a, small, sizeof small, CP_WINANSI), 4u);
  EXPECT_STREQ(small, "Orli");
  // The handle lives until its last owner frees it.
  EXPECT_TRUE(DdeFreeStringHandle(inst, a));
  EXPECT_EQ(Text(b), QByteArray("Orlix_Alerts"));
  EXPECT_TRUE(DdeFreeStringHandle(inst, b));
  // Two creates have been matched by two frees, so the string is gone: its length reads as 0 and a
  // third free fails.
  EXPECT_EQ(DdeQueryStringA(inst, b, nullptr, 0, CP_WINANSI), 0u);
  EXPECT_FALSE(DdeFreeStringHandle(inst, b));
  // One character more than the 255 a DDE string may have.
  std::string tooLong(256, 'x');
  EXPECT_EQ(DdeCreateStringHandleA(inst, tooLong.c_str(), CP_WINANSI), nullptr);
  EXPECT_EQ(DdeGetLastError(inst), DMLERR_INVALIDPARAMETER);
  // Reading the error also clears it, so a second read reports none. Read it once, right after the
  // call that failed.
  EXPECT_EQ(DdeGetLastError(inst), DMLERR_NO_ERROR);

  UINT fmt = RegisterClipboardFormatA("Orlix Alert");
  // Registered formats start at 0xC000, clear of the predefined ones. The same name in another
  // case must give the same number.
  EXPECT_GE(fmt, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatA("orlix alert"), fmt);
  char name[256];
  EXPECT_EQ(GetClipboardFormatNameA(fmt, name, sizeof name), 11);
  EXPECT_STREQ(name, "Orlix Alert");
  // Only registered formats have a name to query, so a predefined one and a number not handed out
  // both give 0.
  EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);
  EXPECT_EQ(GetClipboardFormatNameA(fmt + 100, name, sizeof name), 0);
  DdeUninitialize(inst);
}

TEST(DdeStrings, BusNamesAreValidAndFoldCase) {
  EXPECT_EQ(ddeml::BusNameForService("Orlix"), "org.orlix.Dde.svc_orlix");
  EXPECT_EQ(ddeml::BusNameForService("ORLIX"), ddeml::BusNameForService("orlix"));
  // Characters other than letters and digits become an underscore and their hex code: '.' is _2E
  // and the space is _20. The underscore itself becomes _5F, or an escaped name and a plain one
  // could collide.
  EXPECT_EQ(ddeml::BusNameForService("a.b_c 1"), "org.orlix.Dde.svc_a_2Eb_5Fc_201");
  EXPECT_EQ(ddeml::BusNameForService("\xC4"), ddeml::BusNameForService("\xE4"));
  std::string longName(254, 'Q');
  std::string bus = ddeml::BusNameForService(longName.c_str());
  // D-Bus allows 255 characters for a name, and 254 letters plus the prefix exceed that, so the
  // name must be shortened. The next check makes sure that shortening still keeps two long names
  // apart.
  EXPECT_LE(bus.size(), 255u);
  EXPECT_NE(bus, ddeml::BusNameForService(std::string(253, 'Q').c_str()));
}

TEST_F(DdeLayer, ConnectIsCaseInsensitiveAndAnUnknownTopicIsRefused) {
  Peer peer({"--service", "PeerSvc", "--topic", "Alerts"});
  ASSERT_TRUE(peer.ready());
  HCONV c = Connect("PEERSVC", "aLeRtS");
  ASSERT_NE(c, nullptr);
  // The peer is sent the topic as the client spelled it, not as the server offered it.
  EXPECT_TRUE(peer.WaitForLine("CONNECT aLeRtS"));
  EXPECT_EQ(Connect("PeerSvc", "Nothing"), nullptr);
  EXPECT_EQ(DdeGetLastError(g_inst), DMLERR_NO_CONV_ESTABLISHED);
  EXPECT_TRUE(peer.WaitForLine("REFUSE Nothing"));
  EXPECT_EQ(Connect("NoSuchService", "Alerts"), nullptr);
  EXPECT_TRUE(DdeDisconnect(c));
  // The handle is dead after the first disconnect, so the second reports failure.
  EXPECT_FALSE(DdeDisconnect(c));
  EXPECT_TRUE(peer.WaitForLine("DISCONNECT"));
}

TEST_F(DdeLayer, RefusingPeerAcceptsNoConversation) {
  Peer peer({"--service", "PeerSvc", "--topic", "Alerts", "--refuse"});
  ASSERT_TRUE(peer.ready());
  EXPECT_EQ(Connect("PeerSvc", "Alerts"), nullptr);
}

TEST_F(DdeLayer, ExecuteAndPokeArriveByteForByte) {
  Peer peer({"--service", "PeerSvc", "--topic", "Alerts"});
  ASSERT_TRUE(peer.ready());
  HCONV c = Connect("PeerSvc", "Alerts");
  ASSERT_NE(c, nullptr);
  DWORD result = 0;
  // An empty command is still one byte, the terminating zero, and shows up in the record as 00.
  QByteArray empty(1, '\0');
  EXPECT_NE(DdeClientTransaction(reinterpret_cast<LPBYTE>(empty.data()), 1, c, nullptr, CF_TEXT, XTYP_EXECUTE, 5000,
                                 &result),
            nullptr);
  EXPECT_EQ(result, DDE_FACK);
  // The literal has 16 characters, so a length of 17 takes in its own zero and the append adds
  // another. 18 bytes are sent, and both zeros have to arrive.
  QByteArray text("[open(\"caf\xE9\")]\x01\xFF", 17);
  text.append('\0');
  EXPECT_NE(Exec(c, text), nullptr);
  EXPECT_NE(Poke(c, "Last", QByteArray("hello\0", 6)), nullptr);
  // No waiting is needed: the peer writes each line before it acknowledges, and the transactions
  // above return only after the acknowledgement.
  QList<QByteArray> lines = peer.Lines();
  QList<QByteArray> want{"CONNECT Alerts", "EXECUTE 00", "EXECUTE " + text.toHex(),
                         "POKE 1 Last " + QByteArray("hello\0", 6).toHex()};
  EXPECT_EQ(lines, want);
}

TEST_F(DdeLayer, RequestAnswersAndRefusals) {
  Peer peer({"--service", "PeerSvc", "--topic", "Alerts", "--item", "State=ok"});
  ASSERT_TRUE(peer.ready());
  HCONV c = Connect("PeerSvc", "Alerts");
  ASSERT_NE(c, nullptr);
  // The peer was given the item as State, so this also shows that item names match without case.
  HDDEDATA d = DdeClientTransaction(nullptr, 0, c, S("STATE"), CF_TEXT, XTYP_REQUEST, 5000, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Bytes(d), QByteArray("ok\0", 3));
  char buf[8] = {};
  EXPECT_EQ(DdeGetData(d, reinterpret_cast<LPBYTE>(buf), 2, 0), 2u);
  // Without a buffer DdeGetData returns what is left behind the offset: 3 bytes minus offset 1
  // gives 2.
  EXPECT_EQ(DdeGetData(d, nullptr, 0, 1), 2u);
  EXPECT_TRUE(DdeFreeDataHandle(d));
  EXPECT_FALSE(DdeFreeDataHandle(d));
  EXPECT_EQ(DdeClientTransaction(nullptr, 0, c, S("Missing"), CF_TEXT, XTYP_REQUEST, 5000, nullptr), nullptr);
  // The peer was reached and said no, which is a different error from a timeout or a lost partner.
  EXPECT_EQ(DdeGetLastError(g_inst), DMLERR_NOTPROCESSED);
}

TEST_F(DdeLayer, NackedPokeFailsAsNotProcessed) {
  Peer peer({"--service", "PeerSvc", "--topic", "Alerts", "--nack"});
  ASSERT_TRUE(peer.ready());
  HCONV c = Connect("PeerSvc", "Alerts");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Poke(c, "x", "1"), nullptr);
  EXPECT_EQ(DdeGetLastError(g_inst), DMLERR_NOTPROCESSED);
  EXPECT_EQ(Exec(c, QByteArray("x\0", 2)), nullptr);
}

TEST_F(DdeLayer, AdviseLoopIsNotifiedByPostAdvise) {
  Peer peer({"--service", "PeerSvc", "--topic", "Alerts", "--item", "Last=start"});
  ASSERT_TRUE(peer.ready());
  HCONV c = Connect("PeerSvc", "Alerts");
  ASSERT_NE(c, nullptr);
  EXPECT_NE(DdeClientTransaction(nullptr, 0, c, S("last"), CF_TEXT, XTYP_ADVSTART, 5000, nullptr), nullptr);
  // The peer refuses a loop on an item it holds no text for, so the start fails.
  EXPECT_EQ(DdeClientTransaction(nullptr, 0, c, S("unknown"), CF_TEXT, XTYP_ADVSTART, 5000, nullptr), nullptr);
  // The peer posts an advise for every poke it takes.
  ASSERT_NE(Poke(c, "Last", QByteArray("new\0", 4)), nullptr);
  // The advise data reaches the callback through the event loop and may come after the poke has
  // returned, so the test waits for it.
  ASSERT_TRUE(ddetest::SpinUntil([] { return Count(XTYP_ADVDATA) == 1; }));
  auto it = std::find_if(g_events.begin(), g_events.end(), [](const Event& e) { return e.type == XTYP_ADVDATA; });
  EXPECT_EQ(it->a, QByteArray("Alerts"));
  EXPECT_EQ(it->data, QByteArray("new\0", 4));
  EXPECT_NE(DdeClientTransaction(nullptr, 0, c, S("Last"), CF_TEXT, XTYP_ADVSTOP, 5000, nullptr), nullptr);
  ASSERT_NE(Poke(c, "Last", QByteArray("newer\0", 6)), nullptr);
  // Nothing can be waited for when no event is expected, so the loop runs for a fixed time in
  // which a stray advise would arrive.
  ddetest::Spin(300);
  EXPECT_EQ(Count(XTYP_ADVDATA), 1);
}

TEST_F(DdeLayer, TimedOutTransactionKeepsCallbacksRunningAndIsNotResent) {
  // This process also serves: a second peer pokes it all along while it waits.
  ASSERT_NE(DdeNameService(g_inst, S("TestSide"), nullptr, DNS_REGISTER), nullptr);
  // The delay of 2500 ms is well above the 800 ms timeout used below, so the execute cannot be
  // answered in time.
  Peer slow({"--service", "SlowSvc", "--topic", "Alerts", "--delay-ms", "2500"});
  ASSERT_TRUE(slow.ready());
  HCONV c = Connect("SlowSvc", "Alerts");
  ASSERT_NE(c, nullptr);
  Peer poker({"--client", "TestSide", "Alerts", "--poke", "Tick=1", "--repeat-ms", "50"});
  ASSERT_TRUE(poker.ready());
  // Waits until pokes are flowing, so that a slow start of the second peer cannot spoil the
  // comparison with pokesBefore.
  ASSERT_TRUE(ddetest::SpinUntil([] { return Count(XTYP_POKE) > 0; }));
  const int pokesBefore = Count(XTYP_POKE);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(Exec(c, QByteArray("slow\0", 5), 800), nullptr);
  const qint64 waited = t.elapsed();
  EXPECT_EQ(DdeGetLastError(g_inst), DMLERR_EXECACKTIMEOUT);
  // The lower limit leaves 10 ms for timer rounding. The upper one is below the peer's 2500 ms
  // delay, so the wait must have ended by timeout and not by the answer.
  EXPECT_GE(waited, 790);
  EXPECT_LT(waited, 2400);
  EXPECT_GT(Count(XTYP_POKE), pokesBefore);  // delivered while waiting
  // The late answer is dropped; the command was sent exactly once.
  ddetest::Spin(2500);
  int executes = 0;
  for (auto& l : slow.Lines()) executes += l.startsWith("EXECUTE");
  EXPECT_EQ(executes, 1);
}

TEST_F(DdeLayer, PartnerKilledMidTransactionEndsTheConversation) {
  Peer peer({"--service", "PeerSvc", "--topic", "Alerts", "--exit-on", "execute"});
  ASSERT_TRUE(peer.ready());
  HCONV c = Connect("PeerSvc", "Alerts");
  ASSERT_NE(c, nullptr);
  QElapsedTimer t;
  t.start();
  // The timeout is 20 seconds but the call must be back within 10, so what ends it is the
  // partner's loss and not the clock.
  EXPECT_EQ(Exec(c, QByteArray("die\0", 4), 20000), nullptr);
  EXPECT_LT(t.elapsed(), 10000);
  ASSERT_TRUE(ddetest::SpinUntil([] { return Count(XTYP_DISCONNECT) == 1; }));
  // The handle is no longer good for transactions, and the error now names the missing
  // conversation.
  EXPECT_EQ(Exec(c, QByteArray("again\0", 6)), nullptr);
  EXPECT_EQ(DdeGetLastError(g_inst), DMLERR_NO_CONV_ESTABLISHED);
}

TEST_F(DdeLayer, PartnerLeavingTheBusSendsDisconnect) {
  Peer peer({"--service", "PeerSvc", "--topic", "Alerts"});
  ASSERT_TRUE(peer.ready());
  HCONV c = Connect("PeerSvc", "Alerts");
  ASSERT_NE(c, nullptr);
  // The peer is killed outright and cannot say goodbye, so the disconnect has to follow from its
  // leaving the bus.
  peer.Kill();
  ASSERT_TRUE(ddetest::SpinUntil([] { return Count(XTYP_DISCONNECT) == 1; }));
  CONVINFO ci{};
  ci.cb = sizeof ci;
  EXPECT_EQ(DdeQueryConvInfo(c, QID_SYNC, &ci), 0u);
  // A partner that comes back can be reached again.
  Peer again({"--service", "PeerSvc", "--topic", "Alerts"});
  // The same service name can be registered again because the bus released it when its owner died.
  ASSERT_TRUE(again.ready());
  EXPECT_NE(Connect("PeerSvc", "Alerts"), nullptr);
}

TEST_F(DdeLayer, WildcardConnectListsEveryServiceAndTopic) {
  Peer a({"--service", "PeerA", "--topic", "System", "--topic", "Alerts"});
  Peer b({"--service", "PeerB", "--topic", "Other"});
  ASSERT_TRUE(a.ready() && b.ready());
  HCONVLIST list = DdeConnectList(g_inst, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  QList<QByteArray> pairs;
  // Each entry is an open client conversation of its own; DdeDisconnectList below ends them all
  // together.
  for (HCONV c = DdeQueryNextServer(list, nullptr); c; c = DdeQueryNextServer(list, c)) {
    CONVINFO ci{};
    ci.cb = sizeof ci;
    ASSERT_NE(DdeQueryConvInfo(c, QID_SYNC, &ci), 0u);
    EXPECT_TRUE(ci.wStatus & ST_CLIENT);
    EXPECT_TRUE(ci.wStatus & ST_INLIST);
    pairs << Text(ci.hszSvcPartner) + "|" + Text(ci.hszTopic);
  }
  EXPECT_EQ(pairs, (QList<QByteArray>{"PeerA|System", "PeerA|Alerts", "PeerB|Other"}));
  EXPECT_TRUE(DdeDisconnectList(list));
  // Wildcard connects confirm without XTYP_CONNECT.
  for (auto& l : a.Lines()) EXPECT_FALSE(l.startsWith("CONNECT"));
  // With a topic only, the one matching conversation.
  HCONV one = DdeConnect(g_inst, nullptr, S("other"), nullptr);
  ASSERT_NE(one, nullptr);
  CONVINFO ci{};
  ci.cb = sizeof ci;
  DdeQueryConvInfo(one, QID_SYNC, &ci);
  EXPECT_EQ(Text(ci.hszSvcPartner), QByteArray("PeerB"));
}

TEST_F(DdeLayer, ConversationWithItselfIsMarkedSelf) {
  ASSERT_NE(DdeNameService(g_inst, S("Myself"), nullptr, DNS_REGISTER), nullptr);
  HCONV c = Connect("MYSELF", "Topic");
  ASSERT_NE(c, nullptr);
  // Both ends are in this process, so the one callback sees the server's side of the connect,
  // first the question and then the confirmation.
  ASSERT_EQ(Count(XTYP_CONNECT), 1);
  ASSERT_EQ(Count(XTYP_CONNECT_CONFIRM), 1);
  CONVINFO ci{};
  ci.cb = sizeof ci;
  ASSERT_NE(DdeQueryConvInfo(c, QID_SYNC, &ci), 0u);
  EXPECT_TRUE(ci.wStatus & ST_ISSELF);
  EXPECT_TRUE(ci.wStatus & ST_CLIENT);
  // The partner handle leads to the server end, which is marked as self too but lacks the client
  // flag.
  CONVINFO si{};
  si.cb = sizeof si;
  ASSERT_NE(DdeQueryConvInfo(ci.hConvPartner, QID_SYNC, &si), 0u);
  EXPECT_TRUE(si.wStatus & ST_ISSELF);
  EXPECT_FALSE(si.wStatus & ST_CLIENT);
  EXPECT_NE(Poke(c, "Item", QByteArray("x\0", 2)), nullptr);
  EXPECT_EQ(Count(XTYP_POKE), 1);
  EXPECT_TRUE(DdeDisconnect(c));
  EXPECT_EQ(Count(XTYP_DISCONNECT), 1);  // the server side learns of it
  // The callback is asked even when a process connects to itself, so a refusal holds there as
  // well.
  g_acceptConnect = false;
  EXPECT_EQ(Connect("Myself", "Topic"), nullptr);
}

TEST_F(DdeLayer, WrongCallsFromOutsideAreRefusedAndSeenWithBusctl) {
  ASSERT_NE(DdeNameService(g_inst, S("Orlix"), nullptr, DNS_REGISTER), nullptr);
  // Points busctl at the test's private bus instead of the user's session bus.
  const QString bus = QStringLiteral("--address=") + bus_.address();
  const QString name = QString::fromStdString(ddeml::BusNameForService("Orlix"));
  QByteArray out;
  // A user lists the service and looks at its object.
  ASSERT_EQ(ddetest::RunToEnd("busctl", {bus, "list", "--no-pager"}, &out), 0) << out.constData();
  EXPECT_TRUE(out.contains(name.toLatin1()));
  ASSERT_EQ(ddetest::RunToEnd("busctl", {bus, "introspect", "--no-pager", name, "/org/orlix/dde"}, &out), 0)
      << out.constData();
  EXPECT_TRUE(out.contains("org.orlix.Dde.Service"));
  EXPECT_TRUE(out.contains(".Connect"));
  // Wrong types, wrong counts, unknown members and paths, calls on a conversation it does not own.
  const QList<QStringList> calls{
      {"/org/orlix/dde", "org.orlix.Dde.Service", "Connect", "s", "Orlix"},
      {"/org/orlix/dde", "org.orlix.Dde.Service", "Connect", "ayay", "1", "65", "1", "65"},
      {"/org/orlix/dde", "org.orlix.Dde.Service", "Nope"},
      {"/org/orlix/dde", "org.orlix.Dde.Service", "WildConnect", "u", "7"},
      {"/org/orlix/dde/c1", "org.orlix.Dde.Conversation", "Execute", "ay", "1", "65"},
      {"/org/orlix/dde/cX", "org.orlix.Dde.Conversation", "Poke", "uayay", "1", "0", "0"},
  };
  // busctl takes a type signature and then the values, with an array's length ahead of its
  // elements. An error reply makes it exit with a code other than 0.
  for (const QStringList& call : calls) {
    EXPECT_NE(ddetest::RunToEnd("busctl", QStringList{bus, "call", name} + call, &out), 0) << call.join(' ').toStdString();
  }
  // A well-formed connect from busctl is a real conversation; it cannot be driven by a third party.
  ASSERT_EQ(ddetest::RunToEnd("busctl", {bus, "call", name, "/org/orlix/dde", "org.orlix.Dde.Service", "Connect",
                                         "ayayob", "5", "79", "114", "108", "105", "120", "1", "84", "/x", "false"},
                              &out),
            0)
      << out.constData();
  // busctl prints the returned path in quotation marks, so the text between the first two is the
  // conversation's object path.
  QByteArray path = out.mid(out.indexOf('"') + 1);
  path = path.left(path.indexOf('"'));
  EXPECT_TRUE(path.startsWith("/org/orlix/dde/c"));
  // Each busctl run is a bus connection of its own, so this caller is not the one that opened the
  // conversation and must be turned away.
  EXPECT_NE(ddetest::RunToEnd("busctl", {bus, "call", name, QString::fromLatin1(path), "org.orlix.Dde.Conversation",
                                         "Execute", "ay", "1", "65"},
                              &out),
            0);
  // The refusal has to happen before the callback is reached, not through its answer.
  EXPECT_EQ(Count(XTYP_EXECUTE), 0);
  // Still serving.
  Peer poker({"--client", "Orlix", "T", "--poke", "I=1", "--repeat-ms", "50"});
  ASSERT_TRUE(poker.ready());
  // After all the rejected calls, an ordinary client can still connect and poke.
  EXPECT_TRUE(ddetest::SpinUntil([] { return Count(XTYP_POKE) > 0; }));
}

}  // namespace

int main(int argc, char** argv) {
  // One application object serves all tests and must exist before the first of them runs an event
  // loop.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
