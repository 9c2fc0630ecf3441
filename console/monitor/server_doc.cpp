/*
 * Runs the SNMP side of one monitored server: it holds the session, sends requests and decides
 * when to poll. OpenSession has to come before any request, and CloseSession gives back its
 * handles. OnTick counts down and starts a poll cycle, which marks the variables in the OID map as
 * awaiting a reply and then sends the first GETNEXT of each walk. The OID asked for is stored
 * under the request id until TakeRequestedOid hands it back or a later cycle drops it. The
 * right-hand panes are told about scanning and the countdown as this goes on.
 */
#include "monitor/server_doc.h"

#include <netdb.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>


#include "alerts/alert_dispatch.h"
#include "app.h"
#include "monitor/resource_monitor.h"
#include "monitor/right_hand_view.h"
#include "monitor/server_component.h"
#include "monitor/snmp_variable.h"
#include "monitor/text_utils.h"
#include "registry/registry.h"
#include "monitor/dmi_launch.h"
#include "server_properties.h"

IMPLEMENT_DYNCREATE(CServerDoc, CDocument)

BEGIN_MESSAGE_MAP(CServerDoc, CDocument)
ON_COMMAND(ID_SCAN_NOW, OnScanNow)
ON_UPDATE_COMMAND_UI(ID_SCAN_NOW, OnUpdateScanNow)
ON_COMMAND(ID_DMI, OnDmi)
END_MESSAGE_MAP()

static const char* const kWalkRootsRV6500[] = {
    "1.3.6.1.4.1.343.2.6.2.1.1.1.1",     "1.3.6.1.4.1.343.2.6.2.1.1.14.1.6", "1.3.6.1.4.1.343.2.6.2.1.1.14.1.17",
    "1.3.6.1.4.1.343.2.6.2.1.1.16.1.11", "1.3.6.1.4.1.343.2.6.2.1.1.18.1.6", "1.3.6.1.4.1.343.2.6.2.1.1.18.1.9",
    "1.3.6.1.4.1.343.2.6.2.1.1.18.1.21", "1.3.6.1.4.1.343.2.6.2.1.1.21.1.6", "1.3.6.1.4.1.343.2.6.2.1.1.28.1.7",
    "1.3.6.1.4.1.343.2.6.2.1.1.28.1.15", "1.3.6.1.4.1.343.2.6.2.1.1.28.1.27", "1.3.6.1.4.1.795.2.6.1.3.1.1.2",
    "1.3.6.1.4.1.343.2.6.4.1.1.1.1.1",   "1.3.6.1.4.1.16.1.1.1.1.3",         "1.3.6.1.4.1.16.1.1.2.1.3",
    "1.3.6.1.4.1.16.1.1.3.1.1",          "1.3.6.1.4.1.16.1.1.3.1.13",        "1.3.6.1.4.1.1597.1.2.1.1.2.0",
};

// The component pointers start null because no tree exists yet. InitPollState then replaces the
// two zero timing values.
CServerDoc::CServerDoc()
    : m_pServerProperties(nullptr),
      m_hSession(nullptr),
      m_hAgentEntity(nullptr),
      m_hManagerEntity(nullptr),
      m_hContext(nullptr),
      m_bScanning(FALSE),
      m_pScanView(nullptr),
      m_hNotifyWnd(nullptr),
      m_nNotifyMsg(0),
      m_pArrayPhysicalComponent(nullptr),
      m_pRootComponent(nullptr),
      m_pMotherboardComponent(nullptr),
      m_pProcessorsComponent(nullptr),
      m_pMemoryComponent(nullptr),
      m_pOnBoardDevicesComponent(nullptr),
      m_pExpansionBusComponent(nullptr),
      m_pStorageComponent(nullptr),
      m_pHardDiskControllersComponent(nullptr),
      m_pDrivesComponent(nullptr),
      m_pPhysicalComponent(nullptr),
      m_pLogicalComponent(nullptr),
      m_pFloppyControllerComponent(nullptr),
      m_pNetworkComponent(nullptr),
      m_pPowerSystemComponent(nullptr),
      m_pPsuComponent(nullptr),
      m_pUpsComponent(nullptr),
      m_pUps2Component(nullptr),
      m_pBatteryComponent(nullptr),
      m_pBattery2Component(nullptr),
      m_pEnvironmentComponent(nullptr),
      m_pFansComponent(nullptr),
      m_pVoltagesComponent(nullptr),
      m_pThermometersComponent(nullptr),
      m_pPerformanceComponent(nullptr),
      m_pBusComponent(nullptr),
      m_pModelComponents{},
      m_nSecondsToScan(0),
      m_nPollInterval(0) {
  InitPollState();
}

