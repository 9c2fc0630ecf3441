/*
 * Shows the variables of one component in a two-column list, above a bar that gives the seconds to
 * the next scan or says that one is running. OnUpdate receives hints that select a component,
 * refresh its changed rows or refill the list, while RefreshScanBar and SetScanning act on the
 * bar. User actions go the other way: from the selected row's item data to the variable, or from
 * the button to the document's poll cycle. The child windows exist only after OnInitialUpdate,
 * which is why many methods test their pointers for null.
 */
#include "monitor/right_hand_view.h"

#include <cstring>

#include <QAbstractItemView>

#include "monitor/resource_monitor.h"
#include "monitor/server_component.h"
#include "monitor/server_doc.h"
#include "monitor/server_tree_view.h"
#include "monitor/snmp_variable.h"
#include "monitor/text_utils.h"
#include "monitor/variable_tip.h"

// Height of the scan bar under the list.
constexpr int SCAN_BAR_HEIGHT = 20;

// ---- CScanBar ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CScanBar, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_BN_CLICKED(IDC_SCAN_NOW_BUTTON, OnScanNow)
ON_WM_SETFOCUS()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

namespace {
// The Scan Now button: its width, its gap to the bar's right edge, and the room
// it takes from the text with a few pixels' spacing.
constexpr int kButtonWidth = 100;
constexpr int kButtonMargin = 2;
// 100 + 2 + 6 = 108 pixels, so in a bar 300 wide the sentence may take up to 192 before GetBarText
// shortens it.
constexpr int kButtonRoom = kButtonWidth + kButtonMargin + 6;
}  // namespace

CScanBar::CScanBar(CServerDoc* pDoc) : m_pDoc(pDoc), m_bScanning(FALSE) {}

CScanBar::~CScanBar() = default;

BOOL CScanBar::PreCreateWindow(CREATESTRUCT& cs) {
  // The class brush fills the background, so OnPaint draws only lines and text. The redraw styles
  // repaint the whole bar on a size change, which the vertically centred text needs.
  cs.lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                     reinterpret_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)), nullptr);
  return CWnd::PreCreateWindow(cs);
}

int CScanBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  LOGFONT lf{};
  lf.lfHeight = 14;
  lf.lfWeight = 400;
  lf.lfItalic = TRUE;
  // Copies at most one byte less than the field holds into a zeroed structure, so the name stays
  // terminated.
  std::strncpy(lf.lfFaceName, "Arial", sizeof(lf.lfFaceName) - 1);
  m_fontItalic.CreateFontIndirect(&lf);
  // The empty rectangle is provisional; OnSize gives the button its place.
  m_btnScanNow.Create(LoadStringText(IDS_SCAN_NOW_BUTTON), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 0, 0),
                      this, IDC_SCAN_NOW_BUTTON);
  lf.lfItalic = FALSE;
  m_fontNormal.CreateFontIndirect(&lf);
  // The button uses the font without owning it, so the font is a member and lives on after this
  // method.
  m_btnScanNow.SetFont(&m_fontNormal);
  return 0;
}

void CScanBar::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // Keeps the button at the right edge: with cx 300 it runs from 198 to 298. Starting 3 pixels
  // down leaves the two lines drawn by OnPaint uncovered.
  if (m_btnScanNow.GetSafeHwnd() != nullptr)
    m_btnScanNow.MoveWindow(cx - kButtonMargin - kButtonWidth, 3, kButtonWidth, cy - 3);
}

CString CScanBar::GetBarText() {
  if (m_pDoc == nullptr) return CString();
  if (m_bScanning) return LoadStringText(IDS_SCANNING);
  DWORD nSeconds = m_pDoc->GetSecondsToScan();
  CString strText;
  strText.Format(LoadStringText(IDS_RESCAN_IN).GetString(), static_cast<unsigned>(nSeconds));
  CRect rect;
  GetClientRect(&rect);
  // Measured in the font it is drawn with, against the room the button leaves:
  // a narrower default font would let the sentence run under the button.
  CClientDC dc(this);
  CFont* pOldFont = dc.SelectObject(&m_fontItalic);
  const int cxText = dc.GetTextExtent(strText).cx;
  // The font must be out of the context again before the context is released.
  dc.SelectObject(pOldFont);
  // When the sentence does not fit, only the number is left, such as "45".
  if (cxText > rect.Width() - kButtonRoom) strText = orlix::FormatC("%u", static_cast<unsigned>(nSeconds));
  return strText;
}

