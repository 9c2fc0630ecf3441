// Fuzz target: a received datagram as net-snmp parses it, converted into the
// layer's WinSNMP form and read back the way the console's notification handler
// reads it. Any crash, leak of bounds or broken invariant is a finding.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal.h"
#include "model.h"
#include "win32/window.h"
#include "winsnmp/winsnmp.h"

namespace {

unsigned sum = 0;  // every byte handed out is read into it

struct NullWindow : IWindowTarget {
  LRESULT HandleWindowMessage(UINT, WPARAM, LPARAM) override { return 0; }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

void ReadLikeTheConsole(HSNMP_SESSION session, orlix::winsnmp::Pdu pdu, bool trap) {
  HSNMP_PDU handle = orlix::winsnmp::AdoptPduForTest(session, std::move(pdu));
  Check(handle != nullptr);
  smiINT type = 0, status = 0, index = 0;
  smiINT32 id = 0;
  HSNMP_VBL vbl = nullptr;
  Check(SnmpGetPduData(handle, &type, &id, &status, &index, &vbl) == SNMPAPI_SUCCESS);
  smiUINT32 n = SnmpCountVbl(vbl);
  if (trap) Check(type == SNMP_PDU_TRAP && n >= 2);
  for (smiUINT32 i = 1; i <= n + 1; ++i) {
    smiOID name{};
    smiVALUE value{};
    if (SnmpGetVb(vbl, i, &name, &value) != SNMPAPI_SUCCESS) {
      Check(i == n + 1);
      break;
    }
    char text[101];
    std::memset(text, 0, sizeof text);
    SnmpOidToStr(&name, 100, text);
    Check(text[100] == '\0');
    if (orlix::winsnmp::IsOctetSyntax(value.syntax))
      for (smiUINT32 k = 0; k < value.value.string.len; ++k) sum += value.value.string.ptr[k];
    if (value.syntax == SNMP_SYNTAX_OID)
      for (smiUINT32 k = 0; k < value.value.oid.len; ++k) sum += value.value.oid.ptr[k];
    SnmpFreeDescriptor(value.syntax, reinterpret_cast<smiLPOPAQUE>(&value.value.string));
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&name));
  }
  SnmpFreeVbl(vbl);
  SnmpFreePdu(handle);
}

}  // namespace

NullWindow window;
HSNMP_SESSION session = nullptr;
void* parser = nullptr;  // a session for net-snmp's parser, as the listener has; it never sends

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr);
  session = SnmpOpen(RegisterWindowTarget(&window), WM_USER + 17);
  netsnmp_session templ;
  snmp_sess_init(&templ);
  templ.peername = const_cast<char*>("udp:127.0.0.1:9");
  templ.version = SNMP_DEFAULT_VERSION;
  parser = snmp_sess_open(&templ);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!parser || !session) return 0;

  std::vector<u_char> copy(data, data + size);
  netsnmp_pdu* pdu = static_cast<netsnmp_pdu*>(calloc(1, sizeof(netsnmp_pdu)));
  int rc = snmp_parse(static_cast<struct session_list*>(parser), snmp_sess_session(parser), pdu, copy.data(),
                      copy.size());
  if (rc == SNMPERR_SUCCESS) {
    orlix::winsnmp::Pdu converted;
    if (orlix::winsnmp::ConvertResponse(*pdu, &converted)) ReadLikeTheConsole(session, std::move(converted), false);
    if (orlix::winsnmp::ConvertV1Trap(*pdu, &converted)) ReadLikeTheConsole(session, std::move(converted), true);
  }
  snmp_free_pdu(pdu);
  return 0;
}
