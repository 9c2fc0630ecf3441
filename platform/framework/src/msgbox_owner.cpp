/*
 * Asks the framework for its title and windows, and turns a window handle into the top-level Qt
 * window around it; a missing name, window or widget gives empty text or null, not an error.
 */
#include "msgbox_owner.h"

#include <QWidget>

#include "framework/app.h"
#include "framework/dialog.h"
#include "framework/wnd.h"

namespace orlix::fw {

CString ApplicationTitle() {
  const char* name = AfxGetAppName();
  return CString(name ? name : "");
}

HWND ActiveOwnerWindow() {
  if (CWnd* modal = AfxGetModalWindow()) return modal->GetSafeHwnd();
  if (CWnd* active = CWnd::GetActiveWindow()) return active->GetSafeHwnd();
  if (CWnd* main = AfxGetMainWnd()) return main->GetSafeHwnd();
  return nullptr;
}

QWidget* MessageBoxParentWidget(HWND hOwner) {
  CWnd* owner = hOwner ? CWnd::FromHandle(hOwner) : nullptr;
  QWidget* w = owner ? owner->GetWidget() : nullptr;
  return w ? w->window() : nullptr;
}

}  // namespace orlix::fw
