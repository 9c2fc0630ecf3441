// Resource ids of the sound module. They overlap the console's own ids on
// purpose of nothing: lookups made by this library find its own table first.
#pragma once

#define IDS_FILE_NOT_READABLE 1
#define IDS_NO_FILENAME 2
#define IDS_SOUND_TRAP_ERROR 3

#define IDD_SONDREL_CONFIG 102

#define IDC_FILENAME 1000
#define IDC_BROWSE 1001
#define IDC_SPIN_INTERVAL 1002
#define IDC_INTERVAL 1003
