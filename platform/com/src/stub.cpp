// Server side of local servers: class objects registered as running are
// published on the bus name the starting process handed over; each created
// object answers Invoke, GetIDsOfNames and Release on a path of its own.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>
#include <cstdio>
#include <map>
#include <vector>

#include "internal.h"
#include "marshal.h"

namespace orlix::com {
namespace {

// One class object on offer. unk carries a reference taken by CoRegisterClassObject and given back
// by CoRevokeClassObject, which finds the entry by its cookie.
struct Registration {
  DWORD cookie;
  CLSID clsid;
  IUnknown* unk;
  DWORD flags;
};
// One object made for a client. disp carries the reference that the factory returned; ReleaseStub
// gives it back when it removes the entry.
struct Stub {
  IDispatch* disp;
  QString owner;  // the connection that created the object
};

class ServerObject;

struct ServerState {
  std::vector<Registration> regs;
  std::map<qulonglong, Stub> objects;
  // Counted up and not reused, so a path kept after its object was released gives an UnknownObject
  // error and does not reach a newer object.
  qulonglong nextObject = 1;
  DWORD nextCookie = 1;
  ServerObject* object = nullptr;
  QDBusServiceWatcher* watcher = nullptr;
  bool published = false;
  bool created = false;
  ULONG processRefs = 0;
};
// Allocated once and never deleted, so the state stays usable for code that revokes or releases
// while the process exits.
ServerState& State() {
  static auto* s = new ServerState;
  return *s;
}

// Exits through a zero timer: the handler that asked for it finishes first, and a request made
// before the event loop runs takes effect once it starts.
void QuitSoon() {
  if (auto* app = QCoreApplication::instance()) QTimer::singleShot(0, app, [] { QCoreApplication::exit(0); });
}

void ReplyError(const QDBusMessage& msg, const QDBusConnection& conn, const char* name, const QString& text) {
  if (msg.isReplyRequired()) conn.send(msg.createErrorReply(QString::fromLatin1(name), text));
}

// Gives up the server's reference to one object. An id that is already gone is ignored, so a
// client's Release and the clean-up loops may name the same object.
void ReleaseStub(qulonglong id) {
  ServerState& s = State();
  auto it = s.objects.find(id);
  if (it == s.objects.end()) return;
  IDispatch* disp = it->second.disp;
  // The entry goes before Release runs: the object's own code may come back into this layer and
  // must not find a stub that is being destroyed.
  s.objects.erase(it);
  try {
    disp->Release();
  } catch (...) {
    std::fprintf(stderr, "com: an object raised an exception while it was released\n");
  }
}

// The bus went away: nobody can reach our objects any more.
void BusGone() {
  ServerState& s = State();
  // ReleaseStub erases from the map, which would invalidate the iterator of a loop over it, so the
  // ids are collected first.
  std::vector<qulonglong> ids;
  for (const auto& [id, stub] : s.objects) ids.push_back(id);
  for (qulonglong id : ids) ReleaseStub(id);
  QuitSoon();
}

// A client that left the bus holds nothing any more.
void ClientGone(const QString& name) {
  ServerState& s = State();
  std::vector<qulonglong> ids;
  // Owners are the bus names stored by CreateInstance: if :1.7 owns objects 1 and 3 and :1.9 owns
  // 2, the loss of :1.7 releases 1 and 3.
  for (const auto& [id, stub] : s.objects)
    if (stub.owner == name) ids.push_back(id);
  for (qulonglong id : ids) ReleaseStub(id);
  if (s.watcher) s.watcher->removeWatchedService(name);
  if (s.objects.empty() && !s.created) QuitSoon();
}

// The types must agree with ServerObject: the in-arguments i, q and av of Invoke join to the
// "iqav" checked there, and its reply carries i, av, u and ay in this order.
QString IntrospectDispatch() {
  return QStringLiteral(
      "<interface name=\"org.orlix.Com.Dispatch\">"
      "<method name=\"Invoke\"><arg name=\"dispid\" type=\"i\" direction=\"in\"/>"
      "<arg name=\"flags\" type=\"q\" direction=\"in\"/><arg name=\"args\" type=\"av\" direction=\"in\"/>"
      "<arg name=\"hr\" type=\"i\" direction=\"out\"/><arg name=\"result\" type=\"av\" direction=\"out\"/>"
      "<arg name=\"argErr\" type=\"u\" direction=\"out\"/><arg name=\"description\" type=\"ay\" direction=\"out\"/>"
      "</method>"
      "<method name=\"GetIDsOfNames\"><arg name=\"names\" type=\"aay\" direction=\"in\"/>"
      "<arg name=\"hr\" type=\"i\" direction=\"out\"/><arg name=\"ids\" type=\"ai\" direction=\"out\"/></method>"
      "<method name=\"Release\"/>"
      "</interface>");
}

// The bus connection in Publish takes a receiver and a slot by name, which needs a QObject with
// moc data; the include at the end of the file brings that in.
class BusWatch : public QObject {
  Q_OBJECT
 public slots:
  void Disconnected() { BusGone(); }
};

// Answers for the root path and the paths below it, since Publish registers it with SubPath. An
// entry in the object map is enough to make a path live.
class ServerObject final : public QDBusVirtualObject {
 public:
  // Gives only the inner XML; Handle adds the node element around it. Child nodes come from the
  // current lists, so revoked classes and released objects vanish from the tree.
  QString introspect(const QString& path) const override {
    ServerState& s = State();
    const QString root = QString::fromLatin1(kRootPath);
    if (path == root)
      return QStringLiteral("<interface name=\"org.orlix.Com.ClassFactory\"><method name=\"Abandon\"/></interface>"
                            "<node name=\"factory\"/><node name=\"object\"/>");
    if (path == root + "/factory") {
      QString xml;
      for (const Registration& r : s.regs) xml += QString("<node name=\"%1\"/>").arg(GuidPathElement(r.clsid));
      return xml;
    }
    if (path.startsWith(root + "/factory/"))
      return QStringLiteral(
          "<interface name=\"org.orlix.Com.ClassFactory\"><method name=\"CreateInstance\">"
          "<arg name=\"hr\" type=\"i\" direction=\"out\"/><arg name=\"object\" type=\"o\" direction=\"out\"/>"
          "</method></interface>");
    if (path == root + "/object") {
      QString xml;
      for (const auto& [id, stub] : s.objects) xml += QString("<node name=\"%1\"/>").arg(id);
      return xml;
    }
    if (path.startsWith(root + "/object/")) return IntrospectDispatch();
    return {};
  }

