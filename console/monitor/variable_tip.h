// The description tip: a small light-yellow popup with a variable's name and
// description, closed by the next click into it or when another window is
// activated.
#pragma once

#include "framework/framework.h"

class CSnmpVariable;

// The one variable whose description needs the larger tip.
constexpr const char* LARGE_TIP_OID = "1.3.6.1.4.1.343.2.6.2.1.1.32.1.2.0";
constexpr COLORREF TIP_COLOUR = RGB(255, 255, 128);

class CVariableTipDlg : public CDialog {
 public:
  explicit CVariableTipDlg(CWnd* pParentView);
  ~CVariableTipDlg() override;

  BOOL Create(CSnmpVariable* pVariable, CPoint ptAt, CWnd* pParentView);
  BOOL IsOpen() const { return GetSafeHwnd() != nullptr; }
  UINT GetTemplateId() const { return m_nTemplateId; }

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  BOOL OnEraseBkgnd(CDC* pDC);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonDblClk(UINT nFlags, CPoint point);
  void OnDestroy();

  CStatic m_staticTitle;
  CStatic m_staticText;
  CSnmpVariable* m_pVariable;
  CPoint m_ptAt;
  CFont* m_pBoldFont;
  BOOL m_bClosing;

 protected:
  void OnClick();
  UINT m_nTemplateId;
  CBrush m_brush;

  DECLARE_MESSAGE_MAP()
};
