// The alert timetable: the stored value, the holder's questions and the dialog
// as a user drives it.
#include <QImage>
#include <QTest>

#include <cstring>

#include "alerts/resource_alerts.h"
#include "alerts_fixture.h"
#include "help/help.h"
#include "registry/registry.h"

namespace {

using Hours = std::vector<std::pair<int, int>>;
// Days are rows of the grid counted from Monday as 0, unlike CTime::GetDayOfWeek, where Sunday is
// 1.
constexpr int kTue = 1, kWed = 2, kThu = 3, kSat = 5, kSun = 6;

class TimetableTest : public AlertsTest {};

// Reads one LONG of the stored grid. A row takes 600 bytes, 25 cells of 24, and a cell holds its
// rectangle at offsets 0 to 12, the set field at 16 and the marked field at 20. Tuesday 9's set
// field is thus at 600 + 216 + 16 = 832. The bytes are combined by hand so the result doesn't
// depend on the host's byte order. There is no bounds check: callers test the size first or pass a
// value known to be whole.
LONG Field(const std::string& value, int day, int cell, int offset) {
  const size_t at = size_t(day) * 600 + size_t(cell) * 24 + size_t(offset);
  const auto* p = reinterpret_cast<const unsigned char*>(value.data()) + at;
  return static_cast<LONG>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                           std::uint32_t(p[3]) << 24);
}

// Counts the 24 hour cells of each day and leaves out the 25th cell of the row, so a full week
// gives 168.
int CountSet(const std::string& value) {
  int n = 0;
  for (int d = 0; d < 7; ++d)
    for (int h = 0; h < 24; ++h) n += Field(value, d, h, 16) == 1;
  return n;
}

// Writes the value directly, creating the key if needed, so a test can store sizes and types that
// the dialog wouldn't write.
void WriteRawTimetable(const char* kindName, DWORD type, const std::string& bytes) {
  HKEY key = nullptr;
  const std::string path = std::string("Software\\Velkora\\Orlix\\TrapModules\\") + kindName;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, "AlertTimeTable", 0, type, reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()));
  RegCloseKey(key);
}

// Runs the Schedule dialog of a kind modally; body acts on it as a user.
int RunTimetable(int nKind, const std::function<void(CAlertTimetableDlg&)>& body) {
  // Queued first because DoModal blocks until the dialog closes. The body must therefore end with
  // something that closes it, such as OK, Cancel or Escape.
  orlix::testhook::QueueModal([&](CWnd& modal) {
    auto& dlg = dynamic_cast<CAlertTimetableDlg&>(modal);
    dlg.GetWidget()->grab();  // the first paint records the cells' rectangles
    body(dlg);
  });
  CAlertTimetableDlg dlg(nKind);
  return dlg.DoModal();
}

// Monday 0 spans 58 to 71 across and 85 to 102 down, so its centre is (64, 93) after integer
// division.
QPoint CellCentre(int day, int hour) {
  const CRect r = CAlertTimetableDlg::CellRect(day, hour);
  return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void Press(CAlertTimetableDlg& dlg, int id) { ClickWidget(dlg.GetDlgItem(id)->GetWidget()); }

void ClickCell(CAlertTimetableDlg& dlg, int day, int hour) {
  // A plain click: press and release at one point.
  DragMouse(dlg.GetWidget(), CellCentre(day, hour), CellCentre(day, hour));
}

}  // namespace

// Uses the dialog object as a plain holder of the timetable, without showing it. The cases check
// both edges of an hour, the change from Sunday to Monday at midnight, and that the timetable
// repeats every week.
TEST_F(TimetableTest, HolderAnswersByLocalWeekdayAndHour) {
  StoreTimetable(MODULE_KIND_SOUND, {{0, 9}, {kSun, 0}});
  CAlertTimetableDlg holder(MODULE_KIND_SOUND);
  ASSERT_TRUE(holder.LoadTimetable(holder.m_cells));
  EXPECT_TRUE(holder.IsAnyHourSet());
  struct Case {
    int day, hour, minute;  // day of December 2026: the 21st is a Monday
    bool scheduled;
  } cases[] = {
      {21, 9, 0, true},  {21, 9, 59, true},  {21, 10, 0, false}, {21, 8, 59, false},
      {22, 9, 30, false}, {27, 0, 0, true},  {27, 0, 59, true},  {28, 0, 30, false},
      {26, 0, 30, false}, {28, 9, 15, true},  // the next Monday
  };
  // Comparing with FALSE turns the BOOL into a bool, so any nonzero answer matches true.
  for (const Case& c : cases)
    EXPECT_EQ(holder.IsScheduledAt(CTime(2026, 12, c.day, c.hour, c.minute, 0)) != FALSE, c.scheduled)
        << c.day << " " << c.hour << ":" << c.minute;
}

