/*
 * Builds Qt windows from dialog templates and runs them, modal through DoModal or modeless through
 * Create. Both let CreateDialogWindow and CreateControls make the window and its controls, run
 * OnInitDialog, and only then show the result. DoModal spins its own event loop until EndDialog
 * stops it, and then destroys the window. CDialogWidget turns Enter, Escape and the close box into
 * button clicks or the matching WM_COMMAND messages, so they end up in the dialog's own handlers.
 * Open modal windows, property sheets included, share one stack with the innermost last.
 */
#include "framework/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

#include "dialog_internal.h"
#include "framework/app.h"
#include "framework/maskededit.h"
#include "framework/test_hook.h"

namespace {

std::vector<CWnd*>& modalStack() {
  static auto* stack = new std::vector<CWnd*>;  // never destroyed: dialogs of static storage end at exit
  return *stack;
}

bool IsPushButton(const DialogControl& c) {
  if (!c.className || std::string_view(c.className) != WC_BUTTON) return false;
  const DWORD type = c.style & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}


}  // namespace

// The dialog's top-level (or, for pages, embedded) Qt window.
class CDialogWidget : public QDialog {
 public:
  CDialogWidget(CDialog* owner, QWidget* parent, bool child)
      : QDialog(parent), m_owner(owner), m_child(child) {
    // QDialog's constructor always adds the Dialog type; a page lives inside its
    // sheet and must be a plain child widget.
    if (child) setWindowFlags(Qt::Widget);
  }

 protected:
  // Enter goes to a multi-line edit first, then on a page to the sheet, then to a focused push
  // button, and last to the default button. Escape acts as Cancel.
  void keyPressEvent(QKeyEvent* e) override {
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
      QWidget* f = focusWidget();
      if (qobject_cast<QPlainTextEdit*>(f) || qobject_cast<QTextEdit*>(f)) return QDialog::keyPressEvent(e);
      if (m_child) {
        e->ignore();  // the sheet decides
        return;
      }
      if (auto* b = qobject_cast<QPushButton*>(f); b && b->isEnabled()) {
        b->click();
        return;
      }
      const UINT id = m_owner->m_nDefID ? m_owner->m_nDefID : IDOK;
      CWnd* ctl = m_owner->GetDlgItem(static_cast<int>(id));
      // A disabled default button makes Enter do nothing. A default id without a control still
      // sends its command, so a dialog with no OK button can be confirmed.
      if (ctl && ctl->GetWidget() && !ctl->GetWidget()->isEnabled()) return;
      m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctl ? ctl->m_hWnd : nullptr));
      return;
    }
    if (plain && e->key() == Qt::Key_Escape) {
      if (m_child) {
        e->ignore();
        return;
      }
      m_owner->OnEscapeOrClose();
      return;
    }
    QDialog::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    // The close box acts as Cancel; the dialog ends only through EndDialog.
    e->ignore();
    if (!m_child && m_owner) m_owner->OnEscapeOrClose();
  }
  // QDialog's own version would hide the window and end it past OnCancel.
  void reject() override {
    if (!m_child && m_owner) m_owner->OnEscapeOrClose();
  }
  void accept() override {}

 private:
  CDialog* m_owner;
  bool m_child;
};

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
  if (m_pModalLoop) m_pModalLoop->exit();
  if (GetWidget()) DestroyWindow();
  m_controlWidgets.clear();
}

