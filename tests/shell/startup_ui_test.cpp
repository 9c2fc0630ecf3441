/*
 * Checks the application's start-up and shut-down from outside, through the order of its calls,
 * its windows, its messages and what it leaves in the registry and on disk. Fake SNMP functions
 * and a fake password check write each call into a Recorder, together with the status text the
 * start-up window shows at that moment. The fixture installs them through the shell's call table
 * and wiring, and g_rec leads them to the running test's recorder. The tests call InitInstance
 * directly, so each one also shuts down by itself, destroying the main window before ExitInstance.
 */
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "console_wiring.h"
#include "main_frame.h"
#include "registry/registry.h"
#include "resource.h"
#include "resources.h"
#include "server_manager_doc.h"
#include "shell_fixture.h"
#include "temp_files.h"

namespace {

// Holds both what the fakes saw and what they are to answer. The defaults describe a clean start:
// SNMP starts and already reports the wanted translation mode, so no translate call is expected.
struct Recorder {
  std::vector<std::string> calls;
  std::vector<std::string> onScreen;
  SNMPAPI_STATUS startupResult = SNMPAPI_SUCCESS;
  smiUINT32 translateMode = SNMPAPI_UNTRANSLATED_V1;
  SNMPAPI_STATUS translateResult = SNMPAPI_SUCCESS;
};
// The SNMP fakes are plain functions and cannot capture the test, so they reach its recorder here.
// It is set only between SetUp and TearDown.
Recorder* g_rec = nullptr;

// The text that the start-up window shows, empty when none is on the screen.
std::string SplashStatus() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    for (QLabel* label : top->findChildren<QLabel*>()) {
      const std::string text = label->text().toStdString();
      // Only a label that shows one of these six texts counts, so labels of other windows are
      // passed over.
      for (UINT id : {IDS_STATUS_SETTINGS, IDS_STATUS_SNMP, IDS_STATUS_AUTOMATION, IDS_STATUS_TRAPS, IDS_STATUS_SERVERS,
                      IDS_STATUS_COMPLETE})
        if (text == LoadTestString(id)) return text;
    }
  }
  return "";
}

// The start-up window's status text as the screen holds it: the label's pixels
// on the screen must be those of the label drawn with its current text.
std::string SplashStatusOnScreen() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || !top->screen()) continue;
    for (QLabel* label : top->findChildren<QLabel*>()) {
      const std::string text = label->text().toStdString();
      if (text != SplashStatus()) continue;
      const QRect area(label->mapTo(top, QPoint(0, 0)), label->size());
      // Both pictures are brought to one pixel format, since images of different formats do not
      // compare as equal even when they look the same.
      const QImage screen = top->screen()->grabWindow(top->winId()).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
      const QImage drawn = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
      // A mismatch is returned as text instead of failing here, so the comparison in the test
      // shows which step was not painted.
      return screen == drawn ? text : "not on the screen: " + text;
    }
  }
  return "";
}

// Stands in for the SNMP start. The mode it hands back decides whether start-up goes on to ask for
// another one, and the recorded entry gains its last words only if the main window is visible by
// now.
SNMPAPI_STATUS FakeStartup(smiLPUINT32 major, smiLPUINT32 minor, smiLPUINT32 level, smiLPUINT32 mode,
                           smiLPUINT32 retransmit) {
  // The main window is on the screen before SNMP starts, the start-up window in front.
  CWnd* main = AfxGetMainWnd();
  const bool shown = main && main->GetSafeHwnd() && main->IsWindowVisible();
  g_rec->calls.push_back("startup [" + SplashStatus() + "]" + (shown ? " main window shown" : ""));
  g_rec->onScreen.push_back(SplashStatusOnScreen());
  *major = 1, *minor = 1, *level = 2, *retransmit = 1;
  *mode = g_rec->translateMode;
  return g_rec->startupResult;
}
SNMPAPI_STATUS FakeTranslate(smiUINT32 mode) {
  g_rec->calls.push_back("translate " + std::to_string(mode));
  return g_rec->translateResult;
}
SNMPAPI_STATUS FakeCleanup() {
  g_rec->calls.push_back("cleanup");
  return SNMPAPI_SUCCESS;
}

class StartupTest : public ShellTest {
 protected:
  // The base SetUp resets the call table and the wiring, so the fakes must go in after it or they
  // would be lost.
  void SetUp() override {
    ShellTest::SetUp();
    g_rec = &m_rec;
    ShellCalls().snmpStartup = &FakeStartup;
    ShellCalls().snmpSetTranslateMode = &FakeTranslate;
    ShellCalls().snmpCleanup = &FakeCleanup;
    GetShellWiring().checkPassword = [](const CString&, const CString&, const BYTE*) -> BOOL {
      g_rec->calls.push_back("password [" + SplashStatus() + "]");
      g_rec->onScreen.push_back(SplashStatusOnScreen());
      return TRUE;
    };
  }
  // The base TearDown may still shut an application down and so reach FakeCleanup, which writes
  // through g_rec. The pointer is therefore cleared last.
  void TearDown() override {
    ShellTest::TearDown();
    g_rec = nullptr;
  }
  Recorder m_rec;
};