TEST_F(TimetableTest, NoStoredValueMeansNoHour) {
  CAlertTimetableDlg holder(MODULE_KIND_DDE);
  // The failed load leaves the new holder's grid clear, which the next two checks depend on.
  EXPECT_FALSE(holder.LoadTimetable(holder.m_cells));
  EXPECT_FALSE(holder.IsAnyHourSet());
  EXPECT_FALSE(holder.IsScheduledAt(CTime(MondayAt(9))));
}

TEST_F(TimetableTest, StoredValueIsTheWholeGridIn4200LittleEndianBytes) {
  StoreTimetable(MODULE_KIND_EMAIL, {{kTue, 9}, {kSat, 23}});
  DWORD type = 0;
  const std::string value = ReadStoredTimetable(MODULE_KIND_EMAIL, &type);
  EXPECT_EQ(type, REG_BINARY);
  // 7 days of 25 cells of 24 bytes.
  ASSERT_EQ(value.size(), 4200u);
  EXPECT_EQ(Field(value, kTue, 9, 16), 1);
  EXPECT_EQ(Field(value, kSat, 23, 16), 1);
  EXPECT_EQ(CountSet(value), 2);
  // The rectangle fields of a cell: left, top, right, bottom of the grid.
  EXPECT_EQ(Field(value, kTue, 9, 0), 58 + 17 * 9);
  EXPECT_EQ(Field(value, kTue, 9, 4), 85 + 22 * kTue);
  // A cell is 13 pixels wide in steps of 17 and 17 high in steps of 22, so there are gaps of 4 and
  // 5 pixels between cells.
  EXPECT_EQ(Field(value, kTue, 9, 8), 58 + 17 * 9 + 13);
  EXPECT_EQ(Field(value, kTue, 9, 12), 85 + 22 * kTue + 17);
  // Sunday 23 starts at 58 + 17 * 23 = 449 and 85 + 22 * 6 = 217.
  EXPECT_EQ(Field(value, 6, 23, 0), 449);
  EXPECT_EQ(Field(value, 6, 23, 4), 217);
  EXPECT_EQ(static_cast<unsigned char>(value[600 * kTue + 24 * 9 + 16]), 1);  // least significant byte first
  // The 25th cell of each row is stored but stands for no hour, so its set and marked fields must
  // stay 0.
  for (int d = 0; d < 7; ++d) {
    EXPECT_EQ(Field(value, d, 24, 16), 0) << d;
    EXPECT_EQ(Field(value, d, 24, 20), 0) << d;
  }
}

// A value longer than the grid is refused as a whole, a shorter one overwrites only the cells'
// bytes it covers, and the registry type makes no difference.
TEST_F(TimetableTest, StoredValuesOfAnotherSizeOrType) {
  std::string whole(4200, '\0');
  // Writes the number with its least significant byte first, matching what Field reads.
  auto setField = [](std::string& v, int day, int cell, int offset, LONG n) {
    for (int i = 0; i < 4; ++i) v[size_t(day) * 600 + size_t(cell) * 24 + size_t(offset) + i] = char(n >> (8 * i));
  };
  setField(whole, 0, 3, 16, 1);
  setField(whole, kTue, 0, 16, 1);
  setField(whole, kWed, 5, 16, 1);

  struct Case {
    const char* what;
    DWORD type;
    std::string bytes;
    bool loads;
    Hours set;  // hours set after loading into a grid that had Thursday 7 set
  } cases[] = {
      {"exact", REG_BINARY, whole, true, {{0, 3}, {kTue, 0}, {kWed, 5}}},
      {"one byte longer", REG_BINARY, whole + '\1', false, {{kThu, 7}}},
      {"twice as long", REG_BINARY, whole + whole, false, {{kThu, 7}}},
      // Row 0 and the first cell of row 1 up to its set field: the rest keeps its state.
      {"shorter", REG_BINARY, whole.substr(0, 620), true, {{0, 3}, {kTue, 0}, {kThu, 7}}},
      {"empty", REG_BINARY, std::string(), true, {{kThu, 7}}},
      {"text of the right size", REG_SZ, whole, true, {{0, 3}, {kTue, 0}, {kWed, 5}}},
  };
  for (const Case& c : cases) {
    WriteRawTimetable("Sound", c.type, c.bytes);
    // A new holder for every case, so nothing loaded earlier can show through.
    CAlertTimetableDlg holder(MODULE_KIND_SOUND);
    // Thursday 7 is clear in the test value. It survives only where the load doesn't reach it,
    // which tells an overwritten grid from an untouched one.
    holder.m_cells[kThu][7].m_bSet = TRUE;
    holder.m_cells[kTue][0].m_bMarked = TRUE;
    EXPECT_EQ(holder.LoadTimetable(holder.m_cells) != FALSE, c.loads) << c.what;
    // Filled by day and then by hour, so the lists in the cases have to be in that order too.
    Hours set;
    for (int d = 0; d < 7; ++d)
      for (int h = 0; h < 24; ++h)
        if (holder.m_cells[d][h].m_bSet) set.emplace_back(d, h);
    EXPECT_EQ(set, c.set) << c.what;
    // The marked field of that cell lies beyond the short value, so it keeps its state.
    if (c.loads && !c.bytes.empty()) {
      // Tuesday 0 ends at byte 600 + 24 = 624 and its marked field takes the last four. The
      // 620-byte value stops just before that field, while a full value clears it.
      EXPECT_EQ(holder.m_cells[kTue][0].m_bMarked != FALSE, c.bytes.size() < 624) << c.what;
    }
  }
  // The holder of an alert with a value too long: no hour at all.
  WriteRawTimetable("Sound", REG_BINARY, whole + '\1');
  // Nothing is preset here, so the refused load leaves an empty grid.
  CAlertTimetableDlg holder(MODULE_KIND_SOUND);
  holder.LoadTimetable(holder.m_cells);
  EXPECT_FALSE(holder.IsAnyHourSet());
}

