// The database layer against the real drivers: SQLite through its ODBC driver,
// and a PostgreSQL server that the test starts, both set up by orlix-trapdsn.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>

#include "database/database.h"
#include "database/odbc_config.h"
#include "test_home.h"

using orlix::testing::PgServer;
using orlix::testing::TempHome;

namespace {

// The recordset the tests read and write through. It holds one current row in its members, so a
// move or an Add replaces what they held before.
class Rows : public CRecordset {
 public:
  // m_nFields has to equal the number of RFX calls in DoFieldExchange. Sorting by ID gives the
  // rows in the order of their insertion, on which the checks by position rest.
  Rows() { m_nFields = 6; m_nDefaultType = snapshot; m_strSort = "ID"; }
  std::string GetDefaultConnect() override { return "ODBC;DSN=Velkora Orlix Traps"; }
  std::string GetDefaultSQL() override { return "[Traps]"; }
  // One list serves both directions, loading the members from a row and storing them into one. The
  // position counts too: [Event] is index 4, the number a test passes to GetODBCFieldInfo.
  void DoFieldExchange(CFieldExchange* pFX) override {
    RFX_Long(pFX, "[ID]", m_ID);
    RFX_Long(pFX, "[SeverityType]", m_SeverityType);
    RFX_Date(pFX, "[ServerTime]", m_ServerTime);
    RFX_Text(pFX, "[Server]", m_Server);
    RFX_Text(pFX, "[Event]", m_Event);
    RFX_Long(pFX, "[RecordNumber]", m_RecordNumber);
  }
  // After a successful Update the tests expect the new row's key in m_ID. m_RecordNumber is
  // deliberately left out, so that a test can check how a field without a value reads back. The
  // default time is fixed to allow comparison with a literal.
  bool Add(const std::string& server, const std::string& event, std::time_t t = 852644709) {
    AddNew();
    m_SeverityType = 0;
    m_ServerTime = t;
    m_Server = server;
    m_Event = event;
    return Update();
  }
  std::vector<std::string> Events() {
    std::vector<std::string> out;
    // An empty set has no first row to move to. Otherwise the walk leaves the recordset at its
    // end, so a caller that needs a current row must move again.
    if (IsBOF() && IsEOF()) return out;
    for (MoveFirst(); !IsEOF(); MoveNext()) out.push_back(m_Event);
    return out;
  }
  std::int32_t m_ID = 0, m_SeverityType = 0, m_RecordNumber = 0;
  std::time_t m_ServerTime = 0;
  std::string m_Server, m_Event;
};

enum class Backend { SQLite, PostgreSQL };

// home_ is constructed before SetUp runs, so ORLIX_HOME already points to the private folder when
// the set-up tool starts. pg_ is declared after it and therefore destroyed first: the server stops
// before the home folder is removed.
class DatabaseTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    std::string out;
    if (GetParam() == Backend::PostgreSQL) {
      pg_ = std::make_unique<PgServer>();
      // A skip in SetUp also keeps the test body from running, so a machine without a PostgreSQL
      // server reports skipped tests, not failed ones.
      if (!pg_->running()) GTEST_SKIP() << "PostgreSQL cannot start here: " << pg_->why();
      ASSERT_EQ(orlix::testing::SetUpPostgres(*pg_, &out), 0) << out;
    } else {
      ASSERT_EQ(orlix::testing::SetUpSqlite(&out), 0) << out;
    }
  }
  TempHome home_;
  std::unique_ptr<PgServer> pg_;
};

