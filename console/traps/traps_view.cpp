/*
 * Shows the trap table as a three-column list and passes each change to the document's recorder,
 * whose worker does the table work. Requests go out through AddTrap, LoadTraps and the delete
 * commands; rows are filled in when the results come back through OnTrapResults, run by a posted
 * call or by the redraw timer. OnCreate reads the settings before the first request, because the
 * record limit is handed over when the recorder starts. Each row carries its table ID as item
 * data, which ties list rows to table rows.
 */
#include "traps/traps_view.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "registry/registry.h"
#include "traps/resource_traps.h"
#include "traps/traps_doc.h"

namespace {

const char* const kSettingsKey = "Software\\Velkora\\Orlix\\Settings";
const char* const kTimeFormat = "%d %b %Y  %H:%M:%S";

// Picks an image from the IDB_TRAP_SEVERITY strip; an unknown severity, 0 included, gets image 1.
int SeverityImage(LONG nSeverity) {
  switch (nSeverity) {
    case 1: return 2;
    case 2: return 3;
    default: return 1;
  }
}

// The worker's results reach the list as this message, on the list's thread.
constexpr UINT WM_TRAP_RESULTS = WM_USER + 0x7A;

}  // namespace

IMPLEMENT_DYNCREATE(CTrapsView, CListView)

BEGIN_MESSAGE_MAP(CTrapsView, CListView)
  ON_WM_CREATE()
  ON_WM_TIMER()
  ON_MESSAGE(WM_TRAP_RESULTS, OnTrapResults)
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
  // The middle column takes the rounding remainder: at width 200 the outer two get 66 each and
  // this one 68, so together they fill the client area.
  list.InsertColumn(1, strHeading, LVCFMT_LEFT, w - 2 * (w / 3));
  strHeading.LoadString(IDS_TRAP_COLUMN_EVENT);
  list.InsertColumn(2, strHeading, LVCFMT_LEFT, w / 3);

  delete m_pImageList;
  m_pImageList = new CImageList;
  m_pImageList->Create(IDB_TRAP_SEVERITY, 16, 0, RGB(255, 255, 255));
  list.SetImageList(m_pImageList, LVSIL_SMALL);

  LoadTraps();
}

orlix::traps::CTrapRecorder& CTrapsView::Recorder() const { return GetDocument()->m_recorder; }

// The worker posts through the toolkit's queue, the one call that is safe from
// its thread; the handle is looked up again when the message is delivered.
void CTrapsView::StartRecorder() {
  orlix::traps::CTrapRecorder& recorder = Recorder();
  // Callers run this before each request. Once the worker is started it does nothing, so a later
  // change to m_nMaxRecords does not reach the recorder.
  if (recorder.IsStarted()) return;
  // The lambda holds the handle, not `this`, so a wake delivered late does not go through a
  // dangling view pointer.
  const HWND hwnd = GetSafeHwnd();
  recorder.Start(m_nMaxRecords, [hwnd] {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [hwnd] { ::SendMessage(hwnd, WM_TRAP_RESULTS, 0, 0); }, Qt::QueuedConnection);
  });
}

void CTrapsView::LoadTraps() {
  GetListCtrl().DeleteAllItems();
  m_nCount = 0;
  StartRecorder();
  Recorder().Load();
}

void CTrapsView::InsertTrapRow(int& nIndex, const orlix::traps::TrapRow& row) {
  CListCtrl& list = GetListCtrl();
  int nItem = list.InsertItem(nIndex, CString(row.server.c_str()), SeverityImage(row.severity));
  list.SetItemText(nItem, 1, CTime(row.time).Format(kTimeFormat));
  list.SetItemText(nItem, 2, CString(row.event.c_str()));
  // Going through DWORD avoids sign extension in the wider item data; readers cast back the same
  // way, so -1 is kept as 0xFFFFFFFF and read as -1.
  list.SetItemData(nItem, static_cast<DWORD_PTR>(static_cast<DWORD>(row.id)));
  ++nIndex;
}

void CTrapsView::AddTrap(const CString& strServer, const CString& strOid, const CString& strEvent) {
  (void)strOid;
  // Stamped on receipt, so time spent in the queue does not shift the recorded time.
  const CTime timeReceived = CTime::GetCurrentTime();
  StartRecorder();
  Recorder().Add(timeReceived.GetTime(),
                 std::string(static_cast<const char*>(strServer), static_cast<size_t>(strServer.GetLength())),
                 std::string(static_cast<const char*>(strEvent), static_cast<size_t>(strEvent.GetLength())));
}

