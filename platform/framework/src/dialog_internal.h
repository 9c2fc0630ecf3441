// Shared between the dialog, property sheet and data-exchange sources.
#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

#include "framework/resources.h"

class QWidget;
class CWnd;

// The framework's control factory (declared with the window classes).
QWidget* AfxCreateControlWidget(const char* lpszClassName, DWORD dwStyle, const char* lpszText, UINT nID,
                                QWidget* parent);

namespace orlix::fw {

// The font a template asks for, at the framework's dialog size.
QFont DialogFont(const DialogTemplate& tmpl);
// Focuses a control as the dialog manager does: an edit gets all its text selected.
void FocusControl(QWidget* w);
// The modal windows stack (dialogs and sheets), for the owners of message boxes.
void PushModalWindow(CWnd* w);
void PopModalWindow(CWnd* w);
// Who has the keyboard when a modal window starts gets it back when the window
// ends: without a window manager nobody else would, and keys would go nowhere.
class ModalFocusReturn {
 public:
  explicit ModalFocusReturn(QWidget* owner);
  void Restore();

 private:
  QPointer<QWidget> m_window;
  QPointer<QWidget> m_focus;
};
// The widget of control nID of pDlg, or null.
QWidget* DialogItemWidget(const CWnd* pDlg, int nID);

}  // namespace orlix::fw
