// Dialogs from templates: controls, modal runs in a nested loop, data exchange
// and validation, keys, the masked edit control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "framework/app.h"
#include "framework/dialog.h"
#include "framework/filedialog.h"
#include "framework/maskededit.h"
#include "framework/msgbox.h"
#include "framework/test_hook.h"
#include "support/test_application.h"

namespace th = orlix::testhook;

namespace {

constexpr UINT IDD_FORM = 300;
constexpr UINT IDC_NAME = 1001, IDC_COUNT = 1002, IDC_SIZE = 1003, IDC_CHECK = 1004;
// The ids inside each radio group are consecutive, because CheckRadioButton and
// GetCheckedRadioButton take the first and last id of a range.
constexpr UINT IDC_R1 = 1010, IDC_R2 = 1011, IDC_R3 = 1012, IDC_S1 = 1020, IDC_S2 = 1021;
constexpr UINT IDC_SECRET = 1030, IDC_HIDDEN = 1031, IDC_TIME = 1040, IDC_HELPBTN = 9;
constexpr UINT IDS_TITLE = 57344;

// The table is a local static: built on the first call and the same object for every later test,
// so it outlives each registration. In the template, WS_GROUP opens a radio group and the next
// WS_GROUP ends it. That is why IDC_SECRET carries the style although it is an edit: it closes the
// group of IDC_S1.
const ResourceTable& TestResources() {
  static const ResourceTable table{
      "dialog test",
      {{IDS_TITLE, "Orlix Test"}},
      {},
      {},
      {},
      {DialogTemplate{IDD_FORM,
                      "Form",
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                      0, 0, 186, 120, "MS Sans Serif", 8,
                      {
                          {WC_EDIT, "", IDC_NAME, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 7, 114, 14},
                          {WC_EDIT, "", IDC_COUNT, WS_TABSTOP | WS_BORDER, 7, 24, 50, 14},
                          {WC_EDIT, "", IDC_SIZE, WS_TABSTOP | WS_BORDER, 60, 24, 50, 14},
                          {WC_BUTTON, "Check", IDC_CHECK, WS_TABSTOP | BS_AUTOCHECKBOX, 7, 41, 50, 10},
                          {WC_BUTTON, "One", IDC_R1, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 7, 54, 40, 10},
                          {WC_BUTTON, "Two", IDC_R2, BS_AUTORADIOBUTTON, 50, 54, 40, 10},
                          {WC_BUTTON, "Three", IDC_R3, BS_AUTORADIOBUTTON, 93, 54, 40, 10},
                          {WC_BUTTON, "A", IDC_S1, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 7, 66, 40, 10},
                          {WC_BUTTON, "B", IDC_S2, BS_AUTORADIOBUTTON, 50, 66, 40, 10},
                          {WC_EDIT, "", IDC_SECRET, WS_TABSTOP | WS_GROUP | ES_PASSWORD, 7, 80, 50, 14},
                          {WC_BUTTON, "Hidden", IDC_HIDDEN, BS_AUTOCHECKBOX, 60, 80, 40, 10, 0, true},
                          {WC_MASKEDEDIT, "##:##", IDC_TIME, WS_TABSTOP, 110, 80, 44, 14},
                          {WC_BUTTON, "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 129, 7, 50, 14},
                          {WC_BUTTON, "Cancel", IDCANCEL, WS_TABSTOP, 129, 24, 50, 14},
                          {WC_BUTTON, "Help", IDC_HELPBTN, WS_TABSTOP, 129, 41, 50, 14},
                      }}},
  };
  return table;
}

class CFormDlg : public CDialog {
 public:
  CFormDlg() : CDialog(IDD_FORM) {}
  CString m_strName = "start";
  // Deliberately below the 5 to 25 range checked in DoDataExchange. Showing it works, since the
  // range counts only when reading back, but pressing OK with it untouched fails. Tests that need
  // OK or UpdateData(TRUE) to succeed must set or type another count first.
  int m_nCount = 3;
  UINT m_nSize = 10;
  int m_bCheck = 0;
  // Zero-based index of the checked button within its group, with -1 for none: 0 is IDC_R1, 2 is
  // IDC_R3. Likewise m_nOther at 1 means IDC_S2.
  int m_nRadio = -1;
  int m_nOther = 1;
  CString m_strSecret;
  CMSMask m_time;
  int m_nChanges = 0;
  int m_nHelp = 0;

  // Runs in both directions: members to controls for UpdateData(FALSE), controls to members for
  // UpdateData(TRUE). The order matters, because a failed field ends the exchange: with count "4"
  // the name has already been read, while the fields after the count are not reached. Each DDV
  // call directly follows the DDX call of its field, so that a failure puts the focus on that
  // field.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 12);
    DDX_Text(pDX, IDC_COUNT, m_nCount);
    DDV_MinMaxInt(pDX, m_nCount, 5, 25);
    DDX_Text(pDX, IDC_SIZE, m_nSize);
    DDX_Check(pDX, IDC_CHECK, m_bCheck);
    // Only the first button of the group is named; the others are found by walking on to the next
    // control with WS_GROUP.
    DDX_Radio(pDX, IDC_R1, m_nRadio);
    DDX_Radio(pDX, IDC_S1, m_nOther);
    DDX_Text(pDX, IDC_SECRET, m_strSecret);
    DDX_Control(pDX, IDC_TIME, m_time);
  }
  void OnNameChange() { ++m_nChanges; }
  void OnHelp() { ++m_nHelp; }
  DECLARE_MESSAGE_MAP()
};

// OK and Cancel have no entry here, so their handling, with the validation on OK, comes from
// CDialog.
BEGIN_MESSAGE_MAP(CFormDlg, CDialog)
  ON_EN_CHANGE(IDC_NAME, OnNameChange)
  ON_BN_CLICKED(IDC_HELPBTN, OnHelp)
END_MESSAGE_MAP()

QLineEdit* Edit(CWnd& dlg, UINT id) { return qobject_cast<QLineEdit*>(dlg.GetDlgItem(static_cast<int>(id))->GetWidget()); }
// Check boxes, radio buttons and push buttons all derive from QAbstractButton, so one helper
// serves them all. The id must belong to a button of the dialog.
QAbstractButton* Button(CWnd& dlg, UINT id) {
  return qobject_cast<QAbstractButton*>(dlg.GetDlgItem(static_cast<int>(id))->GetWidget());
}
// Types as a user does: replaces the text and notifies.
void Type(CWnd& dlg, UINT id, const char* text) {
  QLineEdit* e = Edit(dlg, id);
  // insert() replaces the selection, so selecting everything first makes the new text the whole
  // content instead of adding to the old.
  e->selectAll();
  e->insert(QString::fromLatin1(text));
}
void Press(CWnd& dlg, UINT id) { Button(dlg, id)->click(); }

// The application is started once for the suite, since Qt allows one per process. Resources and
// hook records are reset before each test, which lets the tests check absolute counts and indexes
// such as Modals()[0].
class DialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartTestApplication("dialog_test"); }
  void SetUp() override {
    AfxResetResources();
    AfxRegisterResources(TestResources());
    th::Reset();
  }
};

