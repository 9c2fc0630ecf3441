/*
 * Lets a test answer message boxes, modal windows and file dialogs without a user, and keeps
 * records of what was shown. All functions share one State object: tests fill its queues and
 * handlers, the framework takes from them through AnswerMessageBox, DriveModal and
 * AnswerFileDialog. Those three return false when the hook is off, which tells the caller that
 * nothing was answered here. Queued entries are used up in order and come before a standing
 * handler.
 */
#include "framework/test_hook.h"

#include <QGuiApplication>

#include <deque>
#include <optional>
#include <utility>

#include "framework/msgbox.h"

namespace orlix::testhook {
namespace {

// One of the two is meaningful: a set result ends the modal at once, otherwise the handler is run.
struct QueuedModal {
  ModalHandler handler;
  std::optional<int> result;
};

struct State {
  std::optional<bool> enabled;  // unset: follow the platform
  std::deque<int> boxAnswers;
  MessageBoxHandler boxHandler;
  std::vector<MessageBoxCall> boxes;
  std::deque<QueuedModal> modals;
  ModalHandler modalHandler;
  std::vector<ModalCall> modalCalls;
  std::deque<std::string> filePaths;
  std::vector<UINT> commands;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void Enable(bool on) { state().enabled = on; }

bool IsEnabled() {
  State& s = state();
  if (s.enabled) return *s.enabled;
  // With no explicit choice, Qt's "offscreen" platform turns the hook on, as nobody could answer a
  // dialog there.
  return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// Clears queues, handlers and records but leaves the Enable setting as it was.
void Reset() {
  State& s = state();
  s.boxAnswers.clear();
  s.boxHandler = nullptr;
  s.boxes.clear();
  s.modals.clear();
  s.modalHandler = nullptr;
  s.modalCalls.clear();
  s.filePaths.clear();
  s.commands.clear();
}

// A reference to the live list: it changes with later commands and is emptied by ClearCommandsRun
// or Reset.
const std::vector<UINT>& CommandsRun() { return state().commands; }
void ClearCommandsRun() { state().commands.clear(); }
void RecordCommandRun(UINT nID) {
  if (IsEnabled()) state().commands.push_back(nID);
}

void QueueMessageBoxAnswer(int answer) { state().boxAnswers.push_back(answer); }
void SetMessageBoxHandler(MessageBoxHandler handler) { state().boxHandler = std::move(handler); }
const std::vector<MessageBoxCall>& MessageBoxes() { return state().boxes; }
void ClearMessageBoxes() { state().boxes.clear(); }

void QueueModal(ModalHandler handler) { state().modals.push_back({std::move(handler), std::nullopt}); }
void QueueModalResult(int result) { state().modals.push_back({nullptr, result}); }
void SetModalHandler(ModalHandler handler) { state().modalHandler = std::move(handler); }
const std::vector<ModalCall>& Modals() { return state().modalCalls; }
void ClearModals() { state().modalCalls.clear(); }
void QueueFileDialogPath(const std::string& path) { state().filePaths.push_back(path); }

bool AnswerMessageBox(MessageBoxCall& call) {
  if (!IsEnabled()) return false;
  State& s = state();
  if (!s.boxAnswers.empty()) {
    call.answer = s.boxAnswers.front();
    s.boxAnswers.pop_front();
  } else if (s.boxHandler) {
    // Copy: the handler may show further boxes, which grow the record list.
    MessageBoxHandler handler = s.boxHandler;
    call.answer = handler(call);
  } else {
    call.answer = DefaultMessageBoxAnswer(call.type);
  }
  // Recorded after the answer is known, so boxes shown from inside the handler stand before this
  // one in the list.
  s.boxes.push_back(call);
  return true;
}

// Records whether or not the hook is enabled, unlike RecordCommandRun.
void RecordMessageBox(const MessageBoxCall& call) { state().boxes.push_back(call); }

bool DriveModal(const ModalRun& run, bool* forced) {
  if (forced) *forced = false;
  if (!IsEnabled()) return false;
  State& s = state();
  ModalHandler handler;
  if (!s.modals.empty()) {
    QueuedModal next = std::move(s.modals.front());
    // Taken off the queue before the handler runs, so a modal opened by that handler gets the next
    // entry and not this one again.
    s.modals.pop_front();
    if (next.result) {
      run.end(*next.result);
      return true;
    }
    handler = std::move(next.handler);
  } else {
    // A copy, so the handler may replace or clear the standing one while it runs.
    handler = s.modalHandler;
  }
  if (handler && run.window) handler(*run.window);
  if (run.isOpen()) {
    // Still open here means nobody ended it, and it would wait for ever, so it is cancelled.
    // forced tells a handler that left it open from there being no handler at all.
    if (forced) *forced = handler != nullptr;
    run.end(IDCANCEL);
  }
  return true;
}

void RecordModalEnd(ModalKind kind, UINT templateId, const std::string& caption, int result, bool forced) {
  state().modalCalls.push_back({kind, templateId, caption, result, forced});
}

bool AnswerFileDialog(std::string& path) {
  if (!IsEnabled()) return false;
  State& s = state();
  if (s.filePaths.empty()) {
    // No queued path still counts as answered: the path is empty and the result true.
    path.clear();
  } else {
    path = s.filePaths.front();
    s.filePaths.pop_front();
  }
  return true;
}

}  // namespace orlix::testhook
