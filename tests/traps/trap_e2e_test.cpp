// End to end, offscreen: the console as it starts, its trap listener on a high
// port, a server window open on a loopback agent address, and SNMPv1 traps
// sent with snmptrap. Rows are checked in the table (through the ODBC driver,
// apart from the console) and in the trap list.
#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <ctime>
#include <memory>

#include "app.h"
#include "console_wiring.h"
#include "framework/framework.h"
#include "models/models_wiring.h"
#include "monitor/resource_monitor.h"
#include "registry/registry.h"
#include "resource.h"
#include "resources.h"
#include "server_properties.h"
#include "shell_wiring.h"
#include "testkit/snmp.h"
#include "traps/traps_doc.h"
#include "traps/traps_view.h"
#include "traps/traps_wiring.h"
#include "../database/odbc_peek.h"
#include "../database/test_home.h"

using namespace orlix::testkit;
using orlix::testing::PeekRow;
using orlix::testing::PgServer;
using orlix::testing::TempHome;

namespace {

enum class Backend { SQLite, PostgreSQL };

COrlixApp& App() {
  static COrlixApp* app = [] {
    WireConsole();
    // The password gate has tests of its own; here the console just starts.
    GetShellWiring().checkPassword = [](const CString&, const CString&, const BYTE*) -> BOOL { return TRUE; };
    return new COrlixApp;
  }();
  return *app;
}

std::vector<PeekRow> Table() {
  std::vector<PeekRow> rows;
  std::string error;
  EXPECT_TRUE(orlix::testing::PeekTraps(rows, &error)) << error;
  return rows;
}

std::vector<std::string> Events(const std::vector<PeekRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.event);
  return out;
}

// The table's "YYYY-MM-DD HH:MM:SS" as the list shows it.
std::string ListTime(const std::string& stamp) {
  std::tm tm{};
  if (!strptime(stamp.c_str(), "%Y-%m-%d %H:%M:%S", &tm)) return "unparsed " + stamp;
  tm.tm_isdst = -1;
  return std::string(CTime(std::mktime(&tm)).Format("%d %b %Y  %H:%M:%S"));
}

