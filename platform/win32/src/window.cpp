#include "win32/window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

// Posted messages wait in the layer's own queue; one event on the loop stands
// for all of them, so posting costs no allocation and at most one wake-up per
// batch instead of one per message.
struct Posted {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

QEvent::Type DrainEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void DeliverQueued();

class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == DrainEventType()) {
      DeliverQueued();
      return true;
    }
    return QObject::event(e);
  }
};

struct State {
  std::uintptr_t nextHandle = 1;
  std::unordered_map<std::uintptr_t, IWindowTarget*> targets;
  // Timers are children of the application: they go with it, and a window
  // destroyed later must not touch them.
  std::map<std::pair<std::uintptr_t, UINT_PTR>, QPointer<QTimer>> timers;
  QPointer<Dispatcher> dispatcher;
  std::deque<Posted> posted;
  bool drainPending = false;  // a drain event is on the loop for the queue
  int deferDepth = 0;         // open DeferredPostedMessages scopes
};

// Never destroyed: window objects of static storage unregister themselves at
// exit, after a local static made later would already be gone.
State& state() {
  static State* s = new State;
  return *s;
}

Dispatcher* dispatcher() {
  State& s = state();
  if (!s.dispatcher) {
    if (!QCoreApplication::instance()) return nullptr;
    // Parented to the application so it lives exactly as long as the loop.
    s.dispatcher = new Dispatcher;
    s.dispatcher->moveToThread(QCoreApplication::instance()->thread());
    s.dispatcher->setParent(QCoreApplication::instance());
    s.drainPending = false;  // one posted to an earlier application went with it
  }
  return s.dispatcher.data();
}

void EnsureDrain() {
  State& s = state();
  if (s.drainPending || s.posted.empty()) return;
  if (Dispatcher* d = dispatcher()) {
    s.drainPending = true;
    QCoreApplication::postEvent(d, new QEvent(DrainEventType()));
  }
}

// Delivers what is queued now; what the windows post meanwhile waits for the
// next turn, so a window that keeps posting to itself cannot starve the loop.
// While messages remain, a drain event stays on the loop: a window that runs
// a nested loop (a modal dialog) still gets the rest.
void DeliverQueued() {
  State& s = state();
  s.drainPending = false;
  for (std::size_t n = s.posted.size(); n > 0 && !s.posted.empty(); --n) {
    const Posted m = s.posted.front();
    s.posted.pop_front();
    EnsureDrain();
    if (IWindowTarget* t = LookupWindowTarget(m.hwnd)) t->HandleWindowMessage(m.message, m.wParam, m.lParam);
  }
  EnsureDrain();
}

void killTimersOf(std::uintptr_t key) {
  auto& timers = state().timers;
  for (auto it = timers.begin(); it != timers.end();) {
    if (it->first.first == key) {
      if (QTimer* t = it->second) {
        t->stop();
        t->deleteLater();
      }
      it = timers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

HWND RegisterWindowTarget(IWindowTarget* target) {
  if (!target) return nullptr;
  State& s = state();
  const std::uintptr_t key = s.nextHandle++;
  s.targets[key] = target;
  return HandleFromNumber<HWND>(key);
}

void UnregisterWindowTarget(HWND hwnd) {
  const auto key = NumberFromHandle(hwnd);
  state().targets.erase(key);
  killTimersOf(key);
}

IWindowTarget* LookupWindowTarget(HWND hwnd) {
  auto& targets = state().targets;
  auto it = targets.find(NumberFromHandle(hwnd));
  return it == targets.end() ? nullptr : it->second;
}

BOOL IsWindow(HWND hwnd) { return LookupWindowTarget(hwnd) != nullptr; }

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(hwnd)) return FALSE;
  if (!dispatcher()) return FALSE;
  State& s = state();
  s.posted.push_back(Posted{hwnd, message, wParam, lParam});
  if (s.deferDepth == 0) EnsureDrain();
  return TRUE;
}

void DeliverPostedMessages() { DeliverQueued(); }

DeferredPostedMessages::DeferredPostedMessages() { ++state().deferDepth; }

DeferredPostedMessages::~DeferredPostedMessages() {
  if (--state().deferDepth == 0) DeliverQueued();
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  IWindowTarget* t = LookupWindowTarget(hwnd);
  return t ? t->HandleWindowMessage(message, wParam, lParam) : 0;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC proc) {
  if (!IsWindow(hwnd) || !QCoreApplication::instance()) return 0;
  const auto key = NumberFromHandle(hwnd);
  auto& timers = state().timers;
  QPointer<QTimer>& timer = timers[{key, nIDEvent}];
  if (!timer) {
    timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::CoarseTimer);
  } else {
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
  }
  QObject::connect(timer, &QTimer::timeout, [hwnd, nIDEvent, proc] {
    if (proc) {
      if (IsWindow(hwnd)) proc(hwnd, WM_TIMER, nIDEvent, GetTickCount());
    } else if (IWindowTarget* t = LookupWindowTarget(hwnd)) {
      t->HandleWindowMessage(WM_TIMER, nIDEvent, 0);
    }
  });
  timer->start(static_cast<int>(uElapse == 0 ? 1 : uElapse));
  return nIDEvent;
}

BOOL KillTimer(HWND hwnd, UINT_PTR nIDEvent) {
  auto& timers = state().timers;
  auto it = timers.find({NumberFromHandle(hwnd), nIDEvent});
  if (it == timers.end()) return FALSE;
  if (QTimer* t = it->second) {
    t->stop();
    t->deleteLater();
  }
  timers.erase(it);
  return TRUE;
}

DWORD GetTickCount() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<DWORD>(clock.elapsed());
}
