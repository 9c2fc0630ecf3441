/*
 * Runs the Options sheet as a modal window and checks what its polling interval field accepts,
 * stores and shows. Each sheet run goes through RunOptions, which queues a handler, then triggers
 * the command, so the test's body acts while the sheet is open. Results are read from three
 * places: the app's interval, the registry value and the recorded message boxes. The last test
 * also runs the New Server wizard to compare the help contexts of several pages.
 */
#include <QLineEdit>

#include "help/help.h"
#include "polling_page.h"
#include "server_manager_doc.h"
#include "resource.h"
#include "server_pages.h"
#include "shell_fixture.h"

namespace {

class OptionsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    MakeApp(true);
  }
};

// The Polling page of an Options sheet run; the handler gets the sheet and the page.
void RunOptions(COrlixApp& app, const std::function<void(CPropertySheet&, CConfigurePollingDlg&)>& body) {
  // The handler has to be queued before OnOptions, since it is called from inside that call while
  // the sheet is up. A failed ASSERT in it leaves only the handler, not the test.
  orlix::testhook::QueueModal([&](CWnd& modal) {
    auto& sheet = dynamic_cast<CPropertySheet&>(modal);
    CConfigurePollingDlg* page = nullptr;
    // The page is found by its type, so its position in the sheet does not matter here.
    for (int i = 0; i < sheet.GetPageCount(); ++i)
      if (auto* p = dynamic_cast<CConfigurePollingDlg*>(sheet.GetPage(i))) page = p;
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(sheet.SetActivePage(page));
    body(sheet, *page);
  });
  app.OnOptions();
}

}  // namespace

TEST_F(OptionsTest, PollingPageAcceptsWholeNumbersFrom30To3600) {
  // 4294967356 is 2^32 + 60: cut to 32 bits it would become 60 and pass, so it must be refused as
  // too large. "0060" must give 60, where an octal reading would give 48, also within the range.
  struct Case {
    const char* text;
    bool accepted;
    UINT stored;
  } cases[] = {
      {"30", true, 30},   {"3600", true, 3600}, {"0060", true, 60}, {"29", false, 0},  {"3601", false, 0},
      {"0", false, 0},    {"", false, 0},       {"60s", false, 0},  {" 60", false, 0}, {"-60", false, 0},
      {"+60", false, 0},  {"99999999999999999999", false, 0},       {"4294967356", false, 0},
  };
  for (const Case& c : cases) {
    // Both copies start again at 120, which no accepted case uses, so a value left by the case
    // before cannot pass for this one's result.
    m_app->m_nPollingInterval = 120;
    WriteSetting("Polling Interval", 120);
    orlix::testhook::ClearMessageBoxes();
    std::string shown;
    bool selected = false;
    RunOptions(*m_app, [&](CPropertySheet& sheet, CConfigurePollingDlg& page) {
      EXPECT_EQ(page.m_strOriginal.str(), "120");
      page.SetDlgItemText(IDC_POLL_INTERVAL, c.text);
      // Apply counts as pressed even when the page refuses the text; the refusal shows in the
      // message and the restored field.
      EXPECT_TRUE(sheet.PressButton(PSBTN_APPLYNOW));
      CString text;
      page.GetDlgItemText(IDC_POLL_INTERVAL, text);
      shown = text.str();
      auto* edit = qobject_cast<QLineEdit*>(page.GetDlgItem(IDC_POLL_INTERVAL)->GetWidget());
      // An empty field would equal its empty selection, hence the last condition.
      selected = edit && edit->selectedText() == edit->text() && !edit->text().isEmpty();
      sheet.PressButton(PSBTN_CANCEL);
    });
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(ReadValue("Settings", "Polling Interval", &type, &data));
    DWORD stored = 0;
    std::memcpy(&stored, data.data(), sizeof stored);
    if (c.accepted) {
      EXPECT_TRUE(MessageTexts().empty()) << c.text;
      EXPECT_EQ(m_app->GetPollingInterval(), c.stored) << c.text;
      EXPECT_EQ(stored, c.stored) << c.text;  // in the registry at once
    } else {
      EXPECT_EQ(MessageTexts(),
                std::vector<std::string>{"Invalid polling interval, please enter a number between 30 and 3600."})
          << c.text;
      EXPECT_EQ(m_app->GetPollingInterval(), 120u) << c.text;
      EXPECT_EQ(stored, 120u) << c.text;
      EXPECT_EQ(shown, "120") << c.text;  // back to the interval in force when the sheet opened
      EXPECT_TRUE(selected) << c.text;
    }
  }
}

