// The layer against real peers: snmpsimd agents, snmptrap, and a hand-held UDP
// socket that plays a misbehaving agent.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "helpers.h"
#include "internal.h"

using namespace orlix::testkit;

namespace {

// Exercises requests, traps and hand-made packets over loopback UDP, and judges the layer by the
// notifications it posts and the messages a session then yields. The Snmp fixture picks ports and
// passes them on through the environment before SnmpStartup; a test then opens Peers, sends
// through them and waits by pumping the loop. Traps adds registration and a ready-made trap, while
// FakeAgent replaces snmpsimd where a test must choose a reply's bytes or its source. The table
// below is both what the agents serve and what the tests expect back.
const std::vector<SnmpRecord> kMib = {
    {"1.3.6.1.2.1.1.1.0", "4", "RV3100 test agent"},
    {"1.3.6.1.2.1.1.2.0", "6", "1.3.6.1.4.1.1098.1"},
    {"1.3.6.1.2.1.1.3.0", "67", "123456"},
    {"1.3.6.1.2.1.1.5.0", "4", "name1", true},
    {"1.3.6.1.2.1.4.20.1.1.127.0.0.1", "64", "127.0.0.1"},
    {"1.3.6.1.4.1.1098.104.2.10.0", "2", "-186"},
    {"1.3.6.1.4.1.1098.104.3.3.0", "66", "4294967295"},
    {"1.3.6.1.4.1.1098.104.9.0", "65", "77"},
    {"1.3.6.1.4.1.1098.104.10.0", "4x", "00ff41"},
};

// Gives a test its own ports and a freshly started layer. Agents are told apart by loopback
// address and share one port number.
class Snmp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The port has to be free on the four agent addresses together, because the layer is given a
    // single agent port.
    agentPort = PickFreeUdpPort({"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"});
    trapPort = PickFreeUdpPort({"127.0.0.1"});
    ASSERT_NE(agentPort, 0);
    ASSERT_NE(trapPort, 0);
    // The environment must be complete before SnmpStartup below. The final 1 overwrites what an
    // earlier test left there.
    setenv("ORLIX_SNMP_AGENT_PORT", std::to_string(agentPort).c_str(), 1);
    setenv("ORLIX_SNMP_TRAP_PORT", std::to_string(trapPort).c_str(), 1);
    setenv("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1", 1);
    setenv("ORLIX_SNMP_TIMEOUT", "300", 1);
    setenv("ORLIX_SNMP_RETRIES", "1", 1);
    ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_SUCCESS);
  }
  void TearDown() override { SnmpCleanup(); }

  // One console session with its window and handles. The destructor unregisters the window but
  // does not release the SNMP handles, so a test has to call Close.
  struct Peer {
    CountingWindow window;
    HSNMP_SESSION session = nullptr;
    HSNMP_ENTITY agent = nullptr, manager = nullptr;
    HSNMP_CONTEXT context = nullptr;
  };

  // Returns a heap object because the window registers its own address, which must not change
  // while messages can arrive. EXPECT is used since ASSERT cannot return from a function with a
  // result.
  std::unique_ptr<Peer> Open(const std::string& agent, const std::string& community = "public") {
    auto p = std::make_unique<Peer>();
    p->session = SnmpOpen(p->window.hwnd, kNotify);
    p->agent = SnmpStrToEntity(p->session, agent.c_str());
    p->manager = SnmpStrToEntity(p->session, "127.0.0.1");
    // Borrows the bytes of community with an explicit length; the string outlives the call below.
    smiOCTETS c{static_cast<smiUINT32>(community.size()),
                reinterpret_cast<smiLPBYTE>(const_cast<char*>(community.data()))};
    p->context = SnmpStrToContext(p->session, &c);
    EXPECT_TRUE(p->session && p->agent && p->manager && p->context);
    return p;
  }

  // The console's request path: one binding, request id as given.
  SNMPAPI_STATUS Send(Peer& p, smiINT type, const std::string& oid, const smiVALUE* value = nullptr,
                      smiINT32 requestId = 1) {
    smiOID name{};
    if (SnmpStrToOid(oid.c_str(), &name) == SNMPAPI_FAILURE) return SNMPAPI_FAILURE;
    // A GET or GETNEXT passes a null value here, and a SET passes the value to write.
    HSNMP_VBL vbl = SnmpCreateVbl(p.session, &name, value);
    HSNMP_PDU pdu = SnmpCreatePdu(p.session, type, requestId, 0, 0, vbl);
    // The manager is the source and the agent the destination.
    SNMPAPI_STATUS rc = SnmpSendMsg(p.session, p.manager, p.agent, p.context, pdu);
    // The request's handles go as soon as the send returns, whatever its result. The reply comes
    // later as a message of its own, so a pending request has to manage without them.
    SnmpFreeVbl(vbl);
    SnmpFreePdu(pdu);
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&name));
    return rc;
  }

  // Waits for a notification newer than this call and reads one message. Call it directly after
  // Send: if the loop is pumped in between, the reply is already in the starting count and the
  // wait runs into its time-out.
  bool Await(Peer& p, Received* r, int timeoutMs = 3000) {
    int before = p.window.notifications;
    if (!PumpUntil([&] { return p.window.notifications > before; }, timeoutMs)) return false;
    return ReceiveOne(p.session, r);
  }

  // Frees what was made through the session before closing the session itself. The handle values
  // in p stay as they were, which lets a test try a closed session afterwards.
  void Close(Peer& p) {
    SnmpFreeEntity(p.agent);
    SnmpFreeEntity(p.manager);
    SnmpFreeContext(p.context);
    SnmpClose(p.session);
  }

  std::uint16_t agentPort = 0, trapPort = 0;
};

