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

#include "trap_console.h"
#include "../database/odbc_peek.h"

using namespace orlix::testkit;
using orlix::testing::PeekRow;
using orlix::testing::PgServer;
using orlix::testing::TempHome;
using orlix::testing::TrapConsoleApp;
using orlix::testing::TrapConsoleFixture;

namespace {

enum class Backend { SQLite, PostgreSQL };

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

class TrapEndToEnd : public TrapConsoleFixture<::testing::TestWithParam<Backend>> {
 protected:
  void SetUp() override { StartConsole(GetParam() == Backend::PostgreSQL, 3); }
  void TearDown() override { StopConsole(); }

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
  if (CWnd* frame = TrapConsoleApp().m_pMainWnd) {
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