TEST_P(DatabaseTest, ValuesTravelExactlyAndKeysComeFromTheInsert) {
  Rows rs;
  ASSERT_TRUE(rs.Open()) << rs.GetLastError();
  EXPECT_TRUE(rs.IsBOF() && rs.IsEOF());

  // Text that would change the statement if it were pasted into SQL, and
  // Latin-1 bytes that must come back as the same bytes.
  const std::string hostile = "x'); DELETE FROM [Traps]; --";
  // The literal is split after \xB0 because a hex escape takes in every hex digit that follows;
  // joined, the C would become part of the escape.
  const std::string latin1 = "Temp\xE9rature \xFF\xB0" "C [ok] \"q\"";
  ASSERT_TRUE(rs.Add("srv'1", hostile)) << rs.GetLastError();
  // Copied at once, since the next Add overwrites m_ID.
  const std::int32_t first = rs.m_ID;
  EXPECT_GT(first, 0);
  ASSERT_TRUE(rs.Add("srv2", latin1, 857743509)) << rs.GetLastError();
  EXPECT_GT(rs.m_ID, first);
  const std::int32_t second = rs.m_ID;

  // Another writer's rows never change which key our insert reports.
  {
    // This row is stored between the second and third rows of rs. If the key were guessed from the
    // last one seen, or read from rows other than our own insert, third could be wrong.
    Rows other;
    ASSERT_TRUE(other.Open()) << other.GetLastError();
    ASSERT_TRUE(other.Add("other", "theirs"));
  }
  ASSERT_TRUE(rs.Add("srv3", "ours")) << rs.GetLastError();
  const std::int32_t third = rs.m_ID;
  EXPECT_EQ(rs.m_Event, "ours");

  Rows back;
  ASSERT_TRUE(back.Open()) << back.GetLastError();
  // Three rows from rs and one from the other recordset.
  ASSERT_EQ(back.GetRecordCount(), 4);
  back.MoveFirst();
  EXPECT_EQ(back.m_ID, first);
  EXPECT_EQ(back.m_Server, "srv'1");
  EXPECT_EQ(back.m_Event, hostile);
  EXPECT_EQ(back.m_ServerTime, 852644709);
  EXPECT_EQ(back.m_RecordNumber, 0);  // given no value
  back.MoveNext();
  EXPECT_EQ(back.m_ID, second);
  EXPECT_EQ(back.m_Event, latin1);
  EXPECT_EQ(back.m_ServerTime, 857743509);
  // Passes over the other writer's row, which is third in ID order.
  back.MoveLast();
  EXPECT_EQ(back.m_ID, third);
  EXPECT_EQ(back.m_Event, "ours");
}

TEST_P(DatabaseTest, DeleteWhileWalkingSkipsNoRow) {
  Rows rs;
  ASSERT_TRUE(rs.Open()) << rs.GetLastError();
  for (const char* e : {"a", "b", "c", "d", "e"}) ASSERT_TRUE(rs.Add("s", e)) << rs.GetLastError();

  // Adjacent rows b and c, then e at the end.
  for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
    // After b is deleted, MoveNext has to land on c; a walk that closes the gap and then steps
    // would land on d and leave c stored. Deleting e checks that the same step from the last row
    // reaches the end.
    if (rs.m_Event == "b" || rs.m_Event == "c" || rs.m_Event == "e") {
      ASSERT_TRUE(rs.Delete()) << rs.GetLastError();
    }
  }
  // Checked in the open set, again after Requery and then through a new recordset, so that a row
  // dropped only from memory would show up.
  EXPECT_EQ(rs.Events(), (std::vector<std::string>{"a", "d"}));
  ASSERT_TRUE(rs.Requery());
  EXPECT_EQ(rs.Events(), (std::vector<std::string>{"a", "d"}));

  Rows back;
  ASSERT_TRUE(back.Open());
  EXPECT_EQ(back.Events(), (std::vector<std::string>{"a", "d"}));
}

TEST_P(DatabaseTest, ARowAnotherWriterDeletedIsNotDeletedAgain) {
  Rows mine, theirs;
  ASSERT_TRUE(mine.Open()) << mine.GetLastError();
  for (const char* e : {"a", "b"}) ASSERT_TRUE(mine.Add("s", e)) << mine.GetLastError();
  // Opened after both inserts so that it sees them, while mine keeps its own view of "a" when that
  // row goes.
  ASSERT_TRUE(theirs.Open()) << theirs.GetLastError();
  theirs.MoveFirst();
  ASSERT_TRUE(theirs.Delete()) << theirs.GetLastError();

  mine.MoveFirst();  // "a", gone from the table already
  EXPECT_FALSE(mine.Delete());
  EXPECT_NE(mine.GetLastError().find("no longer"), std::string::npos) << mine.GetLastError();
  // The refused delete must not spoil the walk: the next row, "b", can still be reached and
  // deleted.
  mine.MoveNext();
  EXPECT_TRUE(mine.Delete()) << mine.GetLastError();

  // The counted form: a statement that changes nothing says so.
  CDatabase* db = mine.GetDatabase();
  // Starts at -1 so that a zero can only come from the call. Both rows are gone by now, "a"
  // through theirs and "b" through mine, so the statement finds nothing.
  long n = -1;
  ASSERT_TRUE(db->ExecuteSQL("DELETE FROM [Traps] WHERE [ID] <= ?", {1000000}, &n)) << db->GetLastError();
  EXPECT_EQ(n, 0);
}

