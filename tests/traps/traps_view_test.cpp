// The trap window over a real trap table: SQLite through its ODBC driver, and a
// PostgreSQL server that the test starts. The table is checked with plain ODBC
// calls, apart from the console.
#include <chrono>
#include <gtest/gtest.h>

#include <memory>

#include "console_wiring.h"
#include "framework/framework.h"
#include "testkit/snmp.h"
#include "registry/registry.h"
#include "resource.h"
#include "resources.h"
#include "shell_wiring.h"
#include "traps/resource_traps.h"
#include "traps/trap_records.h"
#include "traps/traps_doc.h"
#include "traps/traps_frame.h"
#include "traps/traps_view.h"
#include "traps/traps_wiring.h"
#include "../database/odbc_peek.h"
#include "../database/test_home.h"

using orlix::testing::PeekRow;
using orlix::testing::PeekTraps;
using orlix::testing::PgServer;
using orlix::testing::TempHome;
using orlix::testkit::PumpFor;
using orlix::testkit::PumpUntil;

namespace {

// Only gives the framework an application object with a name to run under; it overrides nothing.
class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp("Orlix") {}
};
// One object serves the whole test program. TrapWindow stores its main frame in m_pMainWnd and
// clears it when it closes, so two TrapWindows alive at once would overwrite each other's pointer.
TestApp theApp;

enum class Backend { SQLite, PostgreSQL };

// Takes raw bytes and a type, so that a test can store values of the wrong size or type as well as
// proper ones. A failed ASSERT_EQ leaves only this helper; the calling test goes on.
void SetMaxRecords(const BYTE* data, DWORD size, DWORD type) {
  HKEY hKey = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &hKey, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(hKey, "MaxTrapRecords", 0, type, data, size), ERROR_SUCCESS);
  RegCloseKey(hKey);
}

// Stores the number's own four bytes, so on a little-endian machine 3 becomes 03 00 00 00. The
// tests call it before they build a TrapWindow, whose view then reports the limit.
void SetMaxRecords(DWORD n) { SetMaxRecords(reinterpret_cast<const BYTE*>(&n), sizeof n, REG_DWORD); }

// The stored MaxTrapRecords: its type and bytes, or false when missing.
bool StoredMaxRecords(DWORD& type, std::string& bytes) {
  HKEY hKey = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\Settings", 0, KEY_READ, &hKey) != ERROR_SUCCESS)
    return false;
  BYTE buf[64];
  // Goes in as the room in buf and comes back as the number of bytes stored. A value longer than
  // 64 bytes makes the query fail, and the helper returns false.
  DWORD size = sizeof buf;
  LONG rc = RegQueryValueEx(hKey, "MaxTrapRecords", nullptr, &type, buf, &size);
  RegCloseKey(hKey);
  if (rc != ERROR_SUCCESS) return false;
  bytes.assign(reinterpret_cast<char*>(buf), size);
  return true;
}

