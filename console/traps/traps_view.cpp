#include "traps/traps_view.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "registry/registry.h"
#include "traps/resource_traps.h"
#include "traps/trap_records.h"
#include "traps/traps_doc.h"

namespace {

const char* const kSettingsKey = "Software\\Velkora\\Orlix\\Settings";
const char* const kTimeFormat = "%d %b %Y  %H:%M:%S";

int SeverityImage(LONG nSeverity) {
  switch (nSeverity) {
    case 1: return 2;
    case 2: return 3;
    default: return 1;
  }
}

// A text longer than its column is cut to the column's width, so the trap is
// stored rather than refused.
CString FitColumn(const CString& str, const CRecordset& set, short nField) {
  CODBCFieldInfo info;
  set.GetODBCFieldInfo(nField, info);
  unsigned long width = info.m_nPrecision;
  if (width == 0 || width > 65535) width = 255;
  if (static_cast<unsigned long>(str.GetLength()) <= width) return str;
  return CString(static_cast<const char*>(str), static_cast<int>(width));
}

}  // namespace

IMPLEMENT_DYNCREATE(CTrapsView, CListView)

BEGIN_MESSAGE_MAP(CTrapsView, CListView)
  ON_WM_CREATE()
  ON_WM_TIMER()
  ON_COMMAND(ID_TRAPS_DELETE, OnDelete)
  ON_COMMAND(ID_TRAPS_DELETEALL, OnDeleteAll)
  ON_UPDATE_COMMAND_UI(ID_TRAPS_DELETE, OnUpdateDelete)
  ON_UPDATE_COMMAND_UI(ID_TRAPS_DELETEALL, OnUpdateDeleteAll)
END_MESSAGE_MAP()

CTrapsView::CTrapsView() = default;

CTrapsView::~CTrapsView() { delete m_pImageList; }

CTrapsDoc* CTrapsView::GetDocument() const { return static_cast<CTrapsDoc*>(m_pDocument); }

int CTrapsView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CListView::OnCreate(lpCreateStruct) == -1) return -1;
  LoadSettings();
  return 0;
}

void CTrapsView::OnInitialUpdate() {
  CListView::OnInitialUpdate();

  CString strTitle;
  strTitle.LoadString(IDS_TRAP_MANAGER);
  if (CFrameWnd* pFrame = GetParentFrame()) pFrame->SetWindowText(strTitle);

  ModifyStyle(0, LVS_REPORT | LVS_NOSORTHEADER);

  CRect rect;
  GetClientRect(&rect);
  const int w = rect.Width();
  CString strHeading;
  CListCtrl& list = GetListCtrl();
  strHeading.LoadString(IDS_TRAP_COLUMN_SERVER);
  list.InsertColumn(0, strHeading, LVCFMT_LEFT, w / 3);
  strHeading.LoadString(IDS_TRAP_COLUMN_TIME);
  list.InsertColumn(1, strHeading, LVCFMT_LEFT, w - 2 * (w / 3));
  strHeading.LoadString(IDS_TRAP_COLUMN_EVENT);
  list.InsertColumn(2, strHeading, LVCFMT_LEFT, w / 3);

  delete m_pImageList;
  m_pImageList = new CImageList;
  m_pImageList->Create(IDB_TRAP_SEVERITY, 16, 0, RGB(255, 255, 255));
  list.SetImageList(m_pImageList, LVSIL_SMALL);

  LoadTraps();
}

// An open that failed only after waiting (a data source that does not answer)
// is tried again after a pause, so it cannot hold up every trap of a burst. A
// quick failure (no data source, a refused connection) is retried at once.
BOOL CTrapsView::EnsureSetOpen() {
  if (!m_pSet) m_pSet = &GetDocument()->m_trapSet;
  if (m_pSet->IsOpen()) return TRUE;
  const DWORD start = GetTickCount();
  if (m_bRetryPending && static_cast<LONG>(start - m_dwRetryAt) < 0) return FALSE;
  m_bRetryPending = false;
  if (m_pSet->Open()) return TRUE;
  const DWORD end = GetTickCount();
  if (end - start >= kSlowOpenMs) {
    m_bRetryPending = true;
    m_dwRetryAt = end + kReopenPauseMs;
  }
  ReportFailure("cannot open the trap table");
  return FALSE;
}

void CTrapsView::LoadTraps() {
  CWaitCursor wait;
  CListCtrl& list = GetListCtrl();
  m_pending.clear();
  m_pendingRemovals.clear();
  list.DeleteAllItems();
  m_pSet = &GetDocument()->m_trapSet;
  if (m_pSet->IsOpen()) m_pSet->Close();
  if (m_pSet->Open(CRecordset::AFX_DB_USE_DEFAULT_TYPE, nullptr, CRecordset::none)) {
    int nIndex = 0;
    if (!(m_pSet->IsBOF() && m_pSet->IsEOF())) {
      for (m_pSet->MoveFirst(); !m_pSet->IsEOF(); m_pSet->MoveNext()) InsertTrapRow(nIndex);
    }
  } else {
    ReportFailure("cannot open the trap table");
  }
  m_nCount = list.GetItemCount();
}