// Deleting the root also deletes the components and variables below it, so the other component
// pointers must not be deleted here. The maps are emptied afterwards, which only drops their
// pointers.
CServerDoc::~CServerDoc() {
  CloseSession();
  delete m_pRootComponent;
  m_pRootComponent = nullptr;
  m_oidMap.RemoveAll();
  m_mapDiskRows.RemoveAll();
  m_mapPhysicalDriveRows.RemoveAll();
  m_mapLogicalDriveRows.RemoveAll();
}

void CServerDoc::InitPollState() {
  COrlixApp* pApp = GetOrlixApp();
  // Without an application object the interval is 60. The countdown starts full, so OnTick starts
  // its first cycle only after a whole interval.
  m_nPollInterval = pApp != nullptr ? pApp->GetPollingInterval() : 60;
  m_nSecondsToScan = m_nPollInterval;
  m_bScanning = FALSE;
  m_strWalkRoots[0] = "1.3.6.1.4.1.318.1.1.1";
  m_strWalkRoots[1] = "1.3.6.1.4.1.1597";
  m_strWalkRoots[2] = "1.3.6.1.4.1.1050.25";
  m_strWalkRoots[3] = "1.3.6.1.4.1.232.12";
  m_strWalkRoots[4] = "1.3.6.1.4.1.1098.104";
}

void CServerDoc::Serialize(CArchive&) {}

BOOL CServerDoc::OnNewDocument() { return CDocument::OnNewDocument() ? TRUE : FALSE; }

void CServerDoc::OnCloseDocument() { CDocument::OnCloseDocument(); }

// While DeferClose returns true the frame stays open, and the base class is not asked.
BOOL CServerDoc::CanCloseFrame(CFrameWnd* pFrame) {
  if (orlix::alerts::DeferClose(this, pFrame)) return FALSE;
  return CDocument::CanCloseFrame(pFrame);
}

// Adds no components, so the component pointers stay null after this call.
void CServerDoc::BuildTree(CServerTreeView*) {}

CString CServerDoc::GetLocalName() {
  return m_pServerProperties != nullptr ? m_pServerProperties->GetLocalName() : CString();
}

CString CServerDoc::GetIPAddress() {
  return m_pServerProperties != nullptr ? m_pServerProperties->GetIPAddress() : CString();
}

CString CServerDoc::GetCommunity() {
  return m_pServerProperties != nullptr ? m_pServerProperties->GetCommunity() : CString();
}

// Gives -1 without server properties, which StartWalks treats like any type other than 2.
int CServerDoc::GetServerType() {
  return m_pServerProperties != nullptr ? m_pServerProperties->GetServerType() : -1;
}

// The cast relies on the map holding nothing but CSnmpVariable pointers. The result still belongs
// to its component, so callers must not delete it.
CSnmpVariable* CServerDoc::LookupVariable(const CString& strOid) const {
  CObject* pObject = nullptr;
  if (!m_oidMap.Lookup(strOid, pObject)) return nullptr;
  return static_cast<CSnmpVariable*>(pObject);
}

// The null sender means that no view is skipped in the update.
void CServerDoc::NotifyViews(CServerComponent* pComponent) {
  UpdateAllViews(nullptr, HINT_COMPONENT_SELECTED, pComponent);
}

// ---- session -----------------------------------------------------------------

