// The console shell's resource table (strings, menus of every window type,
// accelerators, the tool bar, dialogs, pictures and icons).
#pragma once

#include "framework/resources.h"

const ResourceTable& ShellResources();