void CTrapsView::InsertTrapRow(int& nIndex) {
  CListCtrl& list = GetListCtrl();
  int nItem = list.InsertItem(nIndex, m_pSet->m_Server, SeverityImage(m_pSet->m_SeverityType));
  list.SetItemText(nItem, 1, m_pSet->m_ServerTime.Format(kTimeFormat));
  list.SetItemText(nItem, 2, m_pSet->m_Event);
  list.SetItemData(nItem, static_cast<DWORD_PTR>(static_cast<DWORD>(m_pSet->m_ID)));
  ++nIndex;
}

void CTrapsView::AddTrap(const CString& strServer, const CString& strOid, const CString& strEvent) {
  const CTime timeReceived = CTime::GetCurrentTime();
  if (!EnsureSetOpen()) return;

  // Stored first: the list gains a row, and the oldest row goes, only once the
  // new one is in the table with its key.
  m_pSet->AddNew();
  m_pSet->m_SeverityType = 0;
  m_pSet->m_Server = FitColumn(strServer, *m_pSet, 3);
  m_pSet->m_ServerTime = timeReceived;
  m_pSet->m_Event = FitColumn(strEvent, *m_pSet, 4);
  if (!m_pSet->Update()) {
    ReportFailure("cannot store a trap");
    m_pSet->Close();  // the next trap reopens it
    return;
  }
  ++m_nCount;
  const LONG nNewID = m_pSet->m_ID;
  if (m_bRedrawHeld) {
    // Inside a burst the row waits for the next redraw, with the others.
    m_pending.push_back({m_pSet->m_ID, m_pSet->m_SeverityType, m_pSet->m_ServerTime, m_pSet->m_Server, m_pSet->m_Event});
  } else {
    HoldRedraw();
    int nIndex = GetListCtrl().GetItemCount();
    InsertTrapRow(nIndex);
  }

  if (m_nCount > m_nMaxRecords) TrimOldest(nNewID);
  ReportRecovery();
}

// Removes the oldest row of the table, and its list row. One row per added
// trap, so a table that already holds more than the limit stays at its size.
void CTrapsView::TrimOldest(LONG nKeepID) {
  m_pSet->MoveFirst();
  if (m_pSet->IsEOF() || m_pSet->m_ID == nKeepID) return;
  const LONG nOldID = m_pSet->m_ID;
  if (!m_pSet->Delete()) {
    ReportFailure("cannot remove the oldest trap");
    m_pSet->Close();
    return;
  }
  --m_nCount;
  auto held = std::find_if(m_pending.begin(), m_pending.end(), [&](const PendingRow& r) { return r.id == nOldID; });
  if (held != m_pending.end()) {
    m_pending.erase(held);
  } else if (m_bRedrawHeld) {
    m_pendingRemovals.push_back(nOldID);
  } else {
    int nRow = FindRow(nOldID);
    if (nRow >= 0) GetListCtrl().DeleteItem(nRow);
  }
}

// A burst of traps updates the list once per interval rather than once per
// trap: laying out and drawing a long list costs far more than storing a row.
// The first trap of a burst shows at once; the rest follow within the interval.
void CTrapsView::HoldRedraw() {
  if (m_bRedrawHeld) return;
  m_bRedrawHeld = true;
  SetRedraw(FALSE);
  SetTimer(kRedrawTimer, kRedrawDelay);
}

void CTrapsView::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kRedrawTimer) return;
  FlushPendingRows();
}

void CTrapsView::FlushPendingRows() {
  if (m_bRedrawHeld) KillTimer(kRedrawTimer);
  CListCtrl& list = GetListCtrl();
  if (!m_pendingRemovals.empty()) {
    for (int i = list.GetItemCount() - 1; i >= 0; --i) {
      LONG nID = static_cast<LONG>(static_cast<DWORD>(list.GetItemData(i)));
      if (std::find(m_pendingRemovals.begin(), m_pendingRemovals.end(), nID) != m_pendingRemovals.end())
        list.DeleteItem(i);
    }
    m_pendingRemovals.clear();
  }
  for (const PendingRow& row : m_pending) {
    int nItem = list.InsertItem(list.GetItemCount(), row.server, SeverityImage(row.severity));
    list.SetItemText(nItem, 1, row.time.Format(kTimeFormat));
    list.SetItemText(nItem, 2, row.event);
    list.SetItemData(nItem, static_cast<DWORD_PTR>(static_cast<DWORD>(row.id)));
  }
  m_pending.clear();
  if (m_bRedrawHeld) {
    m_bRedrawHeld = false;
    SetRedraw(TRUE);
    Invalidate();
  }
}

