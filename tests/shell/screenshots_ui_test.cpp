/*
 * Starts the console or opens one of its modal windows, saves a picture of it and checks that the
 * picture is not blank. The SNMP start-up and clean-up calls are replaced in SetUp, before a test
 * runs InitInstance. For modal windows the picture is taken inside the queued handler, while the
 * window still exists, and judged after the command returns.
 */
#include <QImage>
#include <QWidget>

#include "main_frame.h"
#include "resource.h"
#include "server_manager_doc.h"
#include "server_manager_view.h"
#include "shell_fixture.h"

namespace {

SNMPAPI_STATUS OkStartup(smiLPUINT32, smiLPUINT32, smiLPUINT32, smiLPUINT32 mode, smiLPUINT32) {
  *mode = SNMPAPI_UNTRANSLATED_V1;
  return SNMPAPI_SUCCESS;
}
SNMPAPI_STATUS OkCleanup() { return SNMPAPI_SUCCESS; }

class ScreenshotTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ShellCalls().snmpStartup = &OkStartup;
    ShellCalls().snmpCleanup = &OkCleanup;
  }
  void TearDown() override {
    // The main window goes before ExitInstance, and both before the base class tears down what
    // they use.
    if (m_app && m_app->m_pMainWnd) {
      DestroyMainWindow();
      m_app->ExitInstance();
    }
    ShellTest::TearDown();
  }
};

// A picture that is not one flat colour.
bool HasContent(const std::string& path) {
  // A missing or unreadable file gives a null image, so an empty path fails here too.
  QImage image(QString::fromStdString(path));
  if (image.isNull() || image.width() < 50) return false;
  // The corner pixel is the reference; every third pixel in both directions is compared with it,
  // and one difference is enough.
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3)
      if (image.pixel(x, y) != first) return true;
  return false;
}

}  // namespace

TEST_F(ScreenshotTest, MainWindowWithTwoServersInDetailsView) {
  const DWORD rv3100 = 0, rv6500 = 2;
  WriteServer("Accounts", &rv3100, "127.0.0.1", "public");
  WriteServer("Warehouse", &rv6500, "127.0.0.2", "private");
  ShellTestApp& app = MakeApp(false);
  ASSERT_TRUE(app.InitInstance());
  QWidget* main = app.m_pMainWnd->GetWidget();
  main->resize(900, 560);
  AfxPumpMessages();
  auto* frame = static_cast<CMainFrame*>(app.m_pMainWnd);
  ASSERT_NE(app.m_pServerListFrame, nullptr);
  // Maximised, the server list fills the main window's client area in the picture.
  static_cast<CMDIChildWnd*>(app.m_pServerListFrame)->MDIMaximize();
  EXPECT_TRUE(frame->ExecuteCommand(ID_VIEW_DETAILS));
  AfxPumpMessages();
  const std::string path = SaveScreenshot(main, "main_window.png");
  EXPECT_TRUE(HasContent(path));
}

TEST_F(ScreenshotTest, NewServerWizardServerTypePage) {
  ShellTestApp& app = MakeApp(false);
  ASSERT_TRUE(app.InitInstance());
  // Stays empty if an ASSERT ends the handler early, and the content check then fails.
  std::string path;
  orlix::testhook::QueueModal([&](CWnd& modal) {
    auto& sheet = dynamic_cast<CPropertySheet&>(modal);
    sheet.GetActivePage()->SetDlgItemText(IDC_LOCAL_NAME, "Accounts");
    ASSERT_TRUE(sheet.PressButton(PSBTN_NEXT));
    ASSERT_EQ(sheet.GetActiveIndex(), 1);
    AfxPumpMessages();
    path = SaveScreenshot(sheet.GetWidget(), "wizard_server_type.png");
    sheet.PressButton(PSBTN_CANCEL);
  });
  app.OnNewServer();
  EXPECT_TRUE(HasContent(path));
}

TEST_F(ScreenshotTest, AboutBox) {
  MakeApp(true);
  std::string path;
  std::string caption;
  orlix::testhook::QueueModal([&](CWnd& modal) {
    AfxPumpMessages();
    CString text;
    modal.GetWindowText(text);
    caption = text.str();
    path = SaveScreenshot(modal.GetWidget(), "about_box.png");
  });
  m_app->OnAppAbout();
  EXPECT_EQ(caption, "About Velkora Orlix");
  EXPECT_TRUE(HasContent(path));
}
