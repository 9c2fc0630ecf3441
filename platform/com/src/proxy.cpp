// Client side of local servers: starting the program, the class factory proxy
// and the IDispatch proxy of an object living in another process.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <climits>
#include <cstdio>

#include "internal.h"
#include "marshal.h"

namespace orlix::com {
namespace {

// Starts server programs and forwards COM calls to them over D-Bus. LocalGetClassObject launches a
// server through StartServer and wraps it in a FactoryProxy; CreateInstance asks that server for
// an object and wraps the returned path in a DispatchProxy. Calls that need an answer pass through
// CallServer, which waits in a nested event loop and turns channel errors into HRESULTs. Other
// code can run during that wait, so DispatchProxy refuses re-entry and holds a reference to
// itself. ServerInfo travels along this whole path and ties each proxy to one process.
struct ServerInfo {
  QString unique;  // the server's unique connection name
  qint64 pid = 0;
};

bool ProcessGone(qint64 pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  QByteArray text = stat.readAll();
  // The program name stands in parentheses and may itself contain one, so the last one counts. In
  // "42 (a) b) Z" it is at index 8, and the state letter is at 10.
  int close = text.lastIndexOf(')');
  // A zombie still has its /proc entry but will not claim a name, so Z and X count as gone, as
  // does text that cannot be parsed.
  return close < 0 || close + 2 >= text.size() || text[close + 2] == 'Z' || text[close + 2] == 'X';
}

bool NameHasOwner(const QDBusConnection& bus, const QString& name) {
  QDBusReply<bool> r = bus.interface()->isServiceRegistered(name);
  // A failed query counts as no owner, so a lost bus reads the same as an absent server.
  return r.isValid() && r.value();
}

// Starts the program by path (no shell) with -Embedding and waits until it has
// claimed the bus name it was handed.
HRESULT StartServer(const std::string& program, ServerInfo* out) {
  // A server cannot be reached without a bus, so this call may start the private daemon.
  QDBusConnection bus = Bus(true);
  if (!bus.isConnected()) {
    std::fprintf(stderr, "com: no bus for local server %s\n", program.c_str());
    return CO_E_SERVER_EXEC_FAILURE;
  }
  static int counter = 0;
  // The process id and counter keep names apart between clients and between launches: process 1234
  // hands out p1234n1, then p1234n2.
  const QString name = QString("org.orlix.Com.Server.p%1n%2").arg(getpid()).arg(++counter);
  QProcess proc;
  proc.setProgram(QString::fromLocal8Bit(program.c_str()));
  proc.setArguments({"-Embedding"});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Puts the server on the very bus this process is connected to.
  env.insert("DBUS_SESSION_BUS_ADDRESS", BusAddress());
  env.insert(kServerNameVar, name);
  proc.setProcessEnvironment(env);
  qint64 pid = 0;
  // Detached, so the server keeps running when proc goes out of scope. Only the pid is kept for
  // watching it.
  if (!proc.startDetached(&pid)) {
    std::fprintf(stderr, "com: cannot start %s: %s\n", program.c_str(), qPrintable(proc.errorString()));
    return CO_E_SERVER_EXEC_FAILURE;
  }
  bool gone = false;
  bool up = WaitFor(
      [&] {
        // The wait also ends when the process dies, which saves sitting out the time-out. A true
        // result alone does not mean success, hence the separate gone flag.
        if (NameHasOwner(bus, name)) return true;
        gone = ProcessGone(pid);
        return gone;
      },
      EffectiveTimeout());
  if (!up || gone) {
    std::fprintf(stderr, "com: %s %s\n", program.c_str(),
                 gone ? "ended before it registered its classes" : "did not register its classes in time");
    // A late starter would have no client, so it is not left running.
    if (!gone) kill(static_cast<pid_t>(pid), SIGKILL);
    return CO_E_SERVER_EXEC_FAILURE;
  }
  QDBusReply<QString> owner = bus.interface()->serviceOwner(name);
  QDBusReply<uint> ownerPid = owner.isValid() ? bus.interface()->servicePid(owner.value()) : QDBusReply<uint>();
  // The name must belong to the very process that was started. A launcher script has to exec the
  // server: if it runs it as a child, the owner's pid differs and activation fails.
  if (!owner.isValid() || !ownerPid.isValid() || static_cast<qint64>(ownerPid.value()) != pid) {
    // Someone else holds the name we handed to our server.
    std::fprintf(stderr, "com: the bus name handed to %s is held by another process\n", program.c_str());
    kill(static_cast<pid_t>(pid), SIGKILL);
    return CO_E_SERVER_EXEC_FAILURE;
  }
  // Later calls go to the unique name, which stays bound to this one connection, whereas the
  // handed-out name could pass to another owner.
  out->unique = owner.value();
  out->pid = pid;
  return S_OK;
}

// One call to the server; reply is filled on S_OK. Errors of the channel become
// results: the server gone, no answer in time, a reply that is not the server's.
HRESULT CallServer(const QDBusMessage& msg, const QString& unique, DWORD timeoutMs, const char* signature,
                   QDBusMessage* reply) {
  QDBusConnection bus = Bus(false);
  if (!bus.isConnected()) return RPC_E_DISCONNECTED;
  // Zero means no limit for the callers here, while Qt would take -1 as its default time-out, so
  // INT_MAX is passed.
  QDBusPendingCall pending = bus.asyncCall(msg, timeoutMs ? static_cast<int>(timeoutMs) : INT_MAX);
  if (!pending.isFinished()) {
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // The nested loop keeps timers and incoming bus messages working during the call. It is
    // skipped if the answer has already come.
    if (!pending.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  QDBusMessage r = pending.reply();
  if (r.type() == QDBusMessage::ErrorMessage) {
    const QString err = r.errorName();
    if (err == "org.freedesktop.DBus.Error.ServiceUnknown" || err == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
        err == "org.freedesktop.DBus.Error.Disconnected")
      return RPC_E_DISCONNECTED;
    if (err == "org.freedesktop.DBus.Error.NoReply" || err == "org.freedesktop.DBus.Error.Timeout" ||
        err == "org.freedesktop.DBus.Error.TimedOut")
      return NameHasOwner(bus, unique) ? RPC_E_TIMEOUT : RPC_E_DISCONNECTED;
    if (err == "org.freedesktop.DBus.Error.UnknownObject" || err == "org.freedesktop.DBus.Error.UnknownMethod")
      return CO_E_OBJNOTCONNECTED;
    std::fprintf(stderr, "com: the server answered %s: %s\n", qPrintable(err), qPrintable(r.errorMessage()));
    return RPC_E_SERVERFAULT;
  }
  if (r.type() != QDBusMessage::ReplyMessage) return RPC_E_INVALID_DATA;
  if (r.service() != unique) {
    std::fprintf(stderr, "com: refused a reply from %s, not the server %s\n", qPrintable(r.service()),
                 qPrintable(unique));
    return RPC_E_INVALID_DATA;
  }
  // Callers index the arguments without further checks, so the number and types of the values must
  // be settled here.
  if (r.signature() != QLatin1String(signature)) return RPC_E_INVALID_DATA;
  *reply = r;
  return S_OK;
}

QVariantList ReadVariantArray(const QVariant& v) {
  QVariantList list;
  // An array may arrive still marshalled or already as a list, depending on how Qt unpacked it;
  // both forms give the same result.
  if (v.canConvert<QDBusArgument>()) {
    const QDBusArgument arg = v.value<QDBusArgument>();
    arg >> list;
  } else {
    list = v.toList();
  }
  return list;
}

// QueryInterface of a proxy that serves IUnknown and the one interface I.
template <class I>
HRESULT QueryOne(I* self, REFIID iid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == iid) {
    *ppv = self;
    // The caller receives a reference of its own and must release it.
    self->AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// The IDispatch of an object in a server process.
class DispatchProxy final : public IDispatch {
 public:
  // The proxy starts with one reference, held by its creator. The watcher is also the context of
  // its own connection, so deleting it in the destructor stops the callback from touching a freed
  // proxy.
  DispatchProxy(const ServerInfo& server, const QString& path) : server_(server), path_(path) {
    QDBusConnection bus = Bus(false);
    watcher_ = new QDBusServiceWatcher(server.unique, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, watcher_, [this] { dead_ = true; });
  }
  ~DispatchProxy() override { delete watcher_; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return QueryOne<IDispatch>(this, IID_IDispatch, riid, ppv);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) {
      // Tells the server that its object is no longer used. No answer is awaited, so the last
      // Release does not block, and a server known to be gone gets no message.
      if (!dead_) {
        QDBusMessage msg = QDBusMessage::createMethodCall(server_.unique, path_, kDispatchInterface, "Release");
        msg.setAutoStartService(false);
        msg.setDelayedReply(false);
        Bus(false).call(msg, QDBus::NoBlock);
      }
      delete this;
    }
    return n;
  }
  HRESULT GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** pp) override {
    if (pp) *pp = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT cNames, LCID, DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    // Set before the first check that can fail, so after a lost connection or a rejected call the
    // caller still finds DISPID_UNKNOWN in each slot.
    for (UINT i = 0; i < cNames; ++i) ids[i] = DISPID_UNKNOWN;
    if (dead_) return RPC_E_DISCONNECTED;
    if (busy_) return RPC_E_CALL_REJECTED;
    Hold hold(this);
    QList<QByteArray> list;
    for (UINT i = 0; i < cNames; ++i) list << QByteArray(names[i] ? names[i] : "");
    QDBusMessage msg = QDBusMessage::createMethodCall(server_.unique, path_, kDispatchInterface, "GetIDsOfNames");
    msg << QVariant::fromValue(list);
    QDBusMessage reply;
    HRESULT hr = Guarded([&] { return CallServer(msg, server_.unique, EffectiveTimeout(), "iai", &reply); });
    if (FAILED(hr)) return hr;
    QList<int> got;
    const QDBusArgument arg = reply.arguments().at(1).value<QDBusArgument>();
    arg >> got;
    // Bounded by both counts: three names answered with two ids leave the third at DISPID_UNKNOWN,
    // and surplus ids are ignored.
    for (UINT i = 0; i < cNames && i < static_cast<UINT>(got.size()); ++i) ids[i] = got[static_cast<int>(i)];
    // The channel worked, so the server's own result is returned, which may itself be a failure.
    return reply.arguments().at(0).toInt();
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD wFlags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* argErr) override {
    // The old content is overwritten, not released, so the caller must not pass a variant that
    // still owns something.
    if (result) VariantInit(result);
    if (dead_) return RPC_E_DISCONNECTED;
    if (busy_) return RPC_E_CALL_REJECTED;
    Hold hold(this);
    const UINT cArgs = params ? params->cArgs : 0;
    if (cArgs && !params->rgvarg) return E_POINTER;
    if (params && params->cNamedArgs) {
      // The one named argument accepted is the new value of a property put, which then travels
      // like a positional argument. Names are not sent.
      if (!((wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && params->cNamedArgs == 1 &&
            params->rgdispidNamedArgs && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT))
        return DISP_E_NONAMEDARGS;
    }
    QVariantList args;
    for (UINT i = 0; i < cArgs; ++i) {
      QVariant w;
      // rgvarg holds the last argument first; the wire carries them in order.
      if (!VariantToWire(params->rgvarg[cArgs - 1 - i], &w)) {
        // Reported as an index into rgvarg, not as a position in the call: with three arguments, a
        // bad first one gives 2.
        if (argErr) *argErr = cArgs - 1 - i;
        return DISP_E_BADVARTYPE;
      }
      args << w;
    }
    QDBusMessage msg = QDBusMessage::createMethodCall(server_.unique, path_, kDispatchInterface, "Invoke");
    msg.setAutoStartService(false);
    msg << static_cast<qint32>(id) << QVariant::fromValue<quint16>(static_cast<quint16>(wFlags & ~DISPATCH_NOTIMEOUT)) << args;
    // The no-time-out flag concerns only this side's wait. It is removed from the flags sent and
    // becomes 0, which CallServer treats as unlimited.
    const DWORD timeout = (wFlags & DISPATCH_NOTIMEOUT) ? 0 : EffectiveTimeout();
    QDBusMessage reply;
    HRESULT hr = Guarded([&] { return CallServer(msg, server_.unique, timeout, "iavuay", &reply); });
    if (FAILED(hr)) {
      // Later calls then fail at once, and the last Release sends nothing.
      if (hr == RPC_E_DISCONNECTED) dead_ = true;
      return hr;
    }
    const QVariantList out = reply.arguments();
    hr = out.at(0).toInt();
    const QVariantList res = ReadVariantArray(out.at(1));
    // At most one value is allowed: an empty array means no result, and two or more make the reply
    // invalid.
    if (res.size() > 1) return RPC_E_INVALID_DATA;
    if (result && res.size() == 1 && !WireToVariant(res.at(0), result)) {
      VariantInit(result);
      return RPC_E_INVALID_DATA;
    }
    if (argErr && hr == DISP_E_TYPEMISMATCH) *argErr = out.at(2).toUInt();
    if (excep && hr == DISP_E_EXCEPTION) {
      // Zeroed first so that fields the server does not supply are null. The description is a new
      // BSTR that the caller must free.
      std::memset(excep, 0, sizeof *excep);
      QByteArray d = out.at(3).toByteArray();
      excep->bstrDescription = SysAllocStringByteLen(d.constData(), static_cast<UINT>(d.size()));
      excep->scode = DISP_E_EXCEPTION;
    }
    // A value sent along with a failure is dropped, so the caller has nothing to free after an
    // error.
    if (FAILED(hr) && result) VariantClear(result);
    return hr;
  }

  qint64 pid() const { return server_.pid; }

 private:
  // One call at a time: what the wait lets through may not re-enter this
  // object, and the proxy outlives the call even if released meanwhile.
  template <typename F>
  HRESULT Guarded(F&& f) {
    // Covers just the wait in CallServer, the span in which events can lead back into this object.
    // A second call then gets RPC_E_CALL_REJECTED.
    busy_ = true;
    HRESULT hr = f();
    busy_ = false;
    return hr;
  }
  // Declared before the wait, so its reference is dropped only when the method returns. If the
  // caller let go meanwhile, that drop deletes the proxy, after the last use of its members.
  struct Hold {
    explicit Hold(DispatchProxy* p) : p_(p) { p_->AddRef(); }
    ~Hold() { p_->Release(); }
    DispatchProxy* p_;
  };

  ServerInfo server_;
  QString path_;
  std::atomic<ULONG> refs_{1};
  bool busy_ = false;
  bool dead_ = false;
  QDBusServiceWatcher* watcher_ = nullptr;
};

// The class object of a local server: each object it creates gets a server
// process of its own (the first one uses the process started for the factory).
class FactoryProxy final : public IClassFactory {
 public:
  // Takes over the running server and must either use it for an object or tell it to leave.
  FactoryProxy(REFCLSID clsid, std::string program, const ServerInfo& first)
      : clsid_(clsid), program_(std::move(program)), first_(first), haveFirst_(true) {}
  ~FactoryProxy() override {
    if (haveFirst_) Abandon(first_);
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return QueryOne<IClassFactory>(this, IID_IClassFactory, riid, ppv);
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // Has no effect on the server process; there is no lock count here.
  HRESULT LockServer(BOOL) override { return S_OK; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ServerInfo server;
    if (haveFirst_) {
      server = first_;
      // Cleared before the call, so neither a later CreateInstance nor the destructor uses this
      // server again, even if creation fails.
      haveFirst_ = false;
    } else {
      HRESULT hr = StartServer(program_, &server);
      if (FAILED(hr)) return hr;
    }
    const QString path = QString("%1/factory/%2").arg(kRootPath, GuidPathElement(clsid_));
    QDBusMessage msg = QDBusMessage::createMethodCall(server.unique, path, kFactoryInterface, "CreateInstance");
    msg.setAutoStartService(false);
    QDBusMessage reply;
    HRESULT hr = CallServer(msg, server.unique, EffectiveTimeout(), "io", &reply);
    // Two layers can fail: first the channel, then the factory in the server. Either way the
    // server is abandoned, since it has no object to serve.
    if (SUCCEEDED(hr)) hr = reply.arguments().at(0).toInt();
    if (FAILED(hr)) {
      std::fprintf(stderr, "com: %s did not create its object: %s\n", program_.c_str(), ComErrorText(hr));
      Abandon(server);
      return hr;
    }
    auto* proxy = new DispatchProxy(server, reply.arguments().at(1).value<QDBusObjectPath>().path());
    hr = proxy->QueryInterface(riid, ppv);
    // Drops the creator's reference. After a successful query the caller holds the only one left;
    // after a refused riid the proxy is deleted and the server's object released.
    proxy->Release();
    return hr;
  }

 private:
  // A server that got no object is told to go.
  static void Abandon(const ServerInfo& server) {
    // Does not start a bus just to say goodbye, and does not wait for an answer.
    QDBusConnection bus = Bus(false);
    if (!bus.isConnected()) return;
    QDBusMessage msg = QDBusMessage::createMethodCall(server.unique, kRootPath, kFactoryInterface, "Abandon");
    msg.setAutoStartService(false);
    bus.call(msg, QDBus::NoBlock);
  }

  CLSID clsid_;
  std::string program_;
  ServerInfo first_;
  bool haveFirst_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

HRESULT LocalGetClassObject(REFCLSID clsid, const std::string& program, REFIID riid, void** ppv) {
  // Waiting for the server needs an event loop, and Bus() gives no connection without the
  // application object.
  if (!QCoreApplication::instance()) {
    std::fprintf(stderr, "com: local servers need a running application\n");
    return CO_E_SERVER_EXEC_FAILURE;
  }
  ServerInfo server;
  HRESULT hr = StartServer(program, &server);
  if (FAILED(hr)) return hr;
  auto* factory = new FactoryProxy(clsid, program, server);
  hr = factory->QueryInterface(riid, ppv);
  // If riid was refused, this deletes the factory, whose destructor tells the unused server to go.
  factory->Release();
  return hr;
}

// Returns 0 for null and for objects that are not a DispatchProxy, including a FactoryProxy, whose
// objects may each live in a different process.
long ProxyProcessId(IUnknown* p) {
  if (auto* d = dynamic_cast<DispatchProxy*>(p)) return static_cast<long>(d->pid());
  return 0;
}

}  // namespace orlix::com
