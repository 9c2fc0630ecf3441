// Resource ids of the monitoring engine: strings, dialogs, bitmaps, commands.
#pragma once

#include "framework/ids.h"
#include "framework/resources.h"

// Strings.
#define IDS_COLUMN_VARIABLE_NAME 697
#define IDS_COLUMN_VALUE 698
#define IDS_NO_RESPONSE 701
#define IDS_MAKER_NEW_NAME 702
#define IDS_MAKER_OLD_NAME 703
#define IDS_ALERT_WARNING 714
#define IDS_ALERT_ERROR 715
// The text of this id is a format string, not a finished caption.
#define IDS_RESCAN_IN 771
#define IDS_SCAN_NOW_BUTTON 772
#define IDS_SCANNING 923
#define IDS_DMI_KEY 946
#define IDS_DMI_VALUE 947
#define IDS_DMI_PROGRAM 948
#define IDS_DMI_FAILED 949
#define IDS_HOURS_INVALID 952
#define IDS_MINUTES_INVALID 953
#define IDS_DATE_INVALID 955
#define IDS_MONTH_INVALID 956
#define IDS_YEAR_INVALID 957
#define IDS_DATE_FORMAT_ERROR 958
#define IDS_EDIT_CAPTION 959
#define IDS_TRAP_CHIPSET_VOLTS 971
#define IDS_TRAP_CPU_VOLTS 972
#define IDS_TRAP_GTL_VOLTS 973
#define IDS_TRAP_12V 974
#define IDS_TRAP_5V 975
#define IDS_TRAP_MINUS_12V 976
// 912 lies outside the run of its neighbours, so a trap string cannot be reached by adding an
// offset to IDS_TRAP_CHIPSET_VOLTS.
#define IDS_TRAP_MINUS_5V 912
#define IDS_TRAP_CABINET_TEMP 978
#define IDS_TRAP_SECURITY 979
#define IDS_TRAP_LOCKED 980
#define IDS_TRAP_UNLOCKED 981
#define IDS_OUT_OF_RANGE 1066
#define IDS_INTEGERS_ONLY 1067

// Dialogs.
#define IDD_VARIABLE_TIP 187
#define IDD_EDIT_VARIABLE 189
#define IDD_DATE_TIME 208
#define IDD_VARIABLE_TIP_LARGE 229

// Controls.
#define IDC_CANCEL_ACTION 1013
#define IDC_TIP_TEXT 1027
#define IDC_TIP_TITLE 1028
// Shares 1028 with IDC_TIP_TITLE. Control ids need to differ only within one dialog, and these two
// belong to different templates.
#define IDC_VARIABLE_NAME 1028
#define IDC_VARIABLE_VALUE 1031
#define IDC_MASK_TIME 1060
#define IDC_MASK_DATE 1061
#define IDC_VARIABLE_LIST 101
#define IDC_SCAN_BAR 102
// The same number as IDC_VARIABLE_LIST, which works because the list is a child of the pane and
// the button a child of the scan bar; they must not end up under one parent.
#define IDC_SCAN_NOW_BUTTON 101

// Bitmaps and menus.
#define IDB_TREE_IMAGES 139
#define IDB_STATUS_ICONS 188
#define IDR_SERVER_MENU 134

// Commands.
#define ID_VARIABLE_EDIT 32778
#define ID_VARIABLE_DESCRIPTION 32779

// Help context of the Edit Variable dialog.
#define HELP_CONTEXT_EDIT_VARIABLE 1005

const ResourceTable& MonitorResources();
