// DDEML on D-Bus.
//
// Wire protocol (interface names under org.orlix.Dde):
//   service object /org/orlix/dde on the service's bus name:
//     Connect(ay service, ay topic, o clientConv, b wild) -> o serverConv
//     WildConnect(ay service, ay topic) -> (aay services, aay topics)
//   server conversation /org/orlix/dde/c<N> (calls only from the connected client):
//     Request(u fmt, ay item) -> ay      Poke(u fmt, ay item, ay data) -> u flags
//     Execute(ay data) -> u flags        AdvStart(u fmt, ay item) -> b
//     AdvStop(u fmt, ay item) -> b       Disconnect()
//   client conversation /org/orlix/dde/c<N> (calls only from the connected server):
//     AdvData(u fmt, ay item, ay data) -> u flags   Disconnect()
// Texts travel as byte arrays so 8-bit names and data keep their bytes.
#include "ddeml/ddeml.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

// These two names are the interfaces accepted from the bus; a call without an interface is
// accepted as well, and its path and member then decide.
constexpr const char* kIfaceService = "org.orlix.Dde.Service";
constexpr const char* kIfaceConv = "org.orlix.Dde.Conversation";
constexpr const char* kErrRefused = "org.orlix.Dde.Error.Refused";
constexpr const char* kErrNotProcessed = "org.orlix.Dde.Error.NotProcessed";
constexpr const char* kErrAccess = "org.orlix.Dde.Error.AccessDenied";
constexpr const char* kErrArgs = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr const char* kErrUnknown = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr int kMaxName = 255;          // an atom's longest text
// Bounds each Connect and each WildConnect separately, so a wildcard search that meets two silent
// services may wait 10 seconds.
constexpr int kConnectTimeoutMs = 5000;

// Latin-1 case folding: what the original atoms compare equal.
QByteArray Fold(const QByteArray& s) {
  QByteArray out = s;
  for (char& ch : out) {
    auto c = static_cast<unsigned char>(ch);
    // Capital and small letters lie 32 apart in both ranges: 0xC9 becomes 0xE9. 0xD7 is the
    // multiplication sign and would otherwise turn into the division sign 0xF7. 0xDF has no
    // capital in Latin-1 and stays as it is.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) ch = static_cast<char>(c + 32);
  }
  return out;
}

// ---- string handles ---------------------------------------------------------

struct Atom {
  // The spelling of whoever created the atom first; later spellings that fold alike do not replace
  // it.
  QByteArray text;
  QByteArray folded;
  // Counts creations, keeps and the layer's own uses, such as the names held by a conversation.
  int refs = 0;
};
// Guards the string, data and clipboard format tables, but not the instance and conversation maps.
// The mutex is not recursive, so code holding it must not call another helper that locks it, nor
// run a callback.
std::mutex g_tableLock;
std::map<std::uintptr_t, Atom> g_atoms;
std::map<QByteArray, std::uintptr_t> g_atomByFold;
// Numbers go up and are not reused, so a stale handle fails its lookup instead of finding someone
// else's text.
std::uintptr_t g_nextAtom = 1;

// Returns the existing handle when the folded text is known and adds a reference, otherwise
// creates one with a count of 1. After "Sales" and then "SALES" there is one handle, with text
// "Sales" and refs 2. The caller owes one release in either case.
HSZ AtomAdd(const QByteArray& text) {
  std::lock_guard lock(g_tableLock);
  QByteArray folded = Fold(text);
  auto it = g_atomByFold.find(folded);
  if (it != g_atomByFold.end()) {
    ++g_atoms[it->second].refs;
    return HandleFromNumber<HSZ>(it->second);
  }
  std::uintptr_t id = g_nextAtom++;
  g_atoms[id] = Atom{text, folded, 1};
  g_atomByFold[folded] = id;
  return HandleFromNumber<HSZ>(id);
}

// Copies the texts out under the lock, so the results stay valid after the atom is freed. A null
// or stale handle gives false and leaves the outputs untouched.
bool AtomText(HSZ hsz, QByteArray* text, QByteArray* folded = nullptr) {
  std::lock_guard lock(g_tableLock);
  auto it = g_atoms.find(NumberFromHandle(hsz));
  if (it == g_atoms.end()) return false;
  if (text) *text = it->second.text;
  if (folded) *folded = it->second.folded;
  return true;
}

// Adds delta to the count and drops the atom when nothing is left. False means that the handle was
// unknown.
bool AtomRef(HSZ hsz, int delta) {
  std::lock_guard lock(g_tableLock);
  auto it = g_atoms.find(NumberFromHandle(hsz));
  if (it == g_atoms.end()) return false;
  it->second.refs += delta;
  if (it->second.refs <= 0) {
    // The folded key is read through the iterator, so this index entry has to go before the atom
    // itself. Leaving it behind would make AtomAdd find a number without an atom.
    g_atomByFold.erase(it->second.folded);
    g_atoms.erase(it);
  }
  return true;
}

// Keeps a handle made for one callback alive for exactly that call.
struct TempHsz {
  HSZ h = nullptr;
  // With none set the handle stays null, which is how a wildcard service or topic is shown to the
  // callback.
  explicit TempHsz(const QByteArray& s, bool none = false) {
    if (!none) h = AtomAdd(s);
  }
  ~TempHsz() {
    if (h) AtomRef(h, -1);
  }
  // A copy would release the same reference a second time.
  TempHsz(const TempHsz&) = delete;
  TempHsz& operator=(const TempHsz&) = delete;
};

// ---- data handles -----------------------------------------------------------

struct DataObj {
  QByteArray bytes;
  UINT fmt = 0;
  HSZ item = nullptr;
  // HDATA_APPOWNED here makes DataRelease leave the object to the application.
  UINT flags = 0;
};
std::map<std::uintptr_t, DataObj> g_data;
std::uintptr_t g_nextData = 1;

// Stores the bytes under a fresh number. The entry lives until DataRelease or DdeFreeDataHandle
// removes it.
HDDEDATA DataAdd(const QByteArray& bytes, UINT fmt, HSZ item, UINT flags) {
  std::lock_guard lock(g_tableLock);
  std::uintptr_t id = g_nextData++;
  g_data[id] = DataObj{bytes, fmt, item, flags};
  return HandleFromNumber<HDDEDATA>(id);
}

// Hands out its own copy of the bytes, so callers can release the handle right after reading it.
bool DataGet(HDDEDATA h, QByteArray* bytes) {
  std::lock_guard lock(g_tableLock);
  auto it = g_data.find(NumberFromHandle(h));
  if (it == g_data.end()) return false;
  *bytes = it->second.bytes;
  return true;
}

// A handle the application returned from its callback passes to the layer,
// unless the application keeps ownership.
void DataRelease(HDDEDATA h) {
  std::lock_guard lock(g_tableLock);
  auto it = g_data.find(NumberFromHandle(h));
  if (it != g_data.end() && !(it->second.flags & HDATA_APPOWNED)) g_data.erase(it);
}

// ---- instances and conversations -------------------------------------------

struct Reply {
  bool ok = true;
  QString error;
  QVariantList args;
  // The name becomes a D-Bus error reply for a remote caller; for a call inside the same instance
  // Roundtrip turns it into Outcome::Error.
  static Reply Error(const char* name) {
    Reply r;
    r.ok = false;
    r.error = QString::fromLatin1(name);
    return r;
  }
};

struct Instance;

// One side of a conversation. When an instance talks to itself, both sides are separate entries in
// g_convs with different ids, and each names the other by partnerPath. Each side holds its own
// references to its service and topic handles, which EndConv gives back.
struct Conv {
  std::uintptr_t id = 0;
  Instance* inst = nullptr;
  bool client = false;
  bool self = false;
  QString partner;      // unique bus name of the other side
  QString partnerPath;  // its conversation object
  HSZ hszService = nullptr;
  HSZ hszTopic = nullptr;
  struct Loop {
    QByteArray item;  // folded
    UINT fmt;
  };
  std::vector<Loop> loops;  // server side
  // Points to the event loop on Roundtrip's stack while a transaction of this conversation waits.
  // EndConv quits it so the wait does not run on for a conversation that has gone; Roundtrip
  // clears it before the loop object dies.
  QEventLoop* wait = nullptr;
  HCONVLIST list = nullptr;
};

class ObjectHandler;

