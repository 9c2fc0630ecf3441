// Walks a subtree of one agent through the WinSNMP calls the way the console's
// server window does: one GetNext at a time, the next one sent from the reply.
// Usage: bench_walk ADDRESS COMMUNITY ROOT  (agent port: ORLIX_SNMP_AGENT_PORT)
// Prints the number of variables walked and the processor time (user and
// system, seconds) the walk itself took, start-up excluded.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

#include "win32/window.h"
#include "winsnmp/winsnmp.h"

namespace {

// A message number above WM_USER is private to the application, so it cannot be mistaken for a
// system message.
constexpr UINT kNotify = WM_USER + 17;

// Adds the user and system time of the whole process, so only the difference between two calls
// measures a stretch of work. With 1 s 250000 us user and 0 s 500000 us system the result is 1 +
// 750000 / 1e6 = 1.75.
double ProcessorSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class Walker : public IWindowTarget {
 public:
  // The window target must exist before SnmpOpen, which is given its handle for notifications.
  // Nothing is checked here: a handle that could not be made shows up in ready(), which must hold
  // before Start().
  Walker(const char* agent, const char* community, const char* root) : root_(root) {
    hwnd_ = RegisterWindowTarget(this);
    session_ = SnmpOpen(hwnd_, kNotify);
    agent_ = SnmpStrToEntity(session_, agent);
    manager_ = SnmpStrToEntity(session_, "127.0.0.1");
    smiOCTETS c{static_cast<smiUINT32>(std::strlen(community)),
                reinterpret_cast<smiLPBYTE>(const_cast<char*>(community))};
    context_ = SnmpStrToContext(session_, &c);
  }
  // Entities and context go before their session, and the window goes last, so the session is
  // closed while its notification target is still registered.
  ~Walker() override {
    SnmpFreeEntity(agent_);
    SnmpFreeEntity(manager_);
    SnmpFreeContext(context_);
    SnmpClose(session_);
    UnregisterWindowTarget(hwnd_);
  }
  bool ready() const { return session_ && agent_ && manager_ && context_; }
  bool Start() { return SendGetNext(root_.c_str()); }
  long count() const { return count_; }

  // Takes one reply and either sends the next request or ends the event loop. An error status, a
  // failed call, a name outside the subtree or a failed send each end the walk.
  LRESULT HandleWindowMessage(UINT message, WPARAM, LPARAM) override {
    if (message != kNotify) return 0;
    HSNMP_ENTITY src = nullptr, dst = nullptr;
    HSNMP_CONTEXT ctx = nullptr;
    HSNMP_PDU pdu = nullptr;
    HSNMP_VBL vbl = nullptr;
    smiOID name{};
    smiVALUE value{};
    char text[1024] = {};
    bool next = false;
    smiINT type = 0, status = 0, index = 0;
    smiINT32 id = 0;
    // Each call needs what the one before it produced. The chain stops at the first failure, and
    // what was not reached keeps its null or zero start value for the clean-up below.
    if (SnmpRecvMsg(session_, &src, &dst, &ctx, &pdu) == SNMPAPI_SUCCESS &&
        SnmpGetPduData(pdu, &type, &id, &status, &index, &vbl) == SNMPAPI_SUCCESS && status == 0 &&
        SnmpGetVb(vbl, 1, &name, &value) == SNMPAPI_SUCCESS && SnmpOidToStr(&name, sizeof text, text) != 0) {
      std::string oid = text;
      // The character after the prefix must be a dot: with root 1.3.6.1.2.1.1, the name
      // 1.3.6.1.2.1.1.5.0 counts but 1.3.6.1.2.1.10.1 does not. This compares text, so the root
      // must be written the way SnmpOidToStr writes names.
      next = oid.compare(0, root_.size(), root_) == 0 && (oid.size() == root_.size() || oid[root_.size()] == '.');
      if (next) ++count_;
    }
    SnmpFreeDescriptor(value.syntax, reinterpret_cast<smiLPOPAQUE>(&value.value.string));
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&name));
    SnmpFreeEntity(src);
    SnmpFreeEntity(dst);
    SnmpFreeContext(ctx);
    SnmpFreePdu(pdu);
    SnmpFreeVbl(vbl);
    // The text buffer is a copy, so it outlives the descriptors freed above.
    if (!next || !SendGetNext(text)) QCoreApplication::quit();
    return 0;
  }

 private:
  bool SendGetNext(const char* oidText) {
    smiOID oid{};
    if (SnmpStrToOid(oidText, &oid) == SNMPAPI_FAILURE) return false;
    HSNMP_VBL vbl = SnmpCreateVbl(session_, &oid, nullptr);
    // Request id 1 can serve every time because only one request is outstanding.
    HSNMP_PDU pdu = SnmpCreatePdu(session_, SNMP_PDU_GETNEXT, 1, 0, 0, vbl);
    bool ok = SnmpSendMsg(session_, manager_, agent_, context_, pdu) == SNMPAPI_SUCCESS;
    SnmpFreeVbl(vbl);
    SnmpFreePdu(pdu);
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&oid));
    return ok;
  }

  std::string root_;
  HWND hwnd_ = nullptr;
  HSNMP_SESSION session_ = nullptr;
  HSNMP_ENTITY agent_ = nullptr, manager_ = nullptr;
  HSNMP_CONTEXT context_ = nullptr;
  long count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ADDRESS COMMUNITY ROOT\n", argv[0]);
    return 2;
  }
  QCoreApplication app(argc, argv);
  if (SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) != SNMPAPI_SUCCESS) {
    std::fprintf(stderr, "bench_walk: WinSNMP does not start\n");
    return 1;
  }
  long count = 0;
  double cpu = 0;
  {
    Walker walker(argv[1], argv[2], argv[3]);
    // Taken after the session is open, so the figure covers the requests and replies but not the
    // set-up.
    const double cpuStart = ProcessorSeconds();
    if (!walker.ready() || !walker.Start()) {
      std::fprintf(stderr, "bench_walk: cannot send to %s\n", argv[1]);
      SnmpCleanup();
      return 1;
    }
    // A dead agent ends the walk through the layer's time-out: no reply, no message.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::quit(); });
    // One limit of 120 seconds for the whole walk, not restarted by replies; what was counted
    // until then is still printed.
    guard.start(120000);
    app.exec();
    cpu = ProcessorSeconds() - cpuStart;
    count = walker.count();
  }
  SnmpCleanup();
  std::printf("%ld %.6f\n", count, cpu);
  return count > 0 ? 0 : 1;
}