TEST_P(DatabaseTest, RolledBackRowsAreNotStoredAndCommittedOnesAre) {
  Rows rs;
  ASSERT_TRUE(rs.Open()) << rs.GetLastError();
  CDatabase* db = rs.GetDatabase();
  ASSERT_TRUE(db->BeginTrans()) << db->GetLastError();
  // The insert succeeds inside the transaction; only the rollback takes the row away again.
  ASSERT_TRUE(rs.Add("s", "undone")) << rs.GetLastError();
  ASSERT_TRUE(db->Rollback()) << db->GetLastError();
  ASSERT_TRUE(db->BeginTrans()) << db->GetLastError();
  for (const char* e : {"one", "two"}) ASSERT_TRUE(rs.Add("s", e)) << rs.GetLastError();
  ASSERT_TRUE(db->CommitTrans()) << db->GetLastError();
  ASSERT_TRUE(rs.Add("s", "after")) << rs.GetLastError();  // back to one row per statement

  Rows back;
  ASSERT_TRUE(back.Open()) << back.GetLastError();
  EXPECT_EQ(back.Events(), (std::vector<std::string>{"one", "two", "after"}));
  long n = 0;
  // Events has walked back to its end, and the test counts on m_ID still holding the key of the
  // last row read, "after". The condition then covers all three stored rows.
  ASSERT_TRUE(db->ExecuteSQL("DELETE FROM [Traps] WHERE [ID] <= ?", {back.m_ID}, &n)) << db->GetLastError();
  EXPECT_EQ(n, 3);
}

TEST_P(DatabaseTest, ReportsColumnWidthAndRejectsNothingSilently) {
  Rows rs;
  ASSERT_TRUE(rs.Open()) << rs.GetLastError();
  CODBCFieldInfo info;
  rs.GetODBCFieldInfo(4, info);
  EXPECT_EQ(info.m_nPrecision, 255u) << info.m_strName;

  // A text longer than the column is either stored whole or refused with a
  // message; it is never cut behind the caller's back.
  const std::string longText(300, 'x');
  // Drivers differ here: SQLite does not enforce a declared text length, while PostgreSQL refuses
  // a text too long for its column. Either outcome passes, but a refusal must come with a message
  // and leave the recordset fit for the next Add.
  if (rs.Add("s", longText)) {
    Rows back;
    ASSERT_TRUE(back.Open());
    back.MoveLast();
    EXPECT_EQ(back.m_Event.size(), 255u);  // the binding's own limit on reading
  } else {
    EXPECT_FALSE(rs.GetLastError().empty());
    ASSERT_TRUE(rs.Add("s", "after")) << rs.GetLastError();
  }
}

// One prepared insert serves many rows: each row's texts travel at their own
// length, whether shorter or longer than the row before, and after a refused
// row the next one is stored as usual.
TEST_P(DatabaseTest, RowsAfterRowsOfOtherLengthsTravelExactly) {
  Rows rs;
  ASSERT_TRUE(rs.Open()) << rs.GetLastError();
  const std::string wide(300, 'w');  // wider than the column: kept or refused
  std::vector<std::string> expected;
  // The lengths run 5, 200, 0, 300, 1, 255, 4, so the texts both grow and shrink between rows,
  // with an empty one and one exactly at the limit. A length or buffer kept from the row before
  // would show in what is read back.
  for (const std::string& e : {std::string("first"), std::string(200, 'a'), std::string(), wide,
                               std::string("b"), std::string(255, 'c'), std::string("tail")}) {
    // The server name carries the length of the event, "s5" for "first" and "s4" for "tail", so
    // both texts of a row can be checked.
    if (rs.Add("s" + std::to_string(e.size()), e)) {
      expected.push_back(e.substr(0, 255));  // the binding reads at most 255
    } else {
      // Only the text of 300 characters may be refused; a refusal of any other fails here.
      EXPECT_EQ(e, wide) << rs.GetLastError();
      EXPECT_FALSE(rs.GetLastError().empty());
    }
  }
  Rows back;
  ASSERT_TRUE(back.Open()) << back.GetLastError();
  EXPECT_EQ(back.Events(), expected);
  std::vector<std::string> servers;
  for (back.MoveFirst(); !back.IsEOF(); back.MoveNext()) servers.push_back(back.m_Server);
  ASSERT_EQ(servers.size(), expected.size());
  EXPECT_EQ(servers.front(), "s5");
  EXPECT_EQ(servers.back(), "s4");
}