// The state of one DdeInitializeA call, with a bus connection of its own. g_instances owns it
// while conversations and the object handler keep plain pointers, so conversations must be ended
// before it is destroyed.
struct Instance {
  DWORD id = 0;
  PFNCALLBACK callback = nullptr;
  QThread* thread = nullptr;
  QString connName;
  std::unique_ptr<QDBusConnection> conn;
  QString unique;
  // A service is served only while it is listed here: OnConnect and OnWildConnect look here and do
  // not ask the bus.
  std::map<QByteArray, QByteArray> names;  // folded -> as registered
  UINT lastError = DMLERR_NO_ERROR;
  // Set for the length of a client transaction. Callbacks can run during its wait, and this flag
  // makes a transaction started from one fail with DMLERR_REENTRANCY.
  bool inTransaction = false;
  std::unique_ptr<QDBusServiceWatcher> watcher;
  std::unique_ptr<ObjectHandler> object;
  // Filled by OnWildConnect and checked by OnConnect when the wild flag is set. A sender's entry
  // goes when it leaves the bus or when its last conversation here ends.
  std::map<QString, std::set<QByteArray>> wildOffers;  // sender -> folded topics it was offered
};

// The objects sit behind unique_ptr, so their addresses hold while entries come and go, until the
// object itself is erased.
std::map<DWORD, std::unique_ptr<Instance>> g_instances;
DWORD g_nextInstance = 1;
std::map<std::uintptr_t, std::unique_ptr<Conv>> g_convs;
std::uintptr_t g_nextConv = 1;
std::map<std::uintptr_t, std::vector<std::uintptr_t>> g_lists;
std::uintptr_t g_nextList = 1;

// Also serves as the test whether an instance outlived a callback or a wait, which is why callers
// keep the id at hand.
Instance* FindInstance(DWORD id) {
  auto it = g_instances.find(id);
  return it == g_instances.end() ? nullptr : it->second.get();
}

Conv* FindConv(HCONV h) {
  auto it = g_convs.find(NumberFromHandle(h));
  return it == g_convs.end() ? nullptr : it->second.get();
}

// Conversation 7 becomes /org/orlix/dde/c7. The path needs no registration of its own because the
// handler covers the whole subtree.
QString ConvPath(std::uintptr_t id) { return QStringLiteral("%1/c%2").arg(QLatin1String(ddeml::kObjectPath)).arg(id); }

// The reverse of ConvPath: /org/orlix/dde/c7 gives 7. A foreign prefix or a tail that is not a
// number gives 0, which no conversation uses.
std::uintptr_t ConvIdFromPath(const QString& path) {
  QString prefix = QStringLiteral("%1/c").arg(QLatin1String(ddeml::kObjectPath));
  if (!path.startsWith(prefix)) return 0;
  bool ok = false;
  qulonglong n = path.mid(prefix.size()).toULongLong(&ok);
  return ok ? static_cast<std::uintptr_t>(n) : 0;
}

// The single way into the application's callback. Without a callback, or on the wrong thread, the
// result is null, which callers read as a refusal, no data or no acknowledgement. The callback may
// end conversations, so pointers to them must be looked up again afterwards.
HDDEDATA Call(Instance* inst, UINT type, UINT fmt, HCONV conv, HSZ h1, HSZ h2, HDDEDATA data, ULONG_PTR d1,
              ULONG_PTR d2) {
  if (!inst->callback) return nullptr;
  // Callbacks belong to the thread that initialised the instance.
  if (QThread::currentThread() != inst->thread) {
    qWarning("ddeml: callback off its instance's thread dropped");
    return nullptr;
  }
  return inst->callback(type, fmt, conv, h1, h2, data, d1, d2);
}

Reply Dispatch(Instance* inst, const QString& sender, const QString& path, const QString& member,
               const QVariantList& args, const QString& signature);

// Ends a conversation on this side: tells the partner unless it already went,
// gives the application XTYP_DISCONNECT when asked, and forgets the handle.
void EndConv(std::uintptr_t id, bool tellPartner, bool notify);

// Sends without waiting, so the partner's answer is not seen here. Used for Disconnect and for
// AdvData, whose acknowledgement is thereby not collected.
void SendAsync(Instance* inst, const QString& dest, const QString& path, const QString& member,
               const QVariantList& args) {
  QDBusMessage m = QDBusMessage::createMethodCall(dest, path, QLatin1String(kIfaceConv), member);
  m.setArguments(args);
  // The bus must not launch a program just to receive a message for a conversation.
  m.setAutoStartService(false);
  m.setDelayedReply(false);
  inst->conn->call(m, QDBus::NoBlock);
}

// One virtual object answers for the service path and for the conversation paths below it. A new
// conversation is therefore reachable as soon as it is in g_convs.
class ObjectHandler : public QDBusVirtualObject {
 public:
  explicit ObjectHandler(Instance* inst) : inst_(inst) {}
  // Describes the service object at the root path and a conversation at other paths. The types
  // listed here have to match the signatures that Dispatch and OnConversation compare against.
  QString introspect(const QString& path) const override {
    if (path == QLatin1String(ddeml::kObjectPath)) {
      return QStringLiteral(
          "<interface name=\"org.orlix.Dde.Service\">"
          "<method name=\"Connect\"><arg name=\"service\" type=\"ay\" direction=\"in\"/>"
          "<arg name=\"topic\" type=\"ay\" direction=\"in\"/><arg name=\"client\" type=\"o\" direction=\"in\"/>"
          "<arg name=\"wild\" type=\"b\" direction=\"in\"/><arg name=\"conversation\" type=\"o\" direction=\"out\"/></method>"
          "<method name=\"WildConnect\"><arg name=\"service\" type=\"ay\" direction=\"in\"/>"
          "<arg name=\"topic\" type=\"ay\" direction=\"in\"/><arg name=\"services\" type=\"aay\" direction=\"out\"/>"
          "<arg name=\"topics\" type=\"aay\" direction=\"out\"/></method></interface>");
    }
    return QStringLiteral(
        "<interface name=\"org.orlix.Dde.Conversation\">"
        "<method name=\"Request\"><arg type=\"u\" direction=\"in\"/><arg type=\"ay\" direction=\"in\"/>"
        "<arg type=\"ay\" direction=\"out\"/></method>"
        "<method name=\"Poke\"><arg type=\"u\" direction=\"in\"/><arg type=\"ay\" direction=\"in\"/>"
        "<arg type=\"ay\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
        "<method name=\"Execute\"><arg type=\"ay\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
        "<method name=\"AdvStart\"><arg type=\"u\" direction=\"in\"/><arg type=\"ay\" direction=\"in\"/>"
        "<arg type=\"b\" direction=\"out\"/></method>"
        "<method name=\"AdvStop\"><arg type=\"u\" direction=\"in\"/><arg type=\"ay\" direction=\"in\"/>"
        "<arg type=\"b\" direction=\"out\"/></method>"
        "<method name=\"AdvData\"><arg type=\"u\" direction=\"in\"/><arg type=\"ay\" direction=\"in\"/>"
        "<arg type=\"ay\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
        "<method name=\"Disconnect\"/></interface>");
  }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const QString iface = message.interface();
    // D-Bus lets a caller leave the interface out, so an empty one passes. Returning false hands
    // other interfaces, such as introspection, back to Qt.
    if (!iface.isEmpty() && iface != QLatin1String(kIfaceService) && iface != QLatin1String(kIfaceConv)) return false;
    // For an incoming call service() is the sender's name as set by the bus, which is what
    // conversations store as their partner.
    Reply r = Dispatch(inst_, message.service(), message.path(), message.member(), message.arguments(),
                       message.signature());
    // The call has been carried out by now; the sender merely asked for no answer.
    if (!message.isReplyRequired()) return true;
    QDBusConnection c(connection);
    if (r.ok) {
      c.send(message.createReply(r.args));
    } else {
      c.send(message.createErrorReply(r.error, QString()));
    }
    return true;
  }

 private:
  Instance* inst_;
};

// Conversations with the same partner share one watch. The instance's own name is left out because
// EndConv closes both sides of a self conversation directly.
void Watch(Instance* inst, const QString& name) {
  if (name != inst->unique && !inst->watcher->watchedServices().contains(name)) inst->watcher->addWatchedService(name);
}

// Does nothing while another conversation with this partner remains. EndConv calls it after
// erasing its entry, so the conversation being ended no longer counts.
void Unwatch(Instance* inst, const QString& name) {
  for (auto& [id, c] : g_convs)
    if (c->inst == inst && c->partner == name) return;
  inst->watcher->removeWatchedService(name);
  inst->wildOffers.erase(name);
}

// Collects ids before ending anything, because EndConv erases from the map being walked. A
// callback may end further conversations on the way; EndConv ignores an id that is already gone.
void PartnerGone(Instance* inst, const QString& name) {
  std::vector<std::uintptr_t> ids;
  for (auto& [id, c] : g_convs)
    if (c->inst == inst && c->partner == name) ids.push_back(id);
  // There is nobody left to tell, but the application gets XTYP_DISCONNECT.
  for (auto id : ids) EndConv(id, false, true);
  inst->wildOffers.erase(name);
}

