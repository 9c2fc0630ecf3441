// The relay's automation object: the program's document. It keeps the process
// alive while it lives (the application lock).
#pragma once

#include "framework/framework.h"
#include "framework/oleauto.h"

class CMainFrame;

class CPashelDoc : public CDocument {
  DECLARE_DYNCREATE(CPashelDoc)
 public:
  CPashelDoc();
  ~CPashelDoc() override;

  BOOL IsModified() override { return FALSE; }
  void Serialize(CArchive& ar) override {}

  // Dispatch ids 1, 2, 3 in this order.
  void Configure(long hWnd);
  BOOL bIsActive();
  BOOL Trap(LPCTSTR lpszText1, LPCTSTR lpszText2, LPCTSTR lpszText3);

  CWnd m_wndParent;

 protected:
  CMainFrame* GetMainFrame() const;
  DECLARE_DISPATCH_MAP()
};
