/*
 * Receives everything the SNMP session reports for one server window and routes it.
 * OnInitialUpdate opens the session on this window and then has the document build the tree; after
 * that OnSnmpNotify fetches one message per notification. A reply is tried against the variable
 * with exactly its OID, then the drive tables, then the board tables. The BOOL these steps hand
 * back says whether the walk goes on, and only OnSnmpNotify sends the next request. Traps go to
 * HandleTrap, which passes text lines to the application. Updating a variable or recording a trap
 * can run a nested message loop, so the document is checked again afterwards.
 */
#include "monitor/server_tree_view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app.h"
#include "monitor/resource_monitor.h"
#include "monitor/right_hand_view.h"
#include "monitor/server_component.h"
#include "monitor/server_doc.h"
#include "monitor/snmp_variable.h"
#include "monitor/trap_decoding.h"
#include "monitor/text_utils.h"

namespace {

// One slot serves all tree views. It is returned by reference so that the setter can assign
// through it.
IDriveTableHandler*& DriveTableHandler() {
  static IDriveTableHandler* pHandler = nullptr;
  return pHandler;
}

// The length test comes first, so a text shorter than the prefix never matches. A column prefix
// matches the cells of all its rows.
BOOL BeginsWith(const CString& strText, const char* pszPrefix) {
  size_t n = std::strlen(pszPrefix);
  return static_cast<size_t>(strText.GetLength()) >= n && std::strncmp(strText.GetString(), pszPrefix, n) == 0;
}

// Enterprise-343 and -795 columns that end a walk.
const char* const kBoardEndColumns[] = {
    "1.3.6.1.4.1.343.2.6.2.1.1.28.1.8",  "1.3.6.1.4.1.343.2.6.2.1.1.28.1.16", "1.3.6.1.4.1.343.2.6.2.1.1.32.1.3",
    "1.3.6.1.4.1.343.2.6.2.1.1.1.1.5",   "1.3.6.1.4.1.343.2.6.2.1.1.14.1.10", "1.3.6.1.4.1.343.2.6.2.1.1.14.1.23",
    "1.3.6.1.4.1.343.2.6.2.1.1.16.1.13", "1.3.6.1.4.1.343.2.6.2.1.1.18.1.10", "1.3.6.1.4.1.343.2.6.2.1.1.18.1.23",
    "1.3.6.1.4.1.343.2.6.2.1.1.21.1.7",  "1.3.6.1.4.1.795.2.6.1.5",
};

// Frees what a notification handed out; every handle and descriptor starts
// zeroed, so only what a call actually returned is freed.
struct Received {
  HSNMP_ENTITY hSrc = nullptr;
  HSNMP_ENTITY hDst = nullptr;
  HSNMP_CONTEXT hContext = nullptr;
  HSNMP_PDU hPdu = nullptr;
  HSNMP_VBL hVbl = nullptr;
  smiOID oid{0, nullptr};
  smiVALUE value{};
  // Set only after SnmpGetVb succeeded; until then oid and value hold nothing to free.
  bool haveVb = false;

  Received() { value.syntax = SNMP_SYNTAX_NULL; }
  // A copy would release the same handles a second time.
  Received(const Received&) = delete;
  Received& operator=(const Received&) = delete;
  ~Received() {
    if (haveVb) {
      SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&oid));
      SnmpFreeDescriptor(value.syntax, reinterpret_cast<smiLPOPAQUE>(&value.value.string));
    }
    SnmpFreeEntity(hSrc);
    SnmpFreeEntity(hDst);
    SnmpFreeContext(hContext);
    SnmpFreePdu(hPdu);
    SnmpFreeVbl(hVbl);
  }
};

// TRUE when a lies after b in OID order.
bool OidGreater(const smiOID& a, const std::vector<smiUINT32>& b) {
  const smiUINT32* pa = a.ptr;
  size_t la = pa != nullptr ? a.len : 0;
  return std::lexicographical_compare(b.begin(), b.end(), pa, pa + la);
}

}  // namespace

void SetDriveTableHandler(IDriveTableHandler* pHandler) { DriveTableHandler() = pHandler; }
IDriveTableHandler* GetDriveTableHandler() { return DriveTableHandler(); }

IMPLEMENT_DYNCREATE(CServerTreeView, CTreeView)

BEGIN_MESSAGE_MAP(CServerTreeView, CTreeView)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_NOTIFY_REFLECT(TVN_KEYDOWN, OnKeyDown)
ON_WM_SETFOCUS()
ON_MESSAGE(WM_SNMP_NOTIFY, OnSnmpNotify)
END_MESSAGE_MAP()

