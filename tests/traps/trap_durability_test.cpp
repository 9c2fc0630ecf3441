// Trap recording through outages of the trap table, end to end: the console as
// it starts, a server window on a loopback agent address, traps sent with
// snmptrap, and the table made unreachable in the ways users meet: the SQLite
// file deleted and its data source written again, the file locked by another
// program, the PostgreSQL server stopped or frozen. No line may be lost, and
// the table keeps them in the order they arrived.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "trap_console.h"
#include "../database/odbc_peek.h"

extern char** environ;

using namespace orlix::testkit;
using orlix::testing::PeekRow;
using orlix::testing::PgServer;
using orlix::testing::TempHome;
using orlix::testing::TrapConsoleApp;
using orlix::testing::TrapConsoleFixture;

namespace {

using Texts = std::vector<std::string>;

Texts TableEvents(bool* readable = nullptr) {
  std::vector<PeekRow> rows;
  bool ok = orlix::testing::PeekTraps(rows);
  if (readable) *readable = ok;
  Texts out;
  for (const auto& r : rows) out.push_back(r.event);
  return out;
}

// A program of its own, left running: the other program that holds the file.
pid_t Spawn(const std::string& command) {
  pid_t pid = 0;
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  return pid;
}

class TrapOutage : public TrapConsoleFixture<::testing::Test> {
 protected:
  void StartConsole(bool postgres, DWORD limit = 1000) { TrapConsoleFixture::StartConsole(postgres, limit); }
  void TearDown() override {
    if (pg_) pg_->Freeze(false);
    StopConsole();
    unsetenv("ORLIX_TRAP_SHUTDOWN_MS");
  }

  // One trap from the window's agent; the console reads it while the loop runs.
  void Send(const std::string& text) {
    V1Trap t;
    t.port = trapPort_;
    t.source = "127.0.0.7";
    t.specific = 5;
    t.bindings = {{"1.3.6.1.4.1.1098.9.1.0", 's', text}};
    std::string error;
    EXPECT_TRUE(SendV1Trap(t, &error)) << error;
    sent_.push_back(text);
    PumpFor(20);
  }
  void SendSome(const std::string& prefix, int n) {
    for (int i = 0; i < n; ++i) Send(prefix + std::to_string(i));
  }
  // Lines the console has received and not yet stored.
  size_t Waiting() { return dynamic_cast<CTrapsDoc*>(view_->GetDocument())->m_recorder.WaitingLines(); }
  // Every line sent since `from` is in the table and the list, in order.
  void ExpectAllStored(size_t from = 0, int ms = 30000) {
    Texts want(sent_.begin() + static_cast<std::ptrdiff_t>(from), sent_.end());
    EXPECT_TRUE(PumpUntil([&] { return view_->IsRecordingIdle() && TableEvents() == want; }, ms))
        << "table: " << ::testing::PrintToString(TableEvents()) << "\nwant:  " << ::testing::PrintToString(want);
    EXPECT_EQ(ListEvents(), want);
  }

  Texts sent_;
};

TEST_F(TrapOutage, SqliteFileDeletedAndDataSourceWrittenAgain) {
  StartConsole(false);
  SendSome("before ", 3);
  ExpectAllStored();
  const std::string file = home_.path() + "/data/traps.db";
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);

  const size_t from = sent_.size();
  SendSome("gone ", 4);  // nowhere to go yet: they wait
  PumpFor(300);
  EXPECT_FALSE(view_->IsRecordingIdle());
  std::string out;
  ASSERT_EQ(orlix::testing::SetUpSqlite(&out), 0) << out;
  SendSome("after ", 3);
  // The new file holds every line sent since the old one went, and the list
  // shows that file's rows.
  ExpectAllStored(from);
}

TEST_F(TrapOutage, SqliteFileLockedByAnotherProgram) {
  StartConsole(false);
  SendSome("before ", 2);
  ExpectAllStored();
  const std::string file = home_.path() + "/data/traps.db";
  // Longer than the driver's 5 s wait, so inserts fail and are tried again.
  // The locker waits out an insert of the console's that holds the file just then.
  pid_t locker = Spawn("(echo 'BEGIN EXCLUSIVE;'; sleep 7; echo 'COMMIT;') | sqlite3 -cmd '.timeout 3000' " +
                       orlix::testing::Quote(file));
  ASSERT_GT(locker, 0);
  ASSERT_TRUE(PumpUntil(
      [&] { return orlix::testing::Run("sqlite3 -cmd '.timeout 0' " + orlix::testing::Quote(file) +
                                       " 'BEGIN IMMEDIATE; ROLLBACK;'") != 0; },
      5000));
  SendSome("locked ", 6);
  int status = 0;
  while (waitpid(locker, &status, WNOHANG) == 0) PumpFor(50);  // the loop runs while the file is held
  SendSome("after ", 2);
  ExpectAllStored();
}

