// The sound module inside the console: registered by its own export, created
// by the console at start-up, configured and tested from the Health Alerts
// page, and reached by a real alert from a real agent.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "alerts/alert_dispatch.h"
#include "alerts/alert_timetable.h"
#include "alerts/health_alert_page.h"
#include "alerts/resource_alerts.h"
#include "alerts/trap_module_driver.h"
#include "app.h"
#include "../alerts/console_kit.h"
#include "console_wiring.h"
#include "framework/framework.h"
#include "framework/oleauto.h"
#include "framework/test_hook.h"
#include "monitor/server_component.h"
#include "monitor/server_doc.h"
#include "monitor/snmp_variable.h"
#include "registry/registry.h"
#include "resource.h"
#include "server_properties.h"
#include "shell_wiring.h"
#include "sound_settings.h"
#include "sound_testkit.h"
#include "testkit/snmp.h"

namespace fs = std::filesystem;
namespace th = orlix::testhook;
using namespace orlix::testkit;

namespace {

using sondreltest::kSettings;

// Ids the module's own resources use, given other meanings by the program: a
// lookup from the module's code must never land on these.
const ResourceTable& ClashingProgramTable() {
  static const ResourceTable table{
      "program ids the module also uses",
      {{1, "program string one"}, {2, "program string two"}, {3, "program string three"}},
      {},
      {},
      {},
      {DialogTemplate{102, "Program Dialog 102", WS_POPUP | WS_CAPTION, 0, 0, 100, 50, "MS Sans Serif", 8,
                      {{WC_BUTTON, "Program OK", IDOK, WS_TABSTOP, 5, 5, 40, 14}}}},
  };
  return table;
}

void ClickWidget(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}
QWidget* Control(CWnd& parent, UINT id) {
  CWnd* c = parent.GetDlgItem(static_cast<int>(id));
  return c ? c->GetWidget() : nullptr;
}
std::string TextOf(CWnd& parent, UINT id) {
  CString s;
  if (CWnd* c = parent.GetDlgItem(static_cast<int>(id))) c->GetWindowText(s);
  return s.str();
}

// A sheet button by its id, as the sheet shows it.
void ClickSheetButton(CPropertySheet& sheet, UINT id) {
  for (auto* b : sheet.GetWidget()->findChildren<QPushButton*>())
    if (b->property("orlix_sheet_button").toUInt() == id && b->isVisible()) return ClickWidget(b);
}

class SondrelConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orlix-sondrel-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_home = pattern;
    setenv("ORLIX_HOME", m_home.c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("ORLIX_HELP_VIEWER");
    setenv("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1", 1);
    setenv("ORLIX_SNMP_TRAP_PORT", std::to_string(PickFreeUdpPort({"127.0.0.1"})).c_str(), 1);
    m_capture = m_home + "/played.raw";
    soundkit::UseAlsaFile(m_home, m_capture);
    m_wav = m_home + "/alert.wav";
    m_samples = soundkit::WriteWav(m_wav, 16, 1, 11025, 1102);
    orlix::RegistryReset();
    th::Enable(true);
    th::Reset();
    orlix::alerts::SetAlertClock(nullptr);
    ResetShellCalls();
    GetShellWiring() = ShellWiring{};
    // The program's own start-up wiring; only the password gate is waved through.
    WireConsole();
    AfxRegisterResources(AlertsResources());
    GetShellWiring().checkPassword = [](const CString&, const CString&, const BYTE*) -> BOOL { return TRUE; };
    GetShellWiring().loadPasswordKey = [](BYTE* key) { std::fill(key, key + PASSWORD_KEY_SIZE, BYTE(7)); };
  }
  void TearDown() override {
    StopConsole();
    orlix::alerts::SetAlertClock(nullptr);
    th::Reset();
    orlix::RegistryReset();
    std::error_code ec;
    fs::remove_all(m_home, ec);
  }

  // Registration as an administrator does it: the registration tool loads the
  // library and calls its DllRegisterServer.
  static void RegisterModule() {
    EXPECT_EQ(QProcess::execute(ORLIX_REGSVR_TOOL, {ORLIX_SONDREL_LIBRARY}), 0);
    orlix::RegistryReset();  // read the tool's writes afresh
  }
  void Settings(const std::string& filename, DWORD interval) {
    sondreltest::WriteSettings(filename, interval);
  }
  // Every hour of the week set for the sound module.
  static void ScheduleAlways() {
    CAlertTimetableDlg holder(MODULE_KIND_SOUND);
    for (int d = 0; d < TIMETABLE_DAYS; ++d)
      for (int h = 0; h < TIMETABLE_HOURS; ++h) {
        holder.m_cells[d][h].m_rect = CAlertTimetableDlg::CellRect(d, h);
        holder.m_cells[d][h].m_bSet = TRUE;
      }
    ASSERT_TRUE(holder.SaveTimetable(holder.m_cells));
  }
  COrlixApp& StartConsole() { return consolekit::StartConsole(m_app, m_started); }
  void StopConsole() { consolekit::StopConsole(m_app, m_started); }
  CHealthAlertConfigDlg* Page() const { return m_app ? m_app->m_pHealthAlertPage : nullptr; }

