/*
 * Keeps a weekly grid of hours for one alert module, lets the user edit it in a dialog and stores
 * it as a single binary registry value. The same class also serves without a window: alert
 * delivery constructs it, loads the grid and asks whether the alert's time is scheduled. In the
 * dialog, a click toggles one hour and a drag marks hours through the tracker, which become set
 * when the drag ends. Edits stay in memory until OK writes the grid. A cell's rectangle is stored
 * with its state and is what mouse hits are tested against.
 */
#include "alerts/alert_timetable.h"

#include <cstring>

#include "alerts/resource_alerts.h"
#include "registry/registry.h"
#include "server_pages.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWeekdayFill = RGB(255, 0, 0);
constexpr COLORREF kWeekendFill = RGB(0, 255, 0);

// Grid geometry in client pixels.
constexpr int kGridLeft = 58;
constexpr int kGridTop = 85;
constexpr int kCellWidth = 13;
constexpr int kCellHeight = 17;
// A 13 pixel cell and a 4 pixel gap; the row step below is 17 plus 5.
constexpr int kColumnStep = 17;
constexpr int kRowStep = 22;

// Writes the low byte first whatever the machine's own order, so 58 becomes 3A 00 00 00. The
// unsigned copy keeps the shifts well defined for negative numbers.
void PutLong(BYTE* p, LONG v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(u >> (8 * i));
}

LONG GetLong(const BYTE* p) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return static_cast<LONG>(u);
}

CString LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

CString ModuleKeyPath(const CString& name) { return LoadText(IDS_TRAP_MODULES_KEY) + "\\" + name; }

// Covers only the hour columns, while encoding and decoding go by TIMETABLE_CELLS_PER_DAY.
template <typename Visit>
void ForEachHour(TimetableGrid& cells, Visit visit) {
  for (int d = 0; d < TIMETABLE_DAYS; ++d)
    for (int h = 0; h < TIMETABLE_HOURS; ++h) visit(d, h, cells[d][h]);
}

}  // namespace

CTimetableCell::CTimetableCell() : m_rect(0, 0, 0, 0), m_bSet(FALSE), m_bMarked(FALSE) {}

// Six 4-byte fields per cell at offsets 0 to 20, day after day. The order is the stored format:
// changing it would make saved timetables decode wrongly.
void EncodeTimetable(const TimetableGrid& cells, BYTE* bytes) {
  for (int d = 0; d < TIMETABLE_DAYS; ++d) {
    for (int c = 0; c < TIMETABLE_CELLS_PER_DAY; ++c) {
      const CTimetableCell& cell = cells[d][c];
      BYTE* p = bytes + (d * TIMETABLE_CELLS_PER_DAY + c) * TIMETABLE_CELL_BYTES;
      PutLong(p + 0, cell.m_rect.left);
      PutLong(p + 4, cell.m_rect.top);
      PutLong(p + 8, cell.m_rect.right);
      PutLong(p + 12, cell.m_rect.bottom);
      PutLong(p + 16, cell.m_bSet);
      PutLong(p + 20, cell.m_bMarked);
    }
  }
}

void DecodeTimetable(const BYTE* bytes, DWORD size, TimetableGrid& cells) {
  // A short value overwrites only the fields it covers: the rest keeps the
  // bytes the grid already had, field halves included.
  BYTE whole[TIMETABLE_VALUE_BYTES];
  // Starting from the grid's own bytes is what keeps uncovered fields. A 6-byte value, for
  // example, replaces the first cell's left and the low half of its top, and nothing else.
  EncodeTimetable(cells, whole);
  std::memcpy(whole, bytes, size < TIMETABLE_VALUE_BYTES ? size : TIMETABLE_VALUE_BYTES);
  for (int d = 0; d < TIMETABLE_DAYS; ++d) {
    for (int c = 0; c < TIMETABLE_CELLS_PER_DAY; ++c) {
      CTimetableCell& cell = cells[d][c];
      const BYTE* p = whole + (d * TIMETABLE_CELLS_PER_DAY + c) * TIMETABLE_CELL_BYTES;
      cell.m_rect.SetRect(GetLong(p + 0), GetLong(p + 4), GetLong(p + 8), GetLong(p + 12));
      cell.m_bSet = GetLong(p + 16);
      cell.m_bMarked = GetLong(p + 20);
    }
  }
}

