/*
 * Shows a popup with one variable's name and description and destroys its window at the first
 * click or loss of activation. Create stores the variable and position before the window exists,
 * because OnInitDialog reads them while it is being made. Deactivation travels from the Qt event
 * filter through a posted WM_ACTIVATE to OnActivate; mouse buttons go straight to OnClick. The C++
 * object outlives its window, and OnInitDialog resets m_bClosing, so it can be opened again.
 */
#include "monitor/variable_tip.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include "monitor/resource_monitor.h"
#include "monitor/snmp_variable.h"

namespace {

// Turns the tip window's loss of activation into WM_ACTIVATE, posted so the
// window is not destroyed inside its own event.
class DeactivationWatch : public QObject {
 public:
  // The widget is the QObject parent, so Qt deletes the filter along with it.
  DeactivationWatch(QWidget* pWidget, HWND hWnd) : QObject(pWidget), m_hWnd(hWnd) {}
  bool eventFilter(QObject* pObject, QEvent* pEvent) override {
    if (pEvent->type() == QEvent::WindowDeactivate) ::PostMessage(m_hWnd, WM_ACTIVATE, WA_INACTIVE, 0);
    return QObject::eventFilter(pObject, pEvent);
  }

 private:
  HWND m_hWnd;
};

}  // namespace

BEGIN_MESSAGE_MAP(CVariableTipDlg, CDialog)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_ACTIVATE()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ORLIX_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CVariableTipDlg::CVariableTipDlg(CWnd* pParentView)
    : CDialog(IDD_VARIABLE_TIP, pParentView),
      m_pVariable(nullptr),
      m_ptAt(0, 0),
      m_pBoldFont(nullptr),
      m_bClosing(FALSE),
      m_nTemplateId(IDD_VARIABLE_TIP) {
  m_brush.CreateSolidBrush(TIP_COLOUR);
}

CVariableTipDlg::~CVariableTipDlg() {
  // The window goes first, while the controls, brush and font it uses still exist. If OnDestroy
  // has already freed the font, the pointer is null and the delete does nothing.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  delete m_pBoldFont;
}

BOOL CVariableTipDlg::Create(CSnmpVariable* pVariable, CPoint ptAt, CWnd* pParentView) {
  m_pVariable = pVariable;
  m_ptAt = ptAt;
  // A null variable gets the small template, and OnInitDialog then leaves both texts as the
  // template has them.
  m_nTemplateId =
      pVariable != nullptr && pVariable->GetOid() == LARGE_TIP_OID ? IDD_VARIABLE_TIP_LARGE : IDD_VARIABLE_TIP;
  return CDialog::Create(m_nTemplateId, pParentView);
}

void CVariableTipDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TIP_TITLE, m_staticTitle);
  DDX_Control(pDX, IDC_TIP_TEXT, m_staticText);
}

BOOL CVariableTipDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bClosing = FALSE;
  if (QWidget* pWidget = GetWidget()) pWidget->installEventFilter(new DeactivationWatch(pWidget, GetSafeHwnd()));
  // SWP_NOSIZE makes the two zeros irrelevant; the template's size stays.
  SetWindowPos(nullptr, m_ptAt.x, m_ptAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  LOGFONT lf{};
  CFont* pFont = m_staticText.GetFont();
  if (pFont != nullptr) pFont->GetLogFont(&lf);
  // The title font is a copy of the description's font with only the weight changed. It is kept in
  // a member because the control goes on using it after this method returns.
  lf.lfWeight = 700;
  delete m_pBoldFont;
  m_pBoldFont = new CFont;
  m_pBoldFont->CreateFontIndirect(&lf);
  m_staticTitle.SetFont(m_pBoldFont);
  if (m_pVariable != nullptr) {
    m_staticTitle.SetWindowText(m_pVariable->GetName());
    m_staticText.SetWindowText(m_pVariable->GetDescription());
  }
  return TRUE;
}

BOOL CVariableTipDlg::OnEraseBkgnd(CDC* pDC) {
  CRect rect;
  GetClientRect(&rect);
  pDC->FillRect(&rect, &m_brush);
  return TRUE;
}

HBRUSH CVariableTipDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (nCtlColor == CTLCOLOR_STATIC) {
    // Without this the text would be drawn on boxes of the device context's background colour
    // instead of the tip's.
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(m_brush);
  }
  return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CVariableTipDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  CDialog::OnActivate(nState, pWndOther, bMinimized);
  if (nState == WA_INACTIVE && !m_bClosing) {
    // Set before DestroyWindow, since destroying the window can deactivate it again and lead back
    // here.
    m_bClosing = TRUE;
    DestroyWindow();
  }
}

void CVariableTipDlg::OnClick() {
  m_bClosing = TRUE;
  DestroyWindow();
}

void CVariableTipDlg::OnLButtonDown(UINT, CPoint) { OnClick(); }
void CVariableTipDlg::OnRButtonDown(UINT, CPoint) { OnClick(); }
void CVariableTipDlg::OnLButtonDblClk(UINT, CPoint) { OnClick(); }
void CVariableTipDlg::OnRButtonDblClk(UINT, CPoint) { OnClick(); }

void CVariableTipDlg::OnDestroy() {
  CDialog::OnDestroy();
  delete m_pBoldFont;
  // The destructor deletes this pointer too, so it must not keep the old address.
  m_pBoldFont = nullptr;
}