// Asks for one record of each kind and checks that the value comes back under the right syntax and
// under the id given to Send.
TEST_F(Snmp, GetReturnsEachSyntaxWithTheCallersRequestId) {
  SnmpSimAgent agent;
  ASSERT_TRUE(agent.Start("127.0.0.2", agentPort, {{"public", kMib}})) << agent.error();
  auto p = Open("127.0.0.2");

  // ReceiveOne fills either number or text, so the other one is expected to be 0 or empty. The
  // byte strings below carry explicit lengths because they contain zeros, and "\xff" stands apart
  // from "A" because the compiler would otherwise read the A as one more hex digit.
  struct Case {
    std::string oid;
    smiUINT32 syntax;
    long long number;
    std::string text;
  } cases[] = {
      {"1.3.6.1.2.1.1.1.0", SNMP_SYNTAX_OCTETS, 0, "RV3100 test agent"},
      {"1.3.6.1.2.1.1.2.0", SNMP_SYNTAX_OID, 0, "1.3.6.1.4.1.1098.1"},
      {"1.3.6.1.2.1.1.3.0", SNMP_SYNTAX_TIMETICKS, 123456, ""},
      {"1.3.6.1.2.1.4.20.1.1.127.0.0.1", SNMP_SYNTAX_IPADDR, 0, std::string("\x7f\0\0\x01", 4)},
      {"1.3.6.1.4.1.1098.104.2.10.0", SNMP_SYNTAX_INT, -186, ""},
      {"1.3.6.1.4.1.1098.104.3.3.0", SNMP_SYNTAX_GAUGE32, 4294967295LL, ""},
      {"1.3.6.1.4.1.1098.104.9.0", SNMP_SYNTAX_CNTR32, 77, ""},
      {"1.3.6.1.4.1.1098.104.10.0", SNMP_SYNTAX_OCTETS, 0, std::string("\0\xff" "A", 3)},
  };
  smiINT32 requestId = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oid);
    ASSERT_EQ(Send(*p, SNMP_PDU_GET, c.oid, nullptr, requestId), SNMPAPI_SUCCESS);
    Received r;
    ASSERT_TRUE(Await(*p, &r));
    EXPECT_EQ(r.type, SNMP_PDU_RESPONSE);
    EXPECT_EQ(r.requestId, requestId);
    EXPECT_EQ(r.errorStatus, SNMP_ERROR_NOERROR);
    ASSERT_EQ(r.bindings.size(), 1u);
    EXPECT_EQ(r.bindings[0].oid, c.oid);
    EXPECT_EQ(r.bindings[0].syntax, c.syntax);
    EXPECT_EQ(r.bindings[0].number, c.number);
    EXPECT_EQ(r.bindings[0].text, c.text);
    // Ids run 1, 7, 1, 7 and so on, so an id left over from the previous reply or a fixed one
    // would show up.
    requestId = requestId == 1 ? 7 : 1;
  }
  Close(*p);
}