// Every widget that is shown as a window of its own, by class.
struct WindowsShown : QObject {
  std::vector<std::string> classes;
  // Returning false lets the event go on to its widget. Widgets shown inside another window are
  // not counted, as they are not windows themselves.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show)
      if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) classes.push_back(w->metaObject()->className());
    return false;
  }
};

}  // namespace

TEST_F(StartupTest, RunsItsStepsInOrderAndEndsWithTheServerManagerOpen) {
  const DWORD rv5300 = 1;
  // Written before start-up, which loads the server list. It is the one server counted further
  // down.
  WriteServer("Alpha", &rv5300, "127.0.0.1", "public");
  ShellTestApp& app = MakeApp(false);
  WindowsShown shown;
  qApp->installEventFilter(&shown);
  ASSERT_TRUE(app.InitInstance());
  qApp->removeEventFilter(&shown);
  // The start-up window and the main window, and no tool or status bar on its own.
  for (const std::string& cls : shown.classes) EXPECT_TRUE(cls != "QToolBar" && cls != "QStatusBar") << cls;
  EXPECT_EQ(shown.classes.size(), 2u);

  // The text in brackets is the status shown during the call. The exact list also proves that no
  // translate call was made, because the reported mode was already right.
  EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"password [Loading application settings...]",
                                                    "startup [Initialising SNMP libraries...] main window shown"}));
  // Each text is painted when its step runs, not when start-up returns to the loop.
  EXPECT_EQ(m_rec.onScreen,
            (std::vector<std::string>{"Loading application settings...", "Initialising SNMP libraries..."}));
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(std::string(app.GetProfileKeyPath()), "Software\\Velkora\\Orlix");
  ASSERT_NE(app.m_pMainWnd, nullptr);
  EXPECT_NE(dynamic_cast<CMainFrame*>(app.m_pMainWnd), nullptr);
  ASSERT_NE(app.GetServerListDoc(), nullptr);
  EXPECT_EQ(app.GetServerListDoc()->GetServerList().GetCount(), 1);
  EXPECT_EQ(std::string(app.GetServerListDoc()->GetTitle()), "Server Manager");
  EXPECT_NE(app.m_pServerListFrame, nullptr);
  EXPECT_EQ(app.GetPollingInterval(), 60u);
  EXPECT_EQ(app.m_mapTrapVarNames.GetCount(), 9);
  CString name;
  EXPECT_TRUE(app.m_mapTrapVarNames.Lookup("1.3.6.1.4.1.1098.104.3.4.0", name));
  EXPECT_EQ(std::string(name), "Security status");
  EXPECT_EQ(SplashStatus(), "");  // the start-up window is gone

  DestroyMainWindow();
  app.ExitInstance();
  EXPECT_EQ(m_rec.calls.back(), "cleanup");
}

// A failed SNMP start ends start-up with one message and neither window nor document. Cleanup is
// still called at shut-down, though the start did not succeed.
TEST_F(StartupTest, SnmpThatDoesNotStartEndsStartUpWithItsMessage) {
  m_rec.startupResult = SNMPAPI_FAILURE;
  ShellTestApp& app = MakeApp(false);
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Failed to initialise WinSNMP.  Cannot continue."});
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(app.GetServerListDoc(), nullptr);
  app.ExitInstance();
  EXPECT_EQ(m_rec.calls.size(), 3u);  // password, startup, cleanup
  EXPECT_EQ(m_rec.calls.back(), "cleanup");
}

// In the first case the reported mode is already the wanted one and nothing is requested. Mode 0
// leads to a request that is granted. Mode 2 leads to one that is refused, which shows a message,
// yet InitInstance still returns true.
TEST_F(StartupTest, TranslateModeIsRequestedOnlyWhenNeededAndARefusalGoesOn) {
  struct Case {
    smiUINT32 mode;
    SNMPAPI_STATUS result;
    bool requested;
    bool message;
  } cases[] = {
      {SNMPAPI_UNTRANSLATED_V1, SNMPAPI_SUCCESS, false, false},
      {0, SNMPAPI_SUCCESS, true, false},
      {2, SNMPAPI_FAILURE, true, true},
  };
  for (const Case& c : cases) {
    // Replaces the contents and not the object, so g_rec stays valid. Calls and answers of the
    // previous case are gone.
    m_rec = Recorder{};
    m_rec.translateMode = c.mode;
    m_rec.translateResult = c.result;
    orlix::testhook::ClearMessageBoxes();
    ShellTestApp& app = MakeApp(false);
    EXPECT_TRUE(app.InitInstance()) << c.mode;
    const bool requested = std::find(m_rec.calls.begin(), m_rec.calls.end(), "translate 1") != m_rec.calls.end();
    EXPECT_EQ(requested, c.requested) << c.mode;
    EXPECT_EQ(MessageTexts(), c.message ? std::vector<std::string>{"Failed to set SNMP translation mode, but will continue."}
                                        : std::vector<std::string>{})
        << c.mode;
    DestroyMainWindow();
    app.ExitInstance();
    m_app.reset();
  }
}

