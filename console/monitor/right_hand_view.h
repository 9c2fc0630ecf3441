// Right pane of a server window: the selected component's variables with their
// status icons, names and values, and under them the scan bar that counts down
// to the next poll cycle.
#pragma once

#include "framework/framework.h"

class CServerComponent;
class CServerDoc;
class CSnmpVariable;
class CVariableTipDlg;
class QAbstractItemView;

class CScanBar : public CWnd {
 public:
  explicit CScanBar(CServerDoc* pDoc);
  ~CScanBar() override;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void SetScanning(BOOL bScanning);
  void Refresh();
  BOOL IsScanning() const { return m_bScanning; }
  // The text the bar shows now (the whole sentence or only the number).
  CString GetBarText();

  int OnCreate(LPCREATESTRUCT lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  void OnScanNow();
  void OnSetFocus(CWnd* pOldWnd);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

  CServerDoc* m_pDoc;
  CFont m_fontItalic;
  CFont m_fontNormal;
  CButton m_btnScanNow;
  BOOL m_bScanning;

 protected:
  DECLARE_MESSAGE_MAP()
};

class CRightHandView : public CView {
  DECLARE_DYNCREATE(CRightHandView)

 protected:
  CRightHandView();

 public:
  ~CRightHandView() override;

  CServerDoc* GetDocument() const;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
  void OnDraw(CDC* pDC) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnEdit();
  void OnUpdateEdit(CCmdUI* pCmdUI);
  void OnDescription();
  void RefreshScanBar();
  void SetScanning(BOOL bFlag);
  void FocusTreeView();

  // The variable of the selected row, or NULL.
  CSnmpVariable* GetSelectedVariable() const;

  CListCtrl* m_pList;
  CImageList m_imageList;
  CScanBar* m_pScanBar;
  CServerComponent* m_pCurrentComponent;
  CVariableTipDlg* m_pTipDlg;

 protected:
  void ShowContextMenu();
  CRect ItemScreenRect(int nItem) const;
  QAbstractItemView* ListItemView() const;

  DECLARE_MESSAGE_MAP()
};