void EndConv(std::uintptr_t id, bool tellPartner, bool notify) {
  auto it = g_convs.find(id);
  if (it == g_convs.end()) return;
  Conv* c = it->second.get();
  Instance* inst = c->inst;
  // Wakes a transaction waiting on this conversation. Roundtrip then misses the id in g_convs and
  // reports Outcome::Gone.
  if (c->wait) c->wait->quit();
  const QString partner = c->partner;
  const QString partnerPath = c->partnerPath;
  const bool self = c->self;
  // Forget the handle first, so nothing the callback does can reach it again.
  std::unique_ptr<Conv> owned = std::move(it->second);
  // owned keeps the object alive to the end of the function, since its string handles are still
  // needed below.
  g_convs.erase(it);
  // The last argument is 1 when both partners belong to the same instance.
  if (notify) Call(inst, XTYP_DISCONNECT, 0, HandleFromNumber<HCONV>(id), nullptr, nullptr, nullptr, 0, self ? 1 : 0);
  if (owned->hszService) AtomRef(owned->hszService, -1);
  if (owned->hszTopic) AtomRef(owned->hszTopic, -1);
  if (tellPartner && !partnerPath.isEmpty()) {
    if (self) {
      // Passing false for tellPartner stops the two sides from ending each other in turn. The
      // other side is still notified, even if this one asked for silence.
      EndConv(ConvIdFromPath(partnerPath), false, true);
    } else if (inst->conn) {
      SendAsync(inst, partner, partnerPath, QStringLiteral("Disconnect"), {});
    }
  }
  // Has to follow the erase above, or the ended conversation would itself keep the watch alive.
  if (!self && inst->watcher) Unwatch(inst, partner);
}

// A zero byte would cut the text short once it is used as a C string. 255 bytes pass and 256 do
// not; empty text passes, so callers that need a name check for that themselves.
bool NameOk(const QByteArray& s) { return s.size() <= kMaxName && !s.contains('\0'); }

// Handlers of the service object.
Reply OnConnect(Instance* inst, const QString& sender, const QVariantList& a) {
  QByteArray service = a[0].toByteArray(), topic = a[1].toByteArray();
  QString clientPath = a[2].value<QDBusObjectPath>().path();
  bool wild = a[3].toBool();
  if (!NameOk(service) || !NameOk(topic) || topic.isEmpty()) return Reply::Error(kErrArgs);
  auto name = inst->names.find(Fold(service));
  if (name == inst->names.end()) return Reply::Error(kErrRefused);
  const bool self = sender == inst->unique;
  HSZ hszTopic = AtomAdd(topic);
  HSZ hszService = AtomAdd(name->second);
  bool accepted;
  // A wildcard client was already answered through XTYP_WILDCONNECT, so the application is not
  // asked again. The topic must be among those offered to this very sender; without an earlier
  // offer the connect is refused.
  if (wild) {
    auto offers = inst->wildOffers.find(sender);
    accepted = offers != inst->wildOffers.end() && offers->second.count(Fold(topic));
  } else {
    // Lives on the stack, so the application must copy what it wants to keep.
    CONVCONTEXT cc{};
    cc.cb = sizeof cc;
    cc.iCodePage = CP_WINANSI;
    accepted = Call(inst, XTYP_CONNECT, 0, nullptr, hszTopic, hszService, nullptr, reinterpret_cast<ULONG_PTR>(&cc),
                    self ? 1 : 0) != nullptr;
  }
  // On acceptance the two references taken above pass to the conversation. On this path there is
  // no conversation to release them, so it is done here.
  if (!accepted || !FindInstance(inst->id)) {
    AtomRef(hszTopic, -1);
    AtomRef(hszService, -1);
    return Reply::Error(kErrRefused);
  }
  auto conv = std::make_unique<Conv>();
  conv->id = g_nextConv++;
  conv->inst = inst;
  conv->client = false;
  conv->self = self;
  conv->partner = sender;
  conv->partnerPath = clientPath;
  conv->hszService = hszService;
  conv->hszTopic = hszTopic;
  std::uintptr_t id = conv->id;
  // Stored before the confirmation, so the callback can already use the handle it receives.
  g_convs[id] = std::move(conv);
  Watch(inst, sender);
  Call(inst, XTYP_CONNECT_CONFIRM, 0, HandleFromNumber<HCONV>(id), hszTopic, hszService, nullptr, 0, self ? 1 : 0);
  // The application may disconnect inside the confirm callback. The client must then get an error
  // and not a path that leads nowhere.
  if (!g_convs.count(id)) return Reply::Error(kErrRefused);
  Reply r;
  r.args << QVariant::fromValue(QDBusObjectPath(ConvPath(id)));
  return r;
}

// Asks the callback once for each matching registered service and gathers its pairs into two
// parallel lists, where services[i] belongs to topics[i]. An empty service or topic stands for a
// wildcard and reaches the callback as a null handle.
Reply OnWildConnect(Instance* inst, const QString& sender, const QVariantList& a) {
  QByteArray service = a[0].toByteArray(), topic = a[1].toByteArray();
  if (!NameOk(service) || !NameOk(topic)) return Reply::Error(kErrArgs);
  Reply r;
  QByteArrayList services, topics;
  std::vector<std::pair<QByteArray, QByteArray>> served;
  // A service that is not ours is an empty answer rather than an error.
  if (!service.isEmpty() && !inst->names.count(Fold(service))) {
    r.args << QVariant::fromValue(services) << QVariant::fromValue(topics);
    return r;
  }
  for (auto& [folded, registered] : inst->names) {
    if (!service.isEmpty() && folded != Fold(service)) continue;
    TempHsz hTopic(topic, topic.isEmpty());
    TempHsz hService(registered, service.isEmpty());
    HDDEDATA h = Call(inst, XTYP_WILDCONNECT, 0, nullptr, hTopic.h, hService.h, nullptr, 0,
                      sender == inst->unique ? 1 : 0);
    if (!h) continue;
    QByteArray bytes;
    DataGet(h, &bytes);
    DataRelease(h);
    // Counts whole pairs and ignores leftover bytes: with pairs of 16 bytes, 40 bytes give 2.
    const int n = bytes.size() / static_cast<int>(sizeof(HSZPAIR));
    for (int i = 0; i < n; ++i) {
      HSZPAIR pair;
      // Copied out because a byte array promises no alignment for a structure.
      std::memcpy(&pair, bytes.constData() + i * sizeof(HSZPAIR), sizeof pair);
      if (!pair.hszSvc && !pair.hszTopic) break;
      QByteArray s, t;
      // A pair with one null or stale handle is skipped, and the rest of the array is still read.
      if (!AtomText(pair.hszSvc, &s) || !AtomText(pair.hszTopic, &t)) continue;
      // A pair may only name a service of this instance.
      if (!inst->names.count(Fold(s))) continue;
      services << s;
      topics << t;
      // Without this note the client's following Connect with the wild flag would be refused.
      inst->wildOffers[sender].insert(Fold(t));
    }
    if (!FindInstance(inst->id)) return Reply::Error(kErrRefused);
  }
  r.args << QVariant::fromValue(services) << QVariant::fromValue(topics);
  return r;
}