// Runs outside the parameterised suite because it needs a server that it can stop and start again.
TEST(PostgreSQL, DeadServerGivesErrorsAndRecovers) {
  TempHome home;
  auto pg_ = std::make_unique<PgServer>();
  if (!pg_->running()) GTEST_SKIP() << "PostgreSQL cannot start here: " << pg_->why();
  std::string out;
  ASSERT_EQ(orlix::testing::SetUpPostgres(*pg_, &out), 0) << out;
  Rows rs;
  ASSERT_TRUE(rs.Open()) << rs.GetLastError();
  ASSERT_TRUE(rs.Add("s", "before"));
  pg_->Stop();
  EXPECT_FALSE(rs.Add("s", "while down"));
  EXPECT_FALSE(rs.GetLastError().empty());
  // The broken connection is given up first; opening anew must then fail too, as the server is
  // still down.
  rs.Close();
  EXPECT_FALSE(rs.Open());
  // Restart uses the same port and data folder, so the data source still fits and the row "before"
  // is still there.
  ASSERT_TRUE(pg_->Restart());
  ASSERT_TRUE(rs.Open()) << rs.GetLastError();
  ASSERT_TRUE(rs.Add("s", "after")) << rs.GetLastError();
  EXPECT_EQ(rs.Events(), (std::vector<std::string>{"before", "after"}));
}

TEST(PostgreSQL, HungServerGivesAnErrorInBoundedTime) {
  TempHome home;
  PgServer pg;
  if (!pg.running()) GTEST_SKIP() << "PostgreSQL cannot start here: " << pg.why();
  std::string out;
  ASSERT_EQ(orlix::testing::SetUpPostgres(pg, &out), 0) << out;
  Rows rs;
  ASSERT_TRUE(rs.Open()) << rs.GetLastError();
  ASSERT_TRUE(rs.Add("s", "before"));
  // A frozen server keeps its connections but answers nothing, so only a time-out can end the
  // wait. A stopped one, as in the test above, gives an error by itself.
  pg.Freeze(true);
  auto start = std::chrono::steady_clock::now();
  bool stored = rs.Add("s", "while hung");
  // Close and Open lie inside the measured span, since either could also wait for the silent
  // server.
  rs.Close();
  bool reopened = rs.Open();
  auto waited = std::chrono::steady_clock::now() - start;
  // Resumed before the checks, so that the server answers again for the Open below and for the
  // stop in the destructor.
  pg.Freeze(false);
  EXPECT_FALSE(stored);
  EXPECT_FALSE(reopened);
  EXPECT_LT(waited, std::chrono::seconds(20));  // the statement and login time-outs, not forever
  ASSERT_TRUE(rs.Open()) << rs.GetLastError();
  // What became of the statement given up is the server's business: it may
  // have run once the server went on.
  std::vector<std::string> events = rs.Events();
  // An ASSERT, because the next line reads the first element.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], "before");
  // "before", and possibly "while hung" if the server ran it late.
  EXPECT_LE(events.size(), 2u);
  ASSERT_TRUE(rs.Add("s", "after")) << rs.GetLastError();
}

