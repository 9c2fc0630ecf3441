// A DDE partner for tests, on the product's DDE layer.
//
// Server mode (default): offers --service with each --topic; answers requests for
// items set with --item NAME=TEXT or poked earlier; records every connect,
// execute, poke and disconnect to --record, data byte for byte in hex.
//   --refuse            refuse every connect
//   --delay-ms N        sleep N ms (the whole process stalls) before acking an execute or poke
//   --exit-on WHAT      exit at once when an "execute" or "poke" arrives, without answering
//   --nack              answer executes and pokes with "not processed"
// Client mode (--client SERVICE TOPIC): connects, then every --repeat-ms pokes
// --poke ITEM=TEXT; --list writes every service|topic a wildcard connect finds.
// Writes --ready FILE once it is on the bus.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

#include "dde_data.h"
#include "ddeml/ddeml.h"

namespace {

// The callback is a plain function, so what it needs lives in globals. main fills the settings
// from the arguments before it creates the instance, so no callback sees them half set.
DWORD g_inst = 0;
QByteArray g_service;
QList<QByteArray> g_topics;
std::map<QByteArray, QByteArray> g_items;  // folded name -> text
QString g_record;
bool g_refuse = false;
bool g_nack = false;
int g_delayMs = 0;
QByteArray g_exitOn;

QByteArray Lower(QByteArray s) { return s.toLower(); }

// Opens, appends and closes for each line, so a test can read the file while the peer runs and a
// line is kept even if the process ends right after. Without --record this does nothing.
void Record(const QByteArray& line) {
  if (g_record.isEmpty()) return;
  QFile f(g_record);
  if (f.open(QIODevice::Append)) {
    f.write(line + "\n");
    f.close();
  }
}

QByteArray Text(HSZ h) { return ddetest::HandleText(g_inst, h); }
QByteArray Bytes(HDDEDATA h) { return ddetest::DataBytes(h); }

// Compares folded text, so a client may spell the topic in any case; the recorded line keeps the
// client's spelling.
bool OurTopic(HSZ topic) {
  QByteArray t = Lower(Text(topic));
  for (auto& mine : g_topics)
    if (Lower(mine) == t) return true;
  return false;
}

// Called before an execute or poke is recorded. On a match it leaves only the EXIT line and ends
// through _exit, which runs no destructors and no DDE shutdown, so the partner sees the process
// vanish. The sleep blocks the thread that also runs the event loop, so nothing else is answered
// meanwhile.
void MaybeStall(const char* what) {
  if (g_exitOn == what) {
    Record(QByteArray("EXIT ") + what);
    _exit(3);
  }
  if (g_delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_delayMs));
}