void CServerDoc::OpenSession(HWND hWnd, UINT nMsg) {
  // A null window or a zero message reuses the one from the last call, so a session can be
  // reopened without repeating them. Close an open session first, since the handles are
  // overwritten below.
  if (hWnd == nullptr) hWnd = m_hNotifyWnd;
  if (nMsg == 0) nMsg = m_nNotifyMsg;
  m_hNotifyWnd = hWnd;
  m_nNotifyMsg = nMsg;

  m_hSession = SnmpOpen(hWnd, nMsg);
  if (m_hSession == nullptr) SnmpGetLastError(nullptr);

  // One byte less than the buffer is offered, so the zero fill keeps a name of up to 127
  // characters terminated even if it is cut.
  char host[128] = {0};
  CString strLocal;
  if (gethostname(host, sizeof(host) - 1) == 0) {
    // The first IPv4 address of the local host name is the manager's address.
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the sockaddr_in cast and the INET_ADDRSTRLEN
    // buffer below correct.
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) == 0 && result != nullptr) {
      char text[INET_ADDRSTRLEN] = {0};
      auto* sin = reinterpret_cast<sockaddr_in*>(result->ai_addr);
      if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof(text)) != nullptr) strLocal = text;
      freeaddrinfo(result);
    }
  }
  m_hManagerEntity = SnmpStrToEntity(m_hSession, strLocal);
  if (m_hManagerEntity == nullptr) SnmpGetLastError(m_hSession);

  m_hAgentEntity = SnmpStrToEntity(m_hSession, GetIPAddress());
  if (m_hAgentEntity == nullptr) SnmpGetLastError(m_hSession);

  CString strCommunity = GetCommunity();
  smiOCTETS community;
  community.len = static_cast<smiUINT32>(strCommunity.GetLength());
  // Points into strCommunity's own buffer without copying, so that string must stay alive and
  // unchanged until SnmpStrToContext returns. The length leaves out the terminating zero.
  community.ptr = reinterpret_cast<smiLPBYTE>(const_cast<char*>(strCommunity.GetString()));
  m_hContext = SnmpStrToContext(m_hSession, &community);
  if (m_hContext == nullptr) SnmpGetLastError(m_hSession);

  // Asks for traps from the agent to the manager under this context; the null notification stands
  // for every kind. CloseSession switches this off with the same handles.
  if (SnmpRegister(m_hSession, m_hAgentEntity, m_hManagerEntity, m_hContext, nullptr, SNMPAPI_ON) ==
      SNMPAPI_FAILURE) {
    SnmpGetLastError(m_hSession);
  }
}

void CServerDoc::CloseSession() {
  // With all four handles null there is nothing to release, so a second call, such as the
  // destructor's after an explicit close, returns here.
  if (m_hSession == nullptr && m_hAgentEntity == nullptr && m_hManagerEntity == nullptr && m_hContext == nullptr) {
    return;
  }
  // Unregistering needs the entities, the context and the session, so it comes before they are
  // freed, and the session itself closes last. Dropping the stored requests means late replies no
  // longer match anything.
  SnmpRegister(m_hSession, m_hAgentEntity, m_hManagerEntity, m_hContext, nullptr, SNMPAPI_OFF);
  SnmpFreeEntity(m_hAgentEntity);
  SnmpFreeEntity(m_hManagerEntity);
  SnmpFreeContext(m_hContext);
  SnmpClose(m_hSession);
  m_hAgentEntity = nullptr;
  m_hManagerEntity = nullptr;
  m_hContext = nullptr;
  m_hSession = nullptr;
  m_requests.clear();
}

// ---- requests ----------------------------------------------------------------

static SnmpRequestObserver& RequestObserver() {
  // Built on first use, so it is ready however early it is set. One observer serves all documents.
  static SnmpRequestObserver observer;
  return observer;
}

void SetSnmpRequestObserver(SnmpRequestObserver observer) { RequestObserver() = std::move(observer); }

void CServerDoc::SendRequest(smiINT32 nPduType, LPCSTR pszOid, CSnmpVariable* pVariable) {
  // Called before anything is built, so the observer also sees requests that then fail to go out.
  if (RequestObserver()) RequestObserver()(this, nPduType, CString(pszOid));
  smiOID oid{0, nullptr};
  if (SnmpStrToOid(pszOid, &oid) == SNMPAPI_FAILURE) {
    SnmpGetLastError(m_hSession);
    // A null pointer marks the failed conversion for the two tests below: the variable binding
    // gets no OID, and the request is not recorded.
    std::memset(&oid, 0, sizeof(oid));
  }
  HSNMP_VBL hVbl = SnmpCreateVbl(m_hSession, oid.ptr != nullptr ? &oid : nullptr,
                                 pVariable != nullptr ? pVariable->GetValue() : nullptr);
  if (hVbl == nullptr) SnmpGetLastError(m_hSession);
  // Each request carries its own id so the reply can be checked against the
  // OID that was asked for.
  smiINT32 nRequestId = NextRequestId();
  HSNMP_PDU hPdu = SnmpCreatePdu(m_hSession, nPduType, nRequestId, 0, 0, hVbl);
  if (hPdu == nullptr && nPduType == SNMP_PDU_SET) SnmpGetLastError(m_hSession);
  if (SnmpSendMsg(m_hSession, m_hManagerEntity, m_hAgentEntity, m_hContext, hPdu) == SNMPAPI_FAILURE) {
    SnmpGetLastError(m_hSession);
  } else if (nPduType == SNMP_PDU_GETNEXT && oid.ptr != nullptr) {
    // The OID is copied because its memory is released at the end of this method. Only GETNEXT is
    // recorded, since its reply names a different OID from the one asked for. The cycle number
    // lets StartPollCycle discard entries that went unanswered.
    m_requests[nRequestId] = OutstandingRequest{std::vector<smiUINT32>(oid.ptr, oid.ptr + oid.len), m_nCycle};
  }
  if (nPduType == SNMP_PDU_SET && pVariable != nullptr) pVariable->SetSetPending();
  SnmpFreeVbl(hVbl);
  SnmpFreePdu(hPdu);
  // SnmpStrToOid allocated the OID's memory, so it goes back through the library and not through
  // delete.
  SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&oid));
}

