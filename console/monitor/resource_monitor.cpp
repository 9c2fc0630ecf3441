/*
 * Holds the engine's strings, dialog templates and bitmaps in one constant table, each entry keyed
 * by an id from the header. The table is built on the first request, and while it is being built
 * Picture looks up each bitmap by file name among the compiled-in images. Later requests get the
 * same table.
 */
#include "monitor/resource_monitor.h"

#include <cstring>

#include "monitor/monitor_images.h"

namespace {

// Finds the image by an exact, case-sensitive name match and points the entry at its bytes without
// copying them, so the bytes must live as long as the table.
ImageResource Picture(UINT id, const char* file) {
  std::size_t count = 0;
  const MonitorImageFile* files = MonitorImageFiles(&count);
  for (std::size_t i = 0; i < count; ++i)
    if (std::strcmp(files[i].name, file) == 0) return ImageResource{id, nullptr, files[i].data, files[i].size};
  // An unknown name still gives an entry with its id, but with null data and size 0, so a misspelt
  // file name goes unnoticed while the table is built.
  return ImageResource{id, nullptr, nullptr, 0};
}

}  // namespace

// Some texts are bound to the code that uses them. IDS_RESCAN_IN must keep exactly one %u, because
// the scan bar formats it with one unsigned number, and IDS_DATE_FORMAT_ERROR ends in a blank
// because the date dialog appends the message of the failed field.
const ResourceTable& MonitorResources() {
  // The initialiser goes by position: the empty braces hold the places of members this table does
  // not fill, and dropping one would shift the dialogs and bitmaps. In the dialogs, buttons 1 and
  // 2 are the standard IDOK and IDCANCEL, which CDialog routes to OnOK and OnCancel. Both tip
  // templates use the same two control ids, so the same code can fill either size. The caption
  // "Edit <variable name>" is a placeholder that CDateTimeDlg overwrites when it has a variable.
  static const ResourceTable table = {
      "monitor",
      {
          {IDS_COLUMN_VARIABLE_NAME, "Variable Name"},
          {IDS_COLUMN_VALUE, "Value"},
          {IDS_NO_RESPONSE, "< no response >"},
          {IDS_MAKER_NEW_NAME, "TARVENHOLM ELECTRIC"},
          {IDS_MAKER_OLD_NAME, "HALVIK"},
          {IDS_ALERT_WARNING, "Warning"},
          {IDS_ALERT_ERROR, "Error"},
          {IDS_RESCAN_IN, "Rescan in %u seconds"},
          {IDS_SCAN_NOW_BUTTON, "Scan Now"},
          {IDS_SCANNING, "Scanning"},
          {IDS_DMI_KEY, "SOFTWARE\\Intel\\LANDesk Client Manager\\3.0"},
          {IDS_DMI_VALUE, "LDCMPath"},
          {IDS_DMI_PROGRAM, "ldcm.exe"},
          {IDS_DMI_FAILED,
           "Failed to load Intel Lan Desk Client Manager, please ensure that it was installed correctly."},
          {IDS_HOURS_INVALID, "Hours field is invalid."},
          {IDS_MINUTES_INVALID, "Minutes field is invalid."},
          {IDS_DATE_INVALID, "Date field is invalid"},
          {IDS_MONTH_INVALID, "Month field is invalid."},
          {IDS_YEAR_INVALID, "Year field is invalid."},
          {IDS_DATE_FORMAT_ERROR, "Error with time\\date format: "},
          {IDS_EDIT_CAPTION, "Edit"},
          {IDS_TRAP_CHIPSET_VOLTS, "Chip set supply voltage"},
          {IDS_TRAP_CPU_VOLTS, "Processor supply voltage"},
          {IDS_TRAP_GTL_VOLTS, "GTL bus supply voltage"},
          {IDS_TRAP_12V, "Motherboard 12 volt supply voltage"},
          {IDS_TRAP_5V, "Motherboard 5 volt supply voltage"},
          {IDS_TRAP_MINUS_12V, "Motherboard -12 volt supply voltage"},
          {IDS_TRAP_MINUS_5V, "Motherboard -5 volt supply voltage"},
          {IDS_TRAP_CABINET_TEMP, "Cabinet temperature"},
          {IDS_TRAP_SECURITY, "Security status"},
          {IDS_TRAP_LOCKED, "Locked"},
          {IDS_TRAP_UNLOCKED, "Unlocked"},
          {IDS_OUT_OF_RANGE, "The value is out of range  - Please retype"},
          {IDS_INTEGERS_ONLY, "Please input integers only"},
      },
      {},
      {},
      {},
      {
          {IDD_VARIABLE_TIP,
           "",
           WS_POPUP | WS_VISIBLE | WS_DLGFRAME,
           0,
           0,
           145,
           82,
           "MS Sans Serif",
           8,
           {
               {WC_STATIC, "", IDC_TIP_TITLE, SS_LEFT, 7, 6, 131, 8},
               {WC_STATIC, "", static_cast<UINT>(-1), SS_BLACKFRAME, 7, 15, 131, 1},
               {WC_STATIC, "", IDC_TIP_TEXT, SS_LEFT, 7, 18, 131, 57},
           },
           WS_EX_CLIENTEDGE},
          {IDD_VARIABLE_TIP_LARGE,
           "",
           WS_POPUP | WS_VISIBLE | WS_DLGFRAME,
           0,
           0,
           157,
           125,
           "MS Sans Serif",
           8,
           {
               {WC_STATIC, "", IDC_TIP_TITLE, SS_LEFT, 7, 6, 143, 8},
               {WC_STATIC, "", static_cast<UINT>(-1), SS_BLACKFRAME, 7, 15, 143, 1},
               {WC_STATIC, "", IDC_TIP_TEXT, SS_LEFT, 7, 21, 143, 97},
           },
           WS_EX_CLIENTEDGE},
          {IDD_EDIT_VARIABLE,
           "Edit Variable",
           WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
           0,
           0,
           186,
           62,
           "MS Sans Serif",
           8,
           {
               {WC_STATIC, "", IDC_VARIABLE_NAME, SS_LEFT, 7, 7, 114, 8},
               {WC_EDIT, "", IDC_VARIABLE_VALUE, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 16, 114, 14},
               {WC_BUTTON, "OK", 1, BS_DEFPUSHBUTTON | WS_TABSTOP, 129, 7, 50, 14},
               {WC_BUTTON, "Cancel", 2, BS_PUSHBUTTON | WS_TABSTOP, 129, 24, 50, 14},
               {WC_BUTTON, "Help", IDHELP, BS_PUSHBUTTON | WS_TABSTOP, 129, 41, 50, 14},
           }},
          {IDD_DATE_TIME,
           "Edit <variable name>",
           WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
           0,
           0,
           126,
           79,
           "MS Sans Serif",
           8,
           {
               {WC_STATIC, "Time (hh:mm)", static_cast<UINT>(-1), SS_LEFT, 7, 7, 52, 8},
               {WC_STATIC, "Date (dd:mm:yyyy)", static_cast<UINT>(-1), SS_LEFT, 59, 7, 58, 8},
               {WC_MASKEDEDIT, "##:##", IDC_MASK_TIME, WS_TABSTOP, 7, 16, 44, 14},
               {WC_MASKEDEDIT, "##/##/####", IDC_MASK_DATE, WS_TABSTOP, 59, 16, 60, 14},
               {WC_BUTTON, "Cancel this action", IDC_CANCEL_ACTION, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 39, 72, 10},
               {WC_BUTTON, "OK", 1, BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 58, 50, 14},
               {WC_BUTTON, "Cancel", 2, BS_PUSHBUTTON | WS_TABSTOP, 65, 58, 50, 14},
           }},
      },
      {
          Picture(IDB_TREE_IMAGES, "tree_images.bmp"),
          Picture(IDB_STATUS_ICONS, "status_icons.bmp"),
      },
      {},
  };
  // The reference stays valid until the program's static objects are destroyed.
  return table;
}
