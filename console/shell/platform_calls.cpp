/*
 * Forwards each request unchanged, with no result handed back, and registers the 3-D control
 * library before turning on its subclassing.
 */
#include "platform_calls.h"

#include "help/help.h"
#include "win32/system.h"

namespace orlix::shell {

void CallHelp(HWND owner, const char* file, UINT command, DWORD_PTR data) { ::WinHelp(owner, file, command, data); }

void SwitchOn3dControls(HINSTANCE instance) {
  Ctl3dRegister(instance);
  Ctl3dAutoSubclass(instance);
}

void RemoveRunTemporaryFiles() { orlix::RemoveTemporaryFiles(); }

}  // namespace orlix::shell