smiINT32 CServerDoc::NextRequestId() {
  // The counter is raised before use, so after 41 the next request gets 42.
  if (++m_nLastRequestId <= 0) m_nLastRequestId = 1;
  return m_nLastRequestId;
}

// Each entry can be taken once: a repeated reply, a discarded request or the id of a GET or SET
// returns FALSE and leaves oid untouched.
BOOL CServerDoc::TakeRequestedOid(smiINT32 nRequestId, std::vector<smiUINT32>& oid) {
  auto it = m_requests.find(nRequestId);
  if (it == m_requests.end()) return FALSE;
  oid = std::move(it->second.oid);
  m_requests.erase(it);
  return TRUE;
}

void CServerDoc::SendGetRequest(LPCSTR pszOid) { SendRequest(SNMP_PDU_GET, pszOid, nullptr); }

void CServerDoc::SendGetNextRequest(LPCSTR pszOid) { SendRequest(SNMP_PDU_GETNEXT, pszOid, nullptr); }

void CServerDoc::SendSetRequest(CSnmpVariable* pVariable) {
  if (pVariable == nullptr) return;
  SendRequest(SNMP_PDU_SET, pVariable->GetOid(), pVariable);
}

// Sends only the opening GETNEXT of each walk. Type 2 sends the common root and the 18 in the
// table, 19 requests in all; any other type sends 5.
void CServerDoc::StartWalks() {
  SendGetNextRequest("1.3.6.1.4.1.318.1.1.1");
  if (GetServerType() == 2) {
    for (const char* pszRoot : kWalkRootsRV6500) SendGetNextRequest(pszRoot);
  } else {
    // Starts at 1 because entry 0 is the root already sent above.
    for (int i = 1; i < 5; ++i) SendGetNextRequest(m_strWalkRoots[i]);
  }
}

// ---- poll cycle and countdown ------------------------------------------------------

template <typename F>
static void ForEachRightHandView(CServerDoc* pDoc, F f) {
  // GetNextView moves the position on before the callback runs, so the loop does not depend on the
  // view just handled.
  for (POSITION pos = pDoc->GetFirstViewPosition(); pos != nullptr;) {
    CView* pView = pDoc->GetNextView(pos);
    if (pView != nullptr && pView->IsKindOf(RUNTIME_CLASS(CRightHandView))) f(static_cast<CRightHandView*>(pView));
  }
}

void CServerDoc::StartPollCycle() {
  // Stops a nested call while this one is still marking variables or sending. The flag covers only
  // that work, not the wait for replies.
  if (m_bScanning) return;
  m_bScanning = TRUE;
  ++m_nCycle;
  // Requests of cycles before the last one will not be answered any more.
  for (auto it = m_requests.begin(); it != m_requests.end();) {
    // The counter has already been raised: in cycle 7 an entry from cycle 5 gives 6 < 7 and goes,
    // while one from cycle 6 gives 7 < 7 and stays, leaving slow replies one extra cycle.
    if (it->second.cycle + 1 < m_nCycle) {
      it = m_requests.erase(it);
    } else {
      ++it;
    }
  }
  // Looked up afresh each cycle, so a pane that has gone is never called.
  m_pScanView = nullptr;
  ForEachRightHandView(this, [this](CRightHandView* pView) {
    m_pScanView = pView;
    pView->SetScanning(TRUE);
  });
  // Collect first: marking a variable can update views, which must not see
  // the map being walked.
  std::vector<CSnmpVariable*> variables;
  variables.reserve(static_cast<size_t>(m_oidMap.GetCount()));
  for (POSITION pos = m_oidMap.GetStartPosition(); pos != nullptr;) {
    CString strKey;
    CObject* pObject = nullptr;
    m_oidMap.GetNextAssoc(pos, strKey, pObject);
    variables.push_back(static_cast<CSnmpVariable*>(pObject));
  }
  for (CSnmpVariable* pVariable : variables) pVariable->MarkAwaitingReply();
  // Comes after the marking, so a reply to this cycle cannot have its result overwritten by the
  // awaiting mark.
  StartWalks();
  m_bScanning = FALSE;
  // The pointer is null when no right-hand pane was open at the start of the cycle.
  if (m_pScanView != nullptr) m_pScanView->SetScanning(FALSE);
}

