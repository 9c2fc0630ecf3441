#include "traps/trap_recorder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "database/database.h"
#include "database/odbc_config.h"
#include "traps/trap_records.h"

namespace orlix::traps {

namespace {

using Clock = std::chrono::steady_clock;

// Lines stored per transaction at most: a burst is written in few commits,
// and a refused line costs at most this many retried inserts.
constexpr size_t kBatch = 256;
// Pause before a table that failed is tried again.
constexpr auto kRetryPause = std::chrono::milliseconds(250);

// The insert recordset reads no rows: it only describes the columns.
const char* const kInsertSQL =
    "SELECT [ID], [SeverityType], [ServerTime], [Server], [Event], [RecordNumber] FROM [Traps] WHERE 1 = 0";
const char* const kProbeSQL = "SELECT [ID] FROM [Traps] WHERE 1 = 0";

long EnvNumber(const char* name, long def, long lo, long hi) {
  const char* v = std::getenv(name);
  if (!v || !*v) return def;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  if (*end != '\0' || n < lo || n > hi) {
    std::fprintf(stderr, "Orlix: %s=\"%s\" is not a number from %ld to %ld; using %ld\n", name, v, lo, hi, def);
    return def;
  }
  return n;
}

// One ID column over the connection of the trap recordset.
class CIdSet : public CRecordset {
 public:
  explicit CIdSet(CDatabase* db) : CRecordset(db) { m_nFields = 1; }
  std::int32_t m_ID = 0;
  void DoFieldExchange(CFieldExchange* pFX) override { RFX_Long(pFX, "[ID]", m_ID); }
};

// The trap recordset, connected to the data source as its definition stands
// now: the driver manager may still hold an older one (a data source written
// again, naming another file).
class CWriterSet : public CTrapRecords {
 public:
  std::string GetDefaultConnect() override {
    std::string named = CTrapRecords::GetDefaultConnect();
    std::string bare = named.rfind("ODBC;", 0) == 0 ? named.substr(5) : named;
    std::string direct = orlix::db::DirectConnectString(bare);
    return direct.empty() ? named : direct;
  }
};

std::string FitColumn(const std::string& s, const CRecordset& set, short nField) {
  CODBCFieldInfo info;
  set.GetODBCFieldInfo(nField, info);
  unsigned long width = info.m_nPrecision;
  if (width == 0 || width > 65535) width = 255;
  return s.size() <= width ? s : s.substr(0, width);
}

bool Contains(const std::string& text, const char* word) {
  std::string lower = text;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(word) != std::string::npos;
}

}  // namespace

struct Job {
  enum Kind { Line, Load, Delete, DeleteAll };
  Kind kind = Line;
  std::time_t time = 0;
  std::string server, event;
  std::vector<std::int32_t> ids;
};

struct CTrapRecorder::State {
  std::mutex m;
  std::condition_variable cv;
  std::condition_variable finishedCv;
  std::deque<Job> jobs;
  size_t lines = 0;     // Line jobs in `jobs`
  size_t inflight = 0;  // lines at the front being stored: never dropped
  size_t limit = kDefaultQueueLimit;
  std::uint64_t dropped = 0;
  std::vector<TrapResult> results;
  std::function<void()> wake;
  int maxRecords = 200;
  bool started = false;
  bool quit = false;
  bool finished = false;
  bool reported = false;  // the shut-down report is written
  bool busy = false;      // a job is being run
  Clock::time_point deadline;
  std::thread thread;
};

namespace {

using State = CTrapRecorder::State;

// What a store of lines came to.
struct Outcome {
  bool ok = false;
  bool outage = false;   // the table cannot be reached: the lines wait
  long refused = -1;     // index of a line the table refuses for itself
  std::string error;
  std::vector<TrapRow> rows;
  std::int32_t removedBelow = 0;
  bool reload = false;   // another writer removed rows the list may show
};

// The table as seen from the worker's thread. Nothing here is touched by any
// other thread.
class TableWriter {
 public:
  explicit TableWriter(int maxRecords) : m_max(maxRecords) {}
  ~TableWriter() { Close(); }

  void Close() {
    m_ids.reset();
    m_set.Close();
  }

