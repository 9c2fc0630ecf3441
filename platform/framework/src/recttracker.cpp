/*
 * Lets the user drag out a rectangle and returns once the drag ends. TrackRubberBand starts a
 * nested event loop whose filter sees the application's input and hands each mouse position, in
 * the target's coordinates, to a callback that updates m_rect and moves a QRubberBand. Releasing
 * the left button accepts; Escape, the right button, deactivation or loss of the target cancels
 * and restores the start point.
 */
#include "framework/recttracker.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRubberBand>
#include <QWidget>

#include "framework/gdi.h"

// Watches the application's input while the band is tracked.
class CRectTracker::Loop : public QObject {
 public:
  // Filtering on the application catches moves over child widgets too, which the target itself
  // would not receive.
  Loop(QWidget* target, std::function<void(CPoint)> move) : m_target(target), m_move(std::move(move)) {
    qApp->installEventFilter(this);
  }
  ~Loop() override { qApp->removeEventFilter(this); }

  bool Run() {
    m_loop.exec();
    return !m_cancelled;
  }

  bool eventFilter(QObject* obj, QEvent* e) override {
    // The target was deleted during the drag, so the tracking ends as cancelled.
    if (!m_target) {
      Finish(true);
      return false;
    }
    switch (e->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonPress: {
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w || w->window() != m_target->window()) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        // Positions are relative to the widget that got the event. With that widget at (100,40) in
        // the window and the target at (60,30), an event at (5,5) is (105,45) in the window and
        // (45,15) in the target.
        const QPoint p = w->mapTo(m_target->window(), me->position().toPoint());
        const QPoint local = m_target->mapFrom(m_target->window(), p);
        if (e->type() == QEvent::MouseButtonPress) {
          if (me->button() == Qt::RightButton) Finish(true);
          return true;
        }
        // Reported before finishing, so the release point counts as the final corner.
        m_move(CPoint(local.x(), local.y()));
        if (e->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton) Finish(false);
        else if (e->type() == QEvent::MouseMove && !(me->buttons() & Qt::LeftButton)) Finish(false);
        return true;
      }
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
          Finish(true);
          return true;
        }
        return false;
      case QEvent::WindowDeactivate:
        if (obj == m_target->window()) Finish(true);
        return false;
      default:
        return false;
    }
  }

 private:
  // The first outcome wins; later events cannot turn a cancel into an accept.
  void Finish(bool cancelled) {
    if (m_done) return;
    m_done = true;
    m_cancelled = cancelled;
    m_loop.exit();
  }

  QPointer<QWidget> m_target;
  std::function<void(CPoint)> m_move;
  QEventLoop m_loop;
  bool m_done = false;
  bool m_cancelled = false;
};

CRectTracker::CRectTracker() = default;

CRectTracker::CRectTracker(LPCRECT lpSrcRect, UINT nStyle) : m_rect(*lpSrcRect), m_nStyle(nStyle) {}

CRectTracker::~CRectTracker() { delete m_pBand; }

// Derived trackers override this to adjust the rectangle before it is stored and drawn.
void CRectTracker::AdjustRect(int, LPRECT) {}

// Calls must come in pairs with the same rectangle: the first shows the band, the second hides it.
void CRectTracker::DrawTrackerRect(LPCRECT lpRect, CWnd*, CDC*, CWnd* pWnd) {
  // Drawing at the place already drawn erases, as an inverted frame would.
  CRect r(*lpRect);
  r.NormalizeRect();
  QWidget* w = pWnd ? pWnd->GetWidget() : nullptr;
  if (!w) return;
  if (!m_pBand) m_pBand = new QRubberBand(QRubberBand::Rectangle, w);
  if (m_bandShown && r == m_bandRect) {
    m_pBand->hide();
    m_bandShown = false;
    return;
  }
  m_bandRect = r;
  m_bandShown = true;
  m_pBand->setGeometry(r.left, r.top, r.Width(), r.Height());
  m_pBand->show();
}

BOOL CRectTracker::TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert) {
  QWidget* w = pWnd ? pWnd->GetWidget() : nullptr;
  if (!w) return FALSE;
  m_rect.SetRect(point.x, point.y, point.x, point.y);
  const CRect start = m_rect;
  CRect drawn;
  bool moved = false;
  CDC dc;  // the band is drawn by a widget of its own; derived trackers get a context without a device
  QPointer<QWidget> guard(w);
  {
    Loop loop(w, [&](CPoint p) {
      // The start point stays fixed as left and top. Without inverting, a start at (50,50) and the
      // mouse at (30,80) give right 50 and bottom 80.
      CRect next = m_rect;
      next.right = p.x;
      next.bottom = p.y;
      if (!bAllowInvert) {
        if (next.right < next.left) next.right = next.left;
        if (next.bottom < next.top) next.bottom = next.top;
      }
      AdjustRect(0, &next);
      if (next == m_rect && moved) return;
      // Jitter on the start point does not yet count as a drag.
      if (!moved && next == start) return;
      if (moved) DrawTrackerRect(&drawn, pWnd, &dc, pWnd);  // erase the old band
      m_rect = next;
      drawn = m_rect;
      moved = true;
      DrawTrackerRect(&drawn, pWnd, &dc, pWnd);
    });
    const bool completed = loop.Run();
    // Skipped when the window died during the drag.
    if (moved && guard) DrawTrackerRect(&drawn, pWnd, &dc, pWnd);  // final erase
    if (!completed || !moved) m_rect = start;
  }
  // FALSE for a cancel, a plain click or a drag back to the start. With inverting allowed, m_rect
  // may have right below left, since just the drawn copy is normalized.
  return m_rect != start;
}