  // Tools > Options from the menu bar, on the Health Alerts tab, with the Sound row chosen.
  void OnSoundRow(const std::function<void(CHealthAlertConfigDlg&)>& body) {
    ASSERT_NE(m_app->m_pMainWnd, nullptr);
    QAction* options = consolekit::MenuCommand(*m_app, ID_TOOLS_OPTIONS);
    ASSERT_NE(options, nullptr);
    bool ran = false;
    th::QueueModal([&](CWnd& modal) {
      auto& sheet = dynamic_cast<CPropertySheet&>(modal);
      QTabBar* tabs = sheet.GetWidget()->findChild<QTabBar*>();
      ASSERT_NE(tabs, nullptr);
      int healthTab = -1;
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QLatin1String("Health Alerts")) healthTab = i;
      ASSERT_GE(healthTab, 0);
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(healthTab).center());
      auto* page = dynamic_cast<CHealthAlertConfigDlg*>(sheet.GetActivePage());
      ASSERT_NE(page, nullptr);
      int row = -1;
      for (int i = 0; i < page->m_listModules.GetItemCount(); ++i)
        if (page->m_listModules.GetItemText(i, 0) == "Sound") row = i;
      ASSERT_GE(row, 0) << "no Sound row on the page";
      // The report view inside the list control.
      QWidget* list = page->m_listModules.GetWidget();
      auto* view = list ? list->findChild<QTreeView*>() : nullptr;
      ASSERT_NE(view, nullptr);
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                        view->visualRect(view->model()->index(row, 0)).center());
      body(*page);
      ran = true;
      ClickSheetButton(sheet, IDCANCEL);
    });
    options->trigger();
    AfxPumpMessages();
    EXPECT_TRUE(ran);
  }
  // The loaded module's clock, fixed at `at` (seconds since the epoch).
  static void UseModuleClock(long long at) {
    static long long s_at = 0;
    s_at = at;
    void* lib = dlopen(ORLIX_SONDREL_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr) << "the module is not loaded";
    auto set = reinterpret_cast<void (*)(long long (*)())>(dlsym(lib, "SondrelSetTestClock"));
    ASSERT_NE(set, nullptr);
    set([]() -> long long { return s_at; });
    dlclose(lib);
  }
  size_t Played() {
    const size_t bytes = fs::exists(m_capture) ? fs::file_size(m_capture) : 0;
    fs::remove(m_capture);
    return bytes;
  }

  std::string m_home, m_capture, m_wav, m_samples;
  std::unique_ptr<COrlixApp> m_app;
  bool m_started = false;
};

}  // namespace

// Configure shows the module's dialog 102 with the module's strings, though the
// program has ids 1 to 3 and 102 of its own.
TEST_F(SondrelConsoleTest, ConfigureShowsTheModulesOwnDialogAndMessages) {
  AfxRegisterResources(ClashingProgramTable());
  RegisterModule();
  StartConsole();
  ASSERT_NE(Page(), nullptr);
  ASSERT_TRUE(Page()->m_bSoundAvailable);

  std::string caption, ok, browse;
  HWND pageWindow = nullptr, ownerWindow = nullptr;
  OnSoundRow([&](CHealthAlertConfigDlg& page) {
    pageWindow = page.GetSafeHwnd();
    th::QueueModal([&](CWnd& dlg) {
      CString c;
      dlg.GetWindowText(c);
      caption = c.str();
      ok = TextOf(dlg, IDOK);
      browse = TextOf(dlg, 1001);
      if (CWnd* owner = static_cast<CDialog&>(dlg).GetParent()) ownerWindow = owner->GetSafeHwnd();
      auto* name = qobject_cast<QLineEdit*>(Control(dlg, 1000));
      ASSERT_NE(name, nullptr);
      QTest::keyClicks(name, "  ");
      ClickWidget(Control(dlg, IDOK));
      name->selectAll();
      QTest::keyClicks(name, (m_home + "/missing.wav").c_str());
      ClickWidget(Control(dlg, IDOK));
      name->selectAll();
      QTest::keyClicks(name, m_wav.c_str());
      ClickWidget(Control(dlg, IDOK));
    });
    ClickWidget(Control(page, IDC_MODULE_CONFIGURE));
  });
  EXPECT_EQ(caption, "Sound Trap Module Configuration");
  EXPECT_EQ(ok, "OK");
  EXPECT_EQ(browse, "Browse...");
  EXPECT_EQ(ownerWindow, pageWindow);
  ASSERT_EQ(th::MessageBoxes().size(), 2u);
  EXPECT_EQ(th::MessageBoxes()[0].text, "Please Type in a Filename ");
  EXPECT_EQ(th::MessageBoxes()[0].caption, "Sound Trap Error");
  EXPECT_EQ(th::MessageBoxes()[1].text, "The file does not exist and/or the file \n does not have read access");
  // The program's own lookups still find the program's texts.
  EXPECT_STREQ(AfxFindString(1), "program string one");
  // The saved settings make the module active.
  ASSERT_NE(Page(), nullptr);
  EXPECT_TRUE(Page()->m_SoundDriver.bIsActive());
}