TEST_F(OptionsTest, RefusedTextReturnsToTheIntervalOfTheSheetsOpening) {
  m_app->m_nPollingInterval = 90;
  RunOptions(*m_app, [&](CPropertySheet& sheet, CConfigurePollingDlg& page) {
    // Applying 45 changes the app's interval but not the page's fallback, so the refused "abc"
    // brings back 90 while 45 stays in force, even after Cancel.
    page.SetDlgItemText(IDC_POLL_INTERVAL, "45");
    EXPECT_TRUE(sheet.PressButton(PSBTN_APPLYNOW));
    EXPECT_EQ(m_app->GetPollingInterval(), 45u);
    page.SetDlgItemText(IDC_POLL_INTERVAL, "abc");
    EXPECT_TRUE(sheet.PressButton(PSBTN_APPLYNOW));
    CString text;
    page.GetDlgItemText(IDC_POLL_INTERVAL, text);
    EXPECT_EQ(text.str(), "90");
    sheet.PressButton(PSBTN_CANCEL);
  });
  EXPECT_EQ(m_app->GetPollingInterval(), 45u);
}

TEST_F(OptionsTest, SheetHasThePollingPageAndNoMessageWhenLeavingIt) {
  CPropertySheet* seen = nullptr;
  std::string caption;
  RunOptions(*m_app, [&](CPropertySheet& sheet, CConfigurePollingDlg& page) {
    seen = &sheet;
    caption = sheet.GetTitle().str();
    page.SetDlgItemText(IDC_POLL_INTERVAL, "abc");
    // Activates each page in turn with bad text in the field; the text is judged on Apply, not on
    // a page change.
    for (int i = 0; i < sheet.GetPageCount(); ++i) sheet.SetActivePage(i);
    EXPECT_TRUE(MessageTexts().empty());
    sheet.PressButton(PSBTN_CANCEL);
  });
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(caption, "Options");
  EXPECT_EQ(m_app->GetPollingInterval(), 60u);
}

TEST_F(OptionsTest, HelpButtonOpensTheActivePagesContext) {
  // The sheets offer Help because the main window handles the Help command.
  ShellCalls().snmpStartup = [](smiLPUINT32, smiLPUINT32, smiLPUINT32, smiLPUINT32 mode, smiLPUINT32) -> SNMPAPI_STATUS {
    *mode = SNMPAPI_UNTRANSLATED_V1;
    return SNMPAPI_SUCCESS;
  };
  ShellCalls().snmpCleanup = []() -> SNMPAPI_STATUS { return SNMPAPI_SUCCESS; };
  ASSERT_TRUE(m_app->InitInstance());
  orlix::ClearRecordedHelpCalls();
  RunOptions(*m_app, [&](CPropertySheet& sheet, CConfigurePollingDlg&) {
    EXPECT_TRUE(sheet.PressButton(PSBTN_HELP));
    sheet.PressButton(PSBTN_CANCEL);
  });
  orlix::testhook::QueueModal([&](CWnd& modal) {
    auto& sheet = dynamic_cast<CPropertySheet&>(modal);
    EXPECT_TRUE(sheet.PressButton(PSBTN_HELP));  // Local Name
    sheet.GetActivePage()->SetDlgItemText(IDC_LOCAL_NAME, "Web");
    EXPECT_TRUE(sheet.PressButton(PSBTN_NEXT));
    EXPECT_TRUE(sheet.PressButton(PSBTN_HELP));  // Server Type
    sheet.PressButton(PSBTN_CANCEL);
  });
  m_app->OnNewServer();
  const auto calls = orlix::RecordedHelpCalls();
  ASSERT_EQ(calls.size(), 3u);
  const DWORD_PTR contexts[] = {1003, 1101, 1102};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].file, "orlix.hlp>how to");
    EXPECT_EQ(calls[i].command, UINT(HELP_CONTEXT));
    EXPECT_EQ(calls[i].data, contexts[i]);
  }
  // This test ran InitInstance itself, so it also closes the window and the instance, in that
  // order.
  DestroyMainWindow();
  m_app->ExitInstance();
}
