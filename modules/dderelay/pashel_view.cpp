#include "pashel_view.h"

#include <cstdarg>
#include <cstdio>

#include <QWidget>

#include "main_frame.h"

IMPLEMENT_DYNCREATE(CPashelView, CEditView)

BEGIN_MESSAGE_MAP(CPashelView, CEditView)
  ON_WM_CREATE()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

CPashelView::CPashelView() = default;

int CPashelView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CEditView::OnCreate(lpcs) == -1) return -1;
  CEditView::OnFinalCreate();  // the edit control is reachable from here on
  AddLine("Totally bogus DDE server");
  GetEditCtrl().SetReadOnly(TRUE);
  // The right button is the relay's test hook: a context menu opened on the press
  // would take the release away from it.
  if (QWidget* w = GetWidget()) w->setContextMenuPolicy(Qt::NoContextMenu);
  m_nLines = 0;
  AddLine("========================");
  return 0;
}

void CPashelView::AddLine(const char* lpszFormat, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, lpszFormat);
  // A longer line is cut at the buffer's end.
  std::vsnprintf(buffer, sizeof buffer, lpszFormat, args);
  va_end(args);
  CString text(buffer);
  text += "\r\n";
  CEdit& edit = GetEditCtrl();
  const int at = edit.LineIndex(m_nLines);
  const int start = at < 0 ? GetWindowTextLength() : at;
  edit.SetSel(start, start);
  edit.ReplaceSel(text, FALSE);
  ++m_nLines;
}

void CPashelView::OnLButtonUp(UINT nFlags, CPoint point) {
  if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) {
    frame->Configure(this);
    frame->OnTrap("Server", "Variable", "VariableName");
  }
  Default();
}

void CPashelView::OnRButtonUp(UINT nFlags, CPoint point) {
  if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) frame->OnTrap("Server", "Variable", "VariableName");
  Default();
}
