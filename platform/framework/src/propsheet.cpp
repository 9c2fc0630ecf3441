/*
 * Runs a tabbed property sheet or a wizard as a modal Qt dialog and turns keys, clicks and
 * messages into calls on its pages. Clicks and key presses end up in OnButton, which asks the
 * active page for permission, applies or resets pages, moves between them, or ends the dialog.
 * DoModal builds the window, shows the start page, spins a nested event loop until EndDialog, then
 * tears the widgets down so the same sheet can run again. A page's window is created the first
 * time ShowPage reaches it, and m_shown remembers which pages that happened to. Pages belong to
 * the caller; sheet and page hold plain pointers to one another, which both destructors clear.
 */
#include "framework/propsheet.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "dialog_internal.h"
#include "framework/app.h"
#include "framework/test_hook.h"

namespace {

// Help is offered when the main window or the application handles ID_HELP.
bool HelpEnabled() {
  CWinApp* app = AfxGetApp();
  if (!app) return false;
  int info = 0;  // any non-null pointer asks "is there a handler?"
  if (CWnd* main = AfxGetMainWnd(); main && main->OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, &info)) return true;
  return app->OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, &info) != FALSE;
}

// Both tables are indexed by the PSBTN_ values, so an entry's position matters: reordering one of
// them would give a button the wrong text or command id. The ampersands mark the keyboard
// mnemonics that Qt underlines.
const char* const kButtonText[7] = {"< &Back", "&Next >", "Finish", "OK", "&Apply", "Cancel", "&Help"};
const UINT kButtonId[7] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};

}  // namespace

// The sheet's Qt window: keys and the close box become the sheet's buttons.
class CSheetWidget : public QDialog {
 public:
  CSheetWidget(std::function<void(int)> press, std::function<bool()> wizard, QWidget* parent)
      : QDialog(parent), m_press(std::move(press)), m_wizard(std::move(wizard)) {}

 protected:
  // Enter clicks the focused push button if there is one; otherwise it acts as Next in a wizard
  // and as OK in a tabbed sheet. Combinations with Ctrl or Alt go to QDialog untouched, so they do
  // not trigger these actions.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return QDialog::keyPressEvent(e);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled()) {
        b->click();
      } else if (m_wizard()) {
        m_press(PSBTN_NEXT);  // falls back to Finish when Next is hidden
      } else {
        m_press(PSBTN_OK);
      }
      return;
    }
    if (e->key() == Qt::Key_Escape) {
      m_press(PSBTN_CANCEL);
      return;
    }
    QDialog::keyPressEvent(e);
  }
  // The close is refused here and replaced by a Cancel press, because the active page may veto it
  // in OnQueryCancel. When Cancel goes through, EndDialog hides the window itself.
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    m_press(PSBTN_CANCEL);
  }
  // QDialog's own reject and accept would hide the window while DoModal's loop went on running.
  // Rejecting therefore goes through Cancel, and accepting does nothing.
  void reject() override { m_press(PSBTN_CANCEL); }
  void accept() override {}

 private:
  std::function<void(int)> m_press;
  std::function<bool()> m_wizard;
};

// Tab clicks ask the sheet first; the tab bar never switches by itself.
class CSheetTabFilter : public QObject {
 public:
  // The tab bar is the filter's parent, so the filter is deleted along with it.
  CSheetTabFilter(QTabBar* bar, std::function<void(int)> change) : QObject(bar), m_bar(bar), m_change(std::move(change)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::LeftButton) {
        // tabAt gives -1 beside the tabs, and such a click is dropped.
        const int index = m_bar->tabAt(me->position().toPoint());
        if (index >= 0) m_change(index);
      }
      // Swallowing the press keeps QTabBar from switching at once. If the active page refuses to
      // leave, the bar still shows the right tab, since ShowPage sets the current tab after the
      // new page has agreed.
      return true;
    }
    // The wheel and the arrow keys would also switch tabs without asking the page.
    if (e->type() == QEvent::Wheel || e->type() == QEvent::KeyPress) return true;
    return false;
  }

 private:
  QTabBar* m_bar;
  std::function<void(int)> m_change;
};