  // True tells QtDBus that the message has been dealt with; false leaves the error answer to it.
  // Exceptions stop here because they must not pass through Qt's event loop.
  bool handleMessage(const QDBusMessage& msg, const QDBusConnection& conn) override {
    try {
      return Handle(msg, conn);
    } catch (...) {
      std::fprintf(stderr, "com: a call raised an exception in the server\n");
      ReplyError(msg, conn, "org.freedesktop.DBus.Error.Failed", "the server failed");
      return true;
    }
  }

 private:
  bool Handle(const QDBusMessage& msg, const QDBusConnection& conn) {
    ServerState& s = State();
    const QString root = QString::fromLatin1(kRootPath);
    const QString path = msg.path();
    const QString member = msg.member();
    // Introspect is the one call matched by interface. The others go by path and member, so a
    // message without an interface works too.
    if (msg.interface() == QLatin1String("org.freedesktop.DBus.Introspectable") && member == "Introspect") {
      QDBusMessage reply = msg.createReply();
      reply << QStringLiteral(
                   "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
                   "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>"
                   "<interface name=\"org.freedesktop.DBus.Introspectable\"><method name=\"Introspect\">"
                   "<arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method></interface>") +
                   introspect(path) + QStringLiteral("</node>");
      conn.send(reply);
      return true;
    }
    if (path == root && member == "Abandon") {
      if (msg.isReplyRequired()) conn.send(msg.createReply());
      // The process ends only when no object is alive; otherwise the call is just acknowledged.
      if (s.objects.empty()) QuitSoon();
      return true;
    }
    if (path.startsWith(root + "/factory/") && member == "CreateInstance") {
      if (!msg.signature().isEmpty()) {
        ReplyError(msg, conn, "org.freedesktop.DBus.Error.InvalidArgs", "CreateInstance takes no arguments");
        return true;
      }
      CreateInstance(msg, conn, path.mid(root.size() + 9));
      return true;
    }
    if (!path.startsWith(root + "/object/")) return false;
    bool ok = false;
    // "/object/" has 8 characters, so "/object/12" below the root gives 12. Text that is no number
    // clears ok and is answered like an unknown id.
    const qulonglong id = path.mid(root.size() + 8).toULongLong(&ok);
    auto it = s.objects.find(id);
    if (!ok || it == s.objects.end()) {
      ReplyError(msg, conn, "org.freedesktop.DBus.Error.UnknownObject", "no such object");
      return true;
    }
    if (member == "Release") {
      // The client gets its reply before the object's clean-up code runs. ReleaseStub invalidates
      // the iterator, so nothing may use it afterwards.
      if (msg.isReplyRequired()) conn.send(msg.createReply());
      ReleaseStub(id);
      return true;
    }
    if (member == "Invoke") {
      Invoke(msg, conn, it->second.disp);
      return true;
    }
    if (member == "GetIDsOfNames") {
      GetIDsOfNames(msg, conn, it->second.disp);
      return true;
    }
    ReplyError(msg, conn, "org.freedesktop.DBus.Error.UnknownMethod", "no such method");
    return true;
  }

