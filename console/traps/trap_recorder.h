// The trap table's own worker: every call on the table runs on its thread, so
// a table that is locked, gone or slow never holds up the user interface.
// Lines wait in order in a bounded queue until they are stored; what the list
// must show comes back as results, taken on the user-interface thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orlix::traps {

struct TrapRow {
  std::int32_t id = 0;
  std::int32_t severity = 0;
  std::time_t time = 0;
  std::string server;
  std::string event;
};

struct TrapResult {
  enum Kind {
    Loaded,   // rows: the whole table, oldest first; the list shows these
    Stored,   // rows: newly stored, in order
    Removed,  // ids: rows that are gone from the table
    Kept,     // ids: rows a Delete could not remove
    Cleared,  // the table was emptied by Delete All
  };
  Kind kind = Stored;
  std::vector<TrapRow> rows;
  std::vector<std::int32_t> ids;
  std::int32_t below = 0;  // Removed: also every row with an ID up to this one (0: none)
};

class CTrapRecorder {
 public:
  CTrapRecorder();
  ~CTrapRecorder();  // Shutdown()
  CTrapRecorder(const CTrapRecorder&) = delete;
  CTrapRecorder& operator=(const CTrapRecorder&) = delete;

  // Starts the worker. `wake` is called on the worker's thread whenever
  // results are waiting after there were none; it must only post.
  void Start(int maxRecords, std::function<void()> wake);
  bool IsStarted() const;

  // None of these waits for the table.
  void Add(std::time_t time, const std::string& server, const std::string& event);
  void Load();
  void Delete(const std::vector<std::int32_t>& ids);
  void DeleteAll();
  std::vector<TrapResult> TakeResults();

  // Nothing waiting, nothing being stored and no result left to take.
  bool IsIdle() const;
  size_t WaitingLines() const;

  // Stores what is waiting, for at most the shut-down time, then ends the
  // worker and reports on standard error what could not be stored.
  void Shutdown();

  // ORLIX_TRAP_QUEUE_LIMIT: lines that may wait (default 10,000).
  static size_t QueueLimit();
  // ORLIX_TRAP_SHUTDOWN_MS: time given to the waiting lines at exit (default 10 s).
  static int ShutdownMs();
  static constexpr size_t kDefaultQueueLimit = 10000;
  static constexpr int kDefaultShutdownMs = 10000;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace orlix::traps