// h1 is the topic; h2 is the item in item transactions. The return value has three forms: null for
// no, a small number dressed as a handle for yes or an acknowledgement, and a real data handle for
// data.
HDDEDATA Callback(UINT type, UINT fmt, HCONV conv, HSZ h1, HSZ h2, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT:
      if (g_refuse || !OurTopic(h1)) {
        Record("REFUSE " + Text(h1));
        return nullptr;
      }
      Record("CONNECT " + Text(h1));
      return HandleFromNumber<HDDEDATA>(1);
    case XTYP_WILDCONNECT: {
      if (g_refuse) return nullptr;
      std::vector<HSZPAIR> pairs;
      for (auto& t : g_topics) {
        // A null h1 means any topic, so all are offered; otherwise just the one that matches.
        if (h1 && Lower(Text(h1)) != Lower(t)) continue;
        pairs.push_back({DdeCreateStringHandleA(g_inst, g_service.constData(), CP_WINANSI),
                         DdeCreateStringHandleA(g_inst, t.constData(), CP_WINANSI)});
      }
      // A pair of nulls ends the list. With no matching topic it is the only entry.
      pairs.push_back({nullptr, nullptr});
      return DdeCreateDataHandle(g_inst, reinterpret_cast<LPBYTE>(pairs.data()),
                                 static_cast<DWORD>(pairs.size() * sizeof(HSZPAIR)), 0, nullptr, 0, 0);
    }
    case XTYP_CONNECT_CONFIRM:
      return nullptr;
    case XTYP_DISCONNECT:
      Record("DISCONNECT");
      return nullptr;
    case XTYP_EXECUTE: {
      // The stall comes first, so with --delay-ms the EXECUTE line appears only after the delay,
      // and with --exit-on it never does.
      MaybeStall("execute");
      Record("EXECUTE " + Bytes(data).toHex());
      return HandleFromNumber<HDDEDATA>(g_nack ? DDE_FNOTPROCESSED : DDE_FACK);
    }
    case XTYP_POKE: {
      MaybeStall("poke");
      QByteArray item = Text(h2), bytes = Bytes(data);
      Record("POKE " + QByteArray::number(fmt) + " " + item + " " + bytes.toHex());
      // A refused poke is already recorded but not stored, so a later request does not find its
      // text.
      if (g_nack) return nullptr;
      // The new text must be stored before the advise is posted: the post leads to XTYP_ADVREQ,
      // which reads g_items and would otherwise send the old text.
      g_items[Lower(item)] = bytes;
      DdePostAdvise(g_inst, h1, h2);
      return HandleFromNumber<HDDEDATA>(DDE_FACK);
    }
    // Requests and advise loops share one answer: the stored bytes, labelled with whatever format
    // was asked for.
    case XTYP_REQUEST:
    case XTYP_ADVREQ: {
      auto it = g_items.find(Lower(Text(h2)));
      if (it == g_items.end()) return nullptr;
      return DdeCreateDataHandle(g_inst, reinterpret_cast<LPBYTE>(it->second.data()),
                                 static_cast<DWORD>(it->second.size()), 0, h2, fmt, 0);
    }
    case XTYP_ADVSTART:
      Record("ADVSTART " + Text(h2));
      // A loop can start only on an item that already has text, from --item or an earlier poke.
      return HandleFromNumber<HDDEDATA>(g_items.count(Lower(Text(h2))) ? 1 : 0);
    case XTYP_ADVDATA:
      Record("ADVDATA " + Text(h2) + " " + Bytes(data).toHex());
      return HandleFromNumber<HDDEDATA>(DDE_FACK);
    default:
      return nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A peer never outlives the test that started it, also when that test crashes.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments();
  QString ready;
  QByteArray clientService, clientTopic, pokeItem, pokeText;
  int repeatMs = 0;
  bool list = false;
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    // Moves i on to the option's value, so the loop does not take the value for an option. When
    // the value is missing the result is empty and i stays put.
    auto next = [&]() { return i + 1 < args.size() ? args[++i].toLatin1() : QByteArray(); };
    if (a == "--service") g_service = next();
    else if (a == "--topic") g_topics << next();
    else if (a == "--item") {
      QByteArray kv = next();
      int eq = kv.indexOf('=');
      // Splits at the first '=', so the text may contain more of them. The added zero is part of
      // the item: State=ok is served as 3 bytes.
      g_items[Lower(kv.left(eq))] = kv.mid(eq + 1) + QByteArray(1, '\0');
    } else if (a == "--record") g_record = QString::fromLatin1(next());
    else if (a == "--ready") ready = QString::fromLatin1(next());
    else if (a == "--refuse") g_refuse = true;
    else if (a == "--nack") g_nack = true;
    else if (a == "--delay-ms") g_delayMs = next().toInt();
    else if (a == "--exit-on") g_exitOn = next();
    else if (a == "--client") {
      clientService = next();
      clientTopic = next();
    } else if (a == "--poke") {
      QByteArray kv = next();
      int eq = kv.indexOf('=');
      pokeItem = kv.left(eq);
      pokeText = kv.mid(eq + 1);
    } else if (a == "--repeat-ms") repeatMs = next().toInt();
    else if (a == "--list") list = true;
    else {
      std::fprintf(stderr, "dde_peer: unknown argument %s\n", qPrintable(a));
      return 2;
    }
  }
  if (DdeInitializeA(&g_inst, Callback, 0, 0) != DMLERR_NO_ERROR) {
    std::fprintf(stderr, "dde_peer: no bus\n");
    return 1;
  }
  if (!g_service.isEmpty()) {
    HSZ s = DdeCreateStringHandleA(g_inst, g_service.constData(), CP_WINANSI);
    if (!DdeNameService(g_inst, s, nullptr, DNS_REGISTER)) {
      std::fprintf(stderr, "dde_peer: service name taken\n");
      return 1;
    }
  }
  if (list) {
    HCONVLIST l = DdeConnectList(g_inst, nullptr, nullptr, nullptr, nullptr);
    // Null starts the walk, and each handle found leads to the next until null comes back.
    for (HCONV c = DdeQueryNextServer(l, nullptr); c; c = DdeQueryNextServer(l, c)) {
      CONVINFO ci{};
      ci.cb = sizeof ci;
      DdeQueryConvInfo(c, QID_SYNC, &ci);
      Record("PAIR " + Text(ci.hszSvcPartner) + "|" + Text(ci.hszTopic));
    }
    DdeDisconnectList(l);
    DdeUninitialize(g_inst);
    // Leaves before the ready file is written, so whoever starts a listing must wait for the
    // process to end.
    return 0;
  }
  HCONV client = nullptr;
  if (!clientService.isEmpty()) {
    HSZ s = DdeCreateStringHandleA(g_inst, clientService.constData(), CP_WINANSI);
    HSZ t = DdeCreateStringHandleA(g_inst, clientTopic.constData(), CP_WINANSI);
    client = DdeConnect(g_inst, s, t, nullptr);
    // A failed connect is recorded and the peer runs on, so the ready file alone does not prove a
    // conversation; a test has to look for the line.
    Record(client ? "CONNECTED" : "NOCONNECT");
  }
  QTimer repeat;
  if (client && !pokeItem.isEmpty()) {
    auto poke = [&] {
      HSZ item = DdeCreateStringHandleA(g_inst, pokeItem.constData(), CP_WINANSI);
      // The extra byte is the zero that QByteArray keeps behind its data, so --poke Tick=1 sends 2
      // bytes.
      HDDEDATA r = DdeClientTransaction(reinterpret_cast<LPBYTE>(pokeText.data()),
                                        static_cast<DWORD>(pokeText.size() + 1), client, item, CF_TEXT, XTYP_POKE,
                                        5000, nullptr);
      DdeFreeStringHandle(g_inst, item);
      Record(r ? "POKED" : "POKEFAILED");
    };
    QObject::connect(&repeat, &QTimer::timeout, poke);
    // Runs once app.exec() has started, so the first poke comes after the ready file is written
    // and does not wait a whole interval.
    QTimer::singleShot(0, poke);
    repeat.start(repeatMs > 0 ? repeatMs : 100);
  }
  // Written last: by now the service is registered and the client connect has been tried.
  if (!ready.isEmpty()) {
    QFile f(ready);
    if (f.open(QIODevice::WriteOnly)) f.write("ready\n");
  }
  return app.exec();
}
