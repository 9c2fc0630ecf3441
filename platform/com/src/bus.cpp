// The bus: the user's session bus, or a private daemon started for this run.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "internal.h"

namespace orlix::com {
namespace {

// Finds or creates the one named D-Bus connection this process uses, and offers a wait that keeps
// events running. Bus() reuses a live connection, then tries the address in the environment, and
// only on request starts a private daemon. The outcome is held in one shared BusState, which
// Shutdown() resets as a Qt post routine when the application object goes away. A QCoreApplication
// must therefore exist before a connection can be made.
const char* const kConnectionName = "orlix-com";

struct BusState {
  bool tried = false;
  bool cleanupRegistered = false;
  bool connected = false;
  QString address;
  QProcess* daemon = nullptr;
};
// Allocated once and never deleted, so it outlives the static objects and remains valid for the
// post routine.
BusState& State() {
  static auto* s = new BusState;
  return *s;
}

void Shutdown() {
  BusState& s = State();
  if (s.connected) QDBusConnection::disconnectFromBus(kConnectionName);
  s.connected = false;
  if (s.daemon) {
    // Asks first and kills only after two seconds; the QProcess is deleted once the daemon has had
    // time to end.
    s.daemon->terminate();
    if (!s.daemon->waitForFinished(2000)) s.daemon->kill(), s.daemon->waitForFinished(2000);
    delete s.daemon;
    s.daemon = nullptr;
  }
  s.tried = false;
}

// Starts "dbus-daemon --session" for this process's run; it ends with us.
QString StartPrivateDaemon() {
  BusState& s = State();
  auto* p = new QProcess;
  p->setProgram("dbus-daemon");
  // --nofork keeps the daemon as the direct child that QProcess controls; --print-address=1 sends
  // its address to standard output, where it is read below.
  p->setArguments({"--session", "--nofork", "--print-address=1"});
  p->setProcessChannelMode(QProcess::SeparateChannels);
  p->setStandardErrorFile(QProcess::nullDevice());
  // Runs in the child before the program is loaded. It covers exits in which Shutdown() never
  // runs.
  p->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
  p->start(QIODevice::ReadOnly);
  if (!p->waitForStarted(5000)) {
    std::fprintf(stderr, "com: cannot start dbus-daemon: %s\n", qPrintable(p->errorString()));
    delete p;
    return {};
  }
  QByteArray line;
  while (!line.contains('\n') && p->waitForReadyRead(5000)) line += p->readAllStandardOutput();
  QString address = QString::fromUtf8(line).trimmed();
  if (address.isEmpty()) {
    std::fprintf(stderr, "com: dbus-daemon gave no address\n");
    p->kill();
    p->waitForFinished(2000);
    delete p;
    return {};
  }
  s.daemon = p;
  return address;
}

}  // namespace

QDBusConnection Bus(bool bStartPrivate) {
  BusState& s = State();
  if (s.connected) {
    QDBusConnection c(kConnectionName);
    if (c.isConnected()) return c;
    s.connected = false;
  }
  if (!QCoreApplication::instance()) return QDBusConnection(QString());
  // After a first attempt, callers that may not start a daemon get an unconnected result at once
  // instead of trying the address again.
  if (s.tried && !bStartPrivate) return QDBusConnection(QString());
  s.tried = true;
  QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) {
    QDBusConnection c = QDBusConnection::connectToBus(address, kConnectionName);
    if (c.isConnected()) {
      s.connected = true;
      s.address = address;
      if (!s.cleanupRegistered) qAddPostRoutine(Shutdown);
      s.cleanupRegistered = true;
      return c;
    }
    // Frees the connection name; connectToBus would otherwise hand back the failed connection for
    // the private bus.
    QDBusConnection::disconnectFromBus(kConnectionName);
    std::fprintf(stderr, "com: session bus %s not reachable: %s\n", qPrintable(address),
                 qPrintable(c.lastError().message()));
  }
  if (!bStartPrivate) return QDBusConnection(QString());
  address = StartPrivateDaemon();
  if (address.isEmpty()) return QDBusConnection(QString());
  QDBusConnection c = QDBusConnection::connectToBus(address, kConnectionName);
  if (!c.isConnected()) {
    std::fprintf(stderr, "com: private bus not reachable: %s\n", qPrintable(c.lastError().message()));
    QDBusConnection::disconnectFromBus(kConnectionName);
    return c;
  }
  // The programs this process starts find the same bus.
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  s.connected = true;
  s.address = address;
  if (!s.cleanupRegistered) qAddPostRoutine(Shutdown);
  s.cleanupRegistered = true;
  return c;
}

QString BusAddress() { return State().address; }

// Polls done() every 10 ms and calls it once more after the loop, so a condition met right at the
// deadline still counts. done() must therefore bear repeated calls.
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
  if (done()) return true;
  if (!QCoreApplication::instance()) return false;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start();
  if (timeoutMs) deadline.start(static_cast<int>(timeoutMs));
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return done();
}

}  // namespace orlix::com
