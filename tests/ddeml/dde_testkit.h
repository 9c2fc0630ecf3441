// Test helpers for DDE over D-Bus: a private bus per test and the DDE peer program.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace ddetest {

// A dbus-daemon of the test's own; its address is put in DBUS_SESSION_BUS_ADDRESS.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  bool ok() const { return !address_.isEmpty(); }
  const QString& address() const { return address_; }

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
};

// Runs the event loop until done() or timeoutMs passes; returns done().
bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the event loop for ms milliseconds.
void Spin(int ms);

// One dde_peer process; its record file lives in the peer's temporary folder.
class Peer {
 public:
  explicit Peer(const QStringList& args, bool waitReady = true);
  ~Peer();
  bool ready() const { return ready_; }
  QList<QByteArray> Lines() const;
  bool WaitForLine(const QByteArray& prefix, int timeoutMs = 5000) const;
  void Kill();
  QProcess& process() { return proc_; }
  bool WaitFinished(int timeoutMs = 5000);

 private:
  QTemporaryDir dir_;
  QProcess proc_;
  bool ready_ = false;
};

// Runs a program to its end with the event loop running; returns its exit code (-1 when it did not end).
int RunToEnd(const QString& program, const QStringList& args, QByteArray* out = nullptr, int timeoutMs = 10000);

}  // namespace ddetest