// One trap window as the console opens it: a main frame, the trap template,
// one untitled document with its frame and list view.
class TrapWindow {
 public:
  // An early return leaves view_ null. Settle then gives false and view() gives null, which is why
  // tests assert the view before they use it.
  TrapWindow() {
    AfxEnsureQtApplication();
    WireConsole();
    main_ = new CMDIFrameWnd;
    if (!main_->LoadFrame(IDR_MAINFRAME)) return;
    theApp.m_pMainWnd = main_;
    tmpl_ = std::make_unique<CMultiDocTemplate>(IDR_TRAPSTYPE, RUNTIME_CLASS(CTrapsDoc),
                                                RUNTIME_CLASS(CTrapsViewFrame), RUNTIME_CLASS(CTrapsView));
    // A null path asks the template for a new, untitled document, and the template creates the
    // frame and the view along with it.
    doc_ = static_cast<CTrapsDoc*>(tmpl_->OpenDocumentFile(nullptr));
    if (!doc_) return;
    POSITION pos = doc_->GetFirstViewPosition();
    view_ = static_cast<CTrapsView*>(doc_->GetNextView(pos));
    AfxPumpMessages();
  }
  // The document closes first and takes its frame and view with it, then the main frame goes.
  // tmpl_ is a member and is destroyed after this body, so the template outlives its document. The
  // last pump handles what the closing left queued.
  ~TrapWindow() {
    if (doc_) doc_->OnCloseDocument();
    if (main_) main_->DestroyWindow();
    theApp.m_pMainWnd = nullptr;
    AfxPumpMessages();
  }
  // Returns the view without waiting. Tests need it while a line cannot be stored yet, because
  // view() would then pump for its full 15 seconds.
  CTrapsView* rawView() const { return view_; }
  // The table's worker is done and the list shows what it did.
  bool Settle(int ms = 15000) const {
    // Runs the message loop until the view reports itself idle or ms milliseconds have passed.
    // False means a time-out or that there is no view.
    return view_ && PumpUntil([&] { return view_->IsRecordingIdle() != FALSE; }, ms);
  }
  // Waits before it hands out the view, so checks made through view(), list(), Events() and
  // ItemIds() see finished work. The result of Settle is ignored: after a time-out the view is
  // returned with work still pending.
  CTrapsView* view() const {
    Settle();
    return view_;
  }
  CTrapsDoc* doc() const { return doc_; }
  // Needs an existing view, since a null one would be dereferenced here.
  CListCtrl& list() const { return view()->GetListCtrl(); }

  // Reads column 2, the event text; column 0 holds the server and column 1 the time.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (int i = 0; i < list().GetItemCount(); ++i) out.push_back(std::string(list().GetItemText(i, 2)));
    return out;
  }
  // The item data of a list row is the id of its table row, so comparing this with TableIds()
  // checks both the keys and their order.
  std::vector<long> ItemIds() const {
    std::vector<long> out;
    for (int i = 0; i < list().GetItemCount(); ++i) out.push_back(static_cast<long>(list().GetItemData(i)));
    return out;
  }
  void Select(std::initializer_list<int> rows) {
    // Clears the old selection first, so that exactly the given rows end up selected. The mask
    // limits the change to the selected bit.
    for (int i = 0; i < list().GetItemCount(); ++i) list().SetItemState(i, 0, LVIS_SELECTED);
    for (int r : rows) list().SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
  }
  bool Enabled(UINT id) {
    CCmdUI ui;
    ui.m_nID = id;
    // Asks the view for the command's state as a menu would. TRUE disables a command that has no
    // handler, so a missing handler reads as disabled.
    ui.DoUpdate(view(), TRUE);
    return ui.m_bEnabled != FALSE;
  }
  // Hands the line over and waits until the worker has done with it.
  void Add(const char* event, const char* server = "Alpha") {
    AddNoWait(event, server);
    Settle();
  }
  void AddNoWait(const char* event, const char* server = "Alpha") {
    // Uses view_ and not view(), which would wait for the worker and keep a queue from ever
    // building up.
    view_->AddTrap(server, "1.3.6.1.4.1.1098.9.1.0", event);
  }

 private:
  CMDIFrameWnd* main_ = nullptr;
  // The only member that this class deletes itself; the frame, document and view are destroyed
  // through the framework's own close calls.
  std::unique_ptr<CMultiDocTemplate> tmpl_;
  CTrapsDoc* doc_ = nullptr;
  CTrapsView* view_ = nullptr;
};

// A failed read fails the test with the driver's message, but the rows read so far are still
// returned, so the caller's comparison runs too.
std::vector<std::string> TableEvents() {
  std::vector<PeekRow> rows;
  std::string error;
  EXPECT_TRUE(PeekTraps(rows, &error)) << error;
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.event);
  return out;
}

std::vector<long> TableIds() {
  std::vector<PeekRow> rows;
  PeekTraps(rows);
  std::vector<long> out;
  for (const auto& r : rows) out.push_back(r.id);
  return out;
}