// Handles a call whose sender Dispatch has matched to the partner. A client side accepts AdvData
// and Disconnect; a server side accepts Disconnect and the transactions. Each branch compares the
// signature before indexing the arguments, so the list is known to be long enough.
Reply OnConversation(Instance* inst, const QString& sender, Conv* c, const QString& member, const QVariantList& a,
                     const QString& sig) {
  const std::uintptr_t id = c->id;
  const HCONV hconv = HandleFromNumber<HCONV>(id);
  if (member == QLatin1String("Disconnect")) {
    // The partner started this, so it is not told again. c is gone after this call.
    EndConv(id, false, true);
    return Reply();
  }
  auto needs = [&](const char* s) { return sig == QLatin1String(s); };
  auto fmtOf = [&](int i, UINT* fmt) {
    uint v = a[i].toUInt();
    // Formats are 16-bit values: 0xFFFF passes and 0x10000 is refused as a bad argument instead of
    // being cut.
    if (v > 0xFFFF) return false;
    *fmt = v;
    return true;
  };
  // Data from the partner goes to the callback; its answer returns as the ack word.
  auto deliver = [&](UINT type, UINT format, HSZ item, const QByteArray& bytes) {
    // The handle is freed as soon as the callback returns, so the application has to copy the data
    // if it wants it later.
    HDDEDATA data = DataAdd(bytes, format, item, 0);
    HDDEDATA res = Call(inst, type, format, hconv, c->hszTopic, item, data, 0, 0);
    DdeFreeDataHandle(data);
    Reply r;
    // The result is an acknowledgement word and not a data handle. DDE_FACK travels as 0x8000, and
    // a null result as 0, meaning not processed.
    r.args << QVariant::fromValue(static_cast<uint>(NumberFromHandle(res) & 0xFFFF));
    return r;
  };
  UINT fmt = 0;
  const UINT selfFlag = c->self ? 1 : 0;
  if (c->client) {
    if (member != QLatin1String("AdvData")) return Reply::Error(kErrUnknown);
    if (!needs("uayay") || !fmtOf(0, &fmt) || !NameOk(a[1].toByteArray())) return Reply::Error(kErrArgs);
    // Must outlive the callback inside deliver; its destructor gives the reference back after the
    // reply is built.
    TempHsz item(a[1].toByteArray());
    return deliver(XTYP_ADVDATA, fmt, item.h, a[2].toByteArray());
  }
  if (member == QLatin1String("Execute")) {
    if (!needs("ay")) return Reply::Error(kErrArgs);
    // An execute has neither format nor item, so the callback gets 0 and a null handle.
    return deliver(XTYP_EXECUTE, 0, nullptr, a[0].toByteArray());
  }
  if (member == QLatin1String("Poke")) {
    if (!needs("uayay") || !fmtOf(0, &fmt) || !NameOk(a[1].toByteArray())) return Reply::Error(kErrArgs);
    TempHsz item(a[1].toByteArray());
    return deliver(XTYP_POKE, fmt, item.h, a[2].toByteArray());
  }
  if (member == QLatin1String("Request") || member == QLatin1String("AdvStart") ||
      member == QLatin1String("AdvStop")) {
    if (!needs("uay") || !fmtOf(0, &fmt) || !NameOk(a[1].toByteArray())) return Reply::Error(kErrArgs);
    QByteArray itemText = a[1].toByteArray();
    TempHsz item(itemText);
    Reply r;
    if (member == QLatin1String("Request")) {
      HDDEDATA res = Call(inst, XTYP_REQUEST, fmt, hconv, c->hszTopic, item.h, nullptr, 0, 0);
      QByteArray bytes;
      // A valid handle with no bytes is a proper empty reply; only a null or unknown handle counts
      // as not processed.
      if (!res || !DataGet(res, &bytes)) return Reply::Error(kErrNotProcessed);
      DataRelease(res);
      r.args << QVariant::fromValue(bytes);
    } else if (member == QLatin1String("AdvStart")) {
      bool ok = Call(inst, XTYP_ADVSTART, fmt, hconv, c->hszTopic, item.h, nullptr, 0, 0) != nullptr;
      // The callback may have ended the conversation, so c can no longer be used. The loop is
      // recorded, and true returned, only if the conversation is still there.
      Conv* still = FindConv(hconv);
      if (ok && still) still->loops.push_back({Fold(itemText), fmt});
      r.args << QVariant::fromValue(ok && still);
    } else {
      auto& loops = c->loops;
      QByteArray folded = Fold(itemText);
      // Removed before the callback runs, so a DdePostAdvise made from inside it finds this loop
      // gone. Item and format must both match; the reply is true even when nothing did.
      std::erase_if(loops, [&](const Conv::Loop& l) { return l.item == folded && l.fmt == fmt; });
      Call(inst, XTYP_ADVSTOP, fmt, hconv, c->hszTopic, item.h, nullptr, 0, 0);
      r.args << QVariant::fromValue(true);
    }
    return r;
  }
  (void)selfFlag;
  (void)sender;
  return Reply::Error(kErrUnknown);
}

// The common entry for calls from the bus and for calls an instance makes to itself, so both meet
// the same checks. The path selects the service object or a conversation.
Reply Dispatch(Instance* inst, const QString& sender, const QString& path, const QString& member,
               const QVariantList& args, const QString& signature) {
  if (path == QLatin1String(ddeml::kObjectPath)) {
    if (member == QLatin1String("Connect")) {
      // Two byte arrays, an object path and a boolean. OnConnect indexes four arguments without
      // testing the count and relies on this comparison.
      if (signature != QLatin1String("ayayob")) return Reply::Error(kErrArgs);
      return OnConnect(inst, sender, args);
    }
    if (member == QLatin1String("WildConnect")) {
      if (signature != QLatin1String("ayay")) return Reply::Error(kErrArgs);
      return OnWildConnect(inst, sender, args);
    }
    return Reply::Error(kErrUnknown);
  }
  // A path that does not parse gives id 0, which finds nothing. A conversation of another instance
  // in this process is treated as unknown too.
  Conv* c = FindConv(HandleFromNumber<HCONV>(ConvIdFromPath(path)));
  if (!c || c->inst != inst) return Reply::Error(kErrUnknown);
  // Only the partner of a conversation may speak on it.
  if (sender != c->partner) return Reply::Error(kErrAccess);
  return OnConversation(inst, sender, c, member, args, signature);
}

// Runs one call to the partner of a conversation (or the service at dest) and
// waits for its reply with the event loop running, up to timeoutMs.
enum class Outcome { Ok, Error, Timeout, Gone };

// The wire signature of arguments a local call would have carried.
QString SignatureOf(const QVariantList& args) {
  QString sig;
  // Compares exact types, so a request's uint and QByteArray give "uay", while a plain int would
  // give "v" and fail the signature check.
  for (const QVariant& v : args) {
    if (v.metaType() == QMetaType::fromType<QByteArray>()) sig += QLatin1String("ay");
    else if (v.metaType() == QMetaType::fromType<uint>()) sig += QLatin1Char('u');
    else if (v.metaType() == QMetaType::fromType<bool>()) sig += QLatin1Char('b');
    else if (v.metaType() == QMetaType::fromType<QDBusObjectPath>()) sig += QLatin1Char('o');
    else sig += QLatin1Char('v');
  }
  return sig;
}

