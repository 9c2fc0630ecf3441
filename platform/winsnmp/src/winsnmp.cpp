#include "winsnmp/winsnmp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>

#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "internal.h"
#include "model.h"
#include "netsnmp_loader.h"
#include "settings.h"
#include "win32/window.h"

namespace orlix::winsnmp {
namespace {

using Key = std::uintptr_t;

// Calls its handler for each read event, without the signal the toolkit's
// notifier emits (twice, through the connection machinery) for every datagram.
// The handler may delete the notifier.
class ReadNotifier : public QSocketNotifier {
 public:
  using Handler = void (*)(void* context);
  ReadNotifier(int sock, Handler handler, void* context)
      : QSocketNotifier(sock, QSocketNotifier::Read), handler_(handler), context_(context) {}

 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::SockAct) return QSocketNotifier::event(e);
    const Handler handler = handler_;
    handler(context_);
    return true;
  }

 private:
  Handler handler_;
  void* context_;
};

struct Message {
  std::uint32_t src = 0;  // addresses in network order
  std::uint32_t dst = 0;
  std::string community;
  Pdu pdu;
};

struct Registration {
  bool anySource = true;
  std::uint32_t source = 0;
  bool anyCommunity = true;
  std::string community;
  bool operator==(const Registration&) const = default;
};

// One net-snmp session: requests of one WinSNMP session to one agent with one community.
struct AgentLink {
  Key session = 0;
  std::uint32_t agent = 0;
  std::string community;
  void* sessp = nullptr;
  int sock = -1;
  std::uint32_t local = 0;  // the socket's own address, read once, at its first reply
  bool localKnown = false;
  ReadNotifier* notifier = nullptr;
  QTimer* timer = nullptr;
  int timerMs = 0;  // the interval the running timer was last started with
};

struct Session {
  HWND hwnd = nullptr;
  UINT msg = 0;
  std::deque<Message> queue;
  std::vector<Registration> registrations;
  std::vector<std::unique_ptr<AgentLink>> links;
  SNMPAPI_STATUS lastError = 0;
};

struct Entity {
  Key session = 0;
  std::uint32_t addr = 0;
};

struct Context {
  Key session = 0;
  std::string community;
};

// PDUs and varbind lists never change once made, so the lists a PDU hands
// out and the PDU made from a list share one copy of the bindings.
using SharedBindings = std::shared_ptr<const std::vector<Binding>>;

SharedBindings Share(std::vector<Binding>&& bindings) {
  static const SharedBindings none = std::make_shared<const std::vector<Binding>>();
  if (bindings.empty()) return none;
  return std::make_shared<const std::vector<Binding>>(std::move(bindings));
}

struct PduObject {
  PduObject() = default;
  PduObject(Key s, Pdu&& p)
      : session(s),
        type(p.type),
        requestId(p.requestId),
        errorStatus(p.errorStatus),
        errorIndex(p.errorIndex),
        bindings(Share(std::move(p.bindings))) {}
  Key session = 0;
  smiINT type = 0;
  smiINT32 requestId = 0;
  smiINT errorStatus = 0;
  smiINT errorIndex = 0;
  SharedBindings bindings;
};

struct VblObject {
  Key session = 0;
  SharedBindings bindings;
};

struct PendingRequest {
  Key session = 0;
  AgentLink* link = nullptr;
  smiINT32 appRequestId = 0;
};

struct RecvFilter {
  std::uint32_t agent = 0;  // network order
  std::uint16_t port = 0;   // network order
};

struct TrapListener {
  void* sessp = nullptr;
  int sock = -1;
  std::uint32_t addr = 0;
  ReadNotifier* notifier = nullptr;
};

// Handles are a serial number that is never handed out twice, shifted left,
// with the slot of their object in the low bits: finding, making and freeing
// one (several times for every reply) indexes an array and allocates nothing.
constexpr int kSlotBits = 24;
constexpr Key kSlotMask = (Key{1} << kSlotBits) - 1;

template <typename T>
class HandleTable {
 public:
  Key Add(Key serial, T value) {
    std::size_t i;
    if (!free_.empty()) {
      i = free_.back();
      free_.pop_back();
    } else {
      if (slots_.size() > kSlotMask) throw std::bad_alloc();
      i = slots_.size();
      slots_.emplace_back();
    }
    slots_[i].key = serial | i;
    slots_[i].value.emplace(std::move(value));
    ++size_;
    return slots_[i].key;
  }
  T* Find(Key k) {
    const std::size_t i = k & kSlotMask;
    if (k == 0 || i >= slots_.size() || slots_[i].key != k) return nullptr;
    return &*slots_[i].value;
  }
  bool Erase(Key k) {
    if (!Find(k)) return false;
    Release(k & kSlotMask);
    return true;
  }
  template <typename Pred>
  void EraseIf(Pred pred) {
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].key && pred(*slots_[i].value)) Release(i);
  }
  std::size_t size() const { return size_; }
  void clear() {
    slots_.clear();
    free_.clear();
    size_ = 0;
  }

 private:
  struct Slot {
    Key key = 0;  // 0: free
    std::optional<T> value;
  };
  void Release(std::size_t i) {
    slots_[i].key = 0;
    slots_[i].value.reset();
    free_.push_back(i);
    --size_;
  }
  std::vector<Slot> slots_;
  std::vector<std::size_t> free_;
  std::size_t size_ = 0;
};