// Runs each DatabaseTest case once per driver and puts the driver's name into the test name.
INSTANTIATE_TEST_SUITE_P(Drivers, DatabaseTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL"; });

TEST(Database, MissingDataSourceIsAnErrorNotACrash) {
  // No set-up tool runs in this home, so the data source is not defined.
  TempHome home;
  CDatabase db;
  EXPECT_FALSE(db.OpenEx("ODBC;DSN=Velkora Orlix Traps"));
  EXPECT_NE(db.GetLastError().find("Velkora Orlix Traps"), std::string::npos) << db.GetLastError();
  Rows rs;
  EXPECT_FALSE(rs.Open());
  EXPECT_FALSE(rs.IsOpen());
  // Calls on a recordset that never opened must return false rather than reach for a connection.
  rs.AddNew();
  EXPECT_FALSE(rs.Update());
  EXPECT_FALSE(rs.Delete());
  std::string out;
  EXPECT_NE(orlix::testing::Run(std::string(ORLIX_TRAPDSN) + " --check", &out), 0);
  EXPECT_NE(out.find("not defined"), std::string::npos) << out;
}

TEST(Database, BracketsBecomeTheDriverQuote) {
  TempHome home;
  ASSERT_EQ(orlix::testing::SetUpSqlite(), 0);
  CDatabase db;
  ASSERT_TRUE(db.OpenEx("ODBC;DSN=Velkora Orlix Traps")) << db.GetLastError();
  // Brackets inside a quoted text stay as they are, and a doubled quote does not end that text.
  // Refused are a name that holds the driver's own quote, a bracket left open and an empty name.
  struct Case {
    const char* in;
    const char* out;  // null: refused
  } cases[] = {
      {"SELECT [ID], [Event] FROM [Traps]", "SELECT \"ID\", \"Event\" FROM \"Traps\""},
      {"SELECT '[not a name]' FROM [Traps]", "SELECT '[not a name]' FROM \"Traps\""},
      {"SELECT 'it''s [x]', [A B]", "SELECT 'it''s [x]', \"A B\""},
      {"SELECT [a\"b]", nullptr},
      {"SELECT [open", nullptr},
      {"SELECT []", nullptr},
  };
  for (const auto& c : cases) {
    std::string out;
    bool ok = db.MapQuotes(c.in, out);
    if (c.out) {
      EXPECT_TRUE(ok) << c.in;
      EXPECT_EQ(out, c.out);
    } else {
      EXPECT_FALSE(ok) << c.in;
    }
  }
}

TEST(DsnFile, RewritesOnlyItsOwnSectionPrivately) {
  TempHome home;
  std::string file = home.path() + "/odbc.ini";
  {
    std::ofstream f(file);
    // The section to rewrite stands between two others and is spelled in lower case, so it must be
    // found whatever its case and its neighbours must survive.
    f << "[Other]\nDriver=X\nDatabase=/a\n\n[velkora orlix traps]\nDriver=Old\nStale=1\n[Last]\nDriver=Y\n";
  }
  std::string error;
  ASSERT_TRUE(orlix::db::WriteDsnSection(file, "Velkora Orlix Traps",
                                         {{"Driver", "SQLite3"}, {"Database", "/t.db"}}, error))
      << error;
  orlix::db::DsnSettings s;
  ASSERT_TRUE(orlix::db::ReadDsnSection(file, "Velkora Orlix Traps", s));
  // Comparing the whole map shows that the old section was replaced, not merged: Stale would
  // otherwise still be in it.
  EXPECT_EQ(s, (orlix::db::DsnSettings{{"Driver", "SQLite3"}, {"Database", "/t.db"}}));
  s.clear();
  ASSERT_TRUE(orlix::db::ReadDsnSection(file, "Other", s));
  EXPECT_EQ(s["Database"], "/a");
  s.clear();
  ASSERT_TRUE(orlix::db::ReadDsnSection(file, "Last", s));
  EXPECT_EQ(s["Driver"], "Y");
  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A line break in a value would start a setting of its own, and a bracket in a name would end
  // the section header early, so both must be refused.
  EXPECT_FALSE(orlix::db::WriteDsnSection(file, "Velkora Orlix Traps", {{"Driver", "a\nDatabase=/etc/x"}}, error));
  EXPECT_FALSE(orlix::db::WriteDsnSection(file, "bad]name", {{"Driver", "a"}}, error));
}

}  // namespace
