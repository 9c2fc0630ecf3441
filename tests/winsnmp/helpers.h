// Shared pieces of the layer's tests: a window that counts notifications, and a
// receive path that reads a message the way the console's handler does.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "testkit/snmp.h"
#include "win32/window.h"
#include "winsnmp/winsnmp.h"

// Counts window notifications and unpacks one queued message into plain structs that a test can
// compare. A test pumps the message loop until CountingWindow has seen kNotify, then calls
// ReceiveOne on the session that posted it. ReceiveOne copies the values into Received before it
// frees the layer's handles and descriptors, so the result stays valid after the session is
// closed.
constexpr UINT kNotify = WM_USER + 17;

struct CountingWindow : IWindowTarget {
  HWND hwnd = RegisterWindowTarget(this);
  int notifications = 0;
  ~CountingWindow() override {
    // A test that unregisters the window early must set hwnd to null, or it would be unregistered
    // a second time here.
    if (hwnd) UnregisterWindowTarget(hwnd);
  }
  LRESULT HandleWindowMessage(UINT message, WPARAM, LPARAM) override {
    if (message == kNotify) ++notifications;
    return 0;
  }
};

struct ReceivedVb {
  std::string oid;
  smiUINT32 syntax = 0;
  // Wide enough for signed and unsigned 32-bit values alike, such as -186 and 4294967295.
  long long number = 0;
  std::string text;  // octets, or the OID value as text
};

struct Received {
  smiINT type = 0;
  smiINT32 requestId = 0;
  smiINT errorStatus = 0;
  smiINT errorIndex = 0;
  std::vector<ReceivedVb> bindings;
};

inline std::string OidValueText(const smiOID& oid) {
  char buf[1024];
  if (SnmpOidToStr(&oid, sizeof buf, buf) == SNMPAPI_FAILURE) return "?";
  return buf;
}

// SnmpRecvMsg, SnmpGetPduData, SnmpGetVb for every binding, then every free call.
inline bool ReceiveOne(HSNMP_SESSION session, Received* out) {
  HSNMP_ENTITY src = nullptr, dst = nullptr;
  HSNMP_CONTEXT ctx = nullptr;
  HSNMP_PDU pdu = nullptr;
  // When nothing is received, out keeps its old contents.
  if (SnmpRecvMsg(session, &src, &dst, &ctx, &pdu) != SNMPAPI_SUCCESS) return false;
  HSNMP_VBL vbl = nullptr;
  bool ok = SnmpGetPduData(pdu, &out->type, &out->requestId, &out->errorStatus, &out->errorIndex, &vbl) ==
            SNMPAPI_SUCCESS;
  out->bindings.clear();
  if (ok) {
    smiUINT32 n = SnmpCountVbl(vbl);
    for (smiUINT32 i = 1; i <= n; ++i) {
      smiOID name{};
      smiVALUE value{};
      if (SnmpGetVb(vbl, i, &name, &value) != SNMPAPI_SUCCESS) {
        // Leaves the loop but not the function, so the handles below are still freed.
        ok = false;
        break;
      }
      ReceivedVb vb;
      vb.oid = OidValueText(name);
      vb.syntax = value.syntax;
      switch (value.syntax) {
        case SNMP_SYNTAX_INT:
          vb.number = value.value.sNumber;
          break;
        case SNMP_SYNTAX_CNTR32:
        case SNMP_SYNTAX_GAUGE32:
        case SNMP_SYNTAX_TIMETICKS:
        case SNMP_SYNTAX_UINT32:
          vb.number = value.value.uNumber;
          break;
        case SNMP_SYNTAX_OID:
          vb.text = OidValueText(value.value.oid);
          break;
        case SNMP_SYNTAX_OCTETS:
        case SNMP_SYNTAX_IPADDR:
        case SNMP_SYNTAX_OPAQUE:
        case SNMP_SYNTAX_BITS:
        case SNMP_SYNTAX_NSAPADDR:
          // The explicit length keeps zero bytes: 00 ff 41 gives a text of three characters.
          vb.text.assign(reinterpret_cast<const char*>(value.value.string.ptr), value.value.string.len);
          break;
        default:
          break;
      }
      out->bindings.push_back(vb);
      // Must follow the copying above, since vb was filled from memory that this releases.
      SnmpFreeDescriptor(value.syntax, reinterpret_cast<smiLPOPAQUE>(&value.value.string));
      SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&name));
    }
  }
  SnmpFreeEntity(src);
  SnmpFreeEntity(dst);
  SnmpFreeContext(ctx);
  SnmpFreePdu(pdu);
  SnmpFreeVbl(vbl);
  return ok;
}