// convId 0 means a call to a service without a conversation. Callbacks can run during the wait and
// end the conversation or more, so callers must look up their pointers again afterwards. *out is
// filled for Ok and for an error that came as a reply, not for Timeout.
Outcome Roundtrip(Instance* inst, std::uintptr_t convId, const QString& dest, const QString& path, const char* iface,
                  const QString& member, const QVariantList& args, int timeoutMs, Reply* out, QString* replier) {
  auto found = g_convs.find(convId);
  Conv* c = found != g_convs.end() ? found->second.get() : nullptr;
  const bool self = c ? c->self : dest == inst->unique;
  // A call to ourselves goes straight to Dispatch: no message is sent, no event loop runs and the
  // timeout does not apply.
  if (self) {
    *out = Dispatch(inst, inst->unique, path, member, args, SignatureOf(args));
    return out->ok ? Outcome::Ok : Outcome::Error;
  }
  QDBusMessage m = QDBusMessage::createMethodCall(dest, path, QLatin1String(iface), member);
  m.setArguments(args);
  m.setAutoStartService(false);
  // The library's own limit lies 2 seconds beyond ours, so with 5000 ms it is 7000. That lets the
  // timer below decide, and a timeout stays distinct from a NoReply error.
  QDBusPendingCall pending = inst->conn->asyncCall(m, timeoutMs + 2000);
  QDBusPendingCallWatcher watcher(pending);
  QEventLoop loop;
  bool timedOut = false;
  QTimer timer;
  timer.setSingleShot(true);
  // Qt's default coarse timer may be off by about 5 percent.
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
  // Gives EndConv a way to stop this wait.
  if (c) c->wait = &loop;
  // A call that has already failed or finished needs no event loop.
  if (!pending.isFinished()) {
    timer.start(static_cast<int>(timeoutMs));
    loop.exec();
  }
  // Looked up afresh, since c may have been destroyed while the loop ran.
  auto still = convId ? g_convs.find(convId) : g_convs.end();
  if (convId) {
    if (still == g_convs.end()) return Outcome::Gone;
    // The loop object ends with this function, so the pointer must not stay behind.
    still->second->wait = nullptr;
  }
  // No reply yet means that the timer fired or that something else stopped the loop; the flag
  // tells the two apart.
  if (!pending.isFinished()) return timedOut ? Outcome::Timeout : Outcome::Gone;
  QDBusMessage reply = pending.reply();
  // The call may have gone to a service name, while the reply carries the unique name of the
  // connection behind it.
  if (replier) *replier = reply.service();
  if (reply.type() == QDBusMessage::ReplyMessage) {
    out->ok = true;
    out->args = reply.arguments();
    return Outcome::Ok;
  }
  out->ok = false;
  out->error = reply.errorName();
  // These errors come from the lack of a peer. Other names are treated as an answer from a partner
  // that is still there.
  if (out->error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      out->error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      out->error == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
    return Outcome::Gone;
  return Outcome::Error;
}

// Waits without a conversation, so the wait of a connect in progress is not registered for EndConv
// to stop.
bool RoundtripServiceCall(Instance* inst, const QString& dest, const QString& member, const QVariantList& args,
                          Reply* out, QString* replier) {
  Outcome o = Roundtrip(inst, 0, dest, QLatin1String(ddeml::kObjectPath), kIfaceService, member, args,
                        kConnectTimeoutMs, out, replier);
  return o == Outcome::Ok;
}

// Opens the client side of one conversation and returns its handle, or null with nothing left
// behind. It does not set lastError; its callers do that after trying all candidates.
HCONV ConnectOne(Instance* inst, const QByteArray& service, const QByteArray& topic, bool wild) {
  const QString dest = QString::fromStdString(ddeml::BusNameForService(service.constData()));
  const bool self = inst->names.count(Fold(service)) > 0;
  auto conv = std::make_unique<Conv>();
  conv->id = g_nextConv++;
  conv->inst = inst;
  conv->client = true;
  conv->self = self;
  const std::uintptr_t id = conv->id;
  // The entry is made before the call because its id forms the object path sent to the server.
  // Partner and names stay empty until the reply arrives.
  g_convs[id] = std::move(conv);
  Reply r;
  QString replier;
  QVariantList args{QVariant::fromValue(service), QVariant::fromValue(topic),
                    QVariant::fromValue(QDBusObjectPath(ConvPath(id))), QVariant::fromValue(wild)};
  bool ok = RoundtripServiceCall(inst, self ? inst->unique : dest, QStringLiteral("Connect"), args, &r, &replier) &&
            r.args.size() == 1 && r.args[0].canConvert<QDBusObjectPath>();
  auto it = g_convs.find(id);
  if (it == g_convs.end()) return nullptr;
  // A plain erase is enough here: no string handles are held yet, no watch is set and no partner
  // path is known.
  if (!ok || !FindInstance(inst->id)) {
    g_convs.erase(it);
    return nullptr;
  }
  Conv* c = it->second.get();
  // The unique name is stored, not the service name, because Dispatch compares it with the sender
  // of later calls, which is a unique name.
  c->partner = self ? inst->unique : replier;
  c->partnerPath = r.args[0].value<QDBusObjectPath>().path();
  c->hszService = AtomAdd(service);
  c->hszTopic = AtomAdd(topic);
  if (!self) Watch(inst, c->partner);
  // The partner may have left while the reply travelled.
  if (!self && !inst->conn->interface()->isServiceRegistered(c->partner)) {
    // The watch reports departures that happen after it is set, so an earlier one has to be asked
    // for. The application has not seen this handle yet and therefore gets no XTYP_DISCONNECT.
    EndConv(id, false, false);
    return nullptr;
  }
  return HandleFromNumber<HCONV>(id);
}

// A reply from the bus arrives as a QDBusArgument still to be unpacked, while one from our own
// instance holds the list itself. Other types give an empty list.
QByteArrayList ByteArrays(const QVariant& v) {
  if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
    const QDBusArgument arg = v.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("aay")) return {};
    return qdbus_cast<QByteArrayList>(arg);
  }
  if (v.metaType() == QMetaType::fromType<QByteArrayList>()) return v.value<QByteArrayList>();
  return {};
}

// Services to ask in a wildcard connect: every DDE service on the bus, or the named one.
std::vector<std::pair<QByteArray, QByteArray>> WildPairs(Instance* inst, const QByteArray& service,
                                                         const QByteArray& topic) {
  std::vector<std::pair<QByteArray, QByteArray>> pairs;
  QStringList dests;
  if (!service.isEmpty()) {
    dests << QString::fromStdString(ddeml::BusNameForService(service.constData()));
  } else {
    const QStringList all = inst->conn->interface()->registeredServiceNames().value();
    for (const QString& n : all)
      if (n.startsWith(QLatin1String(ddeml::kServicePrefix))) dests << n;
    // A fixed order makes the choice of the first accepting server independent of how the bus
    // lists its names.
    dests.sort();
  }
  std::set<QString> asked;  // one bus connection may own several service names
  for (const QString& d : dests) {
    QString owner = inst->conn->interface()->serviceOwner(d).value();
    // The name has no owner, so nobody can be asked.
    if (owner.isEmpty()) continue;
    bool self = owner == inst->unique;
    // With an empty service, one question makes an instance answer for all its services. Asking
    // under its second name would list the same pairs twice.
    if (!asked.insert(owner).second) continue;
    Reply r;
    QString replier;
    QVariantList args{QVariant::fromValue(service), QVariant::fromValue(topic)};
    // A service that fails or times out is left out and the search goes on.
    if (!RoundtripServiceCall(inst, self ? inst->unique : d, QStringLiteral("WildConnect"), args, &r, &replier))
      continue;
    if (r.args.size() != 2) continue;
    QByteArrayList s = ByteArrays(r.args[0]), t = ByteArrays(r.args[1]);
    // Stops at the shorter list, so a topic without a service, or the reverse, is dropped.
    for (qsizetype i = 0; i < s.size() && i < t.size(); ++i) pairs.emplace_back(s[i], t[i]);
  }
  return pairs;
}

}  // namespace

// ---- public API ---------------------------------------------------------------

namespace ddeml {
// Client and server each work out the name for themselves, so equal folded names must give equal
// results in every process. "My App" folds to "my app" and becomes org.orlix.Dde.svc_my_20app. A
// null service counts as empty text.
std::string BusNameForService(const char* service) {
  static const char hex[] = "0123456789ABCDEF";
  QByteArray folded = Fold(QByteArray(service ? service : ""));
  std::string out = kServicePrefix;
  std::string esc;
  for (char ch : folded) {
    auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      esc += static_cast<char>(c);
    } else {
      // Escapes a byte as an underscore and two hex digits: 0xE9 gives "_E9". The underscore is
      // itself escaped, as "_5F", so it cannot be mistaken for the start of an escape.
      esc += '_';
      esc += hex[c >> 4];
      esc += hex[c & 15];
    }
  }
  // Bus names end at 255 characters: a long service name keeps its head and a hash.
  if (esc.size() > 200) {
    // Hashes the complete folded name, not the shortened one, so names that differ only after the
    // cut still get different tails, barring a collision.
    std::uint64_t h = 1469598103934665603ull;
    for (char ch : folded) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    char tail[24];
    std::snprintf(tail, sizeof tail, "_h%016llx", static_cast<unsigned long long>(h));
    // 180 characters plus a tail of 18 make 198; with the 18 of the prefix the name has 216, below
    // the limit.
    esc = esc.substr(0, 180) + tail;
  }
  return out + esc;
}
}  // namespace ddeml

// Sets up a connection, a watcher and the object handler, and publishes the instance only when all
// of them work. The calling thread becomes the one on which Call permits callbacks.
UINT DdeInitializeA(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes) {
  if (!pidInst) return DMLERR_INVALIDPARAMETER;
  // An id that is already set is checked and otherwise left alone; no second connection is opened.
  if (*pidInst != 0) return FindInstance(*pidInst) ? DMLERR_NO_ERROR : DMLERR_INVALIDPARAMETER;
  // The bus connection, the timers and the waits rely on Qt's event loop.
  if (!QCoreApplication::instance()) return DMLERR_DLL_USAGE;
  qDBusRegisterMetaType<QByteArrayList>();
  auto inst = std::make_unique<Instance>();
  inst->id = g_nextInstance++;
  inst->callback = pfnCallback;
  inst->thread = QThread::currentThread();
  // A name of its own gives each instance a separate connection and unique bus name, so two
  // instances in one process meet as different partners.
  inst->connName = QStringLiteral("orlix-ddeml-%1-%2").arg(QCoreApplication::applicationPid()).arg(inst->id);
  // The address is read afresh for every instance (the bus library caches its own).
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  inst->conn = std::make_unique<QDBusConnection>(
      address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, inst->connName)
                        : QDBusConnection::connectToBus(QString::fromLatin1(address), inst->connName));
  if (!inst->conn->isConnected()) {
    QDBusConnection::disconnectFromBus(inst->connName);
    return DMLERR_SYS_ERROR;
  }
  inst->unique = inst->conn->baseService();
  Instance* raw = inst.get();
  inst->watcher = std::make_unique<QDBusServiceWatcher>();
  inst->watcher->setConnection(*inst->conn);
  inst->watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  // Captures the id instead of the pointer, so a signal that arrives after the instance has gone
  // finds nothing and is ignored.
  QObject::connect(inst->watcher.get(), &QDBusServiceWatcher::serviceUnregistered,
                   [id = raw->id](const QString& name) {
                     if (Instance* i = FindInstance(id)) PartnerGone(i, name);
                   });
  inst->object = std::make_unique<ObjectHandler>(raw);
  // SubPath sends calls for the conversation paths below this one to the same handler.
  if (!inst->conn->registerVirtualObject(QLatin1String(ddeml::kObjectPath), inst->object.get(),
                                         QDBusConnection::SubPath)) {
    QDBusConnection::disconnectFromBus(inst->connName);
    return DMLERR_SYS_ERROR;
  }
  *pidInst = raw->id;
  // Reached only on success; the failing paths above leave *pidInst at 0.
  g_instances[raw->id] = std::move(inst);
  return DMLERR_NO_ERROR;
}