TEST_F(DialogTest, BuildsControlsFromTheTemplate) {
  CFormDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_FORM));
  EXPECT_EQ(dlg.GetDefID(), IDOK);
  CString caption;
  dlg.GetWindowText(caption);
  EXPECT_EQ(caption, "Form");
  CWnd* ok = dlg.GetDlgItem(IDOK);
  ASSERT_NE(ok, nullptr);
  CString text;
  ok->GetWindowText(text);
  EXPECT_EQ(text, "OK");
  // Geometry is the template's, in pixels of the dialog's base units.
  CRect expected(129, 7, 129 + 50, 7 + 14);
  // Converts the rectangle in place from dialog units to pixels. It holds edges, not sizes, hence
  // 129 + 50 = 179 on the right and 7 + 14 = 21 at the bottom; the expected width is the
  // difference of the converted edges.
  dlg.MapDialogRect(&expected);
  const QRect g = ok->GetWidget()->geometry();
  EXPECT_EQ(g.x(), expected.left);
  EXPECT_EQ(g.y(), expected.top);
  EXPECT_EQ(g.width(), expected.Width());
  EXPECT_EQ(g.height(), expected.Height());
  EXPECT_EQ(Edit(dlg, IDC_SECRET)->echoMode(), QLineEdit::Password);
  // isHidden() rather than isVisible(): the dialog itself has not been shown here, and a child of
  // an unshown window is never visible, whatever its own state.
  EXPECT_TRUE(dlg.GetDlgItem(IDC_HIDDEN)->GetWidget()->isHidden());
  EXPECT_FALSE(dlg.GetDlgItem(IDC_NAME)->GetWidget()->isHidden());
  // OnInitDialog put the members into the controls.
  EXPECT_EQ(Edit(dlg, IDC_NAME)->text(), QStringLiteral("start"));
  EXPECT_EQ(Edit(dlg, IDC_COUNT)->text(), QStringLiteral("3"));
  EXPECT_EQ(Edit(dlg, IDC_NAME)->maxLength(), 12);
  dlg.DestroyWindow();
}

