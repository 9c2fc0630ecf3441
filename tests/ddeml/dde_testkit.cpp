/*
 * Lets DDE tests work against real processes: a dbus-daemon of their own and peer programs started
 * as children. The bus has to come first, because its constructor puts the address into the
 * environment that later children inherit. A peer reports through files in its temporary folder,
 * and the waiting functions poll these, or the process state, through SpinUntil. The event loop
 * keeps running during such waits because the test process may itself have to answer its children.
 */
#include "dde_testkit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

namespace ddetest {

PrivateBus::PrivateBus() {
  daemon_.setProgram(QStringLiteral("dbus-daemon"));
  daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                        QStringLiteral("--address=unix:dir=") + dir_.path()});
  daemon_.start();
  if (!daemon_.waitForStarted(5000)) return;
  QElapsedTimer t;
  t.start();
  QByteArray line;
  // The address may arrive in pieces, so output is collected up to the line end or for about 5
  // seconds. If nothing came, address_ stays empty and ok() is false.
  while (t.elapsed() < 5000 && !line.contains('\n')) {
    daemon_.waitForReadyRead(200);
    line += daemon_.readAllStandardOutput();
  }
  address_ = QString::fromLatin1(line.trimmed());
  if (!address_.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLatin1());
}

PrivateBus::~PrivateBus() {
  if (daemon_.state() != QProcess::NotRunning) {
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) {
      daemon_.kill();
      daemon_.waitForFinished(3000);
    }
  }
}

bool SpinUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  // The condition is tested before the clock, so one that already holds succeeds at once. After
  // that it is tested about every 10 ms.
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

Peer::Peer(const QStringList& args, bool waitReady) {
  QStringList all = args;
  all << QStringLiteral("--record") << dir_.filePath(QStringLiteral("record.txt"));
  all << QStringLiteral("--ready") << dir_.filePath(QStringLiteral("ready"));
  proc_.setProgram(QStringLiteral(ORLIX_DDE_PEER));
  proc_.setArguments(all);
  proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  proc_.start();
  if (!proc_.waitForStarted(5000)) return;
  if (waitReady)
    ready_ = SpinUntil([&] { return QFile::exists(dir_.filePath(QStringLiteral("ready"))); }, 10000);
}

Peer::~Peer() { Kill(); }

void Peer::Kill() {
  if (proc_.state() != QProcess::NotRunning) {
    proc_.kill();
    proc_.waitForFinished(3000);
  }
}

bool Peer::WaitFinished(int timeoutMs) {
  return SpinUntil([&] { return proc_.state() == QProcess::NotRunning; }, timeoutMs);
}

QList<QByteArray> Peer::Lines() const {
  QFile f(dir_.filePath(QStringLiteral("record.txt")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QList<QByteArray> lines = f.readAll().split('\n');
  // Each record ends with a newline, so "A\nB\n" splits into A, B and an empty piece, which is
  // dropped.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool Peer::WaitForLine(const QByteArray& prefix, int timeoutMs) const {
  return SpinUntil(
      [&] {
        for (auto& l : Lines())
          if (l.startsWith(prefix)) return true;
        return false;
      },
      timeoutMs);
}

int RunToEnd(const QString& program, const QStringList& args, QByteArray* out, int timeoutMs) {
  QProcess p;
  p.setProgram(program);
  p.setArguments(args);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start();
  if (!p.waitForStarted(5000)) return -1;
  // A blocking wait would hang when the program calls a service offered by this very process.
  bool ended = SpinUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs);
  if (out) *out = p.readAll();
  if (!ended) {
    p.kill();
    p.waitForFinished(3000);
    return -1;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace ddetest