// The page's Test plays the sound whatever the interval.
TEST_F(SondrelConsoleTest, PageTestPlaysTheSound) {
  RegisterModule();
  Settings(m_wav, 25);
  ScheduleAlways();
  StartConsole();
  ASSERT_TRUE(Page() && Page()->m_bSoundAvailable);
  OnSoundRow([&](CHealthAlertConfigDlg& page) {
    ClickWidget(Control(page, IDC_MODULE_TEST));
    EXPECT_EQ(Played(), m_samples.size());
    ClickWidget(Control(page, IDC_MODULE_TEST));
    EXPECT_EQ(Played(), m_samples.size());
  });
}

namespace {
// The console lock of the RV3100 data set: 0 is Locked (OK), 1 Unlocked (a warning).
const char* const kLockOid = "1.3.6.1.4.1.1098.104.3.4.0";

std::vector<SnmpRecord> Rv3100Data(const std::string& lockValue) {
  return consolekit::Rv3100Data(kLockOid, lockValue);
}
}  // namespace

// A variable of a real agent going from OK to warning plays the sound once; a
// second alert inside the interval plays nothing.
TEST_F(SondrelConsoleTest, AlertFromAnAgentPlaysOnceWithinTheInterval) {
  std::uint16_t port = 0;
  SnmpSimAgent agent;
  ASSERT_NO_FATAL_FAILURE(consolekit::StartAgent(agent, port, Rv3100Data("0")));
  RegisterModule();
  Settings(m_wav, 25);
  ScheduleAlways();

  COrlixApp& app = StartConsole();
  ASSERT_TRUE(Page() && Page()->m_bSoundAvailable);
  CServerDoc* doc = consolekit::OpenRv3100Window(app);
  ASSERT_NE(doc, nullptr);
  CSnmpVariable* lock = doc->LookupVariable(kLockOid);
  ASSERT_NE(lock, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return lock->HasValue(); }, 20000));
  EXPECT_EQ(lock->GetStatus(), VARSTATUS_OK);
  // The first scan's own alerts (other variables of the data set) come and go;
  // then the module's clock moves on, well past their interval.
  PumpFor(1000);
  Played();
  const long long later = time(nullptr) + 100;
  UseModuleClock(later);

  agent.Stop();
  ASSERT_TRUE(agent.Start("127.0.0.1", port, {{"public", Rv3100Data("1")}})) << agent.error();
  doc->OnScanNow();
  ASSERT_TRUE(PumpUntil([&] { return lock->GetStatus() == VARSTATUS_WARNING; }, 20000));
  PumpFor(300);
  EXPECT_EQ(Played(), m_samples.size());

  // Locked and unlocked again 24 seconds later: a second alert, no sound.
  agent.Stop();
  ASSERT_TRUE(agent.Start("127.0.0.1", port, {{"public", Rv3100Data("0")}})) << agent.error();
  doc->OnScanNow();
  ASSERT_TRUE(PumpUntil([&] { return lock->GetStatus() == VARSTATUS_OK; }, 20000));
  UseModuleClock(later + 24);
  agent.Stop();
  ASSERT_TRUE(agent.Start("127.0.0.1", port, {{"public", Rv3100Data("1")}})) << agent.error();
  doc->OnScanNow();
  ASSERT_TRUE(PumpUntil([&] { return lock->GetStatus() == VARSTATUS_WARNING; }, 20000));
  PumpFor(300);
  EXPECT_EQ(Played(), 0u);
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  AfxEnsureQtApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