  bool EnsureOpen(std::string& error) {
    const std::string connect = m_set.CTrapRecords::GetDefaultConnect();
    orlix::db::DsnFile now = orlix::db::DsnDatabaseFile(connect);
    if (m_set.IsOpen() && now.isFile && !now.SameFile(m_file)) {
      // Deleted, replaced or moved: the data source now names another file,
      // whose rows the list is to show once it is open.
      Close();
      m_fileChanged = true;
    }
    if (m_set.IsOpen()) return true;
    if (now.isFile && !now.exists) {
      error = "the database file " + now.path + " is missing";
      return false;
    }
    if (!m_set.Open(CRecordset::AFX_DB_USE_DEFAULT_TYPE, kInsertSQL, CRecordset::none)) {
      error = m_set.GetLastError();
      Close();
      return false;
    }
    m_file = now;
    return true;
  }

  // The whole table, oldest first.
  bool ReadAll(std::vector<TrapRow>& rows, std::string& error) {
    if (!EnsureOpen(error)) return false;
    Close();
    rows.clear();
    bool ok = m_set.Open(CRecordset::AFX_DB_USE_DEFAULT_TYPE, nullptr, CRecordset::none) != 0;
    if (ok) {
      if (!(m_set.IsBOF() && m_set.IsEOF()))
        for (m_set.MoveFirst(); !m_set.IsEOF(); m_set.MoveNext()) rows.push_back(Current());
    } else {
      error = m_set.GetLastError();
    }
    Close();
    return ok;
  }

  Outcome Store(const std::vector<Job>& lines) {
    Outcome out;
    if (!EnsureOpen(out.error)) return Outage(out);
    CDatabase* db = m_set.GetDatabase();
    if (m_uncertainId != 0) {
      // The last commit went unanswered: its rows are there or none is.
      bool found = false;
      if (!HasRow(m_uncertainId, found, out.error)) return Outage(out);
      m_uncertainId = 0;
      if (found && m_uncertain.size() == lines.size()) {
        out.ok = true;
        out.rows = std::move(m_uncertain);
        out.removedBelow = m_uncertainBelow;
        return out;
      }
    }
    if (!db->BeginTrans()) {
      out.error = db->GetLastError();
      return Outage(out);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      m_set.AddNew();
      m_set.m_SeverityType = 0;
      m_set.m_Server = CString(FitColumn(lines[i].server, m_set, 3).c_str());
      m_set.m_ServerTime = CTime(lines[i].time);
      m_set.m_Event = CString(FitColumn(lines[i].event, m_set, 4).c_str());
      if (m_set.Update()) {
        out.rows.push_back(Current());
        continue;
      }
      out.error = m_set.GetLastError();
      out.rows.clear();
      if (db->IsHung() || !db->IsOpen() || Contains(out.error, "locked") || Contains(out.error, "busy")) {
        return Outage(out);
      }
      db->Rollback();
      // A table that still answers refuses this one line; otherwise it is gone.
      if (!db->IsOpen() || !db->ExecuteSQL(kProbeSQL)) return Outage(out);
      out.refused = static_cast<long>(i);
      return out;
    }
    if (!Trim(out)) {
      out.rows.clear();
      return Outage(out);
    }
    if (!db->CommitTrans()) {
      out.error = db->GetLastError();
      m_uncertainId = out.rows.back().id;
      m_uncertain = out.rows;
      m_uncertainBelow = out.removedBelow;
      out.rows.clear();
      return Outage(out);
    }
    if (m_fileChanged) {
      m_fileChanged = false;
      out.reload = true;
    }
    // The recordset keeps the rows it added; nobody reads them.
    if (m_set.GetRecordCount() > 1024) m_set.Requery();
    out.ok = true;
    return out;
  }

  bool DeleteIds(const std::vector<std::int32_t>& ids, std::vector<std::int32_t>& removed,
                 std::vector<std::int32_t>& kept, std::string& error) {
    if (!EnsureOpen(error)) return false;
    CDatabase* db = m_set.GetDatabase();
    for (std::int32_t id : ids) {
      long n = 0;
      if (!db->ExecuteSQL("DELETE FROM [Traps] WHERE [ID] = ?", {id}, &n)) {
        error = db->GetLastError();
        Close();
        return false;
      }
      (n > 0 ? removed : kept).push_back(id);
    }
    return true;
  }

  bool DeleteEverything(std::string& error) {
    if (!EnsureOpen(error)) return false;
    CDatabase* db = m_set.GetDatabase();
    if (db->ExecuteSQL("DELETE FROM [Traps]")) return true;
    error = db->GetLastError();
    Close();
    return false;
  }

 private:
  Outcome& Outage(Outcome& out) {
    CDatabase* db = m_set.GetDatabase();
    if (db && db->IsOpen() && !db->IsHung()) db->Rollback();
    Close();
    out.outage = true;
    return out;
  }

