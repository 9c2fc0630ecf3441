/*
 * Builds the table of strings and the bitmap that the trap window uses, and hands out the same
 * table to each caller.
 */
#include "traps/resource_traps.h"

#include "framework/resources.h"

extern const unsigned char kSeverityBitmap[];
extern const std::size_t kSeverityBitmapSize;

const ResourceTable& TrapsResources() {
  // Built on first use, once even across threads.
  static const ResourceTable table = [] {
    ResourceTable t;
    t.name = "trap window";
    t.strings = {
        {IDS_TRAP_MANAGER, "Trap Manager"},
        {IDS_TRAP_COLUMN_SERVER, "Server"},
        {IDS_TRAP_COLUMN_TIME, "Date/Time"},
        {IDS_TRAP_COLUMN_EVENT, "Event"},
    };
    t.bitmaps = {{IDB_TRAP_SEVERITY, nullptr, kSeverityBitmap, kSeverityBitmapSize}};
    return t;
  }();
  return table;
}