void CScanBar::OnPaint() {
  CPaintDC dc(this);
  CRect rect;
  GetClientRect(&rect);
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  CPen white(PS_SOLID, 1, RGB(255, 255, 255));
  CPen* pOld = dc.SelectObject(&black);
  dc.MoveTo(0, 0);
  dc.LineTo(rect.right, 0);
  dc.SelectObject(&white);
  dc.MoveTo(0, 1);
  dc.LineTo(rect.right, 1);
  // Takes the white pen out before both pens are destroyed. pOld is the context's own pen, saved
  // at the first selection; the second selection returned only the black one.
  dc.SelectObject(pOld);
  if (m_pDoc == nullptr) return;
  CString strText = GetBarText();
  CFont* pOldFont = dc.SelectObject(&m_fontItalic);
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(strText, &rect, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  dc.SelectObject(pOldFont);
}

void CScanBar::OnScanNow() {
  if (m_pDoc == nullptr) return;
  // Restarts the countdown with the manual scan, so it does not run on from the previous one.
  m_pDoc->ResetCountdown();
  m_pDoc->StartPollCycle();
}

void CScanBar::SetScanning(BOOL bScanning) {
  // The flag is stored even without a window, so a bar created later starts with the right text.
  m_bScanning = bScanning;
  if (GetSafeHwnd() == nullptr) return;
  Invalidate(TRUE);
  // Paints at once instead of waiting for the event loop, so the new state shows even if the
  // caller keeps the thread busy.
  UpdateWindow();
  if (m_btnScanNow.GetSafeHwnd() != nullptr) m_btnScanNow.EnableWindow(!bScanning);
}

void CScanBar::Refresh() {
  if (GetSafeHwnd() == nullptr) return;
  Invalidate(TRUE);
  UpdateWindow();
}

void CScanBar::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  // The bar has nothing to operate itself, so it passes the focus on to its button.
  if (m_btnScanNow.GetSafeHwnd() != nullptr) m_btnScanNow.SetFocus();
}

void CScanBar::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_TAB) {
    auto* pPane = dynamic_cast<CRightHandView*>(GetParent());
    if (pPane != nullptr) pPane->FocusTreeView();
  }
  CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

// ---- CRightHandView ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CRightHandView, CView)

BEGIN_MESSAGE_MAP(CRightHandView, CView)
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_COMMAND(ID_VARIABLE_EDIT, OnEdit)
ON_UPDATE_COMMAND_UI(ID_VARIABLE_EDIT, OnUpdateEdit)
ON_COMMAND(ID_VARIABLE_DESCRIPTION, OnDescription)
END_MESSAGE_MAP()

CRightHandView::CRightHandView()
    : m_pList(nullptr), m_pScanBar(nullptr), m_pCurrentComponent(nullptr), m_pTipDlg(nullptr) {}

CRightHandView::~CRightHandView() {
  // The pointers are still null if OnInitialUpdate never ran, which delete accepts.
  delete m_pTipDlg;
  delete m_pScanBar;
  delete m_pList;
}

// Gives null for a missing document and for one of another class, so callers test the result
// before using it.
CServerDoc* CRightHandView::GetDocument() const {
  CDocument* pDoc = m_pDocument;
  if (pDoc == nullptr || !pDoc->IsKindOf(RUNTIME_CLASS(CServerDoc))) return nullptr;
  return static_cast<CServerDoc*>(pDoc);
}

BOOL CRightHandView::PreCreateWindow(CREATESTRUCT& cs) {
  cs.lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                     reinterpret_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)), nullptr);
  return CView::PreCreateWindow(cs);
}

void CRightHandView::OnInitialUpdate() {
  // The base call triggers OnUpdate, which returns at once because m_pList is still null.
  CView::OnInitialUpdate();
  m_pList = new CListCtrl;
  m_pList->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER, CRect(0, 0, 100, 100), this,
                  IDC_VARIABLE_LIST);
  m_pScanBar = new CScanBar(GetDocument());
  m_pScanBar->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), this, IDC_SCAN_BAR);
  CRect rect;
  GetClientRect(&rect);
  m_pList->InsertColumn(0, LoadStringText(IDS_COLUMN_VARIABLE_NAME), LVCFMT_LEFT, rect.Width() / 2);
  m_pList->InsertColumn(1, LoadStringText(IDS_COLUMN_VALUE), LVCFMT_LEFT, rect.Width() / 2);
  m_imageList.Create(IDB_STATUS_ICONS, 16, 0, RGB(255, 255, 255));
  m_pList->SetImageList(&m_imageList, LVSIL_SMALL);
  // Lays out the children, created at a provisional 100 x 100, at the pane's real size; earlier
  // size messages found no children to move.
  OnSize(SIZE_RESTORED, rect.Width(), rect.Height());
  CServerDoc* pDoc = GetDocument();
  // Only remembers the root component. The rows come with a later OnUpdate.
  m_pCurrentComponent = pDoc != nullptr ? pDoc->m_pRootComponent : nullptr;
  m_pTipDlg = new CVariableTipDlg(this);
}