TEST_F(DialogTest, ModalRunKeepsTimersAndPostedMessagesGoing) {
  struct Target : IWindowTarget {
    int ticks = 0, posted = 0;
    LRESULT HandleWindowMessage(UINT m, WPARAM, LPARAM) override {
      if (m == WM_TIMER) ++ticks;
      if (m == WM_USER + 17) ++posted;
      return 0;
    }
  } target;
  HWND h = RegisterWindowTarget(&target);
  ::SetTimer(h, 7, 5, nullptr);
  // The handler is queued before DoModal, which does not return until the run ends. Its captures
  // by reference stay valid because h and target live in the enclosing test.
  th::QueueModal([&](CWnd& w) {
    ::PostMessage(h, WM_USER + 17, 0, 0);
    // Limits the wait to five seconds, so a timer or message that never arrives fails the
    // expectations below instead of hanging the test.
    QElapsedTimer t;
    t.start();
    while ((target.ticks < 2 || target.posted < 1) && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    Press(w, IDOK);
  });
  CFormDlg dlg;
  // Within 5 to 25, so that the OK pressed by the handler passes validation and ends the run.
  dlg.m_nCount = 7;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // At least two ticks show that the timer repeats; more may come in before the loop ends. The
  // message was posted once and must arrive exactly once.
  EXPECT_GE(target.ticks, 2);
  EXPECT_EQ(target.posted, 1);
  ::KillTimer(h, 7);
  // The target is a local object, so its handle is withdrawn before it goes. This comes ahead of
  // the ASSERT below, which would leave the function early on failure.
  UnregisterWindowTarget(h);
  ASSERT_EQ(th::Modals().size(), 1u);
  EXPECT_EQ(th::Modals()[0].templateId, IDD_FORM);
  EXPECT_EQ(th::Modals()[0].caption, "Form");
  EXPECT_EQ(th::Modals()[0].result, IDOK);
  EXPECT_FALSE(th::Modals()[0].forced);
  EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);  // the window is gone after the run
}