// --- CPropertyPage ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage() = default;

// With a zero caption id the title stays empty, and BuildWindow falls back to pszTitle and then to
// the template's caption. Whether help exists is asked here once, so the application and its main
// window should be set up before pages are constructed if they are to offer Help.
CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate), m_nIDCaption(nIDCaption) {
  if (nIDCaption) {
    m_strCaption.LoadString(nIDCaption);
    m_psp.dwFlags |= PSP_USETITLE;
  }
  if (HelpEnabled()) m_psp.dwFlags |= PSP_HASHELP;
}

// Without this the sheet would keep a dangling pointer in m_pages.
CPropertyPage::~CPropertyPage() {
  if (m_pSheet) m_pSheet->RemovePage(this);
}

// ShowPage sets the flag just before OnInitDialog, so the first activation skips the refresh.
// Later activations copy the members back into the controls, which picks up changes other pages
// made meanwhile. Returning FALSE in an override makes ShowPage fail.
BOOL CPropertyPage::OnSetActive() {
  if (m_bFirstSetActive) m_bFirstSetActive = FALSE;
  else UpdateData(FALSE);
  return TRUE;
}

// Copies the controls into the members and validates them. A FALSE result keeps the user on this
// page: ChangePage, ApplyAll and the Back and Next buttons stop on it.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

// Called for visited pages on OK and Apply. An override that returns FALSE stops ApplyAll and
// keeps the sheet open; one that has nothing to refuse can override OnOK instead.
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
// On Cancel the active page alone is asked, while OnReset afterwards reaches every visited page.
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
// For Back and Next, 0 means the neighbouring page, -1 means stay, and another value is the
// template id of the page to go to.
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

// The sheet recomputes its Apply button from all pages, so clearing one page's flag leaves Apply
// enabled while another page is still modified.
void CPropertyPage::SetModified(BOOL bChanged) {
  m_bModified = bChanged ? TRUE : FALSE;
  if (m_pSheet) m_pSheet->PageModifiedChanged();
}

// --- CPropertySheet -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