// Feeds each returned OID into the next GETNEXT until the agent reports an error, then compares
// the path with the sorted table.
TEST_F(Snmp, GetNextWalkRunsToTheEndOfTheAgentsMib) {
  SnmpSimAgent agent;
  ASSERT_TRUE(agent.Start("127.0.0.2", agentPort, {{"public", kMib}})) << agent.error();
  auto p = Open("127.0.0.2");

  std::vector<std::string> expected;
  for (const auto& r : kMib) expected.push_back(r.oid);
  // The walk follows numeric order, where 1098.104.9.0 comes before 1098.104.10.0. A plain string
  // sort would put them the other way round.
  std::sort(expected.begin(), expected.end(), OidLess);

  std::vector<std::string> walked;
  // A prefix of the whole table, so the first reply should be its lowest record,
  // 1.3.6.1.2.1.1.1.0.
  std::string next = "1.3";
  // Declared outside the loop because the status of the last reply is checked after it.
  Received r;
  for (;;) {
    ASSERT_EQ(Send(*p, SNMP_PDU_GETNEXT, next), SNMPAPI_SUCCESS);
    ASSERT_TRUE(Await(*p, &r)) << "no reply after " << next;
    // In SNMP v1 the end of the MIB arrives as an error status, not as a special value.
    if (r.errorStatus != SNMP_ERROR_NOERROR) break;
    ASSERT_EQ(r.bindings.size(), 1u);
    next = r.bindings[0].oid;
    walked.push_back(next);
    // Stops an agent or layer that keeps returning OIDs: with nine records, a tenth successful
    // step fails the test.
    ASSERT_LE(walked.size(), expected.size()) << "walk does not end";
  }
  EXPECT_EQ(r.errorStatus, SNMP_ERROR_NOSUCHNAME);
  EXPECT_EQ(walked, expected);
  // One message per reply, nothing left over.
  PumpFor(100);
  EXPECT_EQ(orlix::winsnmp::Counts().queued, 0u);
  Close(*p);
}

// Writes to the one record marked writable and reads it back, then tries the same write on a
// record without that mark.
TEST_F(Snmp, SetOnWritecacheRecordReadsBackAndReadOnlyRecordFails) {
  SnmpSimAgent agent;
  ASSERT_TRUE(agent.Start("127.0.0.2", agentPort, {{"public", kMib}})) << agent.error();
  auto p = Open("127.0.0.2");

  std::string text = "new name";
  smiVALUE v{};
  v.syntax = SNMP_SYNTAX_OCTETS;
  // Points into text without copying, so text must stay alive and unchanged until the second SET
  // below has been sent.
  v.value.string = {static_cast<smiUINT32>(text.size()), reinterpret_cast<smiLPBYTE>(text.data())};
  ASSERT_EQ(Send(*p, SNMP_PDU_SET, "1.3.6.1.2.1.1.5.0", &v), SNMPAPI_SUCCESS);
  Received r;
  ASSERT_TRUE(Await(*p, &r));
  EXPECT_EQ(r.errorStatus, SNMP_ERROR_NOERROR);

  ASSERT_EQ(Send(*p, SNMP_PDU_GET, "1.3.6.1.2.1.1.5.0"), SNMPAPI_SUCCESS);
  ASSERT_TRUE(Await(*p, &r));
  ASSERT_EQ(r.bindings.size(), 1u);
  EXPECT_EQ(r.bindings[0].text, "new name");

  ASSERT_EQ(Send(*p, SNMP_PDU_SET, "1.3.6.1.2.1.1.1.0", &v), SNMPAPI_SUCCESS);
  ASSERT_TRUE(Await(*p, &r));
  // The exact error code is left open, but the index is not: bindings count from 1, and the
  // request had one.
  EXPECT_NE(r.errorStatus, SNMP_ERROR_NOERROR);
  EXPECT_EQ(r.errorIndex, 1);
  // Reads the record again to show that the refused SET left the old text in place.
  ASSERT_EQ(Send(*p, SNMP_PDU_GET, "1.3.6.1.2.1.1.1.0"), SNMPAPI_SUCCESS);
  ASSERT_TRUE(Await(*p, &r));
  EXPECT_EQ(r.bindings[0].text, "RV3100 test agent");
  Close(*p);
}