using Events = std::vector<std::string>;

// Runs each test body once per driver, so both databases must give the same rows, order and
// limits.
class TrapTableTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // Must be set before the first TrapWindow creates the Qt application, because Qt picks its
    // platform at that moment; no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string out;
    if (GetParam() == Backend::PostgreSQL) {
      pg_ = std::make_unique<PgServer>();
      // A skip in SetUp also keeps the test body from running, so a machine without PostgreSQL
      // reports a skip and not a failure.
      if (!pg_->running()) GTEST_SKIP() << "PostgreSQL cannot start here: " << pg_->why();
      ASSERT_EQ(orlix::testing::SetUpPostgres(*pg_, &out), 0) << out;
    } else {
      ASSERT_EQ(orlix::testing::SetUpSqlite(&out), 0) << out;
    }
  }
  TempHome home_;
  // Declared after home_, so it is destroyed first and the server object is gone before the home
  // folder it was used with.
  std::unique_ptr<PgServer> pg_;
};

TEST_P(TrapTableTest, KeepsTheNewestRowsUpToTheLimit) {
  SetMaxRecords(3);
  TrapWindow w;
  ASSERT_NE(w.view(), nullptr);
  EXPECT_EQ(w.view()->GetMaxRecords(), 3);
  // Three lines just fill the limit of 3, so nothing is removed yet.
  for (const char* e : {"one", "two", "three"}) w.Add(e);
  EXPECT_EQ(TableEvents(), (Events{"one", "two", "three"}));
  // Each further line pushes out the oldest: "four" removes "one", then "five" removes "two".
  w.Add("four");
  w.Add("five");
  EXPECT_EQ(TableEvents(), (Events{"three", "four", "five"}));
  EXPECT_EQ(w.Events(), (Events{"three", "four", "five"}));
  EXPECT_EQ(w.ItemIds(), TableIds());  // each list row is keyed by its own table row
  EXPECT_EQ(w.view()->GetCount(), 3);
  EXPECT_EQ(std::string(w.list().GetItemText(0, 0)), "Alpha");
}

TEST_P(TrapTableTest, DeleteRemovesExactlyTheSelectedRows) {
  SetMaxRecords(100);
  TrapWindow w;
  for (const char* e : {"a", "b", "c", "d", "e", "f", "g"}) w.Add(e);

  EXPECT_FALSE(w.Enabled(ID_TRAPS_DELETE));  // nothing selected
  EXPECT_TRUE(w.Enabled(ID_TRAPS_DELETEALL));
  // Rows 0, 2 and 6 are a, c and g. Removing a row moves the later ones up, so deleting by
  // ascending index without allowing for that would hit the wrong lines; b, d, e and f must
  // remain.
  w.Select({0, 2, 6});  // non-adjacent, the last row included
  EXPECT_TRUE(w.Enabled(ID_TRAPS_DELETE));
  w.view()->OnDelete();
  w.Settle();
  EXPECT_EQ(w.Events(), (Events{"b", "d", "e", "f"}));
  EXPECT_EQ(TableEvents(), w.Events());

  // Counted in the shortened list, these rows are d, e and f, which leaves only b.
  w.Select({1, 2, 3});  // adjacent
  w.view()->OnDelete();
  w.Settle();
  EXPECT_EQ(w.Events(), (Events{"b"}));
  EXPECT_EQ(TableEvents(), w.Events());
  EXPECT_EQ(w.view()->GetCount(), 1);

  w.view()->OnDeleteAll();
  w.Settle();
  EXPECT_EQ(w.list().GetItemCount(), 0);
  EXPECT_TRUE(TableEvents().empty());
  EXPECT_EQ(w.view()->GetCount(), 0);
  EXPECT_FALSE(w.Enabled(ID_TRAPS_DELETEALL));

  // The window goes on recording after Delete All.
  w.Add("after");
  EXPECT_EQ(TableEvents(), (Events{"after"}));
  EXPECT_EQ(w.ItemIds(), TableIds());
}