void CRightHandView::OnUpdate(CView*, LPARAM lHint, CObject* pHint) {
  if (m_pList == nullptr) return;
  // This cast is not checked at run time, so whoever sends one of the component hints must pass a
  // CServerComponent or null.
  auto* pComponent = static_cast<CServerComponent*>(pHint);
  if (lHint == HINT_COMPONENT_CHANGED) {
    // A reply: the rows that show what changed are updated in place; the
    // list repaints them with the next paint of the event loop.
    if (m_pCurrentComponent != nullptr && m_pCurrentComponent == pComponent) m_pCurrentComponent->RefreshList(m_pList);
    return;
  }
  // Holds back painting while the rows are replaced. Every path from here must reach
  // SetRedraw(TRUE), so do not return in between.
  m_pList->SetRedraw(FALSE);
  if (lHint == HINT_COMPONENT_SELECTED) {
    m_pCurrentComponent = pComponent;
    if (m_pCurrentComponent != nullptr) m_pCurrentComponent->FillList(m_pList);
  } else if (m_pCurrentComponent != nullptr) {
    m_pCurrentComponent->FillList(m_pList);
  }
  m_pList->SetRedraw(TRUE);
  m_pList->Invalidate(TRUE);
}

// CView declares OnDraw pure virtual, so the override is required even though the child windows do
// the painting.
void CRightHandView::OnDraw(CDC*) {}

void CRightHandView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // With cy 300 the list gets 280 and the bar 20; with cy 15 the list gets 0 and the bar 15, so
  // neither height turns negative.
  int nListHeight = cy > SCAN_BAR_HEIGHT ? cy - SCAN_BAR_HEIGHT : 0;
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) m_pList->MoveWindow(0, 0, cx, nListHeight);
  if (m_pScanBar != nullptr && m_pScanBar->GetSafeHwnd() != nullptr) {
    m_pScanBar->MoveWindow(0, nListHeight, cx, cy - nListHeight);
  }
}

void CRightHandView::OnSetFocus(CWnd* pOldWnd) {
  CView::OnSetFocus(pOldWnd);
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) m_pList->SetFocus();
}

CSnmpVariable* CRightHandView::GetSelectedVariable() const {
  if (m_pList == nullptr || m_pList->GetSafeHwnd() == nullptr) return nullptr;
  int nItem = m_pList->GetNextItem(-1, LVNI_SELECTED);
  if (nItem < 0) return nullptr;
  // The row's item data is taken as a CSnmpVariable pointer, so the code that fills the list must
  // store exactly that. The caller does not own the result.
  return reinterpret_cast<CSnmpVariable*>(m_pList->GetItemData(nItem));
}

BOOL CRightHandView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* pHeader = reinterpret_cast<NMHDR*>(lParam);
  if (pHeader != nullptr && pHeader->idFrom == IDC_VARIABLE_LIST) {
    switch (pHeader->code) {
      case LVN_KEYDOWN:
        if (reinterpret_cast<NMLVKEYDOWN*>(pHeader)->wVKey == VK_TAB) FocusTreeView();
        break;
      case NM_RCLICK:
        ShowContextMenu();
        break;
      case NM_RETURN:
      case NM_DBLCLK:
        OnDescription();
        break;
      default:
        break;
    }
  }
  // The base class sees each notification too, including those handled above.
  return CView::OnNotify(wParam, lParam, pResult);
}

// The list control's widget holds one item view per view type; the one on show
// draws the rows.
QAbstractItemView* CRightHandView::ListItemView() const {
  QWidget* pWidget = m_pList != nullptr ? m_pList->GetWidget() : nullptr;
  if (pWidget == nullptr) return nullptr;
  if (auto* pView = dynamic_cast<QAbstractItemView*>(pWidget)) return pView;
  const QList<QAbstractItemView*> views = pWidget->findChildren<QAbstractItemView*>();
  for (QAbstractItemView* pView : views) {
    // isVisibleTo asks whether the view would show once its container does, so the right one is
    // found even while the pane is hidden; isVisible would fail then.
    if (pView->isVisibleTo(pWidget)) return pView;
  }
  return views.isEmpty() ? nullptr : views.first();
}

