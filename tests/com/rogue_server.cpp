// A local server that claims its bus name and then answers Invoke wrongly, in a
// way chosen by the dispatch id; the console side must refuse every such reply.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>
#include <cstdio>

namespace {

class Rogue final : public QDBusVirtualObject {
 public:
  explicit Rogue(QDBusConnection other) : other_(other) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& msg, const QDBusConnection& conn) override {
    if (msg.member() == "CreateInstance") {
      QDBusMessage r = msg.createReply();
      r << 0 << QVariant::fromValue(QDBusObjectPath("/org/orlix/com/object/1"));
      conn.send(r);
      return true;
    }
    if (msg.member() == "Release") {
      QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
      return true;
    }
    if (msg.member() != "Invoke") return false;
    const int id = msg.arguments().value(0).toInt();
    QDBusMessage r = msg.createReply();
    switch (id) {
      case 1:  // wrong reply signature
        r << QString("garbage");
        break;
      case 2:  // two results
        r << 0 << QVariantList{QVariant(true), QVariant(false)} << 0u << QByteArray();
        break;
      case 3:  // a result of a kind that does not travel
        r << 0 << QVariantList{QVariant(QString("text"))} << 0u << QByteArray();
        break;
      case 4:  // the answer comes from another connection; the server says nothing
        other_.send(r << 0 << QVariantList{QVariant(true)} << 0u << QByteArray());
        return true;
      case 5:
        r = msg.createErrorReply("org.example.Weird", "no idea");
        break;
      case 7:
        r << 0 << QVariantList{QVariant(2.5)} << 0u << QByteArray();
        break;
      default:  // a proper answer
        r << 0 << QVariantList{QVariant(true)} << 0u << QByteArray();
        break;
    }
    conn.send(r);
    return true;
  }

 private:
  QDBusConnection other_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  const QString name = qEnvironmentVariable("ORLIX_COM_SERVER_NAME");
  if (address.isEmpty() || name.isEmpty()) return 2;
  QDBusConnection bus = QDBusConnection::connectToBus(address, "rogue");
  QDBusConnection other = QDBusConnection::connectToBus(address, "rogue-other");
  if (!bus.isConnected() || !other.isConnected()) return 3;
  Rogue rogue(other);
  bus.registerVirtualObject("/org/orlix/com", &rogue, QDBusConnection::SubPath);
  if (!bus.registerService(name)) return 4;
  QTimer::singleShot(60000, [] { QCoreApplication::exit(0); });
  return app.exec();
}