TEST_F(Snmp, RequestWithNoAgentDeliversNothingAndLeavesNothingBehind) {
  // Taken before Open, so the counts at the end must also show that Close gave back the session,
  // entities and context.
  auto before = orlix::winsnmp::Counts();
  auto p = Open("127.0.0.5");
  ASSERT_EQ(Send(*p, SNMP_PDU_GET, "1.3.6.1.2.1.1.1.0"), SNMPAPI_SUCCESS);
  ASSERT_EQ(Send(*p, SNMP_PDU_GETNEXT, "1.3.6"), SNMPAPI_SUCCESS);
  // Checked before the loop is pumped, while both requests are still waiting.
  EXPECT_EQ(orlix::winsnmp::Counts().pending, 2u);
  // Time-out 300 ms with one resend: both are given up well within 1.5 s.
  EXPECT_TRUE(PumpUntil([] { return orlix::winsnmp::Counts().pending == 0; }, 3000));
  // Pumps on after the requests are gone, so that a notification posted on giving up would still
  // be counted.
  PumpFor(200);
  EXPECT_EQ(p->window.notifications, 0);
  Received r;
  EXPECT_FALSE(ReceiveOne(p->session, &r));
  // This code tells an empty queue apart from a receive that went wrong.
  EXPECT_EQ(SnmpGetLastError(p->session), SNMPAPI_NOOP);
  Close(*p);
  auto after = orlix::winsnmp::Counts();
  EXPECT_EQ(after.sessions, before.sessions);
  EXPECT_EQ(after.entities, before.entities);
  EXPECT_EQ(after.contexts, before.contexts);
  EXPECT_EQ(after.pdus, before.pdus);
  EXPECT_EQ(after.vbls, before.vbls);
}

// Sends from three sessions, then closes one and takes the window away from another before the
// loop has delivered a reply.
TEST_F(Snmp, ClosedSessionAndDestroyedWindowGetNoMessages) {
  SnmpSimAgent agent;
  ASSERT_TRUE(agent.Start("127.0.0.2", agentPort, {{"public", kMib}})) << agent.error();
  auto closed = Open("127.0.0.2");
  auto gone = Open("127.0.0.2");
  auto alive = Open("127.0.0.2");
  ASSERT_EQ(Send(*closed, SNMP_PDU_GET, "1.3.6.1.2.1.1.1.0"), SNMPAPI_SUCCESS);
  ASSERT_EQ(Send(*gone, SNMP_PDU_GET, "1.3.6.1.2.1.1.1.0"), SNMPAPI_SUCCESS);
  Close(*closed);
  // Here the window goes while the session stays open, unlike the session closed above.
  UnregisterWindowTarget(gone->window.hwnd);
  // Keeps the CountingWindow destructor from unregistering the same handle again.
  gone->window.hwnd = nullptr;

  // A reply to the live session proves the others had time to arrive.
  ASSERT_EQ(Send(*alive, SNMP_PDU_GET, "1.3.6.1.2.1.1.1.0"), SNMPAPI_SUCCESS);
  Received r;
  ASSERT_TRUE(Await(*alive, &r));
  PumpFor(100);
  EXPECT_EQ(closed->window.notifications, 0);
  EXPECT_EQ(gone->window.notifications, 0);
  // Covers the session without a window too: its reply must not stay queued with nobody to be told
  // of it.
  EXPECT_EQ(orlix::winsnmp::Counts().queued, 0u);
  EXPECT_FALSE(ReceiveOne(closed->session, &r));
  // The error is asked for with a null session, because the closed handle can no longer hold one.
  EXPECT_EQ(SnmpGetLastError(nullptr), SNMPAPI_SESSION_INVALID);
  Close(*gone);
  Close(*alive);
}