CServerTreeView::CServerTreeView() = default;
CServerTreeView::~CServerTreeView() = default;

CServerDoc* CServerTreeView::GetDocument() const {
  CDocument* pDoc = m_pDocument;
  // Callers must expect null, both for a view without a document and for a document of another
  // class.
  if (pDoc == nullptr || !pDoc->IsKindOf(RUNTIME_CLASS(CServerDoc))) return nullptr;
  return static_cast<CServerDoc*>(pDoc);
}

BOOL CServerTreeView::PreCreateWindow(CREATESTRUCT& cs) { return CTreeView::PreCreateWindow(cs); }

void CServerTreeView::OnInitialUpdate() {
  CTreeView::OnInitialUpdate();
  m_imageList.Create(IDB_TREE_IMAGES, 16, 0, RGB(255, 255, 255));
  GetTreeCtrl().SetImageList(&m_imageList, TVSIL_NORMAL);
  CServerDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return;
  pDoc->SetTitle(pDoc->GetLocalName());
  // The handle and message given here are what bring notifications to OnSnmpNotify through the
  // message map.
  pDoc->OpenSession(GetSafeHwnd(), WM_SNMP_NOTIFY);
  ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS);
  pDoc->BuildTree(this);
}

// The document's hints name components for the list pane; the tree takes no action on them.
void CServerTreeView::OnUpdate(CView*, LPARAM, CObject*) {}

void CServerTreeView::OnDraw(CDC*) {}

int CServerTreeView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  return CTreeView::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
}

void CServerTreeView::OnClose() { CTreeView::OnClose(); }

void CServerTreeView::OnSetFocus(CWnd* pOldWnd) { CTreeView::OnSetFocus(pOldWnd); }

void CServerTreeView::OnSelChanged(NMHDR*, LRESULT* pResult) {
  CServerDoc* pDoc = GetDocument();
  HTREEITEM hItem = GetTreeCtrl().GetSelectedItem();
  if (pDoc != nullptr && hItem != nullptr) {
    // The item data of a tree node is its CServerComponent, so a component must outlive its node
    // or the node's data must be cleared.
    auto* pComponent = reinterpret_cast<CServerComponent*>(GetTreeCtrl().GetItemData(hItem));
    if (pComponent != nullptr) pDoc->NotifyViews(pComponent);
  }
  *pResult = 0;
}

void CServerTreeView::OnKeyDown(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* pKey = reinterpret_cast<NMTVKEYDOWN*>(pNMHDR);
  CServerDoc* pDoc = GetDocument();
  if (pKey->wVKey == VK_TAB && pDoc != nullptr) {
    // Tab moves the focus to the right-hand pane. GetNextView advances pos before the focus
    // changes, so the loop does not depend on what SetFocus sets off.
    for (POSITION pos = pDoc->GetFirstViewPosition(); pos != nullptr;) {
      CView* pView = pDoc->GetNextView(pos);
      if (pView != nullptr && pView->IsKindOf(RUNTIME_CLASS(CRightHandView))) pView->SetFocus();
    }
  }
  *pResult = 0;
}

// ---- notifications -------------------------------------------------------------

BOOL CServerTreeView::OidToText(const smiOID* pOid, CString& strText) {
  char text[MAX_OID_TEXT + 1] = {0};
  // Emptied first, so that a failed conversion does not leave the caller with an earlier text.
  strText.Empty();
  if (pOid == nullptr || SnmpOidToStr(pOid, sizeof(text), text) == SNMPAPI_FAILURE) return FALSE;
  text[MAX_OID_TEXT] = 0;
  strText = text;
  return TRUE;
}