CPropertySheet::CPropertySheet() { CommonConstruct(nullptr, 0); }

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  m_strCaption.LoadString(nIDCaption);
  CommonConstruct(pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(const char* pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption) {
  CommonConstruct(pParentWnd, iSelectPage);
}

// The start page is stored unchecked because no pages have been added yet; DoModal replaces an
// index out of range with 0.
void CPropertySheet::CommonConstruct(CWnd* pParentWnd, UINT iSelectPage) {
  m_pParentWnd = pParentWnd;
  m_psh.nStartPage = iSelectPage;
}

CPropertySheet::~CPropertySheet() {
  if (m_pModalLoop) m_pModalLoop->exit();
  // Pages may outlive the sheet, so they are detached and not deleted. Clearing m_pSheet stops
  // their destructors and SetModified from calling into a sheet that is gone.
  for (CPropertyPage* p : m_pages) {
    if (p->GetWidget()) p->DestroyWindow();
    p->m_pSheet = nullptr;
  }
  if (GetWidget()) DestroyWindow();
}

// m_shown runs parallel to m_pages, and an index must mean the same page in both. Null is ignored,
// and the page is not owned.
void CPropertySheet::AddPage(CPropertyPage* pPage) {
  if (!pPage) return;
  pPage->m_pSheet = this;
  m_pages.push_back(pPage);
  m_shown.push_back(FALSE);
}

// An unknown page gives index -1, which the other overload ignores.
void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

// Pages, shown flags and tabs are erased at the same index to stay aligned. The active index
// follows its page: with page 3 active, removing page 1 makes it 2, and removing page 3 leaves -1,
// no active page. The page object itself survives.
void CPropertySheet::RemovePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return;
  CPropertyPage* p = m_pages[nPage];
  if (p->GetWidget()) p->DestroyWindow();
  p->m_pSheet = nullptr;
  m_pages.erase(m_pages.begin() + nPage);
  m_shown.erase(m_shown.begin() + nPage);
  if (m_pTabs) m_pTabs->removeTab(nPage);
  if (m_nActive == nPage) m_nActive = -1;
  else if (m_nActive > nPage) --m_nActive;
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && nPage < GetPageCount() ? m_pages[nPage] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const {
  for (int i = 0; i < GetPageCount(); ++i) {
    if (m_pages[i] == pPage) return i;
  }
  return -1;
}

// Until a page has been activated, and again after DoModal returns, this answers with the start
// page.
CPropertyPage* CPropertySheet::GetActivePage() const {
  return m_nActive >= 0 ? GetPage(m_nActive) : GetPage(static_cast<int>(m_psh.nStartPage));
}

int CPropertySheet::GetActiveIndex() const { return m_nActive >= 0 ? m_nActive : static_cast<int>(m_psh.nStartPage); }

// Before the window exists this just chooses the start page for DoModal. Afterwards it is a real
// page change, which the current page can refuse.
BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
  if (!GetWidget()) {
    m_psh.nStartPage = static_cast<UINT>(nPage);
    return TRUE;
  }
  return ChangePage(nPage);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

void CPropertySheet::SetTitle(const char* lpszText, UINT) {
  m_strCaption = lpszText;
  if (QWidget* w = GetWidget()) w->setWindowTitle(m_strCaption.ToQString());
}

// The flags are kept, so a call before the window exists still takes effect once ShowPage updates
// the buttons. They also carry over from page to page until set again, so a page that needs other
// buttons sets them in its OnSetActive.
void CPropertySheet::SetWizardButtons(DWORD dwFlags) {
  m_dwWizButtons = dwFlags;
  UpdateButtons();
}

// Changes the text alone; whether Finish is shown depends on the flags given to SetWizardButtons.
// Text set before the window exists is applied in BuildWindow.
void CPropertySheet::SetFinishText(const char* lpszText) {
  m_strFinishText = lpszText;
  if (m_pButtons[PSBTN_FINISH]) m_pButtons[PSBTN_FINISH]->setText(m_strFinishText.ToQString());
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

// Creates the frame, tabs, empty page area and buttons, but no page windows. It returns FALSE if a
// page's dialog template cannot be found.
BOOL CPropertySheet::BuildWindow() {
  QWidget* parentWidget = m_pParentWnd && m_pParentWnd->GetWidget() ? m_pParentWnd->GetWidget()->window() : nullptr;
  // Without a usable parent the sheet goes over the modal window now open, if there is one.
  if (!parentWidget) {
    if (CWnd* modal = AfxGetModalWindow(); modal && modal->GetWidget()) parentWidget = modal->GetWidget()->window();
  }
  auto* dlg = new CSheetWidget([this](int b) { PressButton(b); }, [this] { return IsWizard() != FALSE; }, parentWidget);
  dlg->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowCloseButtonHint);
  dlg->setWindowTitle(m_strCaption.ToQString());
  // Stored before anything can fail, so DoModal can delete a half-built window.
  m_pDialog = dlg;

  // The page area fits the largest page.
  int width = 0, height = 0;
  // Width and height are taken separately: pages of 200 x 150 and 180 x 190 pixels give an area of
  // 200 x 190. The sheet's own font comes from the first page's template.
  for (CPropertyPage* p : m_pages) {
    const DialogTemplate* t = AfxFindDialog(p->GetTemplateID());
    if (!t) return FALSE;
    const DialogUnits du = AfxDialogUnits(*t);
    width = std::max(width, du.ToPixelsX(t->cx));
    height = std::max(height, du.ToPixelsY(t->cy));
    if (p == m_pages.front()) dlg->setFont(orlix::fw::DialogFont(*t));
  }

  auto* layout = new QVBoxLayout(dlg);
  // The window takes its size from its contents and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  m_pTabs = nullptr;
  // A wizard has no tabs, so m_pTabs stays null and later code tests it before use.
  if (!IsWizard()) {
    m_pTabs = new QTabBar(dlg);
    m_pTabs->setFocusPolicy(Qt::NoFocus);
    m_pTabs->setDrawBase(false);
    for (CPropertyPage* p : m_pages) {
      CString title = p->m_strCaption;
      if (title.IsEmpty() && p->m_psp.pszTitle) title = p->m_psp.pszTitle;
      if (title.IsEmpty()) {
        const DialogTemplate* t = AfxFindDialog(p->GetTemplateID());
        title = t && t->caption ? t->caption : "";
      }
      m_pTabs->addTab(title.ToQString());
    }
    m_pTabs->installEventFilter(new CSheetTabFilter(m_pTabs, [this](int i) { ChangePage(i); }));
    layout->addWidget(m_pTabs);
  }
  m_pStack = new QStackedWidget(dlg);
  m_pStack->setFixedSize(width, height);
  layout->addWidget(m_pStack);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  // One page with help is enough to create the button; UpdateButtons then enables it according to
  // the active page.
  const bool help = (m_psh.dwFlags & PSH_HASHELP) ||
                    std::any_of(m_pages.begin(), m_pages.end(), [](CPropertyPage* p) { return p->m_psp.dwFlags & PSP_HASHELP; });
  const std::vector<int> order = IsWizard() ? std::vector<int>{PSBTN_BACK, PSBTN_NEXT, PSBTN_FINISH, PSBTN_CANCEL, PSBTN_HELP}
                                            : std::vector<int>{PSBTN_OK, PSBTN_CANCEL, PSBTN_APPLYNOW, PSBTN_HELP};
  // A null entry means that this sheet has no such button, which the queries and UpdateButtons
  // rely on.
  for (QPushButton*& b : m_pButtons) b = nullptr;
  for (int id : order) {
    if (id == PSBTN_HELP && !help) continue;
    if (id == PSBTN_APPLYNOW && (m_psh.dwFlags & PSH_NOAPPLYNOW)) continue;
    auto* b = new QPushButton(QString::fromLatin1(kButtonText[id]), dlg);
    // Push buttons in a QDialog are auto-default unless told otherwise, and the default mark would
    // then wander with the focus.
    b->setAutoDefault(false);
    b->setMinimumWidth(75);
    b->setProperty("orlix_sheet_button", kButtonId[id]);
    // Using dlg as the context ends the connection along with the window.
    QObject::connect(b, &QPushButton::clicked, dlg, [this, id] { OnButton(id); });
    row->addWidget(b);
    m_pButtons[id] = b;
  }
  if (IsWizard() && !m_strFinishText.IsEmpty()) m_pButtons[PSBTN_FINISH]->setText(m_strFinishText.ToQString());
  if (m_pButtons[PSBTN_OK]) m_pButtons[PSBTN_OK]->setDefault(true);
  layout->addLayout(row);

  // From here on GetWidget returns the dialog. Being the last step, it lets DoModal tell by
  // GetWidget how far a failed build got.
  return AttachWidget(dlg, m_pParentWnd, 0, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0);
}

// Creates the page's window if needed, asks the page to activate, and only then switches the
// stack, tab and buttons. On failure m_nActive still names the former page, so callers can show
// that one again. It does not call OnKillActive on the page being left; callers do that first.
BOOL CPropertySheet::ShowPage(int nPage) {
  CPropertyPage* page = GetPage(nPage);
  if (!page || !m_pStack) return FALSE;
  if (!m_shown[nPage] || !page->GetWidget()) {
    page->m_bFirstSetActive = TRUE;
    // The stack holds a plain widget with the page's window inside it, which is why switching
    // below goes through the page's parentWidget.
    auto* holder = new QWidget(m_pStack);
    m_pStack->addWidget(holder);
    if (!page->CreateDialogWindow(holder, this, true)) {
      delete holder;
      return FALSE;
    }
    page->GetWidget()->move(0, 0);
    page->GetWidget()->show();
    m_shown[nPage] = TRUE;
    const int previous = m_nActive;
    // Restored below because the page has not yet agreed to be active: if OnSetActive refuses, the
    // former index must stand.
    m_nActive = nPage;  // the page may already ask for its sheet's state while it initialises
    page->OnInitDialog();
    m_nActive = previous;
  }
  if (!page->OnSetActive()) return FALSE;
  m_pStack->setCurrentWidget(page->GetWidget()->parentWidget());
  m_nActive = nPage;
  if (m_pTabs) {
    // Moves the tab mark without emitting the bar's change signals.
    QSignalBlocker block(m_pTabs);
    m_pTabs->setCurrentIndex(nPage);
  }
  UpdateButtons();
  page->FocusFirstTabStop();  // as a dialog's first tab stop would
  return TRUE;
}

// The current page may refuse to go, and the new one may refuse to come. In the second case the
// former page has already had OnKillActive, so it is activated again through ShowPage, including
// its OnSetActive.
BOOL CPropertySheet::ChangePage(int nPage) {
  if (nPage == m_nActive) return TRUE;
  if (CPropertyPage* current = GetPage(m_nActive); current && !current->OnKillActive()) return FALSE;
  const int previous = m_nActive;
  if (ShowPage(nPage)) return TRUE;
  if (previous >= 0) ShowPage(previous);
  return FALSE;
}

// The active page's controls are read first, so OnApply sees current members. Unvisited pages have
// no controls and are skipped: with pages 0 and 2 visited out of three, those two get OnApply. If
// page 2 refuses, page 0 has already applied, and the modified flags stay set so Apply can be
// tried again.
BOOL CPropertySheet::ApplyAll() {
  if (CPropertyPage* current = GetPage(m_nActive); current && !current->OnKillActive()) return FALSE;
  for (int i = 0; i < GetPageCount(); ++i) {
    if (!m_shown[i]) continue;
    if (!m_pages[i]->OnApply()) return FALSE;
  }
  for (CPropertyPage* p : m_pages) p->m_bModified = FALSE;
  UpdateButtons();
  return TRUE;
}

// Returns the first page with that template, and leaves *index untouched when there is none.
CPropertyPage* CPropertySheet::FindPageByTemplate(UINT nIDTemplate, int* index) const {
  for (int i = 0; i < GetPageCount(); ++i) {
    if (m_pages[i]->GetTemplateID() == nIDTemplate) {
      if (index) *index = i;
      return m_pages[i];
    }
  }
  return nullptr;
}

// Acts without checking whether the button is shown or enabled; PressButton does that for keys and
// messages, and Qt does it for clicks.
void CPropertySheet::OnButton(int nButton) {
  CPropertyPage* page = GetPage(m_nActive);
  switch (nButton) {
    case PSBTN_OK:
      if (ApplyAll()) EndDialog(IDOK);
      break;
    case PSBTN_APPLYNOW:
      ApplyAll();
      break;
    case PSBTN_CANCEL:
      if (page && !page->OnQueryCancel()) break;
      for (int i = 0; i < GetPageCount(); ++i) {
        if (m_shown[i]) m_pages[i]->OnReset();
      }
      EndDialog(IDCANCEL);
      break;
    case PSBTN_HELP:
      // The active page gets the Help command; unhandled, it goes on to the sheet.
      if (page) page->SendMessage(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
      else OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, nullptr);
      break;
    case PSBTN_BACK:
    case PSBTN_NEXT: {
      // The page's data must be read and accepted before it decides where to go.
      if (!page || !page->OnKillActive()) break;
      const LRESULT r = nButton == PSBTN_NEXT ? page->OnWizardNext() : page->OnWizardBack();
      if (r == -1) break;
      // From page 1, Next with result 0 gives 2, and with result 105 the index of the page built
      // from template 105. Back on page 0 gives -1 and is stopped by the range check below.
      int target = m_nActive + (nButton == PSBTN_NEXT ? 1 : -1);
      if (r != 0 && !FindPageByTemplate(static_cast<UINT>(r), &target)) break;
      if (target < 0 || target >= GetPageCount()) break;
      // A failed ShowPage has left m_nActive alone, so this returns to the page the user came
      // from.
      if (!ShowPage(target)) ShowPage(m_nActive);
      break;
    }
    case PSBTN_FINISH:
      if (page && !page->OnWizardFinish()) break;
      // DoModal returns ID_WIZFINISH for a finished wizard, not IDOK, and callers must test for
      // that.
      EndDialog(ID_WIZFINISH);
      break;
    default:
      break;
  }
}

// A press from the keyboard or a message obeys the same limits as a mouse click: a missing, hidden
// or disabled button gives FALSE and nothing happens.
BOOL CPropertySheet::PressButton(int nButton) {
  if (nButton < 0 || nButton > PSBTN_HELP) return FALSE;
  // In a wizard, Next stands for Finish while Finish is the one shown.
  if (nButton == PSBTN_NEXT && IsWizard() && !IsButtonVisible(PSBTN_NEXT)) nButton = PSBTN_FINISH;
  if (!IsButtonVisible(nButton) || !IsButtonEnabled(nButton)) return FALSE;
  OnButton(nButton);
  return TRUE;
}

BOOL CPropertySheet::IsButtonEnabled(int nButton) const {
  if (nButton < 0 || nButton > PSBTN_HELP || !m_pButtons[nButton]) return FALSE;
  return m_pButtons[nButton]->isEnabled();
}

BOOL CPropertySheet::IsButtonVisible(int nButton) const {
  if (nButton < 0 || nButton > PSBTN_HELP || !m_pButtons[nButton]) return FALSE;
  // isHidden tells the button's own state; isVisible would also be false while the whole window is
  // not shown.
  return !m_pButtons[nButton]->isHidden();
}

void CPropertySheet::PageModifiedChanged() { UpdateButtons(); }

// Does nothing without a window, so setters may call it at any time.
void CPropertySheet::UpdateButtons() {
  if (!m_pDialog) return;
  if (IsWizard()) {
    // Next and Finish take turns in the row. PSWIZB_BACK with PSWIZB_FINISH enables Back, hides
    // Next and shows an enabled default Finish; PSWIZB_DISABLEDFINISH shows Finish greyed.
    const bool finish = m_dwWizButtons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
    if (m_pButtons[PSBTN_BACK]) m_pButtons[PSBTN_BACK]->setEnabled(m_dwWizButtons & PSWIZB_BACK);
    if (m_pButtons[PSBTN_NEXT]) {
      m_pButtons[PSBTN_NEXT]->setVisible(!finish);
      m_pButtons[PSBTN_NEXT]->setEnabled(m_dwWizButtons & PSWIZB_NEXT);
      m_pButtons[PSBTN_NEXT]->setDefault(!finish);
    }
    if (m_pButtons[PSBTN_FINISH]) {
      m_pButtons[PSBTN_FINISH]->setVisible(finish);
      m_pButtons[PSBTN_FINISH]->setEnabled(m_dwWizButtons & PSWIZB_FINISH);
      m_pButtons[PSBTN_FINISH]->setDefault(finish);
    }
  } else if (m_pButtons[PSBTN_APPLYNOW]) {
    const bool modified = std::any_of(m_pages.begin(), m_pages.end(), [](CPropertyPage* p) { return p->IsModified(); });
    m_pButtons[PSBTN_APPLYNOW]->setEnabled(modified);
  }
  if (m_pButtons[PSBTN_HELP]) {
    CPropertyPage* page = GetPage(m_nActive);
    m_pButtons[PSBTN_HELP]->setEnabled((m_psh.dwFlags & PSH_HASHELP) || (page && (page->m_psp.dwFlags & PSP_HASHELP)));
  }
}

// Returns the id given to EndDialog, or -1 if there are no pages, the window cannot be built or
// the start page does not open.
int CPropertySheet::DoModal() {
  if (m_pages.empty()) return -1;
  if (HelpEnabled()) m_psh.dwFlags |= PSH_HASHELP;
  // A sheet can be run more than once, so what the last run left is reset before the new window is
  // built.
  std::fill(m_shown.begin(), m_shown.end(), FALSE);
  for (CPropertyPage* p : m_pages) p->m_bModified = FALSE;
  m_nActive = -1;
  m_nModalResult = 0;
  m_bEnded = FALSE;
  orlix::fw::ModalFocusReturn focusReturn(m_pParentWnd && m_pParentWnd->GetWidget() ? m_pParentWnd->GetWidget() : nullptr);
  if (!BuildWindow()) {
    // A missing template fails before AttachWidget, when GetWidget is still null and the Qt dialog
    // has to be deleted directly.
    if (GetWidget()) DestroyWindow();
    else delete m_pDialog;
    m_pDialog = nullptr;
    return -1;
  }
  QPointer<QWidget> w = GetWidget();
  w->setWindowModality(Qt::ApplicationModal);
  OnInitDialog();
  int start = static_cast<int>(m_psh.nStartPage);
  if (start < 0 || start >= GetPageCount()) start = 0;
  int result = -1;
  bool forced = false;
  if (ShowPage(start)) {
    UpdateButtons();
    QEventLoop loop;
    m_pModalLoop = &loop;
    orlix::fw::PushModalWindow(this);
    w->show();
    w->raise();
    w->activateWindow();
    QTimer::singleShot(0, w, [this, &forced] {
      orlix::testhook::ModalRun run{orlix::testhook::ModalKind::PropertySheet, 0, this,
                                    [this](int r) { EndDialog(r); }, [this] { return !m_bEnded; }};
      orlix::testhook::DriveModal(run, &forced);
    });
    // The start page may have called EndDialog already. Exiting a loop that is not yet running has
    // no effect, so without this check exec would wait for an end that has passed.
    if (!m_bEnded) loop.exec(QEventLoop::DialogExec);
    orlix::fw::PopModalWindow(this);
    m_pModalLoop = nullptr;
    result = m_nModalResult;
  }
  const CString caption = m_strCaption;
  // Page windows go before the sheet's, which contains them. The page objects stay and keep their
  // data for the caller to read.
  for (CPropertyPage* p : m_pages) {
    if (p->GetWidget()) p->DestroyWindow();
    p->m_controlWidgets.clear();
  }
  DestroyWindow();
  // These point into the window just destroyed. With them null and m_nActive at -1, later calls
  // behave as they do before a first run.
  m_pDialog = nullptr;
  m_pTabs = nullptr;
  m_pStack = nullptr;
  for (QPushButton*& b : m_pButtons) b = nullptr;
  m_nActive = -1;
  focusReturn.Restore();
  orlix::testhook::RecordModalEnd(orlix::testhook::ModalKind::PropertySheet, 0, caption.str(), result, forced);
  return result;
}

// Hides the window and stops the loop; DoModal does the destroying, so handlers still on the stack
// keep their widgets. The result and flag are set first because DoModal reads them even if the
// loop never started.
void CPropertySheet::EndDialog(int nEndID) {
  m_nModalResult = nEndID;
  m_bEnded = TRUE;
  if (m_pModalLoop) {
    if (QWidget* w = GetWidget()) w->hide();
    m_pModalLoop->exit();
  }
}

// Commands and their update queries that the sheet does not handle go on to the application. Other
// notifications, id 0 and ids from 0xF000 up stop here.
BOOL CPropertySheet::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if ((nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) || nID == 0 || nID >= 0xF000) return FALSE;
  if (CWinApp* app = AfxGetApp()) return app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  return FALSE;
}

// Lets code written for the Win32 property sheet messages drive this sheet through the same
// methods.
LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case PSM_SETWIZBUTTONS: SetWizardButtons(static_cast<DWORD>(lParam)); return 0;
    case PSM_PRESSBUTTON: return PressButton(static_cast<int>(wParam));
    case PSM_SETCURSEL: return SetActivePage(static_cast<int>(wParam));
    case PSM_SETTITLE: SetTitle(reinterpret_cast<const char*>(lParam)); return 0;
    case PSM_CHANGED:
    case PSM_UNCHANGED:
      // A handle that does not belong to a property page makes the cast give null, and the message
      // is ignored.
      if (CPropertyPage* p = dynamic_cast<CPropertyPage*>(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))
        p->SetModified(message == PSM_CHANGED);
      return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}