class Traps : public Snmp {
 protected:
  // Registers for traps from the peer's agent address under its community. The null argument sets
  // no filter on the notification, and SNMPAPI_OFF takes the registration back.
  void Register(Peer& p, smiUINT32 state = SNMPAPI_ON) {
    ASSERT_EQ(SnmpRegister(p.session, p.agent, p.manager, p.context, nullptr, state), SNMPAPI_SUCCESS);
  }
  // Builds an enterprise-specific trap with two bindings. The source is the address a session's
  // agent must match, and the port is the one the layer was told to listen on.
  V1Trap Trap(const std::string& source, const std::string& community) {
    V1Trap t;
    t.port = trapPort;
    t.source = source;
    t.community = community;
    t.enterprise = "1.3.6.1.4.1.1098";
    t.specific = 5;
    t.uptime = 4321;
    t.bindings = {{"1.3.6.1.4.1.1098.104.3.3.0", 'i', "61"}, {"1.3.6.1.2.1.1.1.0", 's', "disk failed"}};
    return t;
  }
};

// Two sessions match the trap in full; the other two differ in one point each, the agent address
// or the community.
TEST_F(Traps, ReachEveryMatchingSessionInTheV2Form) {
  auto a = Open("127.0.0.2"), b = Open("127.0.0.2");
  auto otherAgent = Open("127.0.0.3"), otherCommunity = Open("127.0.0.2", "private");
  for (auto* p : {a.get(), b.get(), otherAgent.get(), otherCommunity.get()}) Register(*p);

  std::string error;
  ASSERT_TRUE(SendV1Trap(Trap("127.0.0.2", "public"), &error)) << error;
  ASSERT_TRUE(PumpUntil([&] { return a->window.notifications == 1 && b->window.notifications == 1; }, 5000));

  for (auto* p : {a.get(), b.get()}) {
    Received r;
    ASSERT_TRUE(ReceiveOne(p->session, &r));
    EXPECT_EQ(r.type, SNMP_PDU_TRAP);
    EXPECT_EQ(r.errorStatus, 0);
    // Two bindings were sent. The conversion puts the uptime and the trap's OID in front of them,
    // which makes four.
    ASSERT_EQ(r.bindings.size(), 4u);
    EXPECT_EQ(r.bindings[0].oid, "1.3.6.1.2.1.1.3.0");
    EXPECT_EQ(r.bindings[0].syntax, SNMP_SYNTAX_TIMETICKS);
    EXPECT_EQ(r.bindings[0].number, 4321);
    EXPECT_EQ(r.bindings[1].oid, "1.3.6.1.6.3.1.1.4.1.0");
    // A specific trap is named by its enterprise, a zero and its own number: 1.3.6.1.4.1.1098,
    // then 0, then 5.
    EXPECT_EQ(r.bindings[1].text, "1.3.6.1.4.1.1098.0.5");
    EXPECT_EQ(r.bindings[2].oid, "1.3.6.1.4.1.1098.104.3.3.0");
    EXPECT_EQ(r.bindings[2].number, 61);
    EXPECT_EQ(r.bindings[3].oid, "1.3.6.1.2.1.1.1.0");
    EXPECT_EQ(r.bindings[3].text, "disk failed");
  }

  // A generic trap maps to its standard notification; the unregistered session
  // no longer receives.
  Register(*a, SNMPAPI_OFF);
  V1Trap cold = Trap("127.0.0.2", "public");
  // Generic trap 0 is coldStart. The standard notifications count from 1, so it becomes
  // 1.3.6.1.6.3.1.1.5.1 below.
  cold.generic = 0;
  cold.specific = 0;
  cold.bindings.clear();
  ASSERT_TRUE(SendV1Trap(cold, &error)) << error;
  ASSERT_TRUE(PumpUntil([&] { return b->window.notifications == 2; }, 5000));
  Received r;
  ASSERT_TRUE(ReceiveOne(b->session, &r));
  // With no bindings sent, just the uptime and the trap's OID remain.
  ASSERT_EQ(r.bindings.size(), 2u);
  EXPECT_EQ(r.bindings[1].text, "1.3.6.1.6.3.1.1.5.1");

  // Gives unwanted deliveries time to appear before the counts are checked. Session a stays at 1,
  // from the first trap.
  PumpFor(200);
  EXPECT_EQ(a->window.notifications, 1);
  EXPECT_EQ(otherAgent->window.notifications, 0);
  EXPECT_EQ(otherCommunity->window.notifications, 0);
  for (auto* p : {a.get(), b.get(), otherAgent.get(), otherCommunity.get()}) Close(*p);
}