int CTrapsView::FindRow(LONG nID) const {
  CListCtrl& list = const_cast<CTrapsView*>(this)->GetListCtrl();
  const int n = list.GetItemCount();
  for (int i = 0; i < n; ++i)
    if (static_cast<LONG>(static_cast<DWORD>(list.GetItemData(i))) == nID) return i;
  return -1;
}

void CTrapsView::OnDelete() {
  FlushPendingRows();
  CListCtrl& list = GetListCtrl();
  std::vector<LONG> ids;
  for (int i = list.GetNextItem(-1, LVNI_SELECTED); i != -1; i = list.GetNextItem(i, LVNI_SELECTED))
    ids.push_back(static_cast<LONG>(static_cast<DWORD>(list.GetItemData(i))));
  if (ids.empty() || !EnsureSetOpen()) return;

  // The table first: a list row goes only when its table row has gone.
  std::vector<LONG> kept;
  if (!(m_pSet->IsBOF() && m_pSet->IsEOF())) {
    for (m_pSet->MoveFirst(); !m_pSet->IsEOF(); m_pSet->MoveNext()) {
      if (std::find(ids.begin(), ids.end(), m_pSet->m_ID) == ids.end()) continue;
      if (m_pSet->Delete())
        --m_nCount;
      else
        kept.push_back(m_pSet->m_ID);
    }
  }
  for (int i = list.GetItemCount() - 1; i >= 0; --i) {
    LONG nID = static_cast<LONG>(static_cast<DWORD>(list.GetItemData(i)));
    if (std::find(ids.begin(), ids.end(), nID) != ids.end() && std::find(kept.begin(), kept.end(), nID) == kept.end())
      list.DeleteItem(i);
  }
  if (!kept.empty()) {
    ReportFailure("cannot delete traps");
    LoadTraps();  // show the table as it is
    return;
  }
  m_pSet->Requery();
}

void CTrapsView::OnDeleteAll() {
  CWaitCursor wait;
  FlushPendingRows();
  if (!EnsureSetOpen()) return;
  bool failed = false;
  if (!(m_pSet->IsBOF() && m_pSet->IsEOF())) {
    for (m_pSet->MoveFirst(); !m_pSet->IsEOF(); m_pSet->MoveNext())
      if (!m_pSet->Delete()) failed = true;
  }
  if (failed) {
    ReportFailure("cannot delete traps");
    LoadTraps();
    return;
  }
  GetListCtrl().DeleteAllItems();
  m_pSet->Requery();
  m_nCount = 0;
}

void CTrapsView::OnUpdateDelete(CCmdUI* pCmdUI) { pCmdUI->Enable(GetListCtrl().GetSelectedCount() > 0); }

void CTrapsView::OnUpdateDeleteAll(CCmdUI* pCmdUI) {
  pCmdUI->Enable(GetListCtrl().GetItemCount() > 0 || !m_pending.empty());
}

void CTrapsView::LoadSettings() {
  HKEY hKey = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ | KEY_WRITE, &hKey) != ERROR_SUCCESS) {
    m_nMaxRecords = DEFAULT_MAX_TRAP_RECORDS;
    return;
  }
  // Zeroed first: a value shorter than four bytes leaves no stray bytes.
  DWORD dwValue = 0;
  DWORD dwType = 0;
  DWORD dwSize = sizeof dwValue;
  LONG rc = RegQueryValueEx(hKey, "MaxTrapRecords", nullptr, &dwType, reinterpret_cast<LPBYTE>(&dwValue), &dwSize);
  if (rc == ERROR_SUCCESS) {
    m_nMaxRecords = (dwValue >= 1 && dwValue <= MAX_MAX_TRAP_RECORDS) ? static_cast<int>(dwValue)
                                                                        : DEFAULT_MAX_TRAP_RECORDS;
  } else {
    DWORD dwDefault = DEFAULT_MAX_TRAP_RECORDS;
    RegSetValueEx(hKey, "MaxTrapRecords", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwDefault), sizeof dwDefault);
    m_nMaxRecords = DEFAULT_MAX_TRAP_RECORDS;
  }
  RegCloseKey(hKey);
}

// The trap log reports on standard error: once when it starts failing, with
// the driver's message, and once when traps are stored again.
void CTrapsView::ReportFailure(const char* what) {
  if (m_bFailing) return;
  m_bFailing = true;
  std::string detail = m_pSet ? m_pSet->GetLastError() : std::string();
  std::fprintf(stderr, "Orlix trap log: %s: %s\n", what, detail.c_str());
}

void CTrapsView::ReportRecovery() {
  if (!m_bFailing) return;
  m_bFailing = false;
  std::fprintf(stderr, "Orlix trap log: storing traps again\n");
}