// Takes the instance down in order: conversations while the connection can still carry Disconnect,
// then bus names and object, and the connection last.
BOOL DdeUninitialize(DWORD idInst) {
  Instance* inst = FindInstance(idInst);
  if (!inst) return FALSE;
  std::vector<std::uintptr_t> ids;
  for (auto& [id, c] : g_convs)
    if (c->inst == inst) ids.push_back(id);
  // Partners are told, but this side's callback gets no XTYP_DISCONNECT for the handles ended
  // here. In a self conversation the opposite side still gets one.
  for (auto id : ids) EndConv(id, true, false);
  for (auto& [folded, name] : inst->names)
    inst->conn->unregisterService(QString::fromStdString(ddeml::BusNameForService(name.constData())));
  inst->names.clear();
  inst->conn->unregisterObject(QLatin1String(ddeml::kObjectPath), QDBusConnection::UnregisterTree);
  inst->watcher.reset();
  const QString name = inst->connName;
  std::unique_ptr<Instance> owned = std::move(g_instances[idInst]);
  g_instances.erase(idInst);
  // Qt keeps a connection open while a QDBusConnection object refers to it, so ours is dropped
  // before the disconnect by name.
  owned->conn.reset();
  QDBusConnection::disconnectFromBus(name);
  return TRUE;
}

UINT DdeGetLastError(DWORD idInst) {
  Instance* inst = FindInstance(idInst);
  if (!inst) return DMLERR_DLL_NOT_INITIALIZED;
  UINT e = inst->lastError;
  inst->lastError = DMLERR_NO_ERROR;
  return e;
}

// Null or empty text gives a null handle without setting an error, whereas text above 255 bytes
// sets DMLERR_INVALIDPARAMETER. Each successful call adds a reference, even when the handle
// returned is an old one.
HSZ DdeCreateStringHandleA(DWORD idInst, LPCSTR psz, int iCodePage) {
  Instance* inst = FindInstance(idInst);
  if (!inst) return nullptr;
  if (!psz || !*psz) return nullptr;
  if (std::strlen(psz) > static_cast<std::size_t>(kMaxName)) {
    inst->lastError = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  return AtomAdd(QByteArray(psz));
}

DWORD DdeQueryStringA(DWORD idInst, HSZ hsz, LPSTR psz, DWORD cchMax, int iCodePage) {
  QByteArray text;
  if (!FindInstance(idInst) || !AtomText(hsz, &text)) {
    // A failed query leaves an empty string in the caller's buffer, provided there is room for
    // one.
    if (psz && cchMax) *psz = '\0';
    return 0;
  }
  if (!psz) return static_cast<DWORD>(text.size());
  if (cchMax == 0) return 0;
  // Keeps one place for the terminator: "Sales" with cchMax 4 gives "Sal" and returns 3.
  DWORD n = std::min<DWORD>(static_cast<DWORD>(text.size()), cchMax - 1);
  std::memcpy(psz, text.constData(), n);
  psz[n] = '\0';
  return n;
}

BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
  // Handles outlive their instance: an owner may free one after DdeUninitialize.
  if (!hsz) return FALSE;
  return AtomRef(hsz, -1) ? TRUE : FALSE;
}

BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz) {
  if (!FindInstance(idInst) || !hsz) return FALSE;
  return AtomRef(hsz, +1) ? TRUE : FALSE;
}

int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2) {
  // Equal texts share one handle, as atoms do; order is that of the handle values.
  auto a = NumberFromHandle(hsz1), b = NumberFromHandle(hsz2);
  return a == b ? 0 : (a < b ? -1 : 1);
}

// Success is the plain number 1, which the caller tests and does not free. Registering needs a
// valid string handle; unregistering also takes null.
HDDEDATA DdeNameService(DWORD idInst, HSZ hsz1, HSZ hsz2, UINT afCmd) {
  Instance* inst = FindInstance(idInst);
  if (!inst) return nullptr;
  if (afCmd & (DNS_FILTERON | DNS_FILTEROFF)) return HandleFromNumber<HDDEDATA>(1);
  QByteArray text, folded;
  if (afCmd & DNS_REGISTER) {
    if (!AtomText(hsz1, &text, &folded)) {
      inst->lastError = DMLERR_INVALIDPARAMETER;
      return nullptr;
    }
    // Registering a name again, in whatever case, succeeds without a second request to the bus.
    if (inst->names.count(folded)) return HandleFromNumber<HDDEDATA>(1);
    // A bus name has one owner, so this fails when another connection already holds the service.
    if (!inst->conn->registerService(QString::fromStdString(ddeml::BusNameForService(text.constData())))) {
      inst->lastError = DMLERR_DLL_USAGE;
      return nullptr;
    }
    // Entered after the bus has agreed, since this table decides which connects are served.
    inst->names[folded] = text;
    return HandleFromNumber<HDDEDATA>(1);
  }
  if (afCmd & DNS_UNREGISTER) {
    // A null name withdraws all services of the instance.
    if (!hsz1) {
      for (auto& [f, n] : inst->names)
        inst->conn->unregisterService(QString::fromStdString(ddeml::BusNameForService(n.constData())));
      inst->names.clear();
      return HandleFromNumber<HDDEDATA>(1);
    }
    if (!AtomText(hsz1, &text, &folded) || !inst->names.count(folded)) {
      inst->lastError = DMLERR_INVALIDPARAMETER;
      return nullptr;
    }
    inst->conn->unregisterService(QString::fromStdString(ddeml::BusNameForService(inst->names[folded].constData())));
    // Conversations already open go on, because they address the partner by its unique name.
    inst->names.erase(folded);
    return HandleFromNumber<HDDEDATA>(1);
  }
  inst->lastError = DMLERR_INVALIDPARAMETER;
  return nullptr;
}

namespace {
// The texts of a connect's service and topic; a null handle is a wildcard and
// stays empty. False, with the error set, when a handle is not a string.
bool ConnectNames(Instance* inst, HSZ hszService, HSZ hszTopic, QByteArray* service, QByteArray* topic) {
  // Each text is looked up only for a non-null handle, so a stale handle is an error and does not
  // pass for a wildcard.
  if ((hszService && !AtomText(hszService, service)) || (hszTopic && !AtomText(hszTopic, topic))) {
    inst->lastError = DMLERR_INVALIDPARAMETER;
    return false;
  }
  return true;
}
}  // namespace

// With both names given it asks that one service. Otherwise WildPairs gathers offers and they are
// tried in order until one connects.
HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT pCC) {
  Instance* inst = FindInstance(idInst);
  if (!inst) return nullptr;
  QByteArray service, topic;
  if (!ConnectNames(inst, hszService, hszTopic, &service, &topic)) return nullptr;
  HCONV h = nullptr;
  if (hszService && hszTopic) {
    h = ConnectOne(inst, service, topic, false);
  } else {
    for (auto& [s, t] : WildPairs(inst, service, topic)) {
      // The attempts run an event loop, in which the application may have closed this instance.
      if (!FindInstance(idInst)) return nullptr;
      if ((h = ConnectOne(inst, s, t, true))) break;
    }
  }
  // The lookup comes first because inst may no longer be valid after the attempts above.
  if (!h && FindInstance(idInst)) inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
  return h;
}