TEST_P(TrapTableTest, ReloadShowsOtherWritersRowsInOrderWithTheirImages) {
  std::string error;
  // Rows another program wrote, with the severities the console never writes.
  for (int sev : {0, 1, 2, 7}) {
    ASSERT_TRUE(orlix::testing::ExecRaw("INSERT INTO \"Traps\" (\"SeverityType\", \"ServerTime\", \"Server\", "
                                        "\"Event\") VALUES (" + std::to_string(sev) +
                                            ", '1997-03-07 14:05:09', 'Beta', 'sev " + std::to_string(sev) + "')",
                                        &error))
        << error;
  }
  // Opened after the rows were inserted, so they can reach the list only through the view's own
  // load.
  TrapWindow w;
  ASSERT_EQ(w.list().GetItemCount(), 4);
  EXPECT_EQ(w.Events(), (Events{"sev 0", "sev 1", "sev 2", "sev 7"}));
  EXPECT_EQ(w.ItemIds(), TableIds());
  EXPECT_EQ(std::string(w.list().GetItemText(0, 1)), "07 Mar 1997  14:05:09");
  // Severities 0, 1 and 2 give images 1, 2 and 3; the unknown severity 7 falls back to image 1.
  const int images[] = {1, 2, 3, 1};
  for (int i = 0; i < 4; ++i) {
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = i;
    ASSERT_TRUE(w.list().GetItem(&item));
    EXPECT_EQ(item.iImage, images[i]) << "row " << i;
  }
  EXPECT_EQ(w.view()->GetCount(), 4);
}

TEST_P(TrapTableTest, LongLinesAreCutToTheColumnAndTextStaysVerbatim) {
  TrapWindow w;
  std::string longLine(300, 'x');
  // A distinct beginning shows which end is cut: of the 300 characters the first 255 must stay,
  // "start" included.
  longLine.replace(0, 5, "start");
  w.Add(longLine.c_str());
  // The quote would end a string literal if the text were pasted into the SQL statement, and the
  // tags would vanish if the list treated it as rich text. Both places must give it back
  // unchanged.
  const char* markup = "<b>Fan</b> &amp; <i>PSU</i> 'x'); DROP TABLE \"Traps\"; --";
  w.Add(markup, "Srv <u>1</u>");
  Events table = TableEvents();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0], longLine.substr(0, 255));
  EXPECT_EQ(table[1], markup);
  EXPECT_EQ(w.Events(), table);
  EXPECT_EQ(std::string(w.list().GetItemText(1, 0)), "Srv <u>1</u>");
}