// Three endings are told apart: nothing queued gives a plain cancel, a handler that returns with
// the dialog still open gives a cancel marked as forced, and a queued result is returned as it is.
TEST_F(DialogTest, UnansweredModalEndsWithCancelAndIsRecorded) {
  CFormDlg a;
  EXPECT_EQ(a.DoModal(), IDCANCEL);
  th::QueueModal([](CWnd&) {});  // a handler that leaves the dialog open
  CFormDlg b;
  EXPECT_EQ(b.DoModal(), IDCANCEL);
  // The result is IDOK although m_nCount is still 3, so a queued result does not pass through the
  // range check.
  th::QueueModalResult(IDOK);
  CFormDlg c;
  EXPECT_EQ(c.DoModal(), IDOK);
  ASSERT_EQ(th::Modals().size(), 3u);
  EXPECT_FALSE(th::Modals()[0].forced);
  EXPECT_TRUE(th::Modals()[1].forced);
  EXPECT_EQ(th::Modals()[2].result, IDOK);
}

TEST_F(DialogTest, NumberFieldsAcceptOnlyWholeNumbers) {
  struct Case {
    const char* count;
    const char* size;
    bool ok;
    const char* message;
  };
  // Only one field is wrong in each failing row, so the message shows which check stopped the
  // exchange. The limits are tried from both sides: 4294967295 is the largest 32-bit unsigned
  // value and passes, one more fails; 99999999999 does not fit an int and so gets the integer
  // message, not the range message.
  const Case cases[] = {
      {"12", "4", true, nullptr},
      {" 7 ", "0", true, nullptr},
      {"+9", "4294967295", true, nullptr},
      {"", "1", false, "Please enter an integer."},
      {"12a", "1", false, "Please enter an integer."},
      {"1 2", "1", false, "Please enter an integer."},
      {"99999999999", "1", false, "Please enter an integer."},
      {"30", "1", false, "Please enter an integer between 5 and 25."},
      {"4", "1", false, "Please enter an integer between 5 and 25."},
      {"10", "-5", false, "Please enter a positive integer."},
      {"10", "4294967296", false, "Please enter a positive integer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.count) + " / " + c.size);
    // The boxes are recorded across dialogs, so each case starts from an empty list to be able to
    // expect exactly one.
    th::ClearMessageBoxes();
    CFormDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FORM));
    dlg.GetWidget()->activateWindow();
    Type(dlg, IDC_NAME, "typed");
    Type(dlg, IDC_COUNT, c.count);
    Type(dlg, IDC_SIZE, c.size);
    EXPECT_EQ(dlg.UpdateData(TRUE), c.ok ? TRUE : FALSE);
    EXPECT_EQ(dlg.m_strName, "typed");  // fields before the failure are read
    if (c.ok) {
      EXPECT_TRUE(th::MessageBoxes().empty());
    } else {
      ASSERT_EQ(th::MessageBoxes().size(), 1u);
      EXPECT_EQ(th::MessageBoxes()[0].text, c.message);
      // The type also holds the button set, so the mask leaves just the icon bits for the
      // comparison.
      EXPECT_EQ(th::MessageBoxes()[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
      // The failing field has the focus with its text selected.
      const UINT failing = std::string(c.message).find("positive") != std::string::npos ? IDC_SIZE : IDC_COUNT;
      QLineEdit* e = Edit(dlg, failing);
      // Asks the dialog's own widget for its focus child, which does not depend on the window
      // being the active one.
      EXPECT_EQ(dlg.GetWidget()->focusWidget(), e);
      EXPECT_EQ(e->selectedText(), e->text());
    }
    dlg.DestroyWindow();
  }
}

TEST_F(DialogTest, OkKeepsTheDialogOpenUntilTheDataIsValid) {
  // The first OK meets 30 and is refused; the second meets 25, which passes because the upper
  // limit is inclusive. The single message box checked below confirms that only the first attempt
  // failed.
  th::QueueModal([](CWnd& w) {
    Type(w, IDC_COUNT, "30");
    Press(w, IDOK);
    EXPECT_TRUE(w.GetWidget()->isVisible());
    Type(w, IDC_COUNT, "25");
    Press(w, IDOK);
  });
  CFormDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nCount, 25);
  ASSERT_EQ(th::MessageBoxes().size(), 1u);
  EXPECT_EQ(th::MessageBoxes()[0].text, "Please enter an integer between 5 and 25.");
}