class TrapEndToEnd : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string out;
    if (GetParam() == Backend::PostgreSQL) {
      pg_ = std::make_unique<PgServer>();
      if (!pg_->running()) GTEST_SKIP() << "PostgreSQL cannot start here: " << pg_->why();
      ASSERT_EQ(orlix::testing::SetUpPostgres(*pg_, &out), 0) << out;
    } else {
      ASSERT_EQ(orlix::testing::SetUpSqlite(&out), 0) << out;
    }
    HKEY hKey = nullptr;
    DWORD limit = 3;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(hKey, "MaxTrapRecords", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&limit), sizeof limit);
    RegCloseKey(hKey);

    trapPort_ = PickFreeUdpPort({"127.0.0.1"});
    ASSERT_NE(trapPort_, 0);
    setenv("ORLIX_SNMP_TRAP_PORT", std::to_string(trapPort_).c_str(), 1);
    setenv("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1", 1);
    // No agent answers the window's polls; only its traps matter here.
    setenv("ORLIX_SNMP_AGENT_PORT", std::to_string(PickFreeUdpPort({"127.0.0.7"})).c_str(), 1);
    setenv("ORLIX_SNMP_TIMEOUT", "300", 1);
    setenv("ORLIX_SNMP_RETRIES", "0", 1);

    AfxEnsureQtApplication();
    COrlixApp& app = App();
    AfxSetCommandLine(&app, "");
    ASSERT_TRUE(app.InitInstance());
    started_ = true;
    ASSERT_NE(app.m_pTrapsDoc, nullptr);
    POSITION pos = app.m_pTrapsDoc->GetFirstViewPosition();
    view_ = dynamic_cast<CTrapsView*>(app.m_pTrapsDoc->GetNextView(pos));
    ASSERT_NE(view_, nullptr);

    server_ = std::make_unique<CServerProperties>("Alpha", SERVER_TYPE_RV3100, "127.0.0.7", "public");
    app.OpenServer(*server_);
    PumpFor(200);
  }
  void TearDown() override {
    if (started_) {
      COrlixApp& app = App();
      if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
      app.m_pMainWnd = nullptr;
      app.ExitInstance();
    }
  }

  bool Send(const std::string& text, const std::string& source = "127.0.0.7", const std::string& community = "public") {
    V1Trap t;
    t.port = trapPort_;
    t.source = source;
    t.community = community;
    t.specific = 5;
    t.bindings = {{"1.3.6.1.4.1.1098.9.1.0", 's', text}};
    std::string error;
    bool ok = SendV1Trap(t, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  bool WaitRows(int n) {
    return PumpUntil([&] { return view_->GetListCtrl().GetItemCount() == n; }, 5000);
  }
  std::vector<std::string> ListEvents() {
    std::vector<std::string> out;
    for (int i = 0; i < view_->GetListCtrl().GetItemCount(); ++i)
      out.push_back(std::string(view_->GetListCtrl().GetItemText(i, 2)));
    return out;
  }

  TempHome home_;
  std::unique_ptr<PgServer> pg_;
  std::uint16_t trapPort_ = 0;
  bool started_ = false;
  CTrapsView* view_ = nullptr;
  std::unique_ptr<CServerProperties> server_;
};

using Texts = std::vector<std::string>;

TEST_P(TrapEndToEnd, TrapsFromTheWindowsAgentAreRecordedAndTrimmed) {
  // A mapped binding is worded; an unmapped text binding is recorded as it stands.
  V1Trap t;
  t.port = trapPort_;
  t.source = "127.0.0.7";
  t.specific = 3;
  t.bindings = {{"1.3.6.1.4.1.1098.104.3.3.0", 'i', "61"}, {"1.3.6.1.4.1.1098.9.1.0", 's', "Fan 2 stopped"}};
  std::string error;
  ASSERT_TRUE(SendV1Trap(t, &error)) << error;
  ASSERT_TRUE(WaitRows(2)) << view_->GetListCtrl().GetItemCount();
  PumpFor(200);

  std::vector<PeekRow> rows = Table();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Events(rows), (Texts{"Cabinet temperature = 30.5", "Fan 2 stopped"}));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(rows[i].server, "Alpha");
    EXPECT_EQ(rows[i].severity, 0);
    EXPECT_EQ(std::string(view_->GetListCtrl().GetItemText(i, 0)), "Alpha");
    EXPECT_EQ(std::string(view_->GetListCtrl().GetItemText(i, 1)), ListTime(rows[i].time));
    EXPECT_EQ(static_cast<long>(view_->GetListCtrl().GetItemData(i)), rows[i].id);
  }

  // A picture of the console with its trap window, for a person to look at.
  if (CWnd* frame = App().m_pMainWnd) {
    PumpFor(300);  // the list redraws once its burst interval has passed
    QDir().mkpath(ORLIX_SCREENSHOT_DIR);
    frame->GetWidget()->grab().save(QString(ORLIX_SCREENSHOT_DIR) + "/trap_window.png");
  }

  // Traps no window registered: another agent address, another community.
  Send("from a stranger", "127.0.0.8");
  Send("wrong community", "127.0.0.7", "private");
  PumpFor(700);
  EXPECT_EQ(Table().size(), 2u);
  EXPECT_EQ(view_->GetListCtrl().GetItemCount(), 2);

  // MaxTrapRecords 3 keeps the newest three.
  for (const char* text : {"third", "fourth", "fifth"}) {
    ASSERT_TRUE(Send(text));
    PumpUntil([&] { return !Table().empty() && Table().back().event == text; }, 5000);
  }
  EXPECT_EQ(Events(Table()), (Texts{"third", "fourth", "fifth"}));
  // The list follows within its redraw interval.
  EXPECT_TRUE(PumpUntil([&] { return ListEvents() == Texts{"third", "fourth", "fifth"}; }, 5000))
      << ::testing::PrintToString(ListEvents());

  // Delete of two adjacent rows, then Delete All, through the command route.
  CListCtrl& list = view_->GetListCtrl();
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  view_->OnCmdMsg(ID_TRAPS_DELETE, CN_COMMAND, nullptr, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return view_->IsRecordingIdle(); }, 5000));
  EXPECT_EQ(ListEvents(), (Texts{"fifth"}));
  EXPECT_EQ(Events(Table()), (Texts{"fifth"}));
  view_->OnCmdMsg(ID_TRAPS_DELETEALL, CN_COMMAND, nullptr, nullptr);
  EXPECT_TRUE(PumpUntil([&] { return view_->IsRecordingIdle(); }, 5000));
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_TRUE(Table().empty());

  ASSERT_TRUE(Send("after delete all"));
  ASSERT_TRUE(WaitRows(1));
  EXPECT_EQ(Events(Table()), (Texts{"after delete all"}));
}

// Text bindings as a user's agent sends them: a string whose first byte is zero
// still makes its row (with an empty event), and an address is written dotted.
TEST_P(TrapEndToEnd, ZeroLeadingStringsAndAddressesAreRecorded) {
  V1Trap t;
  t.port = trapPort_;
  t.source = "127.0.0.7";
  t.specific = 4;
  t.bindings = {{"1.3.6.1.4.1.1098.9.1.0", 'x', "00414243"},
                {"1.3.6.1.4.1.1098.9.2.0", 'a', "10.0.200.1"},
                {"1.3.6.1.4.1.1098.9.3.0", 's', "after"}};
  std::string error;
  ASSERT_TRUE(SendV1Trap(t, &error)) << error;
  ASSERT_TRUE(WaitRows(3)) << view_->GetListCtrl().GetItemCount();
  EXPECT_EQ(Events(Table()), (Texts{"", "10.0.200.1", "after"}));
  EXPECT_EQ(ListEvents(), (Texts{"", "10.0.200.1", "after"}));
}

INSTANTIATE_TEST_SUITE_P(Drivers, TrapEndToEnd, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL"; });

}  // namespace