// Sends junk from the registered agent's address, then a proper trap to show that the listener
// still works.
TEST_F(Traps, MalformedDatagramsAreDroppedAndTheListenerGoesOn) {
  auto a = Open("127.0.0.2");
  Register(*a);
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  // The source must match the registration; otherwise the junk could be dropped for its address
  // and its contents would go untested. The port stays 0, so the system picks one.
  inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(trapPort);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  // An empty datagram, two short ones and a long run of one byte. The explicit lengths matter for
  // the third, which ends in a zero byte.
  const std::string junk[] = {std::string(), std::string("\x30\x82\xff\xff", 4), std::string("\x30\x03\x02\x01\x00", 5),
                              std::string(600, '\xa4')};
  for (const auto& d : junk) sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(s);
  PumpFor(200);
  EXPECT_EQ(a->window.notifications, 0);

  std::string error;
  ASSERT_TRUE(SendV1Trap(Trap("127.0.0.2", "public"), &error)) << error;
  // Exactly 1 means that the trap arrived and the junk added nothing late.
  EXPECT_TRUE(PumpUntil([&] { return a->window.notifications == 1; }, 5000));
  Close(*a);
}

// A fake agent: a socket on the agent's address that answers by hand.
class FakeAgent {
 public:
  FakeAgent(const std::string& address, std::uint16_t port) : sock_(Bound(address, port)) {}
  ~FakeAgent() {
    if (sock_ >= 0) close(sock_);
  }
  // Opens a UDP socket on the given address and returns -1 if it cannot be bound. Port 0 lets the
  // system choose. A test that calls this directly owns the socket and must close it.
  static int Bound(const std::string& address, std::uint16_t port) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(s);
      return -1;
    }
    return s;
  }
  bool ok() const { return sock_ >= 0; }
  int sock() const { return sock_; }
  // Waits for one request (while the loop runs); keeps the sender's address.
  bool Receive(std::string* packet) {
    char buf[2048];
    // Polls without blocking from inside the pump, because the layer shares this thread and its
    // loop has to keep running. A blocking recvfrom would stall it.
    bool got = PumpUntil(
        [&] {
          pollfd p{sock_, POLLIN, 0};
          return poll(&p, 1, 0) == 1;
        },
        3000);
    if (!got) return false;
    socklen_t len = sizeof manager_;
    // Overwrites the stored address each time, so replies go to the sender of the latest request.
    ssize_t n = recvfrom(sock_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&manager_), &len);
    if (n <= 0) return false;
    packet->assign(buf, static_cast<std::size_t>(n));
    return true;
  }
  // The socket decides which address and port the reply seems to come from, while the target stays
  // the manager. Receive must have succeeded first, or there is no target yet.
  void SendFrom(int sock, const std::string& packet) {
    sendto(sock, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&manager_), sizeof manager_);
  }

 private:
  int sock_;
  sockaddr_in manager_{};
};

// A small v1 request (short-form lengths) turned into its response: the PDU tag
// becomes GetResponse. reqIdDelta changes the last byte of the request id.
std::string AsResponse(const std::string& request, int reqIdDelta = 0) {
  std::string r = request;
  // Offset 6 holds the community's length and its text starts at 7. For "public" that is 7 + 6 =
  // 13, where the PDU starts.
  std::size_t pduAt = 7 + static_cast<unsigned char>(r[6]);
  r[pduAt] = static_cast<char>(0xA2);
  // Skips the PDU's tag and length and the id's own tag. With the PDU at 13 the id's length is at
  // 16, and a four-byte id ends at 20.
  std::size_t idLenAt = pduAt + 3;
  std::size_t idLast = idLenAt + static_cast<unsigned char>(r[idLenAt]);
  // Adds to one byte without a carry, so the length of the packet does not change.
  r[idLast] = static_cast<char>(r[idLast] + reqIdDelta);
  return r;
}