TEST_F(DialogTest, ChecksAndRadioGroups) {
  CFormDlg dlg;
  // The count is exchanged before the check box and the radio groups. Left at 3, it would stop
  // UpdateData(TRUE) before m_bCheck and m_nRadio were read.
  dlg.m_nCount = 10;
  dlg.m_bCheck = 1;
  dlg.m_nRadio = -1;
  dlg.m_nOther = 1;
  ASSERT_TRUE(dlg.Create(IDD_FORM));
  EXPECT_TRUE(Button(dlg, IDC_CHECK)->isChecked());
  EXPECT_FALSE(Button(dlg, IDC_R1)->isChecked());
  EXPECT_FALSE(Button(dlg, IDC_R2)->isChecked());
  EXPECT_FALSE(Button(dlg, IDC_R3)->isChecked());
  EXPECT_TRUE(Button(dlg, IDC_S2)->isChecked());
  // A click checks one button of its own group only.
  Press(dlg, IDC_R3);
  // Takes the choice over from IDC_R3, so the index read back is 1. The other group was not
  // touched and keeps its 1.
  Press(dlg, IDC_R2);
  Press(dlg, IDC_CHECK);
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.m_nRadio, 1);
  EXPECT_EQ(dlg.m_nOther, 1);
  EXPECT_EQ(dlg.m_bCheck, 0);
  EXPECT_FALSE(Button(dlg, IDC_R3)->isChecked());
  // Index 2 is IDC_R3; showing it must also uncheck IDC_R2, which the click left checked.
  dlg.m_nRadio = 2;
  dlg.UpdateData(FALSE);
  EXPECT_TRUE(Button(dlg, IDC_R3)->isChecked());
  EXPECT_FALSE(Button(dlg, IDC_R2)->isChecked());
  dlg.DestroyWindow();
}

// Template controls have plain window objects; the check helpers must not
// treat them as buttons of another class.
TEST_F(DialogTest, CheckHelpersWorkOnTemplateControls) {
  CFormDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_FORM));
  dlg.CheckDlgButton(IDC_CHECK, BST_CHECKED);
  EXPECT_TRUE(Button(dlg, IDC_CHECK)->isChecked());
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK), UINT(BST_CHECKED));
  dlg.CheckDlgButton(IDC_CHECK, BST_UNCHECKED);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK), UINT(BST_UNCHECKED));
  // Checked before the calls on the first group, to show below that they leave this one alone.
  dlg.CheckDlgButton(IDC_S2, BST_CHECKED);
  dlg.CheckRadioButton(IDC_R1, IDC_R3, IDC_R2);
  EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_R1, IDC_R3), int(IDC_R2));
  dlg.CheckRadioButton(IDC_R1, IDC_R3, IDC_R3);
  EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_R1, IDC_R3), int(IDC_R3));
  EXPECT_FALSE(Button(dlg, IDC_R2)->isChecked());
  EXPECT_TRUE(Button(dlg, IDC_S2)->isChecked());  // another group keeps its choice
  // Not a button, or no control at all: unchecked, and nothing breaks.
  dlg.CheckDlgButton(IDC_NAME, BST_CHECKED);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_NAME), UINT(BST_UNCHECKED));
  EXPECT_EQ(dlg.IsDlgButtonChecked(4242), 0u);
  dlg.SetDlgItemInt(IDC_COUNT, 42);
  // Starts as FALSE, so the expectation below proves that the call reported success itself.
  BOOL ok = FALSE;
  EXPECT_EQ(dlg.GetDlgItemInt(IDC_COUNT, &ok), 42u);
  EXPECT_TRUE(ok);
  dlg.DestroyWindow();
}

