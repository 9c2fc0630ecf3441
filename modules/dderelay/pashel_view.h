// The relay's window content: a read-only text with two starting lines, and
// two mouse hooks that let a user try the relay by hand.
#pragma once

#include "framework/framework.h"

class CPashelView : public CEditView {
  DECLARE_DYNCREATE(CPashelView)
 public:
  CPashelView();
  void AddLine(const char* lpszFormat, ...) __attribute__((format(printf, 2, 3)));
  int m_nLines = 0;

 protected:
  int OnCreate(LPCREATESTRUCT lpcs);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnRButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