// The limits 30 and 3600 are themselves accepted, while 29 and 3601 read as 60. The largest DWORD
// would be -1 as a signed number and must give 60 as well.
TEST_F(StartupTest, StoredPollingIntervalOutsideItsRangeReadsAs60AndStaysStored) {
  struct Case {
    bool stored;
    DWORD value;
    UINT expected;
  } cases[] = {{true, 29, 60}, {true, 3601, 60}, {true, 0, 60}, {false, 0, 60}, {true, 30, 30}, {true, 3600, 3600},
               {true, 0xFFFFFFFF, 60}};
  for (const Case& c : cases) {
    orlix::RegistryReset();
    // Removes what the previous case stored, so that the case without a stored value really has
    // none.
    orlix::RegDeleteTree(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\Settings");
    if (c.stored) WriteSetting("Polling Interval", c.value);
    ShellTestApp& app = MakeApp(false);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.GetPollingInterval(), c.expected) << c.value;
    DWORD type = 0;
    std::string data;
    const bool present = ReadValue("Settings", "Polling Interval", &type, &data);
    // Also checks the case with nothing stored: start-up must not write the default of 60 into the
    // registry.
    EXPECT_EQ(present, c.stored) << c.value;
    if (present) {
      DWORD now = 0;
      std::memcpy(&now, data.data(), sizeof now);
      EXPECT_EQ(now, c.value);  // not written back
    }
    DestroyMainWindow();
    app.ExitInstance();
    m_app.reset();
  }
}

TEST_F(StartupTest, ShutDownRunsAfterACancelledStartUpAndRemovesOnlyTheRunsTemporaryFiles) {
  GetShellWiring().checkPassword = [](const CString&, const CString&, const BYTE*) -> BOOL {
    g_rec->calls.push_back("password");
    return FALSE;  // the user pressed Exit
  };
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // Both files lie in the working directory during the run, so shut-down has the foreign one
  // within reach and must still leave it alone.
  ASSERT_EQ(chdir(m_home.c_str()), 0);
  const std::string foreign = m_home + "/someone-elses.tmp";
  WriteFile(foreign);
  const std::string ours = MakeRunTemporaryFile(m_home);

  ShellTestApp& app = MakeApp(false);
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  app.ExitInstance();
  EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"password", "cleanup"}));  // SNMP never started
  EXPECT_FALSE(FileExists(ours));
  EXPECT_TRUE(FileExists(foreign));
  // Goes back before TearDown removes the home folder, so that later tests do not run in a deleted
  // directory.
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(StartupTest, TheCommandLineReachesThePasswordCheckWhole) {
  // Static, so the lambda can use it without a capture.
  static CString seen;
  GetShellWiring().checkPassword = [](const CString& line, const CString&, const BYTE*) -> BOOL {
    seen = line;
    return TRUE;
  };
  ShellTestApp& app = MakeApp(false);
  // The two spaces would be lost if the line were split into words and joined again. It is set
  // between creating the object and InitInstance, which passes it on.
  AfxSetCommandLine(&app, "two  words");
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(std::string(seen), "two  words");
  DestroyMainWindow();
  app.ExitInstance();
}

TEST_F(StartupTest, AMainFrameThatCannotBeCreatedEndsStartUpSilentlyAndShutDownStillRuns) {
  // The shell's resources without the tool bar: the frame's bars fail, so its window does.
  static ResourceTable withoutToolBar;
  withoutToolBar = ShellResources();
  withoutToolBar.toolBars.clear();
  ShellTestApp& app = MakeApp(false);
  // The full resources are dropped first, so the tool bar cannot be found in an earlier table.
  // They are put back before shut-down, which then runs in the usual surroundings.
  AfxResetResources();
  AfxRegisterResources(withoutToolBar);
  EXPECT_FALSE(app.InitInstance());
  AfxResetResources();
  WireConsole();
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(app.GetServerListDoc(), nullptr);
  EXPECT_TRUE(MessageTexts().empty());
  app.ExitInstance();
  EXPECT_EQ(m_rec.calls.back(), "cleanup");
}

TEST_F(StartupTest, ADamagedSettingsHiveIsNamedOnStandardErrorAndTheExitCodeIsNotZero) {
  // Makes the registry forget what it holds, so that start-up has to read the damaged file from
  // disk.
  orlix::RegistryReset();
  const std::string hive = m_home + "/config/hkcu.db";
  std::filesystem::create_directories(m_home + "/config");
  std::ofstream(hive, std::ios::binary) << std::string(8192, '\x5a');
  ShellTestApp& app = MakeApp(false);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(app.InitInstance());
  // Shut-down runs while standard error is still captured, so the hive's name may be printed by
  // either call.
  const int rc = app.ExitInstance();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(rc, 0);
  EXPECT_NE(err.find(hive), std::string::npos) << err;
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  // Neither the password nor SNMP was reached; shut-down still ran.
  EXPECT_EQ(m_rec.calls, std::vector<std::string>{"cleanup"});
  orlix::RegistryReset();
}
