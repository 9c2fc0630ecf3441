// Property sheets: Apply and the modified mark, kill-active and apply order,
// Cancel, page activation, Help routing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QLineEdit>

#include "framework/app.h"
#include "framework/propsheet.h"
#include "framework/test_hook.h"
#include "support/test_application.h"

namespace th = orlix::testhook;

namespace {

constexpr UINT IDD_PAGE_A = 400, IDD_PAGE_B = 401, IDD_PAGE_C = 402, IDC_FIELD = 1000;

// The pages share the field id IDC_FIELD, which works because the field is looked up through its
// own page and not through the sheet.
DialogTemplate PageTemplate(UINT id, const char* caption) {
  return DialogTemplate{id, caption, WS_CHILD | WS_CAPTION, 0, 0, 186, 50, "MS Sans Serif", 8,
                        {{WC_EDIT, "", IDC_FIELD, WS_TABSTOP | WS_BORDER, 7, 7, 100, 14}}};
}

const ResourceTable& Resources() {
  static const ResourceTable table{"sheet test", {}, {}, {}, {},
                                   {PageTemplate(IDD_PAGE_A, "Alpha"), PageTemplate(IDD_PAGE_B, "Beta"),
                                    PageTemplate(IDD_PAGE_C, "Gamma")}};
  return table;
}

// Points at the running test's log. SetUp must set it before a page is shown, since the page
// callbacks write through it unchecked.
std::vector<std::string>* g_log = nullptr;

// A page that logs each callback before deciding its result, so a refused step leaves an entry
// too. Tests compare these entries to check the order in which the sheet calls its pages.
class CTestPage : public CPropertyPage {
 public:
  CTestPage(UINT id, const char* name) : CPropertyPage(id), m_name(name) {}
  std::string m_name;
  CString m_strField;
  BOOL m_bRefuseLeave = FALSE;
  BOOL m_bRefuseApply = FALSE;

  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_FIELD, m_strField); }
  BOOL OnSetActive() override {
    g_log->push_back(m_name + ".active");
    return CPropertyPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    g_log->push_back(m_name + ".kill");
    // Refusing returns before the base class runs, so SetActivePage fails and the sheet keeps this
    // page active.
    if (m_bRefuseLeave) return FALSE;
    return CPropertyPage::OnKillActive();
  }
  BOOL OnApply() override {
    g_log->push_back(m_name + ".apply");
    return m_bRefuseApply ? FALSE : CPropertyPage::OnApply();
  }
  void OnReset() override { g_log->push_back(m_name + ".reset"); }
  // Runs through the message map when the field's text changes; the modified mark is what enables
  // the sheet's Apply button.
  void OnChange() { SetModified(TRUE); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestPage, CPropertyPage)
  ON_EN_CHANGE(IDC_FIELD, OnChange)
END_MESSAGE_MAP()

// The sheet class of the console: Help goes to the active page's help.
class CHelpSheet : public CPropertySheet {
 public:
  using CPropertySheet::CPropertySheet;
  // -1 is no valid page index, so it shows that Help has not run.
  int m_nHelpPage = -1;
  void OnHelp() { m_nHelpPage = GetActiveIndex(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHelpSheet, CPropertySheet)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

void Type(CPropertyPage& page, const char* text) {
  // The field exists once its page has been created, so this is called from inside a running
  // sheet.
  auto* e = qobject_cast<QLineEdit*>(page.GetDlgItem(IDC_FIELD)->GetWidget());
  // With everything selected, insert replaces the old text instead of adding to it.
  e->selectAll();
  e->insert(QString::fromLatin1(text));
}

class PropertySheetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartTestApplication("propsheet_test"); }
  void SetUp() override {
    AfxResetResources();
    AfxRegisterResources(Resources());
    th::Reset();
    // The fixture object is new for each test, so the log starts empty.
    g_log = &log;
  }
  std::vector<std::string> log;
  // The pages are fixture members and outlive the sheets, which are locals of the test bodies and
  // are given the pages' addresses.
  CTestPage a{IDD_PAGE_A, "a"}, b{IDD_PAGE_B, "b"}, c{IDD_PAGE_C, "c"};
};

TEST_F(PropertySheetTest, ApplyFollowsTheModifiedMarkAndAppliesShownPagesInOrder) {
  CHelpSheet sheet("Options");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.AddPage(&c);
  // Queued before DoModal, which runs it while the sheet is up. Capturing by reference works
  // because DoModal returns before the locals go away.
  th::QueueModal([&](CWnd&) {
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_APPLYNOW));  // nothing typed yet
    Type(a, "one");
    EXPECT_TRUE(sheet.IsButtonEnabled(PSBTN_APPLYNOW));
    // Shows the second page, so a and b count as shown while c has never been opened.
    ASSERT_TRUE(sheet.SetActivePage(1));
    // Drops the entries from opening and switching pages, leaving just those that Apply causes.
    log.clear();
    EXPECT_TRUE(sheet.PressButton(PSBTN_APPLYNOW));
    // Kill-active of the current page, then every page shown so far (not c).
    EXPECT_EQ(log, (std::vector<std::string>{"b.kill", "a.apply", "b.apply"}));
    // A successful apply takes back the modified mark that typing had set.
    EXPECT_FALSE(sheet.IsButtonEnabled(PSBTN_APPLYNOW));
    EXPECT_TRUE(sheet.PressButton(PSBTN_OK));
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  // The text was typed on page a but OK was pressed on page b: the member holds it because a
  // page's fields are read on leaving.
  EXPECT_EQ(a.m_strField, "one");
  ASSERT_EQ(th::Modals().size(), 1u);
  EXPECT_EQ(th::Modals()[0].kind, th::ModalKind::PropertySheet);
  EXPECT_EQ(th::Modals()[0].caption, "Options");
}

