/*
 * Builds the strings, dialog templates and module bitmap of the health alerts as one table in
 * memory, made on the first request and shared from then on. The timetable template is assembled
 * by a helper, since its day and hour labels are generated in loops with consecutive ids. Ids in
 * the table have to match those the page and the dialog use for their controls.
 */
#include "alerts/resource_alerts.h"

#include "framework/framework.h"

extern const unsigned char kAlertModulesBitmap[];
extern const std::size_t kAlertModulesBitmapSize;

namespace {

// The page is a child window because the property sheet hosts it; the timetable dialog below is a
// popup of its own.
constexpr DWORD kPageStyle = WS_CHILD | WS_CAPTION | DS_SETFONT;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// The timetable's labels are placed over the cells' pixel grid when the dialog
// starts (the grid does not follow the font); the template only names them.
std::vector<DialogControl> TimetableControls() {
  static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"};
  static const char* const kHours[] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11",
                                       "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23"};
  // The tab order follows this order: OK, Cancel, Set All, Clear All, Help. The group box and the
  // labels have no tab stop.
  std::vector<DialogControl> c = {
      {WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 150, 168, 50, 14},
      {WC_BUTTON, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 206, 168, 50, 14},
      {WC_BUTTON, "&Set All", IDC_TIMETABLE_SET_ALL, BS_PUSHBUTTON | WS_TABSTOP, 7, 168, 50, 14},
      {WC_BUTTON, "&Clear All", IDC_TIMETABLE_CLEAR_ALL, BS_PUSHBUTTON | WS_TABSTOP, 63, 168, 50, 14},
      {WC_BUTTON, "&Help", IDC_TIMETABLE_HELP, BS_PUSHBUTTON | WS_TABSTOP, 262, 168, 50, 14},
      {WC_BUTTON, "Alert Timetable", IDC_TIMETABLE_GROUP, BS_GROUPBOX, 7, 18, 305, 142},
      {WC_STATIC, "Times ( 24 Hours)", IDC_TIMETABLE_TITLE, SS_LEFT, 39, 32, 80, 8},
  };
  // The id offset is the day index, with Monday as 0. Sunday (6) gets id 1110 + 6 = 1116 and y =
  // 53 + 84 = 137.
  for (int d = 0; d < 7; ++d)
    c.push_back({WC_STATIC, kDays[d], static_cast<UINT>(IDC_TIMETABLE_DAY_FIRST + d), SS_LEFT, 12,
                 static_cast<short>(53 + d * 14), 24, 8});
  // Labels are 10 units wide at a step of 11, which leaves a gap of 1. Hour 23 gets id 1143 and x
  // = 38 + 253 = 291, so it ends at 301, inside the group box that ends at 312.
  for (int h = 0; h < 24; ++h)
    c.push_back({WC_STATIC, kHours[h], static_cast<UINT>(IDC_TIMETABLE_HOUR_FIRST + h), SS_CENTER,
                 static_cast<short>(38 + h * 11), 43, 10, 8});
  return c;
}

}  // namespace

const ResourceTable& AlertsResources() {
  // A local static is built once, on the first call, so the returned reference stays valid for the
  // rest of the run.
  static const ResourceTable table = [] {
    ResourceTable t;
    t.name = "health alerts";
    t.strings = {
        {IDS_COLUMN_STATUS, "Status"},
        {IDS_COLUMN_MODULE, "Module"},
        {IDS_MODULE_SOUND, "Sound"},
        {IDS_MODULE_ACTIVE, "Active"},
        {IDS_MODULE_INACTIVE, "Inactive"},
        {IDS_MODULE_EMAIL, "EMail"},
        {IDS_MODULE_SCREEN, "Screen"},
        {IDS_MODULE_SCHEDULE, "Module Schedule"},
        {IDS_TRAP_MODULES_KEY, "Software\\Velkora\\Orlix\\TrapModules"},
        {IDS_MODULE_DDE, "DDE"},
        {IDS_TEST_MESSAGE, "Orlix test message"},
    };
    t.dialogs = {
        {IDD_HEALTH_ALERTS,
         "Health Alerts",
         kPageStyle,
         0, 0, 250, 150, "MS Sans Serif", 8,
         {
             {WC_LISTVIEW, "List1", IDC_MODULE_LIST, LVS_REPORT | WS_BORDER | WS_TABSTOP, 7, 7, 172, 136},
             {WC_BUTTON, "&Schedule...", IDC_MODULE_SCHEDULE, BS_PUSHBUTTON | WS_TABSTOP, 186, 7, 57, 14},
             {WC_BUTTON, "C&onfigure...", IDC_MODULE_CONFIGURE, BS_PUSHBUTTON | WS_TABSTOP, 186, 26, 57, 14},
             {WC_BUTTON, "&Test", IDC_MODULE_TEST, BS_PUSHBUTTON | WS_TABSTOP, 186, 45, 57, 14},
         }},
        {IDD_ALERT_TIMETABLE, "Dialog", kDialogStyle, 0, 0, 319, 189, "MS Sans Serif", 8, TimetableControls()},
    };
    t.bitmaps = {{IDB_ALERT_MODULES, nullptr, kAlertModulesBitmap, kAlertModulesBitmapSize}};
    return t;
  }();
  return table;
}