struct Layer {
  int startCount = 0;
  Settings settings;
  smiUINT32 translateMode = SNMPAPI_TRANSLATED;
  SNMPAPI_STATUS lastError = 0;
  Key nextSerial = 0;
  std::map<Key, Session> sessions;  // in order: traps reach the sessions as they were opened
  HandleTable<Entity> entities;
  HandleTable<Context> contexts;
  HandleTable<PduObject> pdus;
  HandleTable<VblObject> vbls;
  HandleTable<PendingRequest> pending;
  std::map<const netsnmp_transport*, RecvFilter> filters;
  TrapListener traps;
  bool trapWarningShown = false;
};

// Never destroyed: no teardown order against Qt. Made when the library loads,
// so the many calls for every reply are a plain load, not a guarded static.
Layer* const g_layer = new Layer;

inline Layer& L() { return *g_layer; }

template <typename H>
Key K(H h) {
  return NumberFromHandle(h);
}
template <typename H>
H H_(Key k) {
  return HandleFromNumber<H>(k);
}

SNMPAPI_STATUS Fail(Key session, SNMPAPI_STATUS code) {
  L().lastError = code;
  auto it = L().sessions.find(session);
  if (it != L().sessions.end()) it->second.lastError = code;
  return SNMPAPI_FAILURE;
}

bool Started() {
  if (L().startCount > 0) return true;
  L().lastError = SNMPAPI_NOT_INITIALIZED;
  return false;
}

Session* FindSession(Key k) {
  auto it = L().sessions.find(k);
  return it == L().sessions.end() ? nullptr : &it->second;
}

// A new serial, shifted for a table's slot (sessions use it as it is).
Key NewHandle() { return ++L().nextSerial << kSlotBits; }

// The sender of a received datagram, from net-snmp's transport data.
bool SourceOf(const netsnmp_pdu& pdu, sockaddr_in* out) {
  if (!pdu.transport_data || pdu.transport_data_length < static_cast<int>(sizeof(sockaddr_in))) return false;
  const auto* pair = static_cast<const netsnmp_indexed_addr_pair*>(pdu.transport_data);
  if (static_cast<std::size_t>(pdu.transport_data_length) < sizeof(netsnmp_indexed_addr_pair)) return false;
  if (pair->remote_addr.sa.sa_family != AF_INET) return false;
  *out = pair->remote_addr.sin;
  return true;
}

void Deliver(Key sessionKey, Message message) {
  Session* s = FindSession(sessionKey);
  if (!s || !IsWindow(s->hwnd)) return;
  s->queue.push_back(std::move(message));
  if (!PostMessage(s->hwnd, s->msg, 0, 0)) s->queue.pop_back();
}

// Makes the link's timer fire by the earliest time-out net-snmp waits for.
// A running timer that fires no later than needed is kept: it only makes
// net-snmp look for expired requests, and restarting it (or even asking
// net-snmp) for every request and reply would cost more than the walk itself.
// A reply never brings a time-out closer, and a new request's comes no sooner
// than one time-out from now, so both skip the question while the timer runs
// within that. With nothing outstanding the timer runs out once and stops.
void Reschedule(AgentLink* link, bool afterSend) {
  if (link->timer->isActive()) {
    if (!afterSend) return;
    // Started no later than now, so it fires within its interval from now.
    if (link->timerMs <= L().settings.timeoutMs || link->timer->remainingTime() <= L().settings.timeoutMs) return;
  }
  int numfds = 0;
  int block = 1;
  timeval tv{0, 0};
  netsnmp_large_fd_set fds;
  netsnmp_large_fd_set_init(&fds, FD_SETSIZE);
  snmp_sess_select_info2(link->sessp, &numfds, &fds, &tv, &block);
  netsnmp_large_fd_set_cleanup(&fds);
  if (block) {
    link->timer->stop();
    return;
  }
  long ms = tv.tv_sec * 1000L + (tv.tv_usec + 999) / 1000;
  if (ms < 0) ms = 0;
  if (link->timer->isActive() && link->timer->remainingTime() <= ms) return;
  link->timerMs = static_cast<int>(ms);
  link->timer->start(link->timerMs);
}