LRESULT CServerTreeView::OnSnmpNotify(WPARAM, LPARAM) {
  CServerDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return 0;
  // Declared before the calls that fill it, so each early return below frees what has arrived so
  // far, and the value stays valid while it is being routed.
  Received r;
  if (SnmpRecvMsg(pDoc->m_hSession, &r.hSrc, &r.hDst, &r.hContext, &r.hPdu) == SNMPAPI_FAILURE) {
    SnmpGetLastError(pDoc->m_hSession);
    return 0;
  }
  smiINT nType = 0;
  smiINT32 nRequestId = 0;
  smiINT nErrorStatus = 0;
  smiINT nErrorIndex = 0;
  if (SnmpGetPduData(r.hPdu, &nType, &nRequestId, &nErrorStatus, &nErrorIndex, &r.hVbl) == SNMPAPI_FAILURE) {
    SnmpGetLastError(pDoc->m_hSession);
    return 0;
  }
  std::vector<smiUINT32> requested;
  // Done before the error test, so a reply that reports an error hands in its request id too.
  // Traps answer no request and are not looked up.
  BOOL bKnownRequest = nType == SNMP_PDU_RESPONSE ? pDoc->TakeRequestedOid(nRequestId, requested) : FALSE;
  // No further GetNext is sent after an error, which ends the walk. An SNMPv1 agent reports the
  // end of its data this way, with noSuchName.
  if (nErrorStatus != 0) return 0;
  // Bindings are numbered from 1. Only the first one of a reply is used, as each walk step asks
  // for a single OID.
  if (SnmpGetVb(r.hVbl, 1, &r.oid, &r.value) == SNMPAPI_FAILURE) {
    SnmpGetLastError(pDoc->m_hSession);
    return 0;
  }
  r.haveVb = true;
  if (nType == SNMP_PDU_RESPONSE) {
    CString strOid;
    // An OID too long for its text cannot be routed or walked on from.
    if (!OidToText(&r.oid, strOid)) return 0;
    // The reply to a set also comes through here. Its variable was marked as pending, so the
    // result is FALSE and no walk starts from it.
    BOOL bGoesOn = HandleResponseText(strOid, &r.value);
    // The document may have gone while a variable's alert ran a nested loop.
    if (bGoesOn && GetDocument() == pDoc) {
      // A walk that does not move forward would never end.
      if (!bKnownRequest || OidGreater(r.oid, requested)) pDoc->SendGetNextRequest(strOid);
    }
  } else if (nType == SNMP_PDU_TRAP) {
    HandleTrap(r.hVbl);
  }
  return 0;
}

BOOL CServerTreeView::HandleResponse(const smiOID* pOid, const smiVALUE* pValue) {
  CString strOid;
  if (!OidToText(pOid, strOid)) return FALSE;
  return HandleResponseText(strOid, pValue);
}

BOOL CServerTreeView::HandleResponseText(const CString& strOid, const smiVALUE* pValue) {
  CServerDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return FALSE;
  if (CSnmpVariable* pVariable = pDoc->LookupVariable(strOid)) {
    // Must be read before UpdateValue, which clears the flag. The local copy also avoids touching
    // the variable after an update that may have run a nested loop.
    BOOL bGoesOn = !pVariable->IsSetPending();
    pVariable->UpdateValue(pValue);
    return bGoesOn;
  }
  BOOL bGoesOn = RouteTableResponse(strOid, pValue);
  // The board tables are tried only if the drive tables did not end the walk.
  if (bGoesOn) bGoesOn = HandleBoardTableColumn(strOid, pValue);
  return bGoesOn;
}

BOOL CServerTreeView::RouteTableResponse(const CString& strOid, const smiVALUE* pValue) {
  // A walk that runs into this subtree stops before any table handler sees the cell.
  if (BeginsWith(strOid, "1.3.6.1.4.1.77")) return FALSE;
  if (!HandleDiskColumn(strOid, pValue)) return FALSE;
  return HandlePhysicalDriveColumn(strOid, pValue);
}

BOOL CServerTreeView::HandleDiskColumn(const CString& strOid, const smiVALUE* pValue) {
  IDriveTableHandler* pHandler = DriveTableHandler();
  return pHandler != nullptr ? pHandler->HandleDiskColumn(this, strOid, pValue) : TRUE;
}

BOOL CServerTreeView::HandleLogicalDriveColumn(const CString& strOid, const smiVALUE* pValue) {
  IDriveTableHandler* pHandler = DriveTableHandler();
  return pHandler != nullptr ? pHandler->HandleLogicalDriveColumn(this, strOid, pValue) : TRUE;
}

