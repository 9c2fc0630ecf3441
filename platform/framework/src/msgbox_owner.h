// Where message boxes take their caption and owner from.
#pragma once

#include "framework/string.h"
#include "win32/types.h"

class QWidget;

namespace orlix::fw {

// The application's title; "Orlix"-style text of the running program, or empty.
CString ApplicationTitle();
// The window that owns a framework box: the innermost modal window, else the
// active window, else the main window.
HWND ActiveOwnerWindow();
// The Qt parent for a box owned by hOwner (null: a top-level box).
QWidget* MessageBoxParentWidget(HWND hOwner);

}  // namespace orlix::fw
