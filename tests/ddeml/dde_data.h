// Reading DDE string handles and data handles into bytes, for the test peer
// and the tests alike.
#pragma once

#include <QByteArray>

#include "ddeml/ddeml.h"

namespace ddetest {

inline QByteArray HandleText(DWORD inst, HSZ h) {
  char buf[300] = {};
  DdeQueryStringA(inst, h, buf, sizeof buf, CP_WINANSI);
  return buf;
}

inline QByteArray DataBytes(HDDEDATA h) {
  DWORD n = 0;
  LPBYTE p = DdeAccessData(h, &n);
  QByteArray b(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
  DdeUnaccessData(h);
  return b;
}

}  // namespace ddetest
