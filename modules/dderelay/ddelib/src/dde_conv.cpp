/*
 * Runs the client side of a conversation as synchronous DDEML transactions. It needs a started
 * server, whose instance is used for the connection and the string handles. ConnectTo enters the
 * conversation in the server's list, where the callback finds it when advise data arrives, and
 * Disconnect takes it out.
 */
#include <cstring>

#include "ddelib/dde.h"
#include "win32/errors.h"

IMPLEMENT_DYNCREATE(CDDEConv, CDDECountedObject)

CDDEConv* CDDEConvList::GetNextConv(POSITION& pos) { return static_cast<CDDEConv*>(GetNext(pos)); }

// After the last Release the count is 0, so Disconnect closes the handle and leaves the list
// alone.
CDDEConv::~CDDEConv() { Disconnect(); }

BOOL CDDEConv::ConnectTo(const char* pszService, const char* pszTopic) {
  CHSZ service(m_pServer, pszService);
  CHSZ topic(m_pServer, pszTopic);
  m_hConv = DdeConnect(m_pServer->m_dwInstance, service, topic, nullptr);
  if (!m_hConv) {
    DWORD error = GetLastError();
    m_pServer->ReportStatus("Failed to connect to %s|%s. Error %u", pszService, pszTopic, error);
    return FALSE;
  }
  m_pServer->AddConversation(this);
  return TRUE;
}

BOOL CDDEConv::Disconnect() {
  if (!m_hConv) return FALSE;
  HCONV h = m_hConv;
  DdeDisconnect(h);
  if (m_nRefCount == 0 || !m_pServer) {  // being destroyed: no list holds it any more
    m_hConv = nullptr;
    return TRUE;
  }
  // The server finds the conversation by its handle and may drop the last
  // reference; a reference of our own keeps the object until the handle is cleared.
  AddRef();
  m_pServer->RemoveConversation(h);
  m_hConv = nullptr;
  // May delete this object, so no member may be touched after it.
  Release();
  return TRUE;
}

BOOL CDDEConv::AdviseData(UINT, const char*, const char*, void*, DWORD) { return FALSE; }

BOOL CDDEConv::Request(const char* pszItem, void** ppData, DWORD* pdwSize) {
  CHSZ item(m_pServer, pszItem);
  HDDEDATA h = m_hConv ? DdeClientTransaction(nullptr, 0, m_hConv, item, CF_TEXT, XTYP_REQUEST, kTimeoutMs, nullptr)
                       : nullptr;
  if (!h) {
    *ppData = nullptr;
    *pdwSize = 0;
    return FALSE;
  }
  DWORD size = 0;
  LPBYTE src = DdeAccessData(h, &size);
  // Empty data still gets a one-byte buffer, so the caller has something to free after each
  // success.
  auto* buf = new BYTE[size ? size : 1];
  if (src && size) std::memcpy(buf, src, size);
  // The source pointer ends here, so the copy comes first.
  DdeUnaccessData(h);
  DdeFreeDataHandle(h);
  *ppData = buf;
  *pdwSize = size;
  return TRUE;
}

BOOL CDDEConv::Advise(const char* pszItem) {
  if (!m_hConv) return FALSE;
  CHSZ item(m_pServer, pszItem);
  // Starts the link; the values arrive later through AdviseData.
  return DdeClientTransaction(nullptr, 0, m_hConv, item, CF_TEXT, XTYP_ADVSTART, kTimeoutMs, nullptr) != nullptr;
}

BOOL CDDEConv::Execute(const char* pszCommand) {
  if (!m_hConv) return FALSE;
  const char* cmd = pszCommand ? pszCommand : "";
  // The length includes the closing zero: "abc" sends 4 bytes, a null command sends 1.
  return DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(cmd)),
                              static_cast<DWORD>(std::strlen(cmd) + 1), m_hConv, nullptr, CF_TEXT, XTYP_EXECUTE,
                              kTimeoutMs, nullptr) != nullptr;
}

BOOL CDDEConv::Poke(UINT wFmt, const char* pszItem, void* pData, DWORD dwSize) {
  if (!m_hConv) return FALSE;
  CHSZ item(m_pServer, pszItem);
  return DdeClientTransaction(static_cast<LPBYTE>(pData), dwSize, m_hConv, item, wFmt, XTYP_POKE, kTimeoutMs,
                              nullptr) != nullptr;
}
