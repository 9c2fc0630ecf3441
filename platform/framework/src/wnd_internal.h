// Framework-internal helpers shared by the window classes.
#pragma once

#include <QString>

#include "framework/wnd.h"

class QWidget;

namespace orlix_fw {

QString Q(const char* s);
CString C(const QString& s);
// Text of a control or window, whatever its widget kind.
void SetWidgetText(QWidget* w, const CString& text);
CString GetWidgetText(const QWidget* w);
// Control id stored on a widget.
void SetWidgetId(QWidget* w, UINT id);
UINT GetWidgetId(const QWidget* w);
// Sends WM_COMMAND(id, code) from the control widget to its nearest window object.
void NotifyParentCommand(QWidget* control, UINT code);
// Sends WM_NOTIFY with the header filled in from the control widget.
LRESULT NotifyParent(QWidget* control, NMHDR* hdr);
// Virtual-key code of a Qt key.
UINT VirtualKeyFromQt(int key);
int QtKeyFromVirtual(UINT vk);
// The window object registered for w itself (not an ancestor), or null.
CWnd* PrimaryFor(const QWidget* w);
void RegisterWidget(QWidget* w, CWnd* pWnd);
void UnregisterWidget(QWidget* w);
// A wrapper object for a widget that has no window object yet (GetDlgItem of a
// template control); owned by the framework, deleted with the widget.
CWnd* WrapperFor(QWidget* w);
// Check state of a button widget (BST_*); other widgets read as unchecked.
int ButtonCheck(const QWidget* w);
void SetButtonCheck(QWidget* w, int nCheck);
// Runs every due command-state update (menus are updated as they open).
void ScheduleIdleUpdate();

}  // namespace orlix_fw