  // Failures travel as hr together with the path "/", not as D-Bus errors; an object path may not
  // be empty, so "/" stands for no object.
  void CreateInstance(const QDBusMessage& msg, const QDBusConnection& conn, const QString& clsidText) {
    ServerState& s = State();
    HRESULT hr = CLASS_E_CLASSNOTAVAILABLE;
    QDBusObjectPath objectPath("/");
    for (size_t i = 0; i < s.regs.size(); ++i) {
      if (GuidPathElement(s.regs[i].clsid) != clsidText) continue;
      // A copy, because the factory runs server code that may register or revoke classes and so
      // move or erase the elements of s.regs.
      Registration reg = s.regs[i];
      IClassFactory* factory = nullptr;
      hr = reg.unk->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
      if (FAILED(hr) || !factory) break;
      IDispatch* disp = nullptr;
      hr = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&disp));
      factory->Release();
      if (SUCCEEDED(hr) && !disp) hr = E_UNEXPECTED;
      if (FAILED(hr)) break;
      const qulonglong id = s.nextObject++;
      s.objects[id] = {disp, msg.service()};
      s.created = true;
      if (s.watcher && !s.watcher->watchedServices().contains(msg.service())) s.watcher->addWatchedService(msg.service());
      objectPath = QDBusObjectPath(QString("%1/object/%2").arg(QString::fromLatin1(kRootPath)).arg(id));
      // A single-use class object serves one creation: the next object gets a process of its own.
      if (reg.flags == REGCLS_SINGLEUSE) CoRevokeClassObject(reg.cookie);
      // The revoke above erases from s.regs, so the loop must not go on. If a class is registered
      // twice, the earliest entry serves the call.
      break;
    }
    if (msg.isReplyRequired()) {
      QDBusMessage reply = msg.createReply();
      reply << static_cast<qint32>(hr) << QVariant::fromValue(objectPath);
      conn.send(reply);
    }
  }

  void Invoke(const QDBusMessage& msg, const QDBusConnection& conn, IDispatch* disp) {
    // This check makes the accesses to the three arguments below valid.
    if (msg.signature() != QLatin1String("iqav")) {
      ReplyError(msg, conn, "org.freedesktop.DBus.Error.InvalidArgs", "Invoke takes (i dispid, q flags, av args), not " + msg.signature());
      return;
    }
    const QVariantList in = msg.arguments();
    const DISPID id = in.at(0).toInt();
    const WORD flags = static_cast<WORD>(in.at(1).toUInt() & ~DISPATCH_NOTIMEOUT);
    QVariantList wire;
    in.at(2).value<QDBusArgument>() >> wire;
    HRESULT hr = S_OK;
    UINT argErr = 0;
    std::vector<VARIANT> args(static_cast<size_t>(wire.size()));
    for (VARIANT& v : args) VariantInit(&v);
    const UINT n = static_cast<UINT>(wire.size());
    for (UINT i = 0; i < n && SUCCEEDED(hr); ++i) {
      // rgvarg holds the last argument first.
      if (!WireToVariant(wire.at(static_cast<int>(i)), &args[n - 1 - i])) {
        // With three arguments, a bad first one (i = 0) gives argErr 2, its index in rgvarg. The
        // loop stops; slots not yet filled are still VT_EMPTY and can be cleared below.
        hr = DISP_E_BADVARTYPE;
        argErr = n - 1 - i;
      }
    }
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep{};
    if (SUCCEEDED(hr)) {
      DISPPARAMS params{n ? args.data() : nullptr, nullptr, n, 0};
      // The stub may be released while the object's own code runs; the extra reference keeps the
      // object alive until the call returns.
      disp->AddRef();
      hr = disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &excep, &argErr);
      disp->Release();
    }
    QVariantList out;
    QVariant w;
    // An empty result is sent as an empty list; one without a wire form turns success into
    // DISP_E_BADVARTYPE.
    if (SUCCEEDED(hr) && result.vt != VT_EMPTY) {
      if (VariantToWire(result, &w)) out << w;
      else hr = DISP_E_BADVARTYPE;
    }
    QByteArray description;
    if (excep.bstrDescription) description = QByteArray(excep.bstrDescription, static_cast<int>(SysStringByteLen(excep.bstrDescription)));
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);
    VariantClear(&result);
    for (VARIANT& v : args) VariantClear(&v);
    if (msg.isReplyRequired()) {
      QDBusMessage reply = msg.createReply();
      reply << static_cast<qint32>(hr) << QVariant::fromValue(out) << static_cast<quint32>(argErr) << description;
      conn.send(reply);
    }
  }

  void GetIDsOfNames(const QDBusMessage& msg, const QDBusConnection& conn, IDispatch* disp) {
    if (msg.signature() != QLatin1String("aay")) {
      ReplyError(msg, conn, "org.freedesktop.DBus.Error.InvalidArgs", "GetIDsOfNames takes (aay names)");
      return;
    }
    QList<QByteArray> names;
    msg.arguments().at(0).value<QDBusArgument>() >> names;
    std::vector<LPOLESTR> ptrs;
    for (QByteArray& b : names) ptrs.push_back(b.data());
    // Preset, so a name the object does not fill in is reported as DISPID_UNKNOWN. An empty list
    // gets S_OK without asking the object.
    std::vector<DISPID> ids(ptrs.size(), DISPID_UNKNOWN);
    HRESULT hr = ptrs.empty() ? S_OK
                              : disp->GetIDsOfNames(IID_NULL, ptrs.data(), static_cast<UINT>(ptrs.size()),
                                                    LOCALE_USER_DEFAULT, ids.data());
    QList<int> out(ids.begin(), ids.end());
    if (msg.isReplyRequired()) {
      QDBusMessage reply = msg.createReply();
      reply << static_cast<qint32>(hr) << QVariant::fromValue(out);
      conn.send(reply);
    }
  }
};