INSTANTIATE_TEST_SUITE_P(Drivers, TrapTableTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL"; });

// ---- failures --------------------------------------------------------------

class TrapFailureTest : public ::testing::Test {
 protected:
  // Sets up no data source, so each test decides whether and when the table comes into being.
  void SetUp() override { qputenv("QT_QPA_PLATFORM", "offscreen"); }
  TempHome home_;
};

TEST_F(TrapFailureTest, LinesWaitForAMissingDataSourceAndAreStoredOnceItExists) {
  TrapWindow w;  // no data source yet: the window opens empty
  ASSERT_NE(w.rawView(), nullptr);
  w.AddNoWait("waits");
  // Gives the worker time to try and fail, so that the checks below do not pass merely because
  // nothing has run yet.
  PumpFor(300);
  EXPECT_EQ(w.rawView()->GetListCtrl().GetItemCount(), 0);
  EXPECT_FALSE(w.rawView()->IsRecordingIdle());  // the line waits for the table

  std::string out;
  ASSERT_EQ(orlix::testing::SetUpSqlite(&out), 0) << out;
  // Add waits for the worker, which has to find the new data source by itself within that time.
  // The line queued earlier must be stored first.
  w.Add("stored");
  EXPECT_EQ(TableEvents(), (Events{"waits", "stored"}));
  EXPECT_EQ(w.Events(), (Events{"waits", "stored"}));
  EXPECT_EQ(w.ItemIds(), TableIds());
}

TEST_F(TrapFailureTest, NothingToStoreEndsWithoutWaitingForTheShutDownBound) {
  // The list's load cannot reach a missing data source; with no line waiting
  // the window still closes at once instead of at the end of its bound.
  setenv("ORLIX_TRAP_SHUTDOWN_MS", "60000", 1);
  // The 30 seconds allowed below are half the configured bound of 60, so a close that waits for
  // the whole bound fails the test.
  auto start = std::chrono::steady_clock::now();
  {
    TrapWindow w;
    ASSERT_NE(w.rawView(), nullptr);
    PumpFor(300);
  }
  // The environment belongs to the whole process, so the value would otherwise carry over into
  // later tests.
  unsetenv("ORLIX_TRAP_SHUTDOWN_MS");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(TrapFailureTest, AFullQueueDropsItsOldestLinesAndSaysHowMany) {
  setenv("ORLIX_TRAP_QUEUE_LIMIT", "5", 1);
  ::testing::internal::CaptureStderr();
  {
    TrapWindow w;  // no data source yet: every line waits
    for (int i = 0; i < 8; ++i) w.AddNoWait(("line " + std::to_string(i)).c_str());
    std::string out;
    ASSERT_EQ(orlix::testing::SetUpSqlite(&out), 0) << out;
    ASSERT_TRUE(w.Settle());
    EXPECT_EQ(TableEvents(), (Events{"line 3", "line 4", "line 5", "line 6", "line 7"}));
    EXPECT_EQ(w.Events(), TableEvents());
  }
  // Read only after the window has closed, so messages written during shut-down are captured as
  // well.
  std::string err = ::testing::internal::GetCapturedStderr();
  unsetenv("ORLIX_TRAP_QUEUE_LIMIT");
  EXPECT_NE(err.find("3 trap line(s) dropped"), std::string::npos) << err;
}

TEST_F(TrapFailureTest, FailedInsertDeletesNoStoredRow) {
  std::string out, error;
  ASSERT_EQ(orlix::testing::SetUpSqlite(&out), 0) << out;
  // With two rows the table is full, so the next line needs room. If the oldest row were deleted
  // before the insert had succeeded, "old" would be lost when "boom" is refused.
  SetMaxRecords(2);
  TrapWindow w;
  w.Add("old");
  w.Add("older");
  // The table refuses one line, as a full disk or a constraint would.
  ASSERT_TRUE(orlix::testing::ExecRaw("CREATE TRIGGER refuse BEFORE INSERT ON \"Traps\" WHEN NEW.\"Event\" = 'boom' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                                      &error))
      << error;
  w.Add("boom");
  EXPECT_EQ(TableEvents(), (Events{"old", "older"}));
  EXPECT_EQ(w.Events(), (Events{"old", "older"}));
  EXPECT_EQ(w.view()->GetCount(), 2);

  // The trigger refuses only "boom", so this line goes in and now "old" is removed.
  w.Add("next");  // the recordset reopens; the limit still holds
  EXPECT_EQ(TableEvents(), (Events{"older", "next"}));
  EXPECT_EQ(w.Events(), (Events{"older", "next"}));
  EXPECT_EQ(w.ItemIds(), TableIds());
}

TEST_F(TrapFailureTest, ABurstIsStoredWholeInOrderAndTrimmedToTheLimit) {
  std::string out;
  ASSERT_EQ(orlix::testing::SetUpSqlite(&out), 0) << out;
  SetMaxRecords(50);
  TrapWindow w;
  Events sent;
  for (int i = 0; i < 600; ++i) {
    sent.push_back("b" + std::to_string(i));
    w.AddNoWait(sent.back().c_str());  // no wait between lines, as a burst arrives
  }
  ASSERT_TRUE(w.Settle());
  // Of b0 to b599 the last 50 remain, b550 to b599.
  Events newest(sent.end() - 50, sent.end());
  EXPECT_EQ(TableEvents(), newest);
  EXPECT_EQ(w.Events(), newest);
  EXPECT_EQ(w.ItemIds(), TableIds());
  EXPECT_EQ(w.view()->GetCount(), 50);
}

// ---- settings and the window ---------------------------------------------------

TEST_F(TrapFailureTest, MaxTrapRecordsSetting) {
  std::string out;
  ASSERT_EQ(orlix::testing::SetUpSqlite(&out), 0) << out;
  // The bytes are little-endian: 10 27 00 00 is 0x2710, or 10000, the highest limit accepted.
  // Zero, 10001 and ff ff ff ff lie outside 1 to 10000 and give 200, yet stay stored as they are.
  // Lengths are passed to std::string because the bytes contain zeros.
  struct Case {
    const char* name;
    std::string bytes;  // empty: no value
    DWORD type;
    int limit;
    bool rewritten;  // REG_DWORD 200 stored afterwards
  } cases[] = {
      {"missing", "", REG_DWORD, 200, true},
      {"one", std::string("\x01\0\0\0", 4), REG_DWORD, 1, false},
      {"10000", std::string("\x10\x27\0\0", 4), REG_DWORD, 10000, false},
      {"zero", std::string("\0\0\0\0", 4), REG_DWORD, 200, false},
      {"10001", std::string("\x11\x27\0\0", 4), REG_DWORD, 200, false},
      {"negative", std::string("\xff\xff\xff\xff", 4), REG_DWORD, 200, false},
      {"two bytes", std::string("\x05\0", 2), REG_BINARY, 5, false},  // the rest reads as zero
      {"eight bytes", std::string("\x05\0\0\0\0\0\0\0", 8), REG_BINARY, 200, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HKEY hKey = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                   &hKey, nullptr);
    // Removes what the case before left behind. The result is not checked, since there may be no
    // value yet.
    RegDeleteValue(hKey, "MaxTrapRecords");
    RegCloseKey(hKey);
    if (!c.bytes.empty())
      SetMaxRecords(reinterpret_cast<const BYTE*>(c.bytes.data()), static_cast<DWORD>(c.bytes.size()), c.type);

    // Built anew for each case, after the value is in place, and closed at the end of the turn.
    TrapWindow w;
    EXPECT_EQ(w.view()->GetMaxRecords(), c.limit);
    DWORD type = 0;
    std::string stored;
    // The value must exist afterwards in every case, also in "missing", where opening the window
    // has to write it.
    ASSERT_TRUE(StoredMaxRecords(type, stored));
    if (c.rewritten) {
      EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
      // c8 is 200, the default limit.
      EXPECT_EQ(stored, std::string("\xc8\0\0\0", 4));
    } else {
      EXPECT_EQ(stored, c.bytes);  // left as it was
    }
  }
}

TEST_F(TrapFailureTest, WindowIsCaptionedAndMinimisesInsteadOfClosing) {
  std::string out;
  ASSERT_EQ(orlix::testing::SetUpSqlite(&out), 0) << out;
  TrapWindow w;
  CFrameWnd* frame = w.view()->GetParentFrame();
  ASSERT_NE(frame, nullptr);
  CString caption;
  frame->GetWindowText(caption);
  EXPECT_EQ(std::string(caption), "Trap Manager");
  EXPECT_EQ(std::string(w.doc()->GetTitle()), "Trap Manager");
  EXPECT_EQ(std::string(w.list().GetItemText(-1, 0)), "");  // no such row, no crash
  // Sent and not posted, so the frame has handled the close request by the time the call returns.
  frame->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  EXPECT_TRUE(frame->IsIconic());
  EXPECT_TRUE(::IsWindow(frame->GetSafeHwnd()));
  // The minimised window must keep its view and its worker, not just its frame.
  w.Add("still recording");
  EXPECT_EQ(w.Events(), (Events{"still recording"}));
}

}  // namespace