// Also resets what an earlier run left, so the same object can be shown again. The window stays
// hidden here; the caller shows it after initialization.
BOOL CDialog::CreateDialogWindow(QWidget* parentWidget, CWnd* pParent, bool child) {
  const DialogTemplate* tmpl = AfxFindDialog(m_nIDTemplate);
  if (!tmpl) return FALSE;
  if (GetWidget()) DestroyWindow();
  m_controlWidgets.clear();
  m_nModalResult = 0;
  m_nDefID = 0;

  auto* w = new CDialogWidget(this, parentWidget, child);
  if (!child) {
    // CustomizeWindowHint drops Qt's default decorations, leaving just those the template's style
    // asks for.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (tmpl->style & WS_CAPTION) flags |= Qt::WindowTitleHint;
    else flags |= Qt::FramelessWindowHint;
    if (tmpl->style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (tmpl->exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    w->setWindowFlags(flags);
  }
  w->setWindowTitle(CString(tmpl->caption ? tmpl->caption : "").ToQString());
  w->setFont(orlix::fw::DialogFont(*tmpl));
  const DialogUnits du = AfxDialogUnits(*tmpl);
  w->setFixedSize(du.ToPixelsX(tmpl->cx), du.ToPixelsY(tmpl->cy));
  // The | binds tighter than &&, so this means not a page and x or y nonzero. A template at 0, 0
  // leaves the placement to Qt.
  if (!child && tmpl->x | tmpl->y) w->move(du.ToPixelsX(tmpl->x), du.ToPixelsY(tmpl->y));

  DWORD style = tmpl->style & ~WS_VISIBLE;
  style |= child ? WS_CHILD : WS_POPUP;
  if (!AttachWidget(w, pParent, 0, style, tmpl->exStyle)) return FALSE;
  return CreateControls(*tmpl);
}

BOOL CDialog::CreateControls(const DialogTemplate& tmpl) {
  QWidget* host = GetWidget();
  if (!host) return FALSE;
  const DialogUnits du = AfxDialogUnits(tmpl);
  QWidget* previousTab = nullptr;
  for (const DialogControl& c : tmpl.controls) {
    const char* cls = c.className ? c.className : WC_STATIC;
    DWORD style = c.style | WS_CHILD;
    if (!c.hidden) style |= WS_VISIBLE;
    QWidget* w = nullptr;
    if (std::string_view(cls) == WC_MASKEDEDIT) {
      // The template's text is the control's input mask.
      auto* m = new orlix::fw::MaskedEditWidget(host);
      m->SetMask(CString(c.text ? c.text : ""));
      m->setProperty("orlix_id", QVariant::fromValue<uint>(c.id));
      m->setProperty("orlix_control", true);
      m->setProperty("orlix_style", QVariant::fromValue<uint>(style));
      if (!(style & WS_TABSTOP)) m->setFocusPolicy(Qt::ClickFocus);
      if (style & WS_DISABLED) m->setEnabled(false);
      w = m;
    } else {
      w = AfxCreateControlWidget(cls, style, c.text, c.id, host);
    }
    if (!w) continue;  // a class this framework does not know: the dialog goes on without it
    const int left = du.ToPixelsX(c.x), top = du.ToPixelsY(c.y);
    // Width and height come from converted edges, not converted sizes, so neighbouring controls
    // meet without rounding gaps. If the edges 10 and 20 convert to 18 and 35, the width is 17.
    w->setGeometry(left, top, du.ToPixelsX(c.x + c.cx) - left, du.ToPixelsY(c.y + c.cy) - top);
    w->setVisible(!c.hidden);
    if (IsPushButton(c) && (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) m_nDefID = c.id;
    // Template order is tab order.
    if (w->focusPolicy() != Qt::NoFocus) {
      if (previousTab) QWidget::setTabOrder(previousTab, w);
      previousTab = w;
    }
    m_controlWidgets.emplace_back(w);
  }
  return TRUE;
}

void CDialog::FocusFirstTabStop() {
  for (const QPointer<QWidget>& w : m_controlWidgets) {
    // This asks isHidden and not isVisible because the dialog itself is not shown yet, so no
    // control counts as visible. The policy test leaves out controls that take the focus by click
    // alone.
    if (w && w->isEnabled() && !w->isHidden() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
      orlix::fw::FocusControl(w);
      return;
    }
  }
}

// FALSE from OnInitDialog means that it has set the focus itself.
void CDialog::InitDialogAndFocus() {
  if (OnInitDialog()) FocusFirstTabStop();
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDTemplate = nIDTemplate;
  m_pParentWnd = pParentWnd;
  const DialogTemplate* tmpl = AfxFindDialog(nIDTemplate);
  if (!tmpl) return FALSE;
  QWidget* parentWidget = pParentWnd ? pParentWnd->GetWidget() : nullptr;
  if (parentWidget) parentWidget = parentWidget->window();
  if (!CreateDialogWindow(parentWidget, pParentWnd, false)) return FALSE;
  InitDialogAndFocus();
  // Without WS_VISIBLE in the template the caller has to show the dialog.
  if (QWidget* w = GetWidget(); w && (tmpl->style & WS_VISIBLE)) {
    w->show();
    w->raise();
    w->activateWindow();
  }
  return TRUE;
}

// Returns the value given to EndDialog, or -1 if the template is unknown or the window cannot be
// built.
int CDialog::DoModal() {
  const DialogTemplate* tmpl = AfxFindDialog(m_nIDTemplate);
  if (!tmpl) return -1;
  CWnd* parent = m_pParentWnd;
  QWidget* parentWidget = parent && parent->GetWidget() ? parent->GetWidget()->window() : nullptr;
  if (!parentWidget) {
    if (CWnd* modal = AfxGetModalWindow(); modal && modal->GetWidget()) parentWidget = modal->GetWidget()->window();
  }
  // Taken before the new window exists, while the old focus can still be read.
  orlix::fw::ModalFocusReturn focusReturn(parentWidget);
  if (!CreateDialogWindow(parentWidget, parent, false)) return -1;
  // A handler may destroy the window while the loop runs; the pointer then turns null.
  QPointer<QWidget> w = GetWidget();
  w->setWindowModality(Qt::ApplicationModal);

  QEventLoop loop;
  m_pModalLoop = &loop;
  // Cleared before initialization, so that EndDialog called in OnInitDialog keeps the dialog from
  // being shown at all. The stack entry below also comes first, so AfxGetModalWindow already
  // returns this dialog during OnInitDialog.
  m_bEnded = FALSE;
  modalStack().push_back(this);
  InitDialogAndFocus();
  bool forced = false;
  if (!m_bEnded && w) {
    w->show();
    w->raise();
    w->activateWindow();
    // Runs once the loop turns, when the dialog is up, and is dropped if the window goes first.
    QTimer::singleShot(0, w, [this, &forced] {
      orlix::testhook::ModalRun run{orlix::testhook::ModalKind::Dialog, m_nIDTemplate, this,
                                    [this](int r) { EndDialog(r); }, [this] { return !m_bEnded; }};
      orlix::testhook::DriveModal(run, &forced);
    });
    // Timers, posted messages and socket notifications go on in this loop.
    if (!m_bEnded) loop.exec(QEventLoop::DialogExec);
  }
  // Removed by value and not popped, because this dialog need not be on top.
  modalStack().erase(std::remove(modalStack().begin(), modalStack().end(), this), modalStack().end());
  m_pModalLoop = nullptr;
  CString caption;
  if (w) GetWindowText(caption);
  DestroyWindow();
  m_controlWidgets.clear();
  focusReturn.Restore();
  orlix::testhook::RecordModalEnd(orlix::testhook::ModalKind::Dialog, m_nIDTemplate, caption.str(), m_nModalResult,
                                  forced);
  return m_nModalResult;
}

// Only hides the window and asks the loop to stop; DoModal destroys it after the calling handler
// has returned, so that handler may still read the controls. A modeless dialog stays hidden until
// it is destroyed elsewhere.
void CDialog::EndDialog(int nResult) {
  m_nModalResult = nResult;
  m_bEnded = TRUE;
  if (m_pModalLoop) {
    if (QWidget* w = GetWidget()) w->hide();
    m_pModalLoop->exit();
  } else if (QWidget* w = GetWidget()) {
    w->hide();
  }
}

BOOL CDialog::OnInitDialog() {
  // Members must hold their start values by now; later changes need another UpdateData(FALSE) to
  // show.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed check has already told the user and moved the focus, so the dialog just stays open.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Sends the command a click on Cancel would send, so a handler for IDCANCEL sees these ways out
// too. A disabled Cancel button blocks Escape and the close box; a dialog without one can still be
// cancelled.
void CDialog::OnEscapeOrClose() {
  CWnd* cancel = GetDlgItem(IDCANCEL);
  if (cancel && cancel->GetWidget() && !cancel->GetWidget()->isEnabled()) return;
  SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel ? cancel->m_hWnd : nullptr));
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl && pWndCtrl->GetWidget()) orlix::fw::FocusControl(pWndCtrl->GetWidget());
}

void CDialog::NextDlgCtrl() const {
  if (QWidget* f = QApplication::focusWidget()) orlix::fw::FocusControl(f->nextInFocusChain());
}

void CDialog::PrevDlgCtrl() const {
  if (QWidget* f = QApplication::focusWidget()) orlix::fw::FocusControl(f->previousInFocusChain());
}

void CDialog::SetDefID(UINT nID) {
  if (m_nDefID) {
    if (CWnd* old = GetDlgItem(static_cast<int>(m_nDefID))) {
      if (auto* b = qobject_cast<QPushButton*>(old->GetWidget())) b->setDefault(false);
    }
  }
  m_nDefID = nID;
  if (CWnd* now = GetDlgItem(static_cast<int>(nID))) {
    if (auto* b = qobject_cast<QPushButton*>(now->GetWidget())) b->setDefault(true);
  }
}

DWORD CDialog::GetDefID() const { return m_nDefID ? m_nDefID : IDOK; }

void CDialog::MapDialogRect(LPRECT lpRect) const {
  const DialogTemplate* tmpl = AfxFindDialog(m_nIDTemplate);
  const DialogUnits du = tmpl ? AfxDialogUnits(*tmpl) : DialogUnits{6, 13};
  lpRect->left = du.ToPixelsX(lpRect->left);
  lpRect->right = du.ToPixelsX(lpRect->right);
  lpRect->top = du.ToPixelsY(lpRect->top);
  lpRect->bottom = du.ToPixelsY(lpRect->bottom);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) { return CWnd::OnCommand(wParam, lParam); }

// A command goes to the dialog, then its parent, then the application, until one handles it.
// Control notifications, id 0 and ids from 0xF000 up stop at the dialog.
BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Plain commands a dialog does not handle go on to its parent and the application.
  if ((nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) || nID == 0 || nID >= 0xF000) return FALSE;
  if (CWnd* parent = GetParent(); parent && parent != this) {
    if (parent->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  }
  if (CWinApp* app = AfxGetApp()) {
    if (app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  }
  return FALSE;
}

CWnd* AfxGetModalWindow() { return modalStack().empty() ? nullptr : modalStack().back(); }

void orlix::fw::PushModalWindow(CWnd* w) { modalStack().push_back(w); }
void orlix::fw::PopModalWindow(CWnd* w) {
  modalStack().erase(std::remove(modalStack().begin(), modalStack().end(), w), modalStack().end());
}