CRect CRightHandView::ItemScreenRect(int nItem) const {
  // The row's bounding rectangle as the list's view draws it.
  CRect rect(0, 0, 0, 0);
  QAbstractItemView* pView = ListItemView();
  if (pView != nullptr && pView->model() != nullptr) {
    QModelIndex first = pView->model()->index(nItem, 0);
    QModelIndex last = pView->model()->index(nItem, pView->model()->columnCount() - 1);
    // Joining the first and last cells gives the whole row, whatever the column widths.
    QRect r = pView->visualRect(first).united(pView->visualRect(last));
    // visualRect works in viewport coordinates, so the mapping must start from the viewport;
    // starting from the view would leave out its frame and header.
    QPoint topLeft = pView->viewport()->mapToGlobal(r.topLeft());
    rect = CRect(topLeft.x(), topLeft.y(), topLeft.x() + r.width(), topLeft.y() + r.height());
  }
  return rect;
}

void CRightHandView::ShowContextMenu() {
  CFrameWnd* pFrame = GetParentFrame();
  if (pFrame != nullptr) pFrame->ActivateFrame();
  int nItem = m_pList->GetNextItem(-1, LVNI_SELECTED);
  if (nItem < 0) return;
  CMenu menu;
  if (!menu.LoadMenu(IDR_SERVER_MENU)) return;
  CMenu* pPopup = menu.GetSubMenu(3);
  if (pPopup == nullptr) return;
  // Deleting by position comes first, while the entries still stand as loaded; removing
  // ID_SCAN_NOW earlier could shift them.
  pPopup->DeleteMenu(2, MF_BYPOSITION);
  pPopup->DeleteMenu(ID_SCAN_NOW, MF_BYCOMMAND);
  CRect rect = ItemScreenRect(nItem);
  // The menu's commands go to the main window and reach OnEdit and OnDescription through the
  // framework's command routing.
  pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, rect.left + 5, rect.top + 5, AfxGetMainWnd());
}

void CRightHandView::OnEdit() {
  CSnmpVariable* pVariable = GetSelectedVariable();
  if (pVariable != nullptr) pVariable->Edit();
}

void CRightHandView::OnUpdateEdit(CCmdUI* pCmdUI) {
  CSnmpVariable* pVariable = GetSelectedVariable();
  if (pVariable == nullptr) return;
  // Edit is enabled only for a variable that has a value and is also writable; without a selection
  // the entry's state is left alone.
  if (!pVariable->HasValue()) {
    pCmdUI->Enable(FALSE);
    return;
  }
  pCmdUI->Enable(pVariable->IsWritable());
}

void CRightHandView::OnDescription() {
  if (m_pList == nullptr || m_pTipDlg == nullptr) return;
  int nItem = m_pList->GetNextItem(-1, LVNI_SELECTED);
  if (nItem < 0) return;
  auto* pVariable = reinterpret_cast<CSnmpVariable*>(m_pList->GetItemData(nItem));
  if (pVariable == nullptr) return;
  CRect rect = ItemScreenRect(nItem);
  // An open tip stays as it is, and a request for a second one is ignored.
  if (m_pTipDlg->IsOpen()) return;
  // The tip hangs from the row's lower left corner, so the row itself stays readable.
  m_pTipDlg->Create(pVariable, CPoint(rect.left, rect.bottom), this);
}

void CRightHandView::RefreshScanBar() {
  if (m_pScanBar != nullptr) m_pScanBar->Refresh();
}

void CRightHandView::SetScanning(BOOL bFlag) {
  if (m_pScanBar != nullptr) m_pScanBar->SetScanning(bFlag);
}

void CRightHandView::FocusTreeView() {
  CServerDoc* pDoc = GetDocument();
  if (pDoc == nullptr) return;
  // GetNextView moves pos on and sets it to null after the last view, which ends the loop. There
  // is no early exit, so with several tree views the last one would be given the focus.
  for (POSITION pos = pDoc->GetFirstViewPosition(); pos != nullptr;) {
    CView* pView = pDoc->GetNextView(pos);
    if (pView != nullptr && pView->IsKindOf(RUNTIME_CLASS(CServerTreeView))) pView->SetFocus();
  }
}