// ---- CTimetableTracker --------------------------------------------------------------

CTimetableTracker::CTimetableTracker(CAlertTimetableDlg* pDlg) : m_pDlg(pDlg), m_rectLast(0, 0, 0, 0) {}

// Runs as the rubber band changes and makes the marks match its present extent. Hours already set
// are not marked, and hours the band has left lose their mark.
void CTimetableTracker::DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, CDC* pDC, CWnd* pWnd) {
  CRect band(*lpRect);
  // The band may be dragged up or left, which gives a rectangle with swapped edges; the overlap
  // test needs them in order.
  band.NormalizeRect();
  ForEachHour(m_pDlg->m_cells, [&](int, int, CTimetableCell& cell) {
    CRect overlap;
    // An empty rectangle overlaps nothing. With the cells at their CellRect places, a band from
    // (60, 90) to (80, 100) meets hours 0 and 1 of the first day, at x 58 to 71 and 75 to 88.
    if (overlap.IntersectRect(&cell.m_rect, &band)) {
      if (!cell.m_bSet && !cell.m_bMarked) cell.m_bMarked = TRUE;
    } else if (cell.m_bMarked) {
      cell.m_bMarked = FALSE;
    }
  });
  m_rectLast = band;
  CRectTracker::DrawTrackerRect(lpRect, pWndClipTo, pDC, pWnd);
  // Paints at once so that the marked cells follow the mouse during the drag.
  m_pDlg->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// ---- CAlertTimetableDlg -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAlertTimetableDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_BN_CLICKED(IDC_TIMETABLE_SET_ALL, OnSetAll)
  ON_BN_CLICKED(IDC_TIMETABLE_CLEAR_ALL, OnClearAll)
  ON_BN_CLICKED(IDC_TIMETABLE_HELP, OnHelp)
END_MESSAGE_MAP()

CAlertTimetableDlg::CAlertTimetableDlg(int nKind, CWnd* pParent)
    : CDialog(IDD_ALERT_TIMETABLE, pParent), m_nKind(nKind), m_bFirstPaint(FALSE) {}

// The name serves as registry key and as part of the caption, so changing the string resource also
// changes where the timetable is looked for. Other kinds give an empty name, which loading and
// saving both refuse.
CString CAlertTimetableDlg::GetModuleKeyName() const {
  switch (m_nKind) {
    case 1: return LoadText(IDS_MODULE_DDE);
    case 2: return LoadText(IDS_MODULE_EMAIL);
    case 3: return LoadText(IDS_MODULE_SOUND);
    case 4: return LoadText(IDS_MODULE_SCREEN);
    default: return CString();
  }
}

// On failure the cells are left as they were. For a newly built dialog that means no hour set, so
// alert delivery finds nothing scheduled.
BOOL CAlertTimetableDlg::LoadTimetable(TimetableGrid& cells) {
  const CString name = GetModuleKeyName();
  if (name.IsEmpty()) return FALSE;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, ModuleKeyPath(name), 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  // A value longer than the grid is refused whole; nothing is read past the buffer.
  BYTE buffer[TIMETABLE_VALUE_BYTES];
  DWORD size = sizeof buffer;
  const BOOL ok = RegQueryValueEx(key, "AlertTimeTable", nullptr, nullptr, buffer, &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (!ok) return FALSE;
  DecodeTimetable(buffer, size, cells);
  return TRUE;
}

BOOL CAlertTimetableDlg::SaveTimetable(const TimetableGrid& cells) {
  const CString name = GetModuleKeyName();
  if (name.IsEmpty()) return FALSE;
  HKEY key = nullptr;
  const CString path = ModuleKeyPath(name);
  // Creation is tried only when the key cannot be opened.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
      RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return FALSE;
  BYTE bytes[TIMETABLE_VALUE_BYTES];
  EncodeTimetable(cells, bytes);
  const BOOL ok = RegSetValueEx(key, "AlertTimeTable", 0, REG_BINARY, bytes, sizeof bytes) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

BOOL CAlertTimetableDlg::IsAnyHourSet() const {
  for (int d = 0; d < TIMETABLE_DAYS; ++d)
    for (int h = 0; h < TIMETABLE_HOURS; ++h)
      if (m_cells[d][h].m_bSet) return TRUE;
  return FALSE;
}

// Days count from Monday here but from Sunday in CTime: Sunday 1 becomes 6, Monday 2 becomes 0 and
// Saturday 7 becomes 5.
BOOL CAlertTimetableDlg::IsScheduledAt(const CTime& time) const {
  const int weekday = time.GetDayOfWeek();  // 1 = Sunday
  const int day = weekday == 1 ? 6 : weekday - 2;
  const int hour = time.GetHour();
  if (day < 0 || day >= TIMETABLE_DAYS || hour < 0 || hour >= TIMETABLE_HOURS) return FALSE;
  return m_cells[day][hour].m_bSet != 0;
}

// Day 1, hour 2 starts at 58 + 17 * 2 = 92 across and 85 + 22 * 1 = 107 down, and ends at 105 and
// 124.
CRect CAlertTimetableDlg::CellRect(int nDay, int nHour) {
  const int left = kGridLeft + kColumnStep * nHour;
  const int top = kGridTop + kRowStep * nDay;
  return CRect(left, top, left + kCellWidth, top + kCellHeight);
}

void CAlertTimetableDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CAlertTimetableDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Without a stored timetable the cells have no rectangles yet, so the first paint has to fill
  // them in.
  m_bFirstPaint = LoadTimetable(m_cells) ? FALSE : TRUE;
  CString caption;
  caption.Format("%s %s", static_cast<const char*>(GetModuleKeyName()), static_cast<const char*>(LoadText(IDS_MODULE_SCHEDULE)));
  SetWindowText(caption);
  PlaceControls();
  return TRUE;
}

// The cells keep fixed pixel places whatever the font; the labels, the group
// box and the buttons are put around them.
void CAlertTimetableDlg::PlaceControls() {
  auto place = [this](int id, int x, int y, int cx, int cy) {
    if (CWnd* w = GetDlgItem(id)) w->MoveWindow(x, y, cx, cy);
  };
  // The bottom right cell fixes the size of the group box, the button row and the window.
  const CRect last = CellRect(TIMETABLE_DAYS - 1, TIMETABLE_HOURS - 1);
  place(IDC_TIMETABLE_GROUP, 8, 22, last.right + 12 - 8, last.bottom + 14 - 22);
  place(IDC_TIMETABLE_TITLE, kGridLeft, 44, 200, 16);
  for (int h = 0; h < TIMETABLE_HOURS; ++h) {
    const CRect r = CellRect(0, h);
    place(IDC_TIMETABLE_HOUR_FIRST + h, r.left - 4, kGridTop - 20, kCellWidth + 8, 16);
  }
  for (int d = 0; d < TIMETABLE_DAYS; ++d) {
    const CRect r = CellRect(d, 0);
    place(IDC_TIMETABLE_DAY_FIRST + d, 16, r.top, kGridLeft - 16 - 4, kCellHeight);
  }
  const int buttonTop = last.bottom + 26;
  const int buttonWidth = 80, buttonHeight = 24;
  place(IDC_TIMETABLE_SET_ALL, 8, buttonTop, buttonWidth, buttonHeight);
  place(IDC_TIMETABLE_CLEAR_ALL, 8 + buttonWidth + 8, buttonTop, buttonWidth, buttonHeight);
  const int right = last.right + 12;
  place(IDC_TIMETABLE_HELP, right - buttonWidth, buttonTop, buttonWidth, buttonHeight);
  place(IDCANCEL, right - 2 * buttonWidth - 8, buttonTop, buttonWidth, buttonHeight);
  // Counted back from the right edge, which puts OK, Cancel and Help in that order from left to
  // right.
  place(IDOK, right - 3 * buttonWidth - 16, buttonTop, buttonWidth, buttonHeight);
  CRect client;
  GetClientRect(&client);
  const int width = right + 8, height = buttonTop + buttonHeight + 10;
  if (client.Width() != width || client.Height() != height) {
    CRect window;
    GetWindowRect(&window);
    // MoveWindow takes the outer size, so the frame is added: a window 400 wide with a client area
    // of 384 gets 16 more than the wanted width.
    MoveWindow(window.left, window.top, width + window.Width() - client.Width(),
               height + window.Height() - client.Height());
  }
}

void CAlertTimetableDlg::OnPaint() {
  CPaintDC dc(this);
  for (int d = 0; d < TIMETABLE_DAYS; ++d) {
    for (int h = 0; h < TIMETABLE_HOURS; ++h) {
      CTimetableCell& cell = m_cells[d][h];
      const CRect r = CellRect(d, h);
      // This pass records where each cell is; until then a click finds no cell to hit.
      if (m_bFirstPaint) {
        cell.m_rect = r;
        dc.Draw3dRect(&r, kWhite, kBlack);
        continue;
      }
      const bool pressed = d == m_nPressedDay && h == m_nPressedHour;
      // White above and black below looks raised; swapping the two makes a set, marked or pressed
      // cell look sunken.
      if (!cell.m_bSet && !cell.m_bMarked && !pressed) dc.Draw3dRect(&r, kWhite, kBlack);
      else dc.Draw3dRect(&r, kBlack, kWhite);
      if (cell.m_bSet == 1) {
        CRect inner = r;
        inner.DeflateRect(3, 3);
        // Rows 5 and 6 are Saturday and Sunday.
        dc.FillSolidRect(&inner, d >= 5 ? kWeekendFill : kWeekdayFill);
      }
    }
  }
  m_bFirstPaint = FALSE;
}

// Tracks the mouse from a cell and then settles one of three outcomes: a completed drag sets the
// marked hours, a plain click toggles the hit hour, and an abandoned drag drops its marks. A press
// in a gap between cells changes nothing.
void CAlertTimetableDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  CTimetableTracker tracker(this);
  int hitDay = -1, hitHour = -1;
  BOOL dragged = FALSE;
  for (int d = 0; d < TIMETABLE_DAYS && hitDay < 0; ++d) {
    for (int h = 0; h < TIMETABLE_HOURS; ++h) {
      if (!m_cells[d][h].m_rect.PtInRect(point)) continue;
      hitDay = d;
      hitHour = h;
      m_nPressedDay = d;
      m_nPressedHour = h;
      RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      // Returns only when tracking is over, so the pressed look lasts that long. TRUE lets the
      // band be dragged in any direction.
      dragged = tracker.TrackRubberBand(this, point, TRUE);
      m_nPressedDay = m_nPressedHour = -1;
      break;
    }
  }
  CDialog::OnLButtonDown(nFlags, point);
  if (hitDay >= 0) {
    if (dragged) {
      // A band only ever adds hours.
      ForEachHour(m_cells, [](int, int, CTimetableCell& cell) {
        if (cell.m_bMarked) {
          cell.m_bSet = TRUE;
          cell.m_bMarked = FALSE;
        }
      });
    } else if (tracker.GetLastRect().IsRectEmpty()) {
      CTimetableCell& cell = m_cells[hitDay][hitHour];
      cell.m_bSet = cell.m_bSet ? FALSE : TRUE;
    } else {
      // Marks left behind would still be drawn sunken, and a later drag could turn them into set
      // hours.
      ForEachHour(m_cells, [](int, int, CTimetableCell& cell) { cell.m_bMarked = FALSE; });
    }
  }
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CAlertTimetableDlg::OnSetAll() {
  ForEachHour(m_cells, [](int, int, CTimetableCell& cell) { cell.m_bSet = TRUE; });
  Invalidate(TRUE);
}

void CAlertTimetableDlg::OnClearAll() {
  // Only the grid in memory is cleared; leaving with Cancel keeps the stored timetable.
  ForEachHour(m_cells, [](int, int, CTimetableCell& cell) { cell.m_bSet = FALSE; });
  Invalidate(TRUE);
}

void CAlertTimetableDlg::OnOK() {
  // A failed save closes the dialog all the same; the stored value stays.
  SaveTimetable(m_cells);
  EndDialog(IDOK);
}

void CAlertTimetableDlg::OnHelp() { OpenHowToHelp(HELP_ID_ALERT_TIMETABLE); }
