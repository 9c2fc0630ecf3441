// Wizard mode: the buttons the pages ask for, Back/Next/Finish and their refusals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "framework/propsheet.h"
#include "framework/test_hook.h"
#include "support/test_application.h"

namespace th = orlix::testhook;

namespace {

constexpr UINT IDD_STEP1 = 500, IDD_STEP2 = 501, IDD_STEP3 = 502, IDC_FIELD = 1000;

DialogTemplate StepTemplate(UINT id, const char* caption) {
  return DialogTemplate{id, caption, WS_CHILD | WS_CAPTION, 0, 0, 200, 60, "MS Sans Serif", 8,
                        {{WC_EDIT, "", IDC_FIELD, WS_TABSTOP | WS_BORDER, 7, 7, 100, 14}}};
}

const ResourceTable& Resources() {
  static const ResourceTable table{"wizard test", {}, {}, {}, {},
                                   {StepTemplate(IDD_STEP1, "One"), StepTemplate(IDD_STEP2, "Two"),
                                    StepTemplate(IDD_STEP3, "Three")}};
  return table;
}

// A page that the tests steer from outside: m_next and m_finish are its answers to Next and
// Finish, and m_kills counts the calls to OnKillActive.
class CStep : public CPropertyPage {
 public:
  CStep(UINT id, DWORD buttons) : CPropertyPage(id), m_buttons(buttons) {}
  DWORD m_buttons;
  CString m_strField;
  // 0 moves to the following page, -1 stays, and a template id jumps to that page.
  LRESULT m_next = 0;
  BOOL m_finish = TRUE;
  int m_kills = 0;

  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_FIELD, m_strField); }
  BOOL OnSetActive() override {
    // Set at each activation, so it replaces whatever buttons the page before, or a test, had
    // chosen.
    GetSheet()->SetWizardButtons(m_buttons);
    GetParent()->SetWindowText("Server Wizard");
    return CPropertyPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    ++m_kills;
    return CPropertyPage::OnKillActive();
  }
  LRESULT OnWizardNext() override { return m_next; }
  BOOL OnWizardFinish() override {
    // Finish does not pass through OnKillActive, so the edit is read into m_strField here; without
    // this the typed text would not reach it.
    UpdateData(TRUE);
    return m_finish;
  }
};

class WizardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartTestApplication("wizard_test"); }
  void SetUp() override {
    // The registration is global, so the tables of the previous test go before this one is added.
    AfxResetResources();
    AfxRegisterResources(Resources());
    th::Reset();
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    sheet.AddPage(&three);
    sheet.SetWizardMode();
  }
  // The sheet is given pointers to the pages. They are declared before it and so are destroyed
  // after it.
  CStep one{IDD_STEP1, PSWIZB_NEXT};
  CStep two{IDD_STEP2, PSWIZB_BACK | PSWIZB_NEXT};
  CStep three{IDD_STEP3, PSWIZB_BACK | PSWIZB_DISABLEDFINISH};
  CPropertySheet sheet{"New Server"};
};

TEST_F(WizardTest, ButtonsFollowThePagesAndFinishEndsWithItsId) {
  // DoModal blocks until the sheet ends, so the callback is queued beforehand and runs while the
  // sheet is open.
  th::QueueModal([&](CWnd& w) {
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_BACK));
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_NEXT));
    EXPECT_FALSE(sheet.IsButtonVisible(PSBTN_FINISH));
    CString title;
    w.GetWindowText(title);
    EXPECT_EQ(title, "Server Wizard");
    EXPECT_FALSE(sheet.IsButtonVisible(PSBTN_OK));
    EXPECT_FALSE(sheet.IsButtonVisible(PSBTN_APPLYNOW));
    ASSERT_TRUE(sheet.PressButton(PSBTN_NEXT));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(one.m_kills, 1);
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_BACK));
    ASSERT_TRUE(sheet.PressButton(PSBTN_NEXT));
    // The last page shows a disabled Finish in place of Next.
    EXPECT_FALSE(sheet.IsButtonVisible(PSBTN_NEXT));
    EXPECT_TRUE(sheet.IsButtonVisible(PSBTN_FINISH));
    EXPECT_FALSE(sheet.PressButton(PSBTN_FINISH));
    // Overrides the disabled Finish that page three asked for in OnSetActive.
    sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    auto* e = qobject_cast<QLineEdit*>(three.GetDlgItem(IDC_FIELD)->GetWidget());
    e->setText(QStringLiteral("tarnel"));
    EXPECT_TRUE(sheet.PressButton(PSBTN_FINISH));
  });
  EXPECT_EQ(sheet.DoModal(), static_cast<int>(ID_WIZFINISH));
  EXPECT_EQ(three.m_strField, "tarnel");
  EXPECT_EQ(three.m_kills, 0);  // Finish is not a page change
}

TEST_F(WizardTest, RefusedMovesStayOnThePage) {
  th::QueueModal([&](CWnd&) {
    one.m_next = -1;
    // TRUE means the button could be pressed, not that the page changed: the index is still 0.
    EXPECT_TRUE(sheet.PressButton(PSBTN_NEXT));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    one.m_next = IDD_STEP3;  // a jump by template id
    EXPECT_TRUE(sheet.PressButton(PSBTN_NEXT));
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    // Back goes to the page before in order, from 2 to 1, not to page 0 where the jump began.
    ASSERT_TRUE(sheet.PressButton(PSBTN_BACK));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    three.m_finish = FALSE;
    ASSERT_TRUE(sheet.PressButton(PSBTN_NEXT));
    sheet.SetWizardButtons(PSWIZB_FINISH);
    EXPECT_TRUE(sheet.PressButton(PSBTN_FINISH));
    EXPECT_TRUE(sheet.GetWidget()->isVisible());
    // The refused Finish left the sheet open, so Cancel has to end it before DoModal can return.
    sheet.PressButton(PSBTN_CANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

}  // namespace