// Everything the worker did since the last call, applied at once. Laying out
// and drawing a long list costs far more than storing a row: during a burst
// the list takes the worker's results at once, then at most once per interval.
LRESULT CTrapsView::OnTrapResults(WPARAM, LPARAM) {
  if (m_bRedrawHeld) return 0;  // the interval's end takes them
  std::vector<orlix::traps::TrapResult> results = Recorder().TakeResults();
  // Leaving before the timer is set ends the cycle, so the next result after a quiet spell is
  // shown at once.
  if (results.empty()) return 0;
  CListCtrl& list = GetListCtrl();
  SetRedraw(FALSE);
  for (const orlix::traps::TrapResult& r : results) {
    switch (r.kind) {
      case orlix::traps::TrapResult::Loaded:
        list.DeleteAllItems();
        [[fallthrough]];
      case orlix::traps::TrapResult::Stored: {
        // Appending in the order taken keeps the ID order that the trimming below relies on.
        int nIndex = list.GetItemCount();
        for (const auto& row : r.rows) InsertTrapRow(nIndex, row);
        break;
      }
      // With rows 3, 4 and 7 and `below` at 4, rows 3 and 4 go and 7 stops the loop.
      case orlix::traps::TrapResult::Removed: {
        // The list is in ID order: trimmed rows are at its start.
        if (r.below > 0)
          while (list.GetItemCount() > 0 && static_cast<LONG>(static_cast<DWORD>(list.GetItemData(0))) <= r.below)
            list.DeleteItem(0);
        // Each position is looked up afresh, since a deletion shifts the rows after it; an ID no
        // longer listed is skipped.
        for (LONG id : r.ids) {
          int nRow = FindRow(id);
          if (nRow >= 0) list.DeleteItem(nRow);
        }
        break;
      }
      case orlix::traps::TrapResult::Kept:
        break;  // the table is read again and the list rebuilt
      case orlix::traps::TrapResult::Cleared:
        list.DeleteAllItems();
        break;
    }
  }
  m_nCount = list.GetItemCount();
  SetRedraw(TRUE);
  Invalidate();
  // Opens the interval: with results at 0, 30 and 70 ms, the first are applied at once and the
  // others together at about 100 ms.
  m_bRedrawHeld = true;
  SetTimer(kRedrawTimer, kRedrawDelay);
  return 0;
}

void CTrapsView::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kRedrawTimer) return;
  // The timer would repeat; OnTrapResults sets it again if it finds something to apply.
  KillTimer(kRedrawTimer);
  // Must be cleared before the call, or OnTrapResults would return at once; the worker does not
  // wake the view again while results are still untaken.
  m_bRedrawHeld = false;
  OnTrapResults(0, 0);
}

BOOL CTrapsView::IsRecordingIdle() const { return Recorder().IsIdle(); }

int CTrapsView::FindRow(LONG nID) const {
  CListCtrl& list = const_cast<CTrapsView*>(this)->GetListCtrl();
  const int n = list.GetItemCount();
  for (int i = 0; i < n; ++i)
    if (static_cast<LONG>(static_cast<DWORD>(list.GetItemData(i))) == nID) return i;
  return -1;
}

// The table first: a list row goes once its table row has gone.
void CTrapsView::OnDelete() {
  CListCtrl& list = GetListCtrl();
  std::vector<std::int32_t> ids;
  // The search starts after the given index, so -1 includes the first row. IDs are collected, not
  // positions, because the list may change before the worker answers.
  for (int i = list.GetNextItem(-1, LVNI_SELECTED); i != -1; i = list.GetNextItem(i, LVNI_SELECTED))
    ids.push_back(static_cast<LONG>(static_cast<DWORD>(list.GetItemData(i))));
  if (ids.empty()) return;
  StartRecorder();
  Recorder().Delete(ids);
}

void CTrapsView::OnDeleteAll() {
  StartRecorder();
  Recorder().DeleteAll();
}

void CTrapsView::OnUpdateDelete(CCmdUI* pCmdUI) { pCmdUI->Enable(GetListCtrl().GetSelectedCount() > 0); }

void CTrapsView::OnUpdateDeleteAll(CCmdUI* pCmdUI) { pCmdUI->Enable(GetListCtrl().GetItemCount() > 0); }

void CTrapsView::LoadSettings() {
  HKEY hKey = nullptr;
  // Write access is needed to put back a missing value. If the key cannot be opened, the default
  // applies and nothing is stored.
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
    // Out of range means the default, not the nearest limit: 0 and 10001 both give 200, while
    // 10000 is kept.
    m_nMaxRecords = (dwValue >= 1 && dwValue <= MAX_MAX_TRAP_RECORDS) ? static_cast<int>(dwValue)
                                                                        : DEFAULT_MAX_TRAP_RECORDS;
  } else {
    // Any failed read lands here, so a value longer than four bytes is also replaced by the
    // default.
    DWORD dwDefault = DEFAULT_MAX_TRAP_RECORDS;
    RegSetValueEx(hKey, "MaxTrapRecords", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwDefault), sizeof dwDefault);
    m_nMaxRecords = DEFAULT_MAX_TRAP_RECORDS;
  }
  RegCloseKey(hKey);
}