TEST_F(PropertySheetTest, RefusalsKeepThePageAndTheSheet) {
  CPropertySheet sheet("Options");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.AddPage(&c);
  th::QueueModal([&](CWnd&) {
    // Page a refuses to be left, so the index stays 0; once the flag is cleared the same call
    // succeeds.
    a.m_bRefuseLeave = TRUE;
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    a.m_bRefuseLeave = FALSE;
    ASSERT_TRUE(sheet.SetActivePage(1));
    // Visiting all three pages matters for both logs below, since pages that were never shown are
    // left out.
    ASSERT_TRUE(sheet.SetActivePage(2));
    b.m_bRefuseApply = TRUE;
    log.clear();
    // OK goes through the same steps as Apply. Page b refuses, so there is no "c.apply" and the
    // sheet does not close.
    sheet.PressButton(PSBTN_OK);
    // The first refusal stops the apply; the sheet stays on its page.
    EXPECT_EQ(log, (std::vector<std::string>{"c.kill", "a.apply", "b.apply"}));
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    EXPECT_TRUE(sheet.GetWidget()->isVisible());
    log.clear();
    sheet.PressButton(PSBTN_CANCEL);
    // Cancel asks no page for permission: there is no kill entry, just a reset for each shown page
    // in order.
    EXPECT_EQ(log, (std::vector<std::string>{"a.reset", "b.reset", "c.reset"}));
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(PropertySheetTest, ActivationShowsTheMembersAgainButNotTheFirstTime) {
  CPropertySheet sheet("Options");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  // Set before the sheet is shown, so the first display of the page must carry it into the field.
  a.m_strField = "first";
  th::QueueModal([&](CWnd&) {
    auto* e = qobject_cast<QLineEdit*>(a.GetDlgItem(IDC_FIELD)->GetWidget());
    EXPECT_EQ(e->text(), QStringLiteral("first"));
    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_EQ(a.m_strField, "first");  // read on leaving
    // Changed while page b is active. Going back to a must write the member to the field, or the
    // field would still say "first".
    a.m_strField = "changed";
    ASSERT_TRUE(sheet.SetActivePage(0));
    EXPECT_EQ(e->text(), QStringLiteral("changed"));
    sheet.PressButton(PSBTN_CANCEL);
  });
  sheet.DoModal();
  // A second showing builds the pages afresh.
  log.clear();
  // Page b is not visited in this round, so it gets no reset even though it was shown in the first
  // one.
  th::QueueModal([&](CWnd&) { sheet.PressButton(PSBTN_CANCEL); });
  sheet.DoModal();
  EXPECT_EQ(log, (std::vector<std::string>{"a.active", "a.reset"}));
}

TEST_F(PropertySheetTest, HelpGoesFromThePageToTheSheet) {
  CHelpSheet sheet("Options");
  // The flags are set before AddPage and DoModal, so they are in place when the sheet decides
  // whether to show its Help button.
  a.m_psp.dwFlags |= PSP_HASHELP;
  b.m_psp.dwFlags |= PSP_HASHELP;
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  th::QueueModal([&](CWnd&) {
    ASSERT_TRUE(sheet.IsButtonVisible(PSBTN_HELP));
    ASSERT_TRUE(sheet.SetActivePage(1));
    EXPECT_TRUE(sheet.PressButton(PSBTN_HELP));
    sheet.PressButton(PSBTN_CANCEL);
  });
  sheet.DoModal();
  // Page 1 was made active before Help was pressed, so the result differs both from the initial -1
  // and from the first page's 0.
  EXPECT_EQ(sheet.m_nHelpPage, 1);
}

TEST_F(PropertySheetTest, APageIsPartOfItsSheetsPicture) {
  CPropertySheet sheet("Options");
  sheet.AddPage(&a);
  th::QueueModal([&](CWnd&) {
    QWidget* page = a.GetWidget();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isWindow());
    EXPECT_EQ(page->window(), sheet.GetWidget());
    // A page that is a window of its own leaves its place in the sheet blank.
    QPalette red = page->palette();
    // The red fill marks the page's area; it is painted because autoFillBackground is switched on
    // below.
    red.setColor(QPalette::Window, Qt::red);
    page->setPalette(red);
    page->setAutoFillBackground(true);
    const QImage picture = sheet.GetWidget()->grab().toImage();
    // A point 3 pixels in from the page's lower right corner, clear of the edit field at the upper
    // left. mapTo converts it to the sheet's coordinates, which are those of the picture.
    const QPoint corner = page->mapTo(sheet.GetWidget(), QPoint(page->width() - 3, page->height() - 3));
    EXPECT_EQ(picture.pixelColor(corner), QColor(Qt::red));
    sheet.PressButton(PSBTN_CANCEL);
  });
  sheet.DoModal();
}

TEST_F(PropertySheetTest, NoPagesIsAnError) {
  CPropertySheet sheet("Empty");
  // DoModal returns -1 instead of a button id when the sheet has no page to show.
  EXPECT_EQ(sheet.DoModal(), -1);
}

}  // namespace
