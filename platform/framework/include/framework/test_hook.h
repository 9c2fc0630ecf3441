// Test hook for modal user interface: every message box and every modal dialog,
// property sheet and file dialog goes through it. While it is enabled nothing
// waits for a person: boxes are answered and recorded, modal windows are driven
// by a handler (or given a plain result) and recorded, so offscreen tests never
// block.
//
// The hook is enabled by default when Qt runs on the offscreen platform, and can
// be switched on or off explicitly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win32/types.h"

class CWnd;

namespace orlix::testhook {

struct MessageBoxCall {
  std::string text;     // exact bytes shown
  std::string caption;
  UINT type = 0;        // MB_* flags as given
  HWND owner = nullptr;
  int answer = 0;       // what the box returned
};

enum class ModalKind { Dialog, PropertySheet, FileDialog };

struct ModalCall {
  ModalKind kind = ModalKind::Dialog;
  UINT templateId = 0;  // dialog template id; 0 for sheets and file dialogs
  std::string caption;  // window caption when the run ended
  int result = 0;       // what DoModal returned
  bool forced = false;  // the handler left it open and the hook ended it with IDCANCEL
};

// A handler runs inside the modal loop once the window is initialised and shown.
// It receives the CDialog, CPropertySheet or CFileDialog (dynamic_cast as needed)
// and may fill fields, press buttons and spin the loop. If the window is still
// open when the handler returns, the hook ends it with IDCANCEL.
using ModalHandler = std::function<void(CWnd& modal)>;
// Answers a message box; the record holds no answer yet.
using MessageBoxHandler = std::function<int(const MessageBoxCall& call)>;

void Enable(bool on = true);
bool IsEnabled();

// Forgets queued answers, handlers and records.
void Reset();

// Message boxes. Answers are taken from the queue first, then from the handler;
// with neither, a box returns its default button (IDOK for MB_OK).
void QueueMessageBoxAnswer(int answer);
void SetMessageBoxHandler(MessageBoxHandler handler);
const std::vector<MessageBoxCall>& MessageBoxes();
void ClearMessageBoxes();

// Modal windows. One queued entry is used per modal run, in order; then the
// fallback handler; with neither, the run ends at once with IDCANCEL.
void QueueModal(ModalHandler handler);
// Ends the next modal run with this result without pressing anything.
void QueueModalResult(int result);
void SetModalHandler(ModalHandler handler);
const std::vector<ModalCall>& Modals();
void ClearModals();

// The path that the next file dialog picks; with none queued, or an empty one,
// the file dialog is cancelled.
void QueueFileDialogPath(const std::string& path);

// Commands that reached a handler through a frame's command route (menus, tool
// bars, accelerators), in order, while the hook is enabled.
const std::vector<UINT>& CommandsRun();
void ClearCommandsRun();

// --- used by the framework itself -------------------------------------------------

void RecordCommandRun(UINT nID);

// Answers a box if the hook is enabled; returns false when the box must really be shown.
bool AnswerMessageBox(MessageBoxCall& call);
// Records the end of a box that was really shown.
void RecordMessageBox(const MessageBoxCall& call);

// Called by a modal window once it is shown, from inside its loop. Returns false
// when the hook is disabled (a person answers). end(result) closes the window;
// isOpen() tells whether it still runs. *forced tells whether the hook had to
// close a window that its handler left open.
struct ModalRun {
  ModalKind kind;
  UINT templateId;
  CWnd* window;
  std::function<void(int)> end;
  std::function<bool()> isOpen;
};
bool DriveModal(const ModalRun& run, bool* forced);
// Records how the modal run ended (hook enabled or not).
void RecordModalEnd(ModalKind kind, UINT templateId, const std::string& caption, int result, bool forced);
// A file dialog asks for its answer: true with a path to pick, or true with an
// empty path to cancel; false when the hook is disabled.
bool AnswerFileDialog(std::string& path);

}  // namespace orlix::testhook