  TrapRow Current() {
    TrapRow r;
    r.id = m_set.m_ID;
    r.severity = m_set.m_SeverityType;
    r.time = m_set.m_ServerTime.GetTime();
    r.server.assign(static_cast<const char*>(m_set.m_Server), static_cast<size_t>(m_set.m_Server.GetLength()));
    r.event.assign(static_cast<const char*>(m_set.m_Event), static_cast<size_t>(m_set.m_Event.GetLength()));
    return r;
  }

  bool HasRow(std::int32_t id, bool& found, std::string& error) {
    CIdSet set(m_set.GetDatabase());
    std::string sql = "SELECT [ID] FROM [Traps] WHERE [ID] = " + std::to_string(id);
    if (!set.Open(CRecordset::snapshot, sql.c_str(), CRecordset::readOnly)) {
      error = set.GetLastError();
      return false;
    }
    found = !set.IsEOF();
    return true;
  }

  // Rows beyond the limit go by what the table holds now: every row older
  // than the newest m_max. A delete that finds nothing means another writer
  // got there first; the table is asked again.
  bool Trim(Outcome& out) {
    if (!m_ids) {
      m_ids = std::make_unique<CIdSet>(m_set.GetDatabase());
      std::string sql = "SELECT [ID] FROM [Traps] ORDER BY [ID] DESC LIMIT 1 OFFSET " + std::to_string(m_max);
      if (!m_ids->Open(CRecordset::snapshot, sql.c_str(), CRecordset::readOnly)) {
        out.error = m_ids->GetLastError();
        m_ids.reset();
        return false;
      }
    } else if (!m_ids->Requery()) {
      out.error = m_ids->GetLastError();
      return false;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (attempt > 0 && !m_ids->Requery()) {
        out.error = m_ids->GetLastError();
        return false;
      }
      if (m_ids->IsEOF()) return true;
      const std::int32_t boundary = m_ids->m_ID;
      long n = 0;
      if (!m_set.GetDatabase()->ExecuteSQL("DELETE FROM [Traps] WHERE [ID] <= ?", {boundary}, &n)) {
        out.error = m_set.GetDatabase()->GetLastError();
        return false;
      }
      out.removedBelow = std::max(out.removedBelow, boundary);
      if (n > 0) return true;
      out.reload = true;
    }
    return true;
  }

  int m_max;
  CWriterSet m_set;
  std::unique_ptr<CIdSet> m_ids;
  orlix::db::DsnFile m_file;
  bool m_fileChanged = false;
  std::int32_t m_uncertainId = 0;
  std::vector<TrapRow> m_uncertain;
  std::int32_t m_uncertainBelow = 0;
};

void Post(State& s, std::unique_lock<std::mutex>& lock, TrapResult r) {
  const bool first = s.results.empty();
  s.results.push_back(std::move(r));
  if (first && s.wake) {
    auto wake = s.wake;
    lock.unlock();
    wake();
    lock.lock();
  }
}

// The queue's report on standard error: once when the table fails, once when
// it is back, and the lines dropped from a full queue, at most once a second.
class Reporter {
 public:
  void Failing(const std::string& error, size_t waiting) {
    if (m_failing) return;
    m_failing = true;
    std::fprintf(stderr, "Orlix trap log: cannot store traps: %s; %zu line(s) wait\n", error.c_str(), waiting);
  }
  void Recovered(size_t waiting) {
    if (!m_failing) return;
    m_failing = false;
    std::fprintf(stderr, "Orlix trap log: storing traps again; %zu line(s) wait\n", waiting);
  }
  void Dropped(std::uint64_t total, size_t limit, bool now) {
    if (total == m_droppedReported) return;
    auto t = Clock::now();
    if (!now && t - m_lastDropReport < std::chrono::seconds(1)) return;
    m_lastDropReport = t;
    std::fprintf(stderr,
                 "Orlix trap log: %llu trap line(s) dropped so far: more than %zu lines waited for the table "
                 "(ORLIX_TRAP_QUEUE_LIMIT)\n",
                 static_cast<unsigned long long>(total), limit);
    m_droppedReported = total;
  }