BOOL CServerTreeView::HandlePhysicalDriveColumn(const CString& strOid, const smiVALUE* pValue) {
  // Stop columns are tested before any cell is handed on. For example, 1.3.6.1.4.1.16.1.1.3.1.9.2
  // returns FALSE at once, while 1.3.6.1.4.1.16.1.1.3.1.5.2 goes to the handler, whose answer
  // decides.
  if (BeginsWith(strOid, "1.3.6.1.4.1.16.1.1.1.1.16")) return FALSE;
  if (BeginsWith(strOid, "1.3.6.1.4.1.16.1.1.3.1")) {
    if (BeginsWith(strOid, "1.3.6.1.4.1.16.1.1.3.1.9") || BeginsWith(strOid, "1.3.6.1.4.1.16.1.1.3.1.14")) {
      return FALSE;
    }
    IDriveTableHandler* pHandler = DriveTableHandler();
    return pHandler != nullptr ? pHandler->HandlePhysicalDriveCell(this, strOid, pValue) : TRUE;
  }
  if (BeginsWith(strOid, "1.3.6.1.4.1.16.1.1.2.1")) {
    // The cell is handled before the stop test, so cells of column 13 still reach the handler. Its
    // result is not used; the column alone decides whether the walk goes on.
    HandleLogicalDriveColumn(strOid, pValue);
    return BeginsWith(strOid, "1.3.6.1.4.1.16.1.1.2.1.13") ? FALSE : TRUE;
  }
  return TRUE;
}

BOOL CServerTreeView::HandleBoardTableColumn(const CString& strOid, const smiVALUE* pValue) {
  // Both prefixes compared below are 15 characters long.
  CString strHead = strOid.Left(15);
  if (strHead != "1.3.6.1.4.1.343" && strHead != "1.3.6.1.4.1.795") return TRUE;
  // Only OIDs without a variable of their own get this far, so a mapped variable in an end column
  // is still updated.
  for (const char* pszEnd : kBoardEndColumns) {
    if (BeginsWith(strOid, pszEnd)) return FALSE;
  }
  CServerDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return TRUE;
  int nLength = strOid.GetLength();
  // The last character as a number; the placeholders count rows from 0.
  long nDigit = 0;
  if (!ParseLeadingInt(strOid.Right(1), nDigit)) nDigit = 0;
  // Rows from 1 up shift down by one; 0 stays 0.
  long nRow = nDigit > 0 ? nDigit - 1 : nDigit;
  CString strRow = orlix::FormatC("%ld", nRow);
  CString aliases[3] = {strOid.Left(nLength - 1) + "0", strOid.Left(std::max(0, nLength - 3)) + strRow,
                        strOid.Left(std::max(0, nLength - 7)) + strRow};
  // The first alias that names a variable takes the value, so the order of the array matters.
  for (const CString& strAlias : aliases) {
    if (CSnmpVariable* pVariable = pDoc->LookupVariable(strAlias)) {
      BOOL bGoesOn = !pVariable->IsSetPending();
      pVariable->UpdateValue(pValue);
      return bGoesOn;
    }
  }
  return TRUE;
}

// ---- traps ---------------------------------------------------------------------

BOOL CServerTreeView::IsRecentStamp(const CString& strText) { return ::IsRecentStamp(strText); }

LRESULT CServerTreeView::HandleTrap(HSNMP_VBL hVbl) {
  CServerDoc* pDoc = GetDocument();
  COrlixApp* pApp = GetOrlixApp();
  if (pDoc == nullptr || pApp == nullptr) return 0;
  smiUINT32 nCount = SnmpCountVbl(hVbl);
  BOOL bRV6500 = pDoc->GetServerType() == 2;
  // The first two bindings are read and freed but not reported: in the SNMPv2 trap layout they
  // carry the uptime and the trap's identity. The trap's own variables start at 3.
  for (smiUINT32 i = 1; i <= nCount; ++i) {
    smiOID oid{0, nullptr};
    smiVALUE value{};
    value.syntax = SNMP_SYNTAX_NULL;
    if (SnmpGetVb(hVbl, i, &oid, &value) == SNMPAPI_FAILURE) {
      if (i > 2) SnmpGetLastError(pDoc->m_hSession);
      // Nothing was returned for this binding, so there is nothing to free.
      continue;
    }
    if (i > 2) {
      CString strOid;
      CString strLine;
      if (OidToText(&oid, strOid) &&
          ::FormatTrapLine(pApp->m_mapTrapVarNames, strOid, &value, bRV6500, strLine)) {
        pApp->OnServerTrap(pDoc, strOid, strLine);
      }
    }
    // Freed before the document check below, so that leaving the loop early does not leak the
    // binding.
    SnmpFreeDescriptor(value.syntax, reinterpret_cast<smiLPOPAQUE>(&value.value.string));
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&oid));
    // Recording a line can close the window (a nested loop); stop then.
    if (GetDocument() != pDoc) break;
  }
  return 1;
}