TEST_F(TrapOutage, PostgresStoppedAndStartedAgain) {
  StartConsole(true);
  SendSome("before ", 2);
  ExpectAllStored();
  pg_->Stop();
  SendSome("stopped ", 5);
  PumpFor(1000);
  ASSERT_TRUE(pg_->Restart());
  SendSome("after ", 2);
  ExpectAllStored();
}

TEST_F(TrapOutage, PostgresFrozenAndResumed) {
  StartConsole(true);
  SendSome("before ", 2);
  ExpectAllStored();
  pg_->Freeze(true);
  SendSome("frozen ", 5);
  PumpFor(6500);  // longer than the database layer waits for one call
  pg_->Freeze(false);
  SendSome("after ", 2);
  // Each line once: a commit that went unanswered is not stored again.
  ExpectAllStored();
}

TEST_F(TrapOutage, ShutDownStoresWhatWaitsAndReportsWhatItCannot) {
  StartConsole(false);
  const std::string file = home_.path() + "/data/traps.db";
  pid_t locker = Spawn("(echo 'BEGIN EXCLUSIVE;'; sleep 2; echo 'COMMIT;') | sqlite3 -cmd '.timeout 3000' " +
                       orlix::testing::Quote(file));
  ASSERT_GT(locker, 0);
  ASSERT_TRUE(PumpUntil(
      [&] { return orlix::testing::Run("sqlite3 -cmd '.timeout 0' " + orlix::testing::Quote(file) +
                                       " 'BEGIN IMMEDIATE; ROLLBACK;'") != 0; },
      5000));
  SendSome("waiting ", 4);
  // Every line received before the stop: waiting, or already stored if the lock went early.
  ASSERT_TRUE(PumpUntil([&] { return Waiting() + ListEvents().size() >= 4; }, 10000));
  StopConsole();  // within its bound, once the lock is gone
  waitpid(locker, nullptr, 0);
  EXPECT_EQ(TableEvents(), sent_);

  // With the file gone the lines cannot be stored: the exit says so.
  sent_.clear();
  setenv("ORLIX_TRAP_SHUTDOWN_MS", "500", 1);
  StartConsole(false);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  SendSome("lost ", 3);
  ASSERT_TRUE(PumpUntil([&] { return Waiting() == 3; }, 10000));
  ::testing::internal::CaptureStderr();
  StopConsole();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("3 trap line(s) could not be stored before shut-down"), std::string::npos) << err;
}

// Two consoles on one table, with MaxTrapRecords 3: a second trap window of
// its own (its own connection and worker) records lines while the console's
// window records the traps it receives.
TEST_F(TrapOutage, TwoConsolesSharingAPostgresTableKeepTheLimit) {
  StartConsole(true, 3);
  CMultiDocTemplate* tmpl = TrapConsoleApp().m_pTrapsTemplate;
  ASSERT_NE(tmpl, nullptr);
  auto* other = dynamic_cast<CTrapsDoc*>(tmpl->OpenDocumentFile(nullptr, TRUE));
  ASSERT_NE(other, nullptr);
  POSITION pos = other->GetFirstViewPosition();
  auto* otherView = dynamic_cast<CTrapsView*>(other->GetNextView(pos));
  ASSERT_NE(otherView, nullptr);
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 4; ++i)
      otherView->AddTrap("Beta", "1.3.6.1.4.1.1098.9.1.0", CString(("other " + std::to_string(round * 4 + i)).c_str()));
    Send("console " + std::to_string(round));
  }
  ASSERT_TRUE(PumpUntil([&] { return view_->IsRecordingIdle() && otherView->IsRecordingIdle(); }, 20000));
  bool readable = false;
  Texts table = TableEvents(&readable);
  ASSERT_TRUE(readable);
  EXPECT_EQ(table.size(), 3u) << ::testing::PrintToString(table);
  // Neither list shows more than the table keeps, nor a row it no longer has.
  for (CTrapsView* v : {view_, otherView}) {
    CListCtrl& list = v->GetListCtrl();
    EXPECT_LE(list.GetItemCount(), 3);
  }
  // The last line stored shows in its own list, with the rows before it.
  Send("console last");
  ASSERT_TRUE(PumpUntil([&] { return view_->IsRecordingIdle() && TableEvents().size() == 3 &&
                                     TableEvents().back() == "console last"; },
                        10000));
  Texts mine = ListEvents();
  ASSERT_FALSE(mine.empty());
  EXPECT_EQ(mine.back(), "console last");
  // What the other window trimmed is gone from this list too.
  Texts now = TableEvents();
  for (const auto& e : mine) EXPECT_NE(std::find(now.begin(), now.end(), e), now.end()) << e;
  other->OnCloseDocument();
}

}  // namespace