 private:
  bool m_failing = false;
  std::uint64_t m_droppedReported = 0;
  Clock::time_point m_lastDropReport{};
};

void Run(std::shared_ptr<State> s) {
  TableWriter writer(s->maxRecords);
  Reporter report;
  std::unique_lock<std::mutex> lock(s->m);
  std::optional<Clock::time_point> retryAt;
  for (;;) {
    report.Dropped(s->dropped, s->limit, false);
    if (retryAt) {
      Clock::time_point until = *retryAt;
      if (s->quit) until = std::min(until, s->deadline);
      s->cv.wait_until(lock, until, [&] { return s->quit && Clock::now() >= s->deadline; });
      retryAt.reset();
    }
    s->cv.wait(lock, [&] { return s->quit || !s->jobs.empty(); });
    // A load only fills the list, which is going away: shut-down waits for
    // lines and deletes alone, so a table that cannot be reached holds no
    // shut-down that has nothing to store.
    if (s->quit) std::erase_if(s->jobs, [](const Job& j) { return j.kind == Job::Load; });
    if (s->quit && (s->jobs.empty() || Clock::now() >= s->deadline)) break;

    s->busy = true;
    const Job& front = s->jobs.front();
    if (front.kind == Job::Line) {
      // The lines already in flight are tried again as they were.
      size_t n = s->inflight;
      if (n == 0)
        while (n < s->jobs.size() && n < kBatch && s->jobs[n].kind == Job::Line) ++n;
      s->inflight = n;
      std::vector<Job> batch(s->jobs.begin(), s->jobs.begin() + static_cast<std::ptrdiff_t>(n));
      const size_t waiting = s->lines;
      lock.unlock();
      Outcome o = writer.Store(batch);
      if (o.ok) report.Recovered(waiting - batch.size());
      lock.lock();
      if (o.ok) {
        s->jobs.erase(s->jobs.begin(), s->jobs.begin() + static_cast<std::ptrdiff_t>(n));
        s->lines -= n;
        s->inflight = 0;
        TrapResult stored;
        stored.kind = TrapResult::Stored;
        stored.rows = std::move(o.rows);
        Post(*s, lock, std::move(stored));
        if (o.removedBelow > 0) {
          TrapResult removed;
          removed.kind = TrapResult::Removed;
          removed.below = o.removedBelow;
          Post(*s, lock, std::move(removed));
        }
        if (o.reload) s->jobs.push_front(Job{Job::Load, 0, {}, {}, {}});
      } else if (o.refused >= 0) {
        const Job& bad = s->jobs[static_cast<size_t>(o.refused)];
        std::fprintf(stderr, "Orlix trap log: the table refused a trap line, not stored: %s (from %s: %s)\n",
                     o.error.c_str(), bad.server.c_str(), bad.event.c_str());
        s->jobs.erase(s->jobs.begin() + o.refused);
        --s->lines;
        s->inflight = 0;
      } else {
        report.Failing(o.error, s->lines);
        retryAt = Clock::now() + kRetryPause;
      }
    } else {
      Job job = front;
      lock.unlock();
      bool ok = false;
      std::string error;
      TrapResult r;
      std::vector<std::int32_t> kept;
      switch (job.kind) {
        case Job::Load:
          r.kind = TrapResult::Loaded;
          ok = writer.ReadAll(r.rows, error);
          break;
        case Job::Delete:
          r.kind = TrapResult::Removed;
          ok = writer.DeleteIds(job.ids, r.ids, kept, error);
          break;
        case Job::DeleteAll:
          r.kind = TrapResult::Cleared;
          ok = writer.DeleteEverything(error);
          break;
        case Job::Line:
          break;
      }
      if (ok) report.Recovered(0);
      lock.lock();
      if (ok) {
        s->jobs.pop_front();
        Post(*s, lock, std::move(r));
        if (!kept.empty()) {
          // Rows the list shows that the table no longer has: show the table.
          TrapResult k;
          k.kind = TrapResult::Kept;
          k.ids = std::move(kept);
          Post(*s, lock, std::move(k));
          s->jobs.push_front(Job{Job::Load, 0, {}, {}, {}});
        }
      } else {
        report.Failing(error, s->lines);
        retryAt = Clock::now() + kRetryPause;
      }
    }
    s->busy = false;
  }
  report.Dropped(s->dropped, s->limit, true);
  if (!s->reported) {
    s->reported = true;
    if (s->lines > 0)
      std::fprintf(stderr, "Orlix trap log: %zu trap line(s) could not be stored before shut-down\n", s->lines);
  }
  s->finished = true;
  s->finishedCv.notify_all();
}

}  // namespace

CTrapRecorder::CTrapRecorder() : m_state(std::make_shared<State>()) {}

CTrapRecorder::~CTrapRecorder() { Shutdown(); }

size_t CTrapRecorder::QueueLimit() {
  return static_cast<size_t>(
      EnvNumber("ORLIX_TRAP_QUEUE_LIMIT", static_cast<long>(kDefaultQueueLimit), 1, 100000000));
}

int CTrapRecorder::ShutdownMs() {
  return static_cast<int>(EnvNumber("ORLIX_TRAP_SHUTDOWN_MS", kDefaultShutdownMs, 0, 600000));
}

void CTrapRecorder::Start(int maxRecords, std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(m_state->m);
  if (m_state->started) return;
  m_state->started = true;
  m_state->maxRecords = maxRecords;
  m_state->limit = QueueLimit();
  m_state->wake = std::move(wake);
  // The environment is set here, on the caller's thread: setting it from the
  // worker would race with every other thread that reads it.
  orlix::db::UseUserDsnFile();
  m_state->thread = std::thread(Run, m_state);
}

bool CTrapRecorder::IsStarted() const {
  std::lock_guard<std::mutex> lock(m_state->m);
  return m_state->started;
}

void CTrapRecorder::Add(std::time_t time, const std::string& server, const std::string& event) {
  State& s = *m_state;
  std::lock_guard<std::mutex> lock(s.m);
  if (s.quit) {
    std::fprintf(stderr, "Orlix trap log: a trap line arrived during shut-down, not stored (from %s: %s)\n",
                 server.c_str(), event.c_str());
    return;
  }
  if (s.lines >= s.limit) {
    // The oldest line that is not being stored makes room.
    auto it = std::find_if(s.jobs.begin() + static_cast<std::ptrdiff_t>(s.inflight), s.jobs.end(),
                           [](const Job& j) { return j.kind == Job::Line; });
    ++s.dropped;
    if (it == s.jobs.end()) {
      s.cv.notify_one();
      return;  // every waiting line is in flight: this one cannot wait
    }
    s.jobs.erase(it);
    --s.lines;
  }
  s.jobs.push_back(Job{Job::Line, time, server, event, {}});
  ++s.lines;
  s.cv.notify_one();
}

void CTrapRecorder::Load() {
  std::lock_guard<std::mutex> lock(m_state->m);
  m_state->jobs.push_back(Job{Job::Load, 0, {}, {}, {}});
  m_state->cv.notify_one();
}

void CTrapRecorder::Delete(const std::vector<std::int32_t>& ids) {
  std::lock_guard<std::mutex> lock(m_state->m);
  m_state->jobs.push_back(Job{Job::Delete, 0, {}, {}, ids});
  m_state->cv.notify_one();
}

void CTrapRecorder::DeleteAll() {
  std::lock_guard<std::mutex> lock(m_state->m);
  m_state->jobs.push_back(Job{Job::DeleteAll, 0, {}, {}, {}});
  m_state->cv.notify_one();
}

std::vector<TrapResult> CTrapRecorder::TakeResults() {
  std::lock_guard<std::mutex> lock(m_state->m);
  std::vector<TrapResult> out;
  out.swap(m_state->results);
  return out;
}

bool CTrapRecorder::IsIdle() const {
  std::lock_guard<std::mutex> lock(m_state->m);
  return m_state->jobs.empty() && !m_state->busy && m_state->results.empty();
}

size_t CTrapRecorder::WaitingLines() const {
  std::lock_guard<std::mutex> lock(m_state->m);
  return m_state->lines;
}

void CTrapRecorder::Shutdown() {
  State& s = *m_state;
  std::unique_lock<std::mutex> lock(s.m);
  if (!s.started || s.quit) return;
  const int ms = ShutdownMs();
  s.quit = true;
  s.deadline = Clock::now() + std::chrono::milliseconds(ms);
  s.wake = nullptr;  // the list is going away
  s.cv.notify_all();
  // A call in progress is given up by the database layer within its time-out.
  const auto limit = s.deadline + std::chrono::milliseconds(CDatabase::kCallTimeoutMs + 1000);
  if (s.finishedCv.wait_until(lock, limit, [&] { return s.finished; })) {
    lock.unlock();
    s.thread.join();
    return;
  }
  if (!s.reported) {
    s.reported = true;
    std::fprintf(stderr, "Orlix trap log: %zu trap line(s) could not be stored before shut-down\n", s.lines);
  }
  lock.unlock();
  s.thread.detach();  // it owns its state and ends once the driver returns
}

}  // namespace orlix::traps
