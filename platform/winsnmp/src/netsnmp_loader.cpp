// The SNMP library is not linked: loading it (with the TLS libraries it pulls
// in) at exec costs more than the rest of start-up before the main window.
// These definitions stand for its functions inside this library only (the file
// is built with hidden visibility) and call into the copy loaded here.
#include "netsnmp_loader.h"

#include <dlfcn.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifndef ORLIX_NETSNMP_SONAME
#define ORLIX_NETSNMP_SONAME "libnetsnmp.so.40"
#endif

namespace {

#define ORLIX_NETSNMP_FUNCTIONS(X) \
  X(netsnmp_ds_set_boolean)        \
  X(netsnmp_large_fd_set_cleanup)  \
  X(netsnmp_large_fd_set_init)     \
  X(netsnmp_large_fd_setfd)        \
  X(netsnmp_tdomain_init)          \
  X(netsnmp_tdomain_transport)     \
  X(snmp_disable_log)              \
  X(snmp_free_pdu)                 \
  X(snmp_pdu_add_variable)         \
  X(snmp_pdu_create)               \
  X(snmp_sess_add)                 \
  X(snmp_sess_async_send)          \
  X(snmp_sess_close)               \
  X(snmp_sess_init)                \
  X(snmp_sess_open)                \
  X(snmp_sess_read2)               \
  X(snmp_sess_select_info2)        \
  X(snmp_sess_timeout)             \
  X(snmp_sess_transport)

struct Functions {
#define ORLIX_SLOT(name) decltype(&::name) name = nullptr;
  ORLIX_NETSNMP_FUNCTIONS(ORLIX_SLOT)
#undef ORLIX_SLOT
};

// Every stand-in checks this before its call: one load, no call_once (which
// sets thread-local state and calls pthread_once every time).
std::atomic<bool> g_loaded{false};
Functions g_fn;
std::once_flag g_once;

void Load() {
  void* lib = dlopen(ORLIX_NETSNMP_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "orlix: cannot load the SNMP library: %s\n", dlerror());
    return;
  }
  Functions fn;
  bool all = true;
#define ORLIX_RESOLVE(name)                                                                 \
  fn.name = reinterpret_cast<decltype(fn.name)>(dlsym(lib, #name));                         \
  if (!fn.name) {                                                                           \
    std::fprintf(stderr, "orlix: the SNMP library has no function %s\n", #name);            \
    all = false;                                                                            \
  }
  ORLIX_NETSNMP_FUNCTIONS(ORLIX_RESOLVE)
#undef ORLIX_RESOLVE
  if (!all) return;  // the library stays loaded: it may be in use elsewhere in the process
  g_fn = fn;
  g_loaded.store(true, std::memory_order_release);
}

const Functions& Fn() {
  if (!g_loaded.load(std::memory_order_acquire)) {
    // Only reachable by a caller that skipped SnmpStartup's check.
    std::fprintf(stderr, "orlix: SNMP library unavailable\n");
    std::abort();
  }
  return g_fn;
}

}  // namespace

namespace orlix::winsnmp {

bool NetSnmpLoaded() {
  if (g_loaded.load(std::memory_order_acquire)) return true;
  std::call_once(g_once, Load);
  return g_loaded.load(std::memory_order_acquire);
}

}  // namespace orlix::winsnmp

extern "C" {

int netsnmp_ds_set_boolean(int storeid, int which, int value) {
  return Fn().netsnmp_ds_set_boolean(storeid, which, value);
}
void netsnmp_large_fd_set_cleanup(netsnmp_large_fd_set* fdset) { Fn().netsnmp_large_fd_set_cleanup(fdset); }
void netsnmp_large_fd_set_init(netsnmp_large_fd_set* fdset, int setsize) {
  Fn().netsnmp_large_fd_set_init(fdset, setsize);
}
void netsnmp_large_fd_setfd(int fd, netsnmp_large_fd_set* fdset) { Fn().netsnmp_large_fd_setfd(fd, fdset); }
void netsnmp_tdomain_init(void) { Fn().netsnmp_tdomain_init(); }
netsnmp_transport* netsnmp_tdomain_transport(const char* str, int local, const char* default_domain) {
  return Fn().netsnmp_tdomain_transport(str, local, default_domain);
}
void snmp_disable_log(void) { Fn().snmp_disable_log(); }
void snmp_free_pdu(netsnmp_pdu* pdu) { Fn().snmp_free_pdu(pdu); }
netsnmp_variable_list* snmp_pdu_add_variable(netsnmp_pdu* pdu, const oid* name, size_t name_length, u_char type,
                                             const void* value, size_t len) {
  return Fn().snmp_pdu_add_variable(pdu, name, name_length, type, value, len);
}
netsnmp_pdu* snmp_pdu_create(int type) { return Fn().snmp_pdu_create(type); }
void* snmp_sess_add(netsnmp_session* session, struct netsnmp_transport_s* transport,
                    int (*fpre_parse)(netsnmp_session*, struct netsnmp_transport_s*, void*, int),
                    int (*fpost_parse)(netsnmp_session*, netsnmp_pdu*, int)) {
  return Fn().snmp_sess_add(session, transport, fpre_parse, fpost_parse);
}
int snmp_sess_async_send(void* sessp, netsnmp_pdu* pdu, netsnmp_callback callback, void* cb_data) {
  return Fn().snmp_sess_async_send(sessp, pdu, callback, cb_data);
}
int snmp_sess_close(void* sessp) { return Fn().snmp_sess_close(sessp); }
void snmp_sess_init(netsnmp_session* session) { Fn().snmp_sess_init(session); }
void* snmp_sess_open(netsnmp_session* session) { return Fn().snmp_sess_open(session); }
int snmp_sess_read2(void* sessp, netsnmp_large_fd_set* fdset) { return Fn().snmp_sess_read2(sessp, fdset); }
int snmp_sess_select_info2(void* sessp, int* numfds, netsnmp_large_fd_set* fdset, struct timeval* timeout,
                           int* block) {
  return Fn().snmp_sess_select_info2(sessp, numfds, fdset, timeout, block);
}
void snmp_sess_timeout(void* sessp) { Fn().snmp_sess_timeout(sessp); }
struct netsnmp_transport_s* snmp_sess_transport(void* sessp) { return Fn().snmp_sess_transport(sessp); }

}  // extern "C"
