// Resource ids of the trap window.
#pragma once

#ifndef IDR_TRAPSTYPE
// Guarded, as another header may define this id first; a value that differs there would then win
// without a warning.
#define IDR_TRAPSTYPE 131
#endif
#define IDB_TRAP_SEVERITY 132

#ifndef ID_TRAPS_DELETE
#define ID_TRAPS_DELETE 32771
#endif
#ifndef ID_TRAPS_DELETEALL
#define ID_TRAPS_DELETEALL 32772
#endif

#define IDS_TRAP_MANAGER 713
#define IDS_TRAP_COLUMN_SERVER 762
#define IDS_TRAP_COLUMN_TIME 763
#define IDS_TRAP_COLUMN_EVENT 764

struct ResourceTable;
const ResourceTable& TrapsResources();
