// The sound module's automation object: Configure, bIsActive and Trap, in
// that order, so their dispatch ids are 1, 2 and 3.
#pragma once

#include "framework/framework.h"
#include "framework/oleauto.h"

class CAutoSondrel : public CCmdTarget {
  DECLARE_DYNCREATE(CAutoSondrel)
  DECLARE_OLECREATE(CAutoSondrel)
 public:
  CAutoSondrel();
  ~CAutoSondrel() override;

  // When Trap last started a sound; 0 means never.
  CTime m_timeLastPlayed;

  void Configure(long hWndParent);
  BOOL bIsActive();
  BOOL Trap(LPCTSTR lpszFirst, LPCTSTR lpszSecond, LPCTSTR lpszThird);

  DECLARE_DISPATCH_MAP()
  DECLARE_INTERFACE_MAP()
};

// The module's dispatch interface id, answered besides IDispatch.
extern const IID IID_ISondrel;