TEST_F(TimetableTest, CaptionNamesTheKind) {
  struct Case {
    int kind;
    const char* caption;
  } cases[] = {{1, "DDE Module Schedule"},
               {2, "EMail Module Schedule"},
               {3, "Sound Module Schedule"},
               {4, "Screen Module Schedule"}};
  for (const Case& c : cases) {
    std::string caption;
    RunTimetable(c.kind, [&](CAlertTimetableDlg& dlg) {
      CString text;
      dlg.GetWindowText(text);
      // Copied while the dialog is open, because the window is gone once DoModal returns.
      caption = text.str();
      Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(caption, c.caption);
  }
}

// Starts with nothing stored. OK writes the whole grid even when no hour is set, with the
// rectangles that the first paint recorded.
TEST_F(TimetableTest, FirstShowingRecordsTheGridAndOkStoresIt) {
  const int result = RunTimetable(MODULE_KIND_DDE, [&](CAlertTimetableDlg& dlg) {
    EXPECT_TRUE(dlg.m_cells[0][0].m_rect == CAlertTimetableDlg::CellRect(0, 0));
    Press(dlg, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  const std::string value = ReadStoredTimetable(MODULE_KIND_DDE);
  ASSERT_EQ(value.size(), 4200u);
  EXPECT_EQ(CountSet(value), 0);
  EXPECT_EQ(Field(value, 0, 0, 0), 58);
  EXPECT_EQ(Field(value, 0, 0, 4), 85);
  // Hour 10 starts ten steps of 17 pixels to the right of hour 0.
  EXPECT_EQ(Field(value, 3, 10, 0), 58 + 170);
}

TEST_F(TimetableTest, ClickTogglesAnHour) {
  StoreTimetable(MODULE_KIND_SOUND, {});
  RunTimetable(MODULE_KIND_SOUND, [&](CAlertTimetableDlg& dlg) {
    ClickCell(dlg, kWed, 14);
    EXPECT_TRUE(dlg.m_cells[kWed][14].m_bSet);
    ClickCell(dlg, kWed, 15);
    // The second click on the same hour clears it again, so only Wednesday 14 is left to count.
    ClickCell(dlg, kWed, 15);
    EXPECT_FALSE(dlg.m_cells[kWed][15].m_bSet);
    Press(dlg, IDOK);
  });
  const std::string value = ReadStoredTimetable(MODULE_KIND_SOUND);
  EXPECT_EQ(Field(value, kWed, 14, 16), 1);
  EXPECT_EQ(CountSet(value), 1);
}

// Wednesday 12 lies inside the band and is already set; it must stay set, which shows that a band
// adds hours where a click toggles them. Monday 3 lies outside and must be kept.
TEST_F(TimetableTest, RubberBandOnlyAddsHours) {
  StoreTimetable(MODULE_KIND_SOUND, {{kWed, 12}, {0, 3}});
  RunTimetable(MODULE_KIND_SOUND, [&](CAlertTimetableDlg& dlg) {
    DragMouse(dlg.GetWidget(), CellCentre(kTue, 8), CellCentre(kThu, 17));
    Press(dlg, IDOK);
  });
  const std::string value = ReadStoredTimetable(MODULE_KIND_SOUND);
  for (int d = 0; d < 7; ++d)
    for (int h = 0; h < 24; ++h) {
      // Both ends of the band are included: 3 days of the 10 hours from 8 to 17 make 30.
      const bool inBand = d >= kTue && d <= kThu && h >= 8 && h <= 17;
      const bool before = (d == kWed && h == 12) || (d == 0 && h == 3);
      EXPECT_EQ(Field(value, d, h, 16), (inBand || before) ? 1 : 0) << d << " " << h;
      EXPECT_EQ(Field(value, d, h, 20), 0) << "no mark stays " << d << " " << h;
    }
  EXPECT_EQ(CountSet(value), 31);  // the 30 band hours and Monday 3
}

TEST_F(TimetableTest, BandDraggedUpwardsAndCancelledBand) {
  StoreTimetable(MODULE_KIND_DDE, {});
  RunTimetable(MODULE_KIND_DDE, [&](CAlertTimetableDlg& dlg) {
    // From the lower right to the upper left: the band is normalised.
    DragMouse(dlg.GetWidget(), CellCentre(kSun, 23), CellCentre(kSat, 22));
    // Escape before the release cancels: marks go, nothing is set.
    DragMouse(dlg.GetWidget(), CellCentre(0, 0), CellCentre(2, 5), true);
    // Checked while the dialog is still open, since the marks are only a temporary state of the
    // drag.
    for (int d = 0; d < 7; ++d)
      for (int h = 0; h < 24; ++h) EXPECT_FALSE(dlg.m_cells[d][h].m_bMarked) << d << " " << h;
    Press(dlg, IDOK);
  });
  const std::string value = ReadStoredTimetable(MODULE_KIND_DDE);
  // Saturday and Sunday at 22 and 23 make four; any hour added by the cancelled band would raise
  // the count.
  EXPECT_EQ(CountSet(value), 4);
  EXPECT_EQ(Field(value, kSat, 22, 16), 1);
  EXPECT_EQ(Field(value, kSun, 23, 16), 1);
}

TEST_F(TimetableTest, PressOutsideEveryCellChangesNothing) {
  StoreTimetable(MODULE_KIND_SOUND, {{kThu, 4}});
  const std::string before = ReadStoredTimetable(MODULE_KIND_SOUND);
  RunTimetable(MODULE_KIND_SOUND, [&](CAlertTimetableDlg& dlg) {
    // Thursday 4 spans 126 to 139 across and 151 to 168 down. The next cell starts at 143 and the
    // next row at 173, so the points one and two pixels past its edges fall into the gaps. The
    // last row ends at 234, above the point at 240.
    const CRect a = CAlertTimetableDlg::CellRect(kThu, 4);
    // Left of the grid, in the gap after a cell, and below the last row.
    for (QPoint p : {QPoint(20, 20), QPoint(a.right + 1, a.top + 5), QPoint(a.left + 5, a.bottom + 2),
                     QPoint(300, 240)})
      DragMouse(dlg.GetWidget(), p, p);
    // A band that starts outside the cells draws nothing either.
    DragMouse(dlg.GetWidget(), QPoint(20, 20), CellCentre(kSun, 10));
    Press(dlg, IDOK);
  });
  // Compares all the bytes, so a changed rectangle or a leftover mark would fail as well as a
  // changed hour.
  EXPECT_EQ(ReadStoredTimetable(MODULE_KIND_SOUND), before);
}

TEST_F(TimetableTest, SetAllAndClearAllWithOkAndCancel) {
  StoreTimetable(MODULE_KIND_SCREEN, {{kSat, 10}});
  const std::string before = ReadStoredTimetable(MODULE_KIND_SCREEN);
  // The grid is full when Cancel is pressed, so the unchanged value afterwards shows that edits
  // reach the registry only through OK.
  EXPECT_EQ(RunTimetable(MODULE_KIND_SCREEN, [&](CAlertTimetableDlg& dlg) {
              Press(dlg, IDC_TIMETABLE_SET_ALL);
              EXPECT_TRUE(dlg.IsAnyHourSet());
              Press(dlg, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(ReadStoredTimetable(MODULE_KIND_SCREEN), before);

  EXPECT_EQ(RunTimetable(MODULE_KIND_SCREEN, [&](CAlertTimetableDlg& dlg) {
              Press(dlg, IDC_TIMETABLE_SET_ALL);
              Press(dlg, IDOK);
            }),
            IDOK);
  std::string value = ReadStoredTimetable(MODULE_KIND_SCREEN);
  ASSERT_EQ(value.size(), 4200u);
  EXPECT_EQ(CountSet(value), 168);
  // Set All leaves the 25th cell of each row alone.
  for (int d = 0; d < 7; ++d) EXPECT_EQ(Field(value, d, 24, 16), 0);

  RunTimetable(MODULE_KIND_SCREEN, [&](CAlertTimetableDlg& dlg) {
    Press(dlg, IDC_TIMETABLE_CLEAR_ALL);
    QTest::keyClick(dlg.GetWidget(), Qt::Key_Escape);  // the close key discards too
  });
  // Still the full week, although the grid was empty when Escape closed the dialog.
  EXPECT_EQ(CountSet(ReadStoredTimetable(MODULE_KIND_SCREEN)), 168);
  RunTimetable(MODULE_KIND_SCREEN, [&](CAlertTimetableDlg& dlg) {
    Press(dlg, IDC_TIMETABLE_CLEAR_ALL);
    Press(dlg, IDOK);
  });
  EXPECT_EQ(CountSet(ReadStoredTimetable(MODULE_KIND_SCREEN)), 0);
}

TEST_F(TimetableTest, PaintsRaisedSunkenAndTheDayColours) {
  StoreTimetable(MODULE_KIND_SOUND, {{kTue, 10}, {kSat, 10}, {kSun, 3}});
  QImage picture;
  RunTimetable(MODULE_KIND_SOUND, [&](CAlertTimetableDlg& dlg) {
    // The picture is taken inside the callback because the widget exists only while the dialog is
    // open.
    picture = dlg.GetWidget()->grab().toImage();
    SaveScreenshot(dlg.GetWidget(), "alert_timetable_test.png");
    Press(dlg, IDCANCEL);
  });
  ASSERT_FALSE(picture.isNull());
  // Colours as the grab's pixel format keeps them (it may drop the lowest bits).
  auto at = [&](int day, int hour, int dx, int dy) {
    // Offsets of zero or more count from the left and top, negative ones from the right and
    // bottom. Those edges lie just outside the cell, so -1, -1 is its last pixel: (70, 101) for
    // Monday 0.
    const CRect r = CAlertTimetableDlg::CellRect(day, hour);
    const QColor c(picture.pixel(dx >= 0 ? r.left + dx : r.right + dx, dy >= 0 ? r.top + dy : r.bottom + dy));
    // Levels of 240 and above become 255 and those of 15 and below become 0, so slightly rounded
    // colours still compare equal to the pure ones.
    auto level = [](int v) { return v >= 240 ? 255 : v <= 15 ? 0 : v; };
    return QColor(level(c.red()), level(c.green()), level(c.blue()));
  };
  const QColor white(255, 255, 255), black(0, 0, 0), red(255, 0, 0), green(0, 255, 0);
  // A clear cell is raised: white at its top left, black at its bottom right.
  EXPECT_EQ(at(0, 0, 0, 0), white);
  EXPECT_EQ(at(0, 0, -1, -1), black);
  // A set cell is sunken, its inside filled red on a weekday, green at the weekend.
  EXPECT_EQ(at(kTue, 10, 0, 0), black);
  // The edge colours are swapped compared with the clear cell above.
  EXPECT_EQ(at(kTue, 10, -1, -1), white);
  // Six across and eight down is the middle of a cell of 13 by 17 pixels.
  EXPECT_EQ(at(kTue, 10, 6, 8), red);
  EXPECT_EQ(at(kSat, 10, 6, 8), green);
  EXPECT_EQ(at(kSun, 3, 3, 3), green);
  EXPECT_NE(at(kSun, 3, 2, 2), green);  // inset by three pixels
  EXPECT_NE(at(0, 0, 6, 8), red);
}

TEST_F(TimetableTest, HelpOpensItsContext) {
  RunTimetable(MODULE_KIND_SOUND, [&](CAlertTimetableDlg& dlg) {
    Press(dlg, IDC_TIMETABLE_HELP);
    Press(dlg, IDCANCEL);
  });
  const auto calls = orlix::RecordedHelpCalls();
  // The recorded calls aren't cleared first, so only the last one is examined.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().file, "orlix.hlp>how to");
  EXPECT_EQ(calls.back().command, HELP_CONTEXT);
  // The dialog has its own help context, different from the 1004 of the Health Alerts page.
  EXPECT_EQ(calls.back().data, 1006u);
}
