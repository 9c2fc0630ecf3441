// The Server Manager window: the list of configured servers with Connect, New,
// Delete, Properties, the four view modes and a context menu. Its frame
// minimises instead of closing.
#pragma once

#include "framework/framework.h"

class CServerManagerDoc;
class CServerProperties;

class CServerManagerView : public CListView {
  DECLARE_DYNCREATE(CServerManagerView)

 protected:
  CServerManagerView();

 public:
  ~CServerManagerView() override;

  CServerManagerDoc* GetDocument() const;
  void OnInitialUpdate() override;
  void AddServerItem(CServerProperties* pServer);
  void RefreshAll();

  CImageList m_imageListLarge;
  CImageList m_imageListSmall;

  void OnConnect();
  void OnProperties();
  void OnDeleteServer();
  void OnViewLargeIcons();
  void OnViewSmallIcons();
  void OnViewList();
  void OnViewDetails();

  // Menu 133's Server menu without Exit and the separator before it; null when
  // the menu cannot be loaded.
  static CMenu* PrepareContextMenu(CMenu& menu);

 protected:
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
  void OnDraw(CDC* pDC) override;
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnReturn(NMHDR* pNMHDR, LRESULT* pResult);
  void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  void OnUpdateNeedSelection(CCmdUI* pCmdUI);
  void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI);

  CServerProperties* SelectedServer(int* pItem = nullptr) const;
  void SetViewType(DWORD dwType);

  DECLARE_MESSAGE_MAP()
};

class CServerManagerViewFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CServerManagerViewFrame)

 public:
  CServerManagerViewFrame();
  ~CServerManagerViewFrame() override;

 protected:
  void OnClose();
  DECLARE_MESSAGE_MAP()
};
