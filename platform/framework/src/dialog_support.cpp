/*
 * Supports the dialog sources with the template font, the focus rules and the control lookup.
 * ModalFocusReturn notes the owner window and its focused control when constructed, and Restore
 * gives them the keyboard back after the modal window has ended.
 */
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "dialog_internal.h"
#include "framework/app.h"
#include "framework/wnd.h"

namespace orlix::fw {

QFont DialogFont(const DialogTemplate& tmpl) {
  // The templates name the platform's dialog font; its metrics (not its name) are
  // what the layouts rely on, so any sans serif face at the same pixel size will do.
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setStyleHint(QFont::SansSerif);
  const DialogUnits du = AfxDialogUnits(tmpl);
  // A base height of 13 gives 11 pixels; small bases stop at 8.
  f.setPixelSize(std::max(8, du.baseY - 2));
  return f;
}

void FocusControl(QWidget* w) {
  if (!w) return;
  w->setFocus(Qt::TabFocusReason);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->selectAll();
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->selectAll();
  else if (auto* t = qobject_cast<QTextEdit*>(w)) t->selectAll();
}

ModalFocusReturn::ModalFocusReturn(QWidget* owner) {
  QWidget* active = QApplication::activeWindow();
  // The owner's window comes first, then the active window, then the main window.
  m_window = owner ? owner->window() : active;
  if (!m_window) {
    if (CWnd* main = AfxGetMainWnd(); main && main->GetWidget()) m_window = main->GetWidget()->window();
  }
  QWidget* focus = QApplication::focusWidget();
  // Focus in some other window does not count; the window's own remembered focus child is used
  // then.
  if (m_window && focus && focus->window() == m_window) m_focus = focus;
  else if (m_window) m_focus = m_window->focusWidget();
}

void ModalFocusReturn::Restore() {
  // Either pointer turns null if its widget was deleted meanwhile.
  if (!m_window || !m_window->isVisible() || m_window->isMinimized()) return;
  m_window->activateWindow();
  if (m_focus && m_focus->isVisible() && m_focus->isEnabled()) m_focus->setFocus(Qt::ActiveWindowFocusReason);
}

QWidget* DialogItemWidget(const CWnd* pDlg, int nID) {
  if (!pDlg) return nullptr;
  CWnd* item = pDlg->GetDlgItem(nID);
  return item ? item->GetWidget() : nullptr;
}

}  // namespace orlix::fw
