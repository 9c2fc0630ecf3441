// Resource ids of the health alerts: the Health Alerts page, the alert
// timetable dialog and the module images.
#pragma once

#include "framework/resources.h"

#define IDD_ALERT_TIMETABLE 129
#define IDD_HEALTH_ALERTS 210
#define IDB_ALERT_MODULES 168

// Health Alerts page.
#define IDC_MODULE_LIST 1000
#define IDC_MODULE_CONFIGURE 1001
#define IDC_MODULE_SCHEDULE 1002
#define IDC_MODULE_TEST 1032

// Alert timetable.
#define IDC_TIMETABLE_HELP 1003
#define IDC_TIMETABLE_SET_ALL 1022
#define IDC_TIMETABLE_CLEAR_ALL 1023
#define IDC_TIMETABLE_GROUP 1100
#define IDC_TIMETABLE_TITLE 1101
#define IDC_TIMETABLE_DAY_FIRST 1110   // 1110..1116: "Mon".."Sun"
#define IDC_TIMETABLE_HOUR_FIRST 1120  // 1120..1143: "0".."23"

#define IDS_COLUMN_STATUS 564
#define IDS_COLUMN_MODULE 705
#define IDS_MODULE_SOUND 706
#define IDS_MODULE_ACTIVE 707
#define IDS_MODULE_INACTIVE 709
#define IDS_MODULE_EMAIL 710
#define IDS_MODULE_SCREEN 711
#define IDS_MODULE_SCHEDULE 717
#define IDS_TRAP_MODULES_KEY 718
#define IDS_MODULE_DDE 760
#define IDS_TEST_MESSAGE 985

// Help contexts.
#define HELP_ID_HEALTH_ALERTS 1004
#define HELP_ID_ALERT_TIMETABLE 1006

const ResourceTable& AlertsResources();
