// The weekly alert timetable of one trap module kind: 7 days of 24 hours,
// stored as the REG_BINARY value "AlertTimeTable" (4200 bytes) under
// TrapModules\<kind name>. The dialog edits it (clicks toggle an hour, a
// rubber band adds hours); unshown, the same class holds one module's stored
// timetable for an alert or the Health Alerts page.
#pragma once

#include <ctime>

#include "framework/framework.h"
#include "framework/recttracker.h"

constexpr int TIMETABLE_DAYS = 7;
constexpr int TIMETABLE_HOURS = 24;
constexpr int TIMETABLE_CELLS_PER_DAY = 25;  // the last cell of each day is never used
constexpr int TIMETABLE_CELL_BYTES = 24;
constexpr int TIMETABLE_VALUE_BYTES = TIMETABLE_DAYS * TIMETABLE_CELLS_PER_DAY * TIMETABLE_CELL_BYTES;  // 4200

// One hour of the grid, in the stored layout: the rectangle (left, top, right,
// bottom), set, marked; six 32-bit little-endian fields.
class CTimetableCell {
 public:
  CTimetableCell();

  CRect m_rect;
  BOOL m_bSet;
  BOOL m_bMarked;
};

using TimetableGrid = CTimetableCell[TIMETABLE_DAYS][TIMETABLE_CELLS_PER_DAY];

// The stored bytes of a grid and back. Decoding takes only `size` leading bytes
// and leaves the fields beyond them as they are.
void EncodeTimetable(const TimetableGrid& cells, BYTE* bytes);
void DecodeTimetable(const BYTE* bytes, DWORD size, TimetableGrid& cells);

class CAlertTimetableDlg;

// The rubber band of the timetable: every drawing of the band marks the clear
// cells under it and unmarks those it left.
class CTimetableTracker : public CRectTracker {
 public:
  explicit CTimetableTracker(CAlertTimetableDlg* pDlg);

  void DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, CDC* pDC, CWnd* pWnd) override;
  // The last band drawn; empty when none was.
  CRect GetLastRect() const { return m_rectLast; }

 private:
  CAlertTimetableDlg* m_pDlg;
  CRect m_rectLast;
};

class CAlertTimetableDlg : public CDialog {
 public:
  explicit CAlertTimetableDlg(int nKind, CWnd* pParent = nullptr);

  // "DDE", "EMail", "Sound" or "Screen"; empty for an unknown kind.
  CString GetModuleKeyName() const;
  BOOL LoadTimetable(TimetableGrid& cells);
  BOOL SaveTimetable(const TimetableGrid& cells);
  BOOL IsAnyHourSet() const;
  BOOL IsScheduledAt(const CTime& time) const;

  // Where cell (day, hour) is painted, in client pixels.
  static CRect CellRect(int nDay, int nHour);

  int m_nKind;
  BOOL m_bFirstPaint;
  TimetableGrid m_cells;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;

  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnSetAll();
  void OnClearAll();
  void OnHelp();

  DECLARE_MESSAGE_MAP()

 private:
  friend class CTimetableTracker;
  void PlaceControls();
  // The cell under a press, shown sunken until the press is over.
  int m_nPressedDay = -1;
  int m_nPressedHour = -1;
};