void CServerDoc::ResetCountdown() { m_nSecondsToScan = m_nPollInterval; }

void CServerDoc::OnTick() {
  if (!m_bScanning) {
    // The test keeps the count from going below 0. From an interval of 60, the 60th call reaches
    // 0, refills the count to 60 and starts a cycle.
    if (m_nSecondsToScan > 0) --m_nSecondsToScan;
    if (m_nSecondsToScan == 0) {
      ResetCountdown();
      StartPollCycle();
    }
  }
  // Runs on every tick, even while scanning, so the bars follow the countdown.
  ForEachRightHandView(this, [this](CRightHandView* pView) {
    m_pScanView = pView;
    pView->RefreshScanBar();
  });
}

// A shorter interval takes effect at once: with 45 left, setting 30 cuts the wait to 30. With 10
// left, setting 300 keeps the 10 and applies 300 from the next refill.
void CServerDoc::SetPollInterval(DWORD nSeconds) {
  m_nPollInterval = nSeconds;
  if (nSeconds < m_nSecondsToScan) m_nSecondsToScan = nSeconds;
}

void CServerDoc::PollAfterTrap() {
  // The difference is the time since the last refill: 60 with 20 left makes 40. It has to exceed
  // EARLY_RESCAN_SECONDS, and the refill sets it back to 0, so a burst of traps starts one early
  // cycle and not one per trap.
  if (m_nPollInterval > EARLY_RESCAN_SECONDS && m_nPollInterval - m_nSecondsToScan > EARLY_RESCAN_SECONDS) {
    ResetCountdown();
    StartPollCycle();
  }
}

// Refills the countdown first, so the next automatic cycle is a full interval away from this one.
void CServerDoc::OnScanNow() {
  ResetCountdown();
  StartPollCycle();
}

void CServerDoc::OnUpdateScanNow(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_bScanning); }

// With a parent the new component belongs to that parent; without one the caller has to keep and
// delete it.
CServerComponent* CServerDoc::AddComponent(const CString& strLabel, CServerTreeView* pView, int nImage,
                                           CServerComponent* pParent, CServerDoc* pDoc, int nRow) {
  return new CServerComponent(strLabel, pView, nImage, pParent, pDoc, nRow);
}

// ---- DMI tool ----------------------------------------------------------------

void CServerDoc::OnDmi() {
  // The tool is started by its path, never through a shell, so the stored
  // value cannot add commands.
  CString strPath;
  HKEY hKey = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, LoadStringText(IDS_DMI_KEY), 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
    char buf[128] = {0};
    DWORD nType = 0;
    // Goes in as the buffer's capacity and comes back as the number of bytes stored, which bounds
    // the search for the terminator. The longest path accepted is 127 characters plus its zero.
    DWORD nSize = sizeof(buf);
    // A value that does not end within the buffer is refused, never cut: a
    // shortened path could name another program.
    // An installer may store the folder with environment references, as a
    // registry export then holds it (REG_EXPAND_SZ).
    if (RegQueryValueEx(hKey, LoadStringText(IDS_DMI_VALUE), nullptr, &nType, reinterpret_cast<LPBYTE>(buf),
                        &nSize) == ERROR_SUCCESS &&
        (nType == REG_SZ || nType == REG_EXPAND_SZ) && std::memchr(buf, 0, nSize) != nullptr) {
      strPath = buf;
      if (nType == REG_EXPAND_SZ) strPath = ExpandReferences(strPath);
    }
    RegCloseKey(hKey);
  }
  // A missing key, a missing value, a wrong type and an unterminated value all end here with the
  // path still empty.
  if (strPath.IsEmpty()) {
    AfxMessageBox(IDS_DMI_FAILED, MB_OK);
    return;
  }
  // The stored value names only the folder; the program's file name comes from the string table. A
  // failed start shows the same message as a missing path.
  if (!LaunchProgram(strPath + "/" + LoadStringText(IDS_DMI_PROGRAM))) AfxMessageBox(IDS_DMI_FAILED, MB_OK);
}
