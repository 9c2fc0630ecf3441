// Views: a window in a frame that shows one document.
#pragma once

#include "framework/controls.h"
#include "framework/doc.h"

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CView();
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  // Called once after the frame and all its views exist; the default calls
  // OnUpdate(nullptr, 0, nullptr).
  virtual void OnInitialUpdate();
  // Called by CDocument::UpdateAllViews; the default repaints the view.
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
  virtual void OnDraw(CDC* pDC) {}
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
  // A mouse press inside the view or one of its controls: the view becomes its
  // frame's active view (and takes the focus).
  void OnMouseActivate();
  // Joins the context's document when created.
  BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
              CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;
  // Routes to the view, then its document.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;

  int OnCreate(LPCREATESTRUCT lpcs);
  void OnDestroy();
  void OnPaint();
  void OnSetFocus(CWnd* pOldWnd);

  CDocument* m_pDocument = nullptr;

 protected:
  DECLARE_MESSAGE_MAP()
  QWidget* CreateControlWidget(const char* lpszClassName, DWORD dwStyle, QWidget* parent) override;
};

// A view that is a tree control.
class CTreeView : public CView {
  DECLARE_DYNCREATE(CTreeView)
 public:
  CTreeView();
  CTreeCtrl& GetTreeCtrl() const { return const_cast<CTreeCtrl&>(m_tree); }
  void OnFinalCreate() override;
  // Tree styles set on the view after creation reach the tree control.
  void OnStyleChanged(DWORD dwOldStyle, DWORD dwNewStyle) override;

 protected:
  QWidget* CreateControlWidget(const char* lpszClassName, DWORD dwStyle, QWidget* parent) override;
  CTreeCtrl m_tree;
};

// A view that is a list control; ModifyStyle on the view changes the list's mode.
class CListView : public CView {
  DECLARE_DYNCREATE(CListView)
 public:
  CListView();
  CListCtrl& GetListCtrl() const { return const_cast<CListCtrl&>(m_list); }
  void OnStyleChanged(DWORD dwOldStyle, DWORD dwNewStyle) override;
  void OnFinalCreate() override;

 protected:
  QWidget* CreateControlWidget(const char* lpszClassName, DWORD dwStyle, QWidget* parent) override;
  CListCtrl m_list;
};

// A view that is a multi-line edit control.
class CEditView : public CView {
  DECLARE_DYNCREATE(CEditView)
 public:
  CEditView();
  CEdit& GetEditCtrl() const { return const_cast<CEdit&>(m_edit); }
  void OnFinalCreate() override;

 protected:
  QWidget* CreateControlWidget(const char* lpszClassName, DWORD dwStyle, QWidget* parent) override;
  CEdit m_edit;
};
