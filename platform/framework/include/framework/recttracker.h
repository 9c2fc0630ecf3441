// CRectTracker: the rubber band that follows the mouse from a button press until
// the button is released (or Escape cancels). While the band moves, the tracker
// calls DrawTrackerRect for every drawing and erasing, so derived trackers can
// act on the band as it changes.
#pragma once

#include "framework/wnd.h"

class QRubberBand;

class CRectTracker {
 public:
  CRectTracker();
  CRectTracker(LPCRECT lpSrcRect, UINT nStyle);
  virtual ~CRectTracker();

  // Tracks from point (client coordinates of pWnd) in a local loop until the left
  // button is released; Escape or the right button cancels. Returns TRUE when the
  // band ended different from where it started; FALSE when cancelled or never
  // moved (m_rect is then the starting point again). m_rect holds the band as
  // dragged: inverted when dragged up or left if bAllowInvert, else clamped.
  BOOL TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert = TRUE);

  // Called to draw and to erase the band (drawing twice at the same place erases
  // it, as an inverting frame does). lpRect is in pWnd's client coordinates.
  virtual void DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, CDC* pDC, CWnd* pWnd);
  // Lets a derived tracker adjust the band while it is tracked.
  virtual void AdjustRect(int nHandle, LPRECT lpRect);

  CRect m_rect;
  UINT m_nStyle = 0;

  enum StyleFlags { solidLine = 1, dottedLine = 2, hatchedBorder = 4, resizeInside = 8, resizeOutside = 16,
                    hatchInside = 32 };

 private:
  class Loop;
  QRubberBand* m_pBand = nullptr;
  CRect m_bandRect;
  bool m_bandShown = false;
};