// Connects to every pair that WildPairs returns and collects the successes under one list number.
// A list passed in keeps its earlier members, so it is returned even if nothing new answered.
HCONVLIST DdeConnectList(DWORD idInst, HSZ hszService, HSZ hszTopic, HCONVLIST hConvList, PCONVCONTEXT pCC) {
  Instance* inst = FindInstance(idInst);
  if (!inst) return nullptr;
  QByteArray service, topic;
  if (!ConnectNames(inst, hszService, hszTopic, &service, &topic)) return nullptr;
  std::uintptr_t listId = hConvList ? NumberFromHandle(hConvList) : 0;
  if (listId && !g_lists.count(listId)) {
    inst->lastError = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  if (!listId) listId = g_nextList++;
  // Works on a copy and stores it at the end. For a new number the lookup creates an empty entry,
  // which is removed again below if no server accepts.
  std::vector<std::uintptr_t> convs = g_lists[listId];
  for (auto& [s, t] : WildPairs(inst, service, topic)) {
    if (!FindInstance(idInst)) return nullptr;
    if (HCONV h = ConnectOne(inst, s, t, true)) {
      FindConv(h)->list = HandleFromNumber<HCONVLIST>(listId);
      convs.push_back(NumberFromHandle(h));
    }
  }
  // Happens when neither earlier members nor new conversations exist.
  if (convs.empty()) {
    g_lists.erase(listId);
    inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
    return nullptr;
  }
  g_lists[listId] = convs;
  return HandleFromNumber<HCONVLIST>(listId);
}

// Walks the list in the order of connecting; a null hConvPrev gives the first open conversation
// and null marks the end. With members 3, 5 and 8 of which 5 has ended, the one after 3 is 8.
HCONV DdeQueryNextServer(HCONVLIST hConvList, HCONV hConvPrev) {
  auto it = g_lists.find(NumberFromHandle(hConvList));
  if (it == g_lists.end()) return nullptr;
  bool take = hConvPrev == nullptr;
  for (auto id : it->second) {
    // Ended conversations keep their number in the list and are passed over here. hConvPrev must
    // therefore still be open to be found.
    if (!g_convs.count(id)) continue;
    if (take) return HandleFromNumber<HCONV>(id);
    if (id == NumberFromHandle(hConvPrev)) take = true;
  }
  return nullptr;
}

BOOL DdeDisconnectList(HCONVLIST hConvList) {
  auto it = g_lists.find(NumberFromHandle(hConvList));
  if (it == g_lists.end()) return FALSE;
  std::vector<std::uintptr_t> ids = it->second;
  // The list goes first, so a callback run while its members end can no longer find it.
  g_lists.erase(it);
  for (auto id : ids) EndConv(id, true, false);
  return TRUE;
}

BOOL DdeDisconnect(HCONV hConv) {
  Conv* c = FindConv(hConv);
  if (!c) return FALSE;
  // Tells the partner but gives no XTYP_DISCONNECT for this handle, since the application asked
  // for the end itself.
  EndConv(c->id, true, false);
  return TRUE;
}

// Builds the full answer locally and copies as much as the caller has room for. The string handles
// in it are lent: no references are added for the caller.
UINT DdeQueryConvInfo(HCONV hConv, DWORD idTransaction, PCONVINFO pConvInfo) {
  Conv* c = FindConv(hConv);
  if (!c || !pConvInfo || idTransaction != QID_SYNC) return FALSE;
  CONVINFO info{};
  info.cb = sizeof info;
  // A partner in another instance has a number that means nothing here, so it is given for self
  // conversations only.
  info.hConvPartner = c->self ? HandleFromNumber<HCONV>(ConvIdFromPath(c->partnerPath)) : nullptr;
  info.hszSvcPartner = c->hszService;
  info.hszServiceReq = c->hszService;
  info.hszTopic = c->hszTopic;
  info.wStatus = ST_CONNECTED | ST_ISLOCAL | (c->client ? ST_CLIENT : 0) | (c->self ? ST_ISSELF : 0) |
                 (!c->loops.empty() ? ST_ADVISE : 0) | (c->list ? ST_INLIST : 0);
  info.wConvst = XST_CONNECTED;
  info.wLastError = c->inst->lastError;
  info.hConvList = c->list;
  info.ConvCtxt.cb = sizeof info.ConvCtxt;
  info.ConvCtxt.iCodePage = CP_WINANSI;
  // A cb of 0, or one larger than the structure, means the full size; a smaller one gets just the
  // leading fields. The amount copied is written back to cb.
  DWORD cb = pConvInfo->cb && pConvInfo->cb < sizeof info ? pConvInfo->cb : sizeof info;
  std::memcpy(pConvInfo, &info, cb);
  pConvInfo->cb = cb;
  return cb;
}

// Checks the request, turns it into a method call and waits for the reply in Roundtrip, then maps
// the reply to a handle or an error. Null means failure, with the reason in lastError unless the
// conversation itself was unknown.
HDDEDATA DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, LPDWORD pdwResult) {
  if (pdwResult) *pdwResult = 0;
  Conv* c = FindConv(hConv);
  if (!c) return nullptr;
  Instance* inst = c->inst;
  // Transactions start on the client side; a server pushes data through DdePostAdvise.
  if (!c->client) {
    inst->lastError = DMLERR_DLL_USAGE;
    return nullptr;
  }
  if (dwTimeout == TIMEOUT_ASYNC) {  // the system makes synchronous calls only
    inst->lastError = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  if (inst->inTransaction) {
    inst->lastError = DMLERR_REENTRANCY;
    return nullptr;
  }
  QByteArray item;
  const bool needsItem = wType != XTYP_EXECUTE;
  if (needsItem && !AtomText(hszItem, &item)) {
    inst->lastError = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  QByteArray data;
  if (wType == XTYP_POKE || wType == XTYP_EXECUTE) {
    // This length marks pData as a data handle. The layer takes the handle over once its bytes are
    // read, unless it was created with HDATA_APPOWNED.
    if (cbData == 0xFFFFFFFF) {
      HDDEDATA h = reinterpret_cast<HDDEDATA>(pData);
      if (!DataGet(h, &data)) {
        inst->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
      }
      DataRelease(h);
    } else if (pData) {
      data = QByteArray(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(cbData));
    } else if (cbData) {
      inst->lastError = DMLERR_INVALIDPARAMETER;
      return nullptr;
    }
  }
  QString member;
  QVariantList args;
  UINT timeoutError = DMLERR_DATAACKTIMEOUT;
  // Cut to 16 bits because the receiver refuses a larger format.
  const QVariant fmt = QVariant::fromValue(static_cast<uint>(wFmt & 0xFFFF));
  // Removes the two modifier bits, so 0x1034 is handled as XTYP_ADVSTART, 0x1030.
  switch (wType & ~(XTYPF_NODATA | XTYPF_ACKREQ)) {
    case XTYP_REQUEST:
      member = QStringLiteral("Request");
      args = {fmt, QVariant::fromValue(item)};
      break;
    case XTYP_ADVSTART:
      member = QStringLiteral("AdvStart");
      args = {fmt, QVariant::fromValue(item)};
      timeoutError = DMLERR_ADVACKTIMEOUT;
      break;
    case XTYP_ADVSTOP:
      member = QStringLiteral("AdvStop");
      args = {fmt, QVariant::fromValue(item)};
      timeoutError = DMLERR_UNADVACKTIMEOUT;
      break;
    case XTYP_POKE:
      member = QStringLiteral("Poke");
      args = {fmt, QVariant::fromValue(item), QVariant::fromValue(data)};
      timeoutError = DMLERR_POKEACKTIMEOUT;
      break;
    case XTYP_EXECUTE:
      member = QStringLiteral("Execute");
      args = {QVariant::fromValue(data)};
      timeoutError = DMLERR_EXECACKTIMEOUT;
      break;
    default:
      inst->lastError = DMLERR_INVALIDPARAMETER;
      return nullptr;
  }
  // Both ids are saved now, as c and inst may be destroyed during the wait.
  const DWORD instId = inst->id;
  const std::uintptr_t convId = c->id;
  inst->inTransaction = true;
  Reply r;
  Outcome o = Roundtrip(inst, convId, c->partner, c->partnerPath, kIfaceConv, member, args,
                        static_cast<int>(std::min<DWORD>(dwTimeout, 0x7FFFFFFF)), &r, nullptr);
  inst = FindInstance(instId);
  if (!inst) return nullptr;
  // Cleared before the outcome is looked at, so that no error path leaves the instance locked
  // against further transactions.
  inst->inTransaction = false;
  switch (o) {
    case Outcome::Timeout:
      inst->lastError = timeoutError;
      return nullptr;
    case Outcome::Gone:
      inst->lastError = DMLERR_NO_CONV_ESTABLISHED;
      // The partner is gone even if the bus has not said so yet.
      if (g_convs.count(convId)) EndConv(convId, false, true);
      return nullptr;
    case Outcome::Error:
      inst->lastError = DMLERR_NOTPROCESSED;
      return nullptr;
    case Outcome::Ok:
      break;
  }
  if (member == QLatin1String("Request")) {
    // A reply of the wrong shape counts as not processed and does not become an empty result.
    if (r.args.size() != 1 || r.args[0].metaType() != QMetaType::fromType<QByteArray>()) {
      inst->lastError = DMLERR_NOTPROCESSED;
      return nullptr;
    }
    // Without HDATA_APPOWNED, and owned by the caller, who ends it with DdeFreeDataHandle.
    return DataAdd(r.args[0].toByteArray(), wFmt, hszItem, 0);
  }
  if (member == QLatin1String("AdvStart") || member == QLatin1String("AdvStop")) {
    if (r.args.size() == 1 && r.args[0].metaType() == QMetaType::fromType<bool>() && r.args[0].toBool())
      return HandleFromNumber<HDDEDATA>(1);
    inst->lastError = DMLERR_NOTPROCESSED;
    return nullptr;
  }
  // A malformed reply is read as 0, that is, not acknowledged.
  uint flags = r.args.size() == 1 && r.args[0].metaType() == QMetaType::fromType<uint>() ? r.args[0].toUInt() : 0;
  // Stored for a refusal too, so the caller can look at the other bits of the acknowledgement.
  if (pdwResult) *pdwResult = flags;
  // 0x8000 succeeds, 0x4000 sets DMLERR_BUSY and 0 sets DMLERR_NOTPROCESSED.
  if (flags & DDE_FACK) return HandleFromNumber<HDDEDATA>(1);
  inst->lastError = (flags & DDE_FBUSY) ? DMLERR_BUSY : DMLERR_NOTPROCESSED;
  return nullptr;
}

// Works in two passes: it first lists the advise loops that match, then asks the application for
// data for each and sends it. The split is needed because a callback may change the conversations
// and loops being walked. A null topic or item matches all of them.
BOOL DdePostAdvise(DWORD idInst, HSZ hszTopic, HSZ hszItem) {
  Instance* inst = FindInstance(idInst);
  if (!inst) return FALSE;
  QByteArray topicFold, itemFold;
  if (hszTopic && !AtomText(hszTopic, nullptr, &topicFold)) return FALSE;
  if (hszItem && !AtomText(hszItem, nullptr, &itemFold)) return FALSE;
  struct Due {
    std::uintptr_t conv;
    QByteArray item;
    UINT fmt;
  };
  std::vector<Due> due;
  for (auto& [id, c] : g_convs) {
    if (c->inst != inst || c->client) continue;
    QByteArray convTopic;
    AtomText(c->hszTopic, nullptr, &convTopic);
    if (hszTopic && convTopic != topicFold) continue;
    for (auto& l : c->loops)
      if (!hszItem || l.item == itemFold) due.push_back({id, l.item, l.fmt});
  }
  std::map<std::uintptr_t, int> counts;
  // Counts the loops due in each conversation, so the callback can be told how many are still to
  // come. Three loops give 2, 1 and 0.
  for (auto& d : due) ++counts[d.conv];
  for (auto& d : due) {
    Conv* c = FindConv(HandleFromNumber<HCONV>(d.conv));
    if (!c) continue;
    QByteArray itemText = d.item;
    // Loops store folded text, so the caller's handle is used where possible to give the item in
    // its readable spelling.
    if (hszItem) AtomText(hszItem, &itemText);
    TempHsz item(itemText);
    HDDEDATA h = Call(inst, XTYP_ADVREQ, d.fmt, HandleFromNumber<HCONV>(d.conv), c->hszTopic, item.h, nullptr,
                      --counts[d.conv], 0);
    if (!FindInstance(idInst)) return FALSE;
    // The callback may have ended the conversation, so the earlier pointer is replaced before use.
    c = FindConv(HandleFromNumber<HCONV>(d.conv));
    QByteArray bytes;
    if (!h || !DataGet(h, &bytes)) continue;
    // Released before the test for a lost conversation, so the application's data does not leak
    // when there is nobody to send it to.
    DataRelease(h);
    if (!c) continue;
    QVariantList args{QVariant::fromValue(static_cast<uint>(d.fmt)), QVariant::fromValue(itemText),
                      QVariant::fromValue(bytes)};
    if (c->self) {
      // In a self conversation the client's callback runs at once, inside this call.
      Dispatch(inst, inst->unique, c->partnerPath, QStringLiteral("AdvData"), args, QStringLiteral("uayay"));
    } else {
      // Sent without waiting, so one slow client does not hold up the others.
      SendAsync(inst, c->partner, c->partnerPath, QStringLiteral("AdvData"), args);
    }
  }
  return TRUE;
}

HDDEDATA DdeCreateDataHandle(DWORD idInst, LPBYTE pSrc, DWORD cb, DWORD cbOff, HSZ hszItem, UINT wFmt, UINT afCmd) {
  Instance* inst = FindInstance(idInst);
  if (!inst) return nullptr;
  // An offset of 4 with 3 source bytes gives 7 bytes, the first four zero. A null pSrc leaves the
  // whole object zero, for the application to fill through DdeAccessData.
  QByteArray bytes(static_cast<qsizetype>(cbOff) + cb, '\0');
  if (pSrc && cb) std::memcpy(bytes.data() + cbOff, pSrc, cb);
  return DataAdd(bytes, wFmt, hszItem, afCmd);
}

// The pointer stays good after the lock is released, because map entries do not move when others
// are added. It ends when the handle is freed, or when the layer takes the handle over.
LPBYTE DdeAccessData(HDDEDATA hData, LPDWORD pcbDataSize) {
  std::lock_guard lock(g_tableLock);
  auto it = g_data.find(NumberFromHandle(hData));
  if (it == g_data.end()) return nullptr;
  if (pcbDataSize) *pcbDataSize = static_cast<DWORD>(it->second.bytes.size());
  // The non-const data() detaches the array from shared copies, so writing through the pointer
  // does not alter bytes copied out earlier.
  return reinterpret_cast<LPBYTE>(it->second.bytes.data());
}

BOOL DdeUnaccessData(HDDEDATA hData) {
  std::lock_guard lock(g_tableLock);
  // Access is not counted; the result just tells whether the handle still exists.
  return g_data.count(NumberFromHandle(hData)) ? TRUE : FALSE;
}

// Copies a section and returns its length. With 10 bytes and offset 4, a null pDst gives 6 and a
// cbMax of 3 copies 3. An offset past the end, or an unknown handle, gives 0.
DWORD DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff) {
  std::lock_guard lock(g_tableLock);
  auto it = g_data.find(NumberFromHandle(hData));
  if (it == g_data.end()) return 0;
  const QByteArray& b = it->second.bytes;
  if (cbOff > static_cast<DWORD>(b.size())) return 0;
  DWORD avail = static_cast<DWORD>(b.size()) - cbOff;
  if (!pDst) return avail;
  DWORD n = std::min(avail, cbMax);
  std::memcpy(pDst, b.constData() + cbOff, n);
  return n;
}

BOOL DdeFreeDataHandle(HDDEDATA hData) {
  std::lock_guard lock(g_tableLock);
  // Frees the object even with HDATA_APPOWNED, since here the owner itself is asking. A second
  // call for the same handle returns FALSE.
  return g_data.erase(NumberFromHandle(hData)) ? TRUE : FALSE;
}

namespace {
std::vector<QByteArray> g_formats;  // index i is format 0xC000 + i
}

// Names that fold alike share one number, and the first spelling is kept. The position in the
// vector is the number, so entries must not be removed or reordered. 0 means failure.
UINT RegisterClipboardFormatA(LPCSTR lpszFormat) {
  if (!lpszFormat || !*lpszFormat) return 0;
  QByteArray folded = Fold(lpszFormat);
  std::lock_guard lock(g_tableLock);
  for (std::size_t i = 0; i < g_formats.size(); ++i)
    if (Fold(g_formats[i]) == folded) return static_cast<UINT>(0xC000 + i);
  // The last entry admitted has index 0x3FFE, so numbers end at 0xFFFE and stay within 16 bits.
  if (g_formats.size() >= 0x3FFF) return 0;
  g_formats.emplace_back(lpszFormat);
  // The entry is already in, hence the minus one: the first format gets 0xC000.
  return static_cast<UINT>(0xC000 + g_formats.size() - 1);
}

int GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount) {
  if (!lpszFormatName || cchMaxCount <= 0) return 0;
  std::lock_guard lock(g_tableLock);
  // The lower bound is tested first, since the unsigned subtraction would wrap for a smaller
  // format. Standard formats such as CF_DIB end here with an empty string.
  if (format < 0xC000 || format - 0xC000 >= g_formats.size()) {
    *lpszFormatName = '\0';
    return 0;
  }
  const QByteArray& n = g_formats[format - 0xC000];
  // Leaves room for the terminator, so a count of 1 yields an empty string and returns 0.
  int len = std::min<int>(static_cast<int>(n.size()), cchMaxCount - 1);
  std::memcpy(lpszFormatName, n.constData(), static_cast<std::size_t>(len));
  lpszFormatName[len] = '\0';
  return len;
}