// Reads one datagram, or with maxDatagrams > 1 what the socket holds now up to
// that many, so the traps of a burst are handed on together and the windows
// repaint once for them. A walk has one request out at a time per root, so an
// agent link reads one: looking for a second would cost a system call for
// every reply.
void ReadSocket(void* sessp, int sock, int maxDatagrams = 1) {
  netsnmp_large_fd_set fds;
  netsnmp_large_fd_set_init(&fds, sock + 1);
  for (int i = 0; i < maxDatagrams; ++i) {
    if (i > 0) {
      pollfd p{sock, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
    }
    NETSNMP_LARGE_FD_ZERO(&fds);
    netsnmp_large_fd_setfd(sock, &fds);
    snmp_sess_read2(sessp, &fds);
  }
  netsnmp_large_fd_set_cleanup(&fds);
}

int ResponseCallback(int op, netsnmp_session*, int, netsnmp_pdu* pdu, void* magic) {
  const Key requestKey = reinterpret_cast<Key>(magic);
  const PendingRequest* found = L().pending.Find(requestKey);
  if (!found) return 1;
  const PendingRequest request = *found;
  L().pending.Erase(requestKey);
  if (op != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || !pdu) return 1;  // timed out: nothing is delivered

  // Only the agent that was asked may answer (FilteredRecv has already checked).
  sockaddr_in from{};
  if (!SourceOf(*pdu, &from) || from.sin_addr.s_addr != request.link->agent ||
      ntohs(from.sin_port) != L().settings.agentPort)
    return 1;

  Message m;
  if (!ConvertResponse(*pdu, &m.pdu)) return 1;
  m.pdu.requestId = request.appRequestId;
  m.src = request.link->agent;
  AgentLink* link = request.link;
  if (!link->localKnown) {
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (getsockname(link->sock, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
      link->local = local.sin_addr.s_addr;
      link->localKnown = true;
    }
  }
  m.dst = link->local;
  m.community = request.link->community;
  Deliver(request.session, std::move(m));
  return 1;
}

bool Matches(const Registration& r, std::uint32_t source, const std::string& community) {
  return (r.anySource || r.source == source) && (r.anyCommunity || r.community == community);
}

int TrapCallback(int op, netsnmp_session*, int, netsnmp_pdu* pdu, void*) {
  if (op != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || !pdu) return 1;
  sockaddr_in from{};
  if (!SourceOf(*pdu, &from)) return 1;
  Message m;
  if (!ConvertV1Trap(*pdu, &m.pdu)) return 1;
  m.src = from.sin_addr.s_addr;
  m.dst = L().traps.addr;
  if (pdu->community && pdu->community_len > 0)
    m.community.assign(reinterpret_cast<const char*>(pdu->community), pdu->community_len);

  std::vector<Key> targets;
  for (const auto& [key, s] : L().sessions) {
    for (const auto& r : s.registrations) {
      if (Matches(r, m.src, m.community)) {
        targets.push_back(key);
        break;
      }
    }
  }
  for (Key k : targets) Deliver(k, m);
  return 1;
}

void CloseLink(AgentLink* link) {
  L().pending.EraseIf([link](const PendingRequest& r) { return r.link == link; });
  delete link->notifier;  // before net-snmp closes the socket under it
  delete link->timer;
  link->notifier = nullptr;
  link->timer = nullptr;
  if (link->sessp) {
    L().filters.erase(snmp_sess_transport(link->sessp));
    snmp_sess_close(link->sessp);
  }
  link->sessp = nullptr;
}

// Receives for an agent link in place of the UDP transport's own receive,
// which also asks the socket for its local address at every datagram (a
// system call a reply that only a client reads has no use for). What it hands
// net-snmp is the same: the sender in a malloc'd address pair.
int FilteredRecv(netsnmp_transport* t, void* buf, int size, void** opaque, int* olength) {
  *opaque = nullptr;
  *olength = 0;
  auto it = L().filters.find(t);
  if (it == L().filters.end() || t->sock < 0) return -1;
  const RecvFilter f = it->second;
  sockaddr_storage from{};
  int n;
  do {
    socklen_t fromLen = sizeof from;
    n = static_cast<int>(recvfrom(t->sock, buf, static_cast<std::size_t>(size), MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&from), &fromLen));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  // Datagrams from anywhere but the agent's address and port are dropped before
  // net-snmp matches them to a request, so a forgery cannot use one up.
  const auto& sin = reinterpret_cast<const sockaddr_in&>(from);
  if (from.ss_family != AF_INET || sin.sin_addr.s_addr != f.agent || sin.sin_port != f.port) {
    errno = EAGAIN;
    return -1;
  }
  auto* pair = static_cast<netsnmp_indexed_addr_pair*>(std::calloc(1, sizeof(netsnmp_indexed_addr_pair)));
  if (!pair) return -1;
  pair->remote_addr.sin = sin;
  *opaque = pair;
  *olength = sizeof(netsnmp_indexed_addr_pair);
  return n;
}

void ReadLink(void* context) {
  auto* link = static_cast<AgentLink*>(context);
  // The reply's window gets it in this turn of the loop, not the next, and
  // without a wake-up of the loop: a walk waits for each reply. Delivered
  // when the scope ends, last, since the window may close the link.
  DeferredPostedMessages deliverAtEnd;
  ReadSocket(link->sessp, link->sock);
  Reschedule(link, false);
}

AgentLink* OpenLink(Key sessionKey, Session& s, std::uint32_t agent, const std::string& community) {
  for (auto& l : s.links)
    if (l->agent == agent && l->community == community) return l.get();

  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = agent;
  inet_ntop(AF_INET, &a, text, sizeof text);
  std::string peer = std::string("udp:") + text + ":" + std::to_string(L().settings.agentPort);

  netsnmp_session templ;
  snmp_sess_init(&templ);
  templ.peername = peer.data();
  templ.version = SNMP_VERSION_1;
  templ.community = reinterpret_cast<u_char*>(const_cast<char*>(community.data()));
  templ.community_len = community.size();
  templ.timeout = static_cast<long>(L().settings.timeoutMs) * 1000L;
  templ.retries = L().settings.retries;
  void* sessp = snmp_sess_open(&templ);
  if (!sessp) return nullptr;
  netsnmp_transport* t = snmp_sess_transport(sessp);
  if (!t || t->sock < 0) {
    snmp_sess_close(sessp);
    return nullptr;
  }
  L().filters[t] = RecvFilter{agent, htons(L().settings.agentPort)};
  t->f_recv = FilteredRecv;

  auto link = std::make_unique<AgentLink>();
  link->session = sessionKey;
  link->agent = agent;
  link->community = community;
  link->sessp = sessp;
  link->sock = t->sock;
  link->timer = new QTimer;
  link->timer->setSingleShot(true);
  AgentLink* raw = link.get();
  link->notifier = new ReadNotifier(t->sock, ReadLink, raw);
  QObject::connect(link->timer, &QTimer::timeout, [raw] {
    snmp_sess_timeout(raw->sessp);
    Reschedule(raw, false);
  });
  s.links.push_back(std::move(link));
  return raw;
}

void CloseTrapListener() {
  TrapListener& t = L().traps;
  delete t.notifier;
  t.notifier = nullptr;
  if (t.sessp) snmp_sess_close(t.sessp);
  t = TrapListener{};
}

bool OpenTrapListener() {
  TrapListener& tl = L().traps;
  if (tl.sessp) return true;
  const Settings& st = L().settings;
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = st.trapAddress;
  inet_ntop(AF_INET, &a, text, sizeof text);
  std::string spec = std::string("udp:") + text + ":" + std::to_string(st.trapPort);
  netsnmp_transport* t = netsnmp_tdomain_transport(spec.c_str(), 1, "udp");
  if (!t) {
    if (!L().trapWarningShown) {
      qWarning("WinSNMP: cannot receive traps on UDP %s:%u (%s); set ORLIX_SNMP_TRAP_PORT to move the listener",
               text, static_cast<unsigned>(st.trapPort), std::strerror(errno));
      L().trapWarningShown = true;
    }
    return false;
  }
  // A large buffer keeps bursts of traps while the loop is busy elsewhere.
  int size = 4 * 1024 * 1024;
  if (setsockopt(t->sock, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
    setsockopt(t->sock, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);

  netsnmp_session templ;
  snmp_sess_init(&templ);
  templ.callback = TrapCallback;
  templ.isAuthoritative = SNMP_SESS_UNKNOWNAUTH;
  int sock = t->sock;
  void* sessp = snmp_sess_add(&templ, t, nullptr, nullptr);
  if (!sessp) return false;
  tl.sessp = sessp;
  tl.sock = sock;
  tl.addr = st.trapAddress;
  tl.notifier = new ReadNotifier(sock, [](void*) {
    if (L().traps.sessp) ReadSocket(L().traps.sessp, L().traps.sock, 64);
  }, nullptr);
  return true;
}

template <typename Table>
void EraseOwned(Table& table, Key session) {
  table.EraseIf([session](const auto& object) { return object.session == session; });
}

void CloseSessionObjects(Key key) {
  Session* s = FindSession(key);
  if (!s) return;
  for (auto& l : s->links) CloseLink(l.get());
  EraseOwned(L().entities, key);
  EraseOwned(L().contexts, key);
  EraseOwned(L().pdus, key);
  EraseOwned(L().vbls, key);
  L().sessions.erase(key);
}

// Handles created with no session belong to the layer and live until clean-up.
bool SessionUsable(Key session) { return session == 0 || FindSession(session) != nullptr; }

void InitNetSnmp() {
  static bool done = false;
  if (done) return;
  done = true;
  // No configuration files, no MIBs, no persistent state read or written.
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
  snmp_disable_log();
  netsnmp_tdomain_init();  // the trap listener opens its transport by name
}

}  // namespace

LayerCounts Counts() {
  Layer& l = L();
  LayerCounts c{l.sessions.size(), l.entities.size(), l.contexts.size(), l.pdus.size(), l.vbls.size(),
                l.pending.size(), 0};
  for (const auto& entry : l.sessions) c.queued += entry.second.queue.size();
  return c;
}

HSNMP_PDU AdoptPduForTest(HSNMP_SESSION session, Pdu pdu) {
  if (!Started() || !SessionUsable(K(session))) return nullptr;
  return H_<HSNMP_PDU>(L().pdus.Add(NewHandle(), PduObject{K(session), std::move(pdu)}));
}

}  // namespace orlix::winsnmp

using namespace orlix::winsnmp;

SNMPAPI_STATUS SnmpStartup(smiLPUINT32 nMajorVersion, smiLPUINT32 nMinorVersion, smiLPUINT32 nLevel,
                           smiLPUINT32 nTranslateMode, smiLPUINT32 nRetransmitMode) {
  Layer& l = L();
  if (l.startCount == 0) {
    if (!orlix::winsnmp::NetSnmpLoaded()) return Fail(0, SNMPAPI_OTHER_ERROR);
    InitNetSnmp();
    l.settings = ReadSettings();
    l.translateMode = SNMPAPI_TRANSLATED;
    l.trapWarningShown = false;
  }
  ++l.startCount;
  if (nMajorVersion) *nMajorVersion = 1;
  if (nMinorVersion) *nMinorVersion = 1;
  if (nLevel) *nLevel = SNMPAPI_V1_SUPPORT;
  if (nTranslateMode) *nTranslateMode = l.translateMode;
  if (nRetransmitMode) *nRetransmitMode = SNMPAPI_ON;
  return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpSetTranslateMode(smiUINT32 nTranslateMode) {
  if (!Started()) return SNMPAPI_FAILURE;
  if (nTranslateMode != SNMPAPI_TRANSLATED && nTranslateMode != SNMPAPI_UNTRANSLATED_V1 &&
      nTranslateMode != SNMPAPI_UNTRANSLATED_V2)
    return Fail(0, SNMPAPI_MODE_INVALID);
  L().translateMode = nTranslateMode;
  return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpCleanup() {
  if (!Started()) return SNMPAPI_FAILURE;
  Layer& l = L();
  if (--l.startCount > 0) return SNMPAPI_SUCCESS;
  std::vector<Key> keys;
  for (const auto& entry : l.sessions) keys.push_back(entry.first);
  for (Key k : keys) CloseSessionObjects(k);
  CloseTrapListener();
  l.entities.clear();
  l.contexts.clear();
  l.pdus.clear();
  l.vbls.clear();
  l.pending.clear();
  return SNMPAPI_SUCCESS;
}

HSNMP_SESSION SnmpOpen(HWND hWnd, UINT wMsg) {
  if (!Started()) return nullptr;
  if (!IsWindow(hWnd)) {
    Fail(0, SNMPAPI_HWND_INVALID);
    return nullptr;
  }
  Key k = NewHandle();
  Session& s = L().sessions[k];
  s.hwnd = hWnd;
  s.msg = wMsg;
  return H_<HSNMP_SESSION>(k);
}

SNMPAPI_STATUS SnmpClose(HSNMP_SESSION session) {
  if (!Started()) return SNMPAPI_FAILURE;
  if (!FindSession(K(session))) return Fail(0, SNMPAPI_SESSION_INVALID);
  CloseSessionObjects(K(session));
  return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpGetLastError(HSNMP_SESSION session) {
  if (session) {
    Session* s = FindSession(K(session));
    if (!s) return SNMPAPI_SESSION_INVALID;
    return s->lastError;
  }
  return L().lastError;
}

HSNMP_ENTITY SnmpStrToEntity(HSNMP_SESSION session, LPCSTR string) {
  if (!Started()) return nullptr;
  if (!SessionUsable(K(session))) {
    Fail(0, SNMPAPI_SESSION_INVALID);
    return nullptr;
  }
  in_addr a{};
  if (!string || inet_pton(AF_INET, string, &a) != 1) {
    Fail(K(session), SNMPAPI_ENTITY_UNKNOWN);
    return nullptr;
  }
  return H_<HSNMP_ENTITY>(L().entities.Add(NewHandle(), Entity{K(session), a.s_addr}));
}

SNMPAPI_STATUS SnmpFreeEntity(HSNMP_ENTITY entity) {
  if (!entity) return SNMPAPI_SUCCESS;
  if (!Started()) return SNMPAPI_FAILURE;
  if (!L().entities.Erase(K(entity))) return Fail(0, SNMPAPI_ENTITY_INVALID);
  return SNMPAPI_SUCCESS;
}

HSNMP_CONTEXT SnmpStrToContext(HSNMP_SESSION session, smiLPCOCTETS string) {
  if (!Started()) return nullptr;
  if (!SessionUsable(K(session))) {
    Fail(0, SNMPAPI_SESSION_INVALID);
    return nullptr;
  }
  if (!string || (string->len > 0 && !string->ptr) || string->len > 255) {
    Fail(K(session), SNMPAPI_CONTEXT_INVALID);
    return nullptr;
  }
  return H_<HSNMP_CONTEXT>(L().contexts.Add(
      NewHandle(),
      Context{K(session), std::string(reinterpret_cast<const char*>(string->ptr), string->ptr ? string->len : 0)}));
}

SNMPAPI_STATUS SnmpFreeContext(HSNMP_CONTEXT context) {
  if (!context) return SNMPAPI_SUCCESS;
  if (!Started()) return SNMPAPI_FAILURE;
  if (!L().contexts.Erase(K(context))) return Fail(0, SNMPAPI_CONTEXT_INVALID);
  return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpRegister(HSNMP_SESSION session, HSNMP_ENTITY src, HSNMP_ENTITY dst, HSNMP_CONTEXT context,
                            smiLPCOID notification, smiUINT32 state) {
  if (!Started()) return SNMPAPI_FAILURE;
  Session* s = FindSession(K(session));
  if (!s) return Fail(0, SNMPAPI_SESSION_INVALID);
  if (state != SNMPAPI_ON && state != SNMPAPI_OFF) return Fail(K(session), SNMPAPI_MODE_INVALID);
  Registration r;
  if (src) {
    const Entity* e = L().entities.Find(K(src));
    if (!e) return Fail(K(session), SNMPAPI_ENTITY_INVALID);
    r.anySource = false;
    r.source = e->addr;
  }
  if (dst && !L().entities.Find(K(dst))) return Fail(K(session), SNMPAPI_ENTITY_INVALID);
  if (context) {
    const Context* c = L().contexts.Find(K(context));
    if (!c) return Fail(K(session), SNMPAPI_CONTEXT_INVALID);
    r.anyCommunity = false;
    r.community = c->community;
  }
  auto& regs = s->registrations;
  if (state == SNMPAPI_OFF) {
    std::erase(regs, r);
    return SNMPAPI_SUCCESS;
  }
  if (std::find(regs.begin(), regs.end(), r) == regs.end()) regs.push_back(r);
  // The registration stands even when the listener cannot open now; a later
  // registration tries again.
  if (!OpenTrapListener()) return Fail(K(session), SNMPAPI_TL_RESOURCE_ERROR);
  return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpStrToOid(LPCSTR string, smiLPOID dstOID) {
  if (!Started()) return SNMPAPI_FAILURE;
  if (!dstOID) return Fail(0, SNMPAPI_OPERATION_INVALID);
  dstOID->len = 0;
  dstOID->ptr = nullptr;
  smiUINT32 parts[kMaxOidLen];
  const std::size_t n = ParseOid(string, parts);
  if (n == 0) return Fail(0, SNMPAPI_OID_INVALID);
  auto* p = static_cast<smiLPUINT32>(std::malloc(n * sizeof(smiUINT32)));
  if (!p) return Fail(0, SNMPAPI_ALLOC_ERROR);
  std::memcpy(p, parts, n * sizeof(smiUINT32));
  dstOID->len = static_cast<smiUINT32>(n);
  dstOID->ptr = p;
  return dstOID->len;
}

SNMPAPI_STATUS SnmpOidToStr(smiLPCOID srcOID, smiUINT32 size, LPSTR string) {
  if (!Started()) return SNMPAPI_FAILURE;
  if (!srcOID || !string || size == 0) return Fail(0, SNMPAPI_OPERATION_INVALID);
  if (srcOID->len == 0 || srcOID->len > kMaxOidLen || !srcOID->ptr) return Fail(0, SNMPAPI_OID_INVALID);
  char text[kMaxOidTextLen];
  const std::size_t len = OidText(srcOID->ptr, srcOID->len, text);
  // A cut OID would name another variable, so nothing is written when it does not fit.
  if (len + 1 > size) return Fail(0, SNMPAPI_OUTPUT_TRUNCATED);
  std::memcpy(string, text, len + 1);
  return static_cast<SNMPAPI_STATUS>(len + 1);
}

SNMPAPI_STATUS SnmpFreeDescriptor(smiUINT32 syntax, smiLPOPAQUE descriptor) {
  if (!descriptor) return SNMPAPI_SUCCESS;
  if (syntax == SNMP_SYNTAX_OID || IsOctetSyntax(syntax)) {
    // smiOID and smiOCTETS share their layout: a length, then the caller's storage.
    std::free(descriptor->ptr);
    descriptor->ptr = nullptr;
    descriptor->len = 0;
    return SNMPAPI_SUCCESS;
  }
  if (!IsKnownSyntax(syntax)) return Fail(0, SNMPAPI_SYNTAX_INVALID);
  return SNMPAPI_SUCCESS;
}

HSNMP_VBL SnmpCreateVbl(HSNMP_SESSION session, smiLPCOID name, smiLPCVALUE value) {
  if (!Started()) return nullptr;
  if (!SessionUsable(K(session))) {
    Fail(0, SNMPAPI_SESSION_INVALID);
    return nullptr;
  }
  std::vector<Binding> bindings;
  if (name) {
    Binding b;
    if (!OidFromSmi(*name, &b.name) || b.name.empty()) {
      Fail(K(session), SNMPAPI_OID_INVALID);
      return nullptr;
    }
    if (value && !ValueFromSmi(*value, &b.value)) {
      Fail(K(session), SNMPAPI_SYNTAX_INVALID);
      return nullptr;
    }
    bindings.push_back(std::move(b));
  }
  return H_<HSNMP_VBL>(L().vbls.Add(NewHandle(), VblObject{K(session), Share(std::move(bindings))}));
}

SNMPAPI_STATUS SnmpCountVbl(HSNMP_VBL vbl) {
  if (!Started()) return 0;
  const VblObject* v = L().vbls.Find(K(vbl));
  if (!v) {
    Fail(0, SNMPAPI_VBL_INVALID);
    return 0;
  }
  return static_cast<SNMPAPI_STATUS>(v->bindings->size());
}

SNMPAPI_STATUS SnmpGetVb(HSNMP_VBL vbl, smiUINT32 index, smiLPOID name, smiLPVALUE value) {
  if (name) *name = smiOID{0, nullptr};
  if (value) std::memset(value, 0, sizeof *value);
  if (!Started()) return SNMPAPI_FAILURE;
  const VblObject* v = L().vbls.Find(K(vbl));
  if (!v) return Fail(0, SNMPAPI_VBL_INVALID);
  const auto& bindings = *v->bindings;
  if (index < 1 || index > bindings.size()) return Fail(v->session, SNMPAPI_INDEX_INVALID);
  const Binding& b = bindings[index - 1];
  if (name && !OidToSmi(b.name, name)) return Fail(v->session, SNMPAPI_ALLOC_ERROR);
  if (value && !ValueToSmi(b.value, value)) {
    if (name) SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(name));
    return Fail(v->session, SNMPAPI_ALLOC_ERROR);
  }
  return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpFreeVbl(HSNMP_VBL vbl) {
  if (!vbl) return SNMPAPI_SUCCESS;
  if (!Started()) return SNMPAPI_FAILURE;
  if (!L().vbls.Erase(K(vbl))) return Fail(0, SNMPAPI_VBL_INVALID);
  return SNMPAPI_SUCCESS;
}

HSNMP_PDU SnmpCreatePdu(HSNMP_SESSION session, smiINT PDU_type, smiINT32 request_id, smiINT error_status,
                        smiINT error_index, HSNMP_VBL varbindlist) {
  if (!Started()) return nullptr;
  if (!SessionUsable(K(session))) {
    Fail(0, SNMPAPI_SESSION_INVALID);
    return nullptr;
  }
  if (PDU_type < SNMP_PDU_GET || PDU_type > SNMP_PDU_TRAP) {
    Fail(K(session), SNMPAPI_PDU_INVALID);
    return nullptr;
  }
  PduObject p{K(session), Pdu{}};
  p.type = PDU_type;
  p.requestId = request_id;
  p.errorStatus = error_status;
  p.errorIndex = error_index;
  if (varbindlist) {
    const VblObject* v = L().vbls.Find(K(varbindlist));
    if (!v) {
      Fail(K(session), SNMPAPI_VBL_INVALID);
      return nullptr;
    }
    p.bindings = v->bindings;  // unchanged by freeing the list
  }
  return H_<HSNMP_PDU>(L().pdus.Add(NewHandle(), std::move(p)));
}

SNMPAPI_STATUS SnmpGetPduData(HSNMP_PDU PDU, smiLPINT PDU_type, smiLPINT32 request_id, smiLPINT error_status,
                              smiLPINT error_index, LPHSNMP_VBL varbindlist) {
  if (varbindlist) *varbindlist = nullptr;
  if (!Started()) return SNMPAPI_FAILURE;
  const PduObject* found = L().pdus.Find(K(PDU));
  if (!found) return Fail(0, SNMPAPI_PDU_INVALID);
  const PduObject& p = *found;
  if (PDU_type) *PDU_type = p.type;
  if (request_id) *request_id = p.requestId;
  if (error_status) *error_status = p.errorStatus;
  if (error_index) *error_index = p.errorIndex;
  if (varbindlist) {
    // The PDU may move in its table when the list is added: copy what it gives first.
    VblObject v{p.session, p.bindings};
    *varbindlist = H_<HSNMP_VBL>(L().vbls.Add(NewHandle(), std::move(v)));
  }
  return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpFreePdu(HSNMP_PDU PDU) {
  if (!PDU) return SNMPAPI_SUCCESS;
  if (!Started()) return SNMPAPI_FAILURE;
  if (!L().pdus.Erase(K(PDU))) return Fail(0, SNMPAPI_PDU_INVALID);
  return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpSendMsg(HSNMP_SESSION session, HSNMP_ENTITY srcEntity, HSNMP_ENTITY dstEntity,
                           HSNMP_CONTEXT context, HSNMP_PDU PDU) {
  if (!Started()) return SNMPAPI_FAILURE;
  Key sk = K(session);
  Session* s = FindSession(sk);
  if (!s) return Fail(0, SNMPAPI_SESSION_INVALID);
  if (srcEntity && !L().entities.Find(K(srcEntity))) return Fail(sk, SNMPAPI_ENTITY_INVALID);
  const Entity* dst = L().entities.Find(K(dstEntity));
  if (!dst) return Fail(sk, SNMPAPI_ENTITY_INVALID);
  const Context* ctx = L().contexts.Find(K(context));
  if (!ctx) return Fail(sk, SNMPAPI_CONTEXT_INVALID);
  const PduObject* pdu = L().pdus.Find(K(PDU));
  if (!pdu) return Fail(sk, SNMPAPI_PDU_INVALID);
  const PduObject& p = *pdu;
  if (p.type != SNMP_PDU_GET && p.type != SNMP_PDU_GETNEXT && p.type != SNMP_PDU_SET)
    return Fail(sk, SNMPAPI_PDU_INVALID);
  if (ctx->community.empty()) return Fail(sk, SNMPAPI_CONTEXT_INVALID);

  AgentLink* link = OpenLink(sk, *s, dst->addr, ctx->community);
  if (!link) return Fail(sk, SNMPAPI_TL_RESOURCE_ERROR);

  // net-snmp gives the request its own id on the wire; the caller's id comes back
  // with the reply.
  netsnmp_pdu* np = snmp_pdu_create(p.type);
  if (!np) return Fail(sk, SNMPAPI_ALLOC_ERROR);
  if (!AddBindings(*p.bindings, np)) {
    snmp_free_pdu(np);
    return Fail(sk, SNMPAPI_SYNTAX_INVALID);
  }
  const Key requestKey = L().pending.Add(NewHandle(), PendingRequest{sk, link, p.requestId});
  if (snmp_sess_async_send(link->sessp, np, ResponseCallback, reinterpret_cast<void*>(requestKey)) == 0) {
    snmp_free_pdu(np);
    L().pending.Erase(requestKey);
    return Fail(sk, SNMPAPI_TL_UNDELIVERABLE);
  }
  Reschedule(link, true);
  return SNMPAPI_SUCCESS;
}

SNMPAPI_STATUS SnmpRecvMsg(HSNMP_SESSION session, LPHSNMP_ENTITY srcEntity, LPHSNMP_ENTITY dstEntity,
                           LPHSNMP_CONTEXT context, LPHSNMP_PDU PDU) {
  if (srcEntity) *srcEntity = nullptr;
  if (dstEntity) *dstEntity = nullptr;
  if (context) *context = nullptr;
  if (PDU) *PDU = nullptr;
  if (!Started()) return SNMPAPI_FAILURE;
  Key sk = K(session);
  Session* s = FindSession(sk);
  if (!s) return Fail(0, SNMPAPI_SESSION_INVALID);
  if (s->queue.empty()) return Fail(sk, SNMPAPI_NOOP);
  Message m = std::move(s->queue.front());
  s->queue.pop_front();
  if (srcEntity) *srcEntity = H_<HSNMP_ENTITY>(L().entities.Add(NewHandle(), Entity{sk, m.src}));
  if (dstEntity) *dstEntity = H_<HSNMP_ENTITY>(L().entities.Add(NewHandle(), Entity{sk, m.dst}));
  if (context) *context = H_<HSNMP_CONTEXT>(L().contexts.Add(NewHandle(), Context{sk, std::move(m.community)}));
  if (PDU) *PDU = H_<HSNMP_PDU>(L().pdus.Add(NewHandle(), PduObject{sk, std::move(m.pdu)}));
  return SNMPAPI_SUCCESS;
}