// Cuts out the id's raw bytes using the same offsets as AsResponse. That is enough to compare two
// ids without decoding them.
std::string RequestIdBytes(const std::string& request) {
  std::size_t pduAt = 7 + static_cast<unsigned char>(request[6]);
  std::size_t idLenAt = pduAt + 3;
  return request.substr(idLenAt + 1, static_cast<unsigned char>(request[idLenAt]));
}

// Sends forged replies that each miss on one point while two requests wait, then the genuine
// replies, then a repeat.
TEST_F(Snmp, RepliesFromElsewhereOrWithUnknownIdsAreNotDelivered) {
  FakeAgent agent("127.0.0.4", agentPort);
  ASSERT_TRUE(agent.ok());
  // The right address with a port chosen by the system; the next socket has the right port on
  // another address.
  int otherPort = FakeAgent::Bound("127.0.0.4", 0);
  int otherAddress = FakeAgent::Bound("127.0.0.5", agentPort);
  ASSERT_GE(otherPort, 0);
  ASSERT_GE(otherAddress, 0);

  auto p = Open("127.0.0.4");
  ASSERT_EQ(Send(*p, SNMP_PDU_GET, "1.3.6.1.2.1.1.1.0"), SNMPAPI_SUCCESS);
  std::string first, second;
  // Taken off the socket before the second request is sent, so first and second cannot be swapped.
  ASSERT_TRUE(agent.Receive(&first));
  ASSERT_EQ(Send(*p, SNMP_PDU_GET, "1.3.6.1.2.1.1.1.0"), SNMPAPI_SUCCESS);
  ASSERT_TRUE(agent.Receive(&second));
  ASSERT_EQ(static_cast<unsigned char>(first[0]), 0x30);
  // Each request carries its own id on the wire, though the caller gave 1 twice.
  EXPECT_NE(RequestIdBytes(first), RequestIdBytes(second));

  agent.SendFrom(otherPort, AsResponse(first));
  agent.SendFrom(otherAddress, AsResponse(first));
  agent.SendFrom(agent.sock(), AsResponse(first, 0x40));  // ids on the wire run in sequence
  agent.SendFrom(agent.sock(), std::string("\x30\x84\x7f\xff\xff\xff\x02\x01", 8));
  agent.SendFrom(agent.sock(), first);  // a request, not a response
  // Shorter than the 300 ms time-out, so both requests are still waiting when the genuine replies
  // go out.
  PumpFor(150);
  EXPECT_EQ(p->window.notifications, 0);

  // The genuine replies still arrive: the forgeries consumed nothing.
  agent.SendFrom(agent.sock(), AsResponse(second));
  agent.SendFrom(agent.sock(), AsResponse(first));
  ASSERT_TRUE(PumpUntil([&] { return p->window.notifications == 2; }, 2000));
  Received r;
  ASSERT_TRUE(ReceiveOne(p->session, &r));
  // The caller's own id comes back, not the distinct one used on the wire.
  EXPECT_EQ(r.requestId, 1);
  EXPECT_EQ(r.type, SNMP_PDU_RESPONSE);
  ASSERT_EQ(r.bindings.size(), 1u);
  EXPECT_EQ(r.bindings[0].oid, "1.3.6.1.2.1.1.1.0");
  // AsResponse changes no bindings, so the value is still the empty one from the GET.
  EXPECT_EQ(r.bindings[0].syntax, SNMP_SYNTAX_NULL);
  // A reply repeated after its request was answered is dropped too.
  agent.SendFrom(agent.sock(), AsResponse(first));
  PumpFor(150);
  EXPECT_EQ(p->window.notifications, 2);
  close(otherPort);
  close(otherAddress);
  Close(*p);
}

}  // namespace