// Publishes the class objects when this process was started by the layer.
HRESULT Publish() {
  ServerState& s = State();
  // Later registrations find the work done: CreateInstance reads the list at each call, so a new
  // class needs no further step on the bus.
  if (s.published) return S_OK;
  const QString name = qEnvironmentVariable(kServerNameVar);
  if (name.isEmpty()) return S_OK;  // started by hand: nobody to serve
  if (!QCoreApplication::instance()) return CO_E_NOTINITIALIZED;
  QDBusConnection bus = Bus(false);
  if (!bus.isConnected()) {
    std::fprintf(stderr, "com: this server cannot reach its bus\n");
    return E_FAIL;
  }
  s.object = new ServerObject;
  if (!bus.registerVirtualObject(QString::fromLatin1(kRootPath), s.object, QDBusConnection::SubPath)) {
    std::fprintf(stderr, "com: cannot publish the class objects\n");
    return E_FAIL;
  }
  s.watcher = new QDBusServiceWatcher(QString(), bus, QDBusServiceWatcher::WatchForUnregistration);
  QObject::connect(s.watcher, &QDBusServiceWatcher::serviceUnregistered, s.watcher, &ClientGone);
  bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
              QStringLiteral("Disconnected"), new BusWatch, SLOT(Disconnected()));
  // Claimed last: once the name is on the bus clients may call, and by then the object tree and
  // the watcher are in place.
  if (!bus.registerService(name)) {
    std::fprintf(stderr, "com: cannot claim the bus name %s\n", qPrintable(name));
    return E_FAIL;
  }
  s.published = true;
  return S_OK;
}

}  // namespace
}  // namespace orlix::com

using namespace orlix::com;

HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags, LPDWORD lpdwRegister) {
  if (!pUnk || !lpdwRegister) return E_POINTER;
  *lpdwRegister = 0;
  if (!(dwClsContext & CLSCTX_LOCAL_SERVER)) return E_INVALIDARG;
  ServerState& s = State();
  pUnk->AddRef();
  const DWORD cookie = s.nextCookie++;
  s.regs.push_back({cookie, rclsid, pUnk, flags});
  // The entry is in the list before the name is claimed, so the first client can find its class.
  // If publishing fails, the revoke takes entry and reference back, and the caller's cookie stays
  // 0.
  HRESULT hr = Publish();
  if (FAILED(hr)) {
    CoRevokeClassObject(cookie);
    return hr;
  }
  *lpdwRegister = cookie;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
  ServerState& s = State();
  for (size_t i = 0; i < s.regs.size(); ++i) {
    if (s.regs[i].cookie != dwRegister) continue;
    // Taken out of the list before Release, since the last release may run code that comes back to
    // it. A second revoke of the same cookie gets E_INVALIDARG.
    IUnknown* unk = s.regs[i].unk;
    s.regs.erase(s.regs.begin() + static_cast<std::ptrdiff_t>(i));
    unk->Release();
    return S_OK;
  }
  return E_INVALIDARG;
}

ULONG CoAddRefServerProcess() { return ++State().processRefs; }
ULONG CoReleaseServerProcess() {
  ServerState& s = State();
  if (s.processRefs) --s.processRefs;
  return s.processRefs;
}

#include "stub.moc"