TEST_F(DialogTest, TypingNotifiesButShowingTheMembersDoesNot) {
  CFormDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_FORM));
  EXPECT_EQ(dlg.m_nChanges, 0);  // the initial exchange is not an edit
  Type(dlg, IDC_NAME, "x");
  // Replacing "start" with "x" counts as one change, not as a deletion followed by an insertion.
  EXPECT_EQ(dlg.m_nChanges, 1);
  dlg.m_strName = "other";
  dlg.UpdateData(FALSE);
  EXPECT_EQ(dlg.m_nChanges, 1);
  dlg.DestroyWindow();
}

TEST_F(DialogTest, KeysAndButtonsReachTheHandlers) {
  th::QueueModal([](CWnd& w) {
    Press(w, IDC_HELPBTN);
    // The key goes to the dialog's widget, not to a control. sendEvent delivers it before
    // returning, so the event can live on the stack. Escape cancels without validation, and the
    // count of 3 does not matter.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w.GetWidget(), &esc);
  });
  CFormDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_nHelp, 1);

  th::QueueModal([](CWnd& w) {
    // Enter acts as the default button, OK, and is validated like a click, so a count in range has
    // to be typed first.
    Type(w, IDC_COUNT, "6");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w.GetWidget(), &enter);
  });
  CFormDlg again;
  EXPECT_EQ(again.DoModal(), IDOK);
  EXPECT_EQ(again.m_nCount, 6);
}

TEST_F(DialogTest, MaskedEditTextProperty) {
  CFormDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_FORM));
  ASSERT_NE(dlg.m_time.GetSafeHwnd(), nullptr);  // bound by the exchange
  // The mask "##:##" has four places to fill, each shown as an underscore while empty; the colon
  // is fixed and is part of the text.
  EXPECT_EQ(dlg.m_time.GetText(), "__:__");
  dlg.m_time.SetText("09:30");
  EXPECT_EQ(dlg.m_time.GetText(), "09:30");
  // A shorter text replaces the whole value: "1" takes the first place and the other three become
  // empty again, with nothing left of "09:30".
  dlg.m_time.SetText("1");
  EXPECT_EQ(dlg.m_time.GetText(), "1_:__");
  CString v;
  EXPECT_FALSE(dlg.m_time.GetStringProperty(23, v));  // only the Text property exists
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.m_time.GetSafeHwnd(), nullptr);
  EXPECT_EQ(dlg.m_time.GetText(), "");
}

TEST_F(DialogTest, FileDialogTakesTheHookAnswer) {
  // The filter is a row of description and pattern pairs split by "|" and closed by "||". A
  // description that already shows its pattern in parentheses is kept; otherwise the patterns are
  // added, with ";" turned into a space. Pairs are joined with ";;".
  EXPECT_EQ(CFileDialog::QtFilterFor("Sound Files (*.wav)|*.wav||"), "Sound Files (*.wav)");
  EXPECT_EQ(CFileDialog::QtFilterFor("Text|*.txt;*.log|All (*.*)|*.*||"), "Text (*.txt *.log);;All (*.*)");
  th::QueueFileDialogPath("/tmp/alert.wav");
  CFileDialog pick(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Sound Files (*.wav)|*.wav||");
  ASSERT_EQ(pick.DoModal(), IDOK);
  EXPECT_EQ(pick.GetPathName(), "/tmp/alert.wav");
  EXPECT_EQ(pick.GetFileName(), "alert.wav");
  // The one queued path was used up by the first dialog, so this one finds no answer and is
  // cancelled. Both runs are recorded.
  CFileDialog cancelled(TRUE);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  ASSERT_EQ(th::Modals().size(), 2u);
  EXPECT_EQ(th::Modals()[1].kind, th::ModalKind::FileDialog);
}

TEST_F(DialogTest, MissingTemplateFailsCleanly) {
  // Constructing with an unknown template id is allowed; the failure appears only when the window
  // is to be made. DoModal then returns -1, which callers can tell from IDCANCEL.
  CDialog dlg(4242);
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_FALSE(dlg.Create(4242));
}

}  // namespace
