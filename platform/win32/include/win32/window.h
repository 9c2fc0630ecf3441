// Window handles, posted and sent messages and window timers on the Qt event loop.
//
// A window object registers itself and gets a small-integer HWND. Messages posted to
// a handle are queued on the loop and looked up again when delivered, so a message
// for a window destroyed in the meantime is dropped. Timers keep the caller's id and
// arrive as WM_TIMER with that id in wParam.
#pragma once

#include "win32/types.h"

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;

class IWindowTarget {
 public:
  virtual ~IWindowTarget() = default;
  // Delivery of a message to its window; the result is what SendMessage returns.
  virtual LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Handle table. Handles are never reused within a process run.
HWND RegisterWindowTarget(IWindowTarget* target);
void UnregisterWindowTarget(HWND hwnd);  // also kills the window's timers
IWindowTarget* LookupWindowTarget(HWND hwnd);
BOOL IsWindow(HWND hwnd);

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Delivers the posted messages now, in the order they were posted, as the
// event loop's next turn would. For a layer that posts from its own event
// handler and has nothing left to do in it: the window gets its message
// without waiting for another turn of the loop.
void DeliverPostedMessages();
// While one is alive, posting does not wake the event loop; when the outermost
// ends, it delivers what is queued as DeliverPostedMessages does. For a layer
// that posts from its own event handler: the window gets its message in the
// same turn, and the loop is spared a wake-up for each message.
class DeferredPostedMessages {
 public:
  DeferredPostedMessages();
  ~DeferredPostedMessages();
  DeferredPostedMessages(const DeferredPostedMessages&) = delete;
  DeferredPostedMessages& operator=(const DeferredPostedMessages&) = delete;
};
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
// Returns the timer id (nIDEvent) on success, 0 when hwnd is not a window.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR nIDEvent);

// Milliseconds since the process started (the loop's clock for time-outs).
DWORD GetTickCount();
