// The console's main window (the MDI frame with tool bar, status bar and the
// one-second timer) and the frame of a server window (tree left, variables right).
#pragma once

#include "framework/framework.h"

class CMainFrame : public CMDIFrameWnd {
  DECLARE_DYNAMIC(CMainFrame)

 public:
  CMainFrame();
  ~CMainFrame() override;

  UINT_PTR StartTimer();
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;

 protected:
  int OnCreate(LPCREATESTRUCT lpCreateStruct);
  void OnTimer(UINT_PTR nIDEvent);
  void OnSize(UINT nType, int cx, int cy);
  void OnClose();

  DECLARE_MESSAGE_MAP()
};

class CServerViewFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CServerViewFrame)

 public:
  CServerViewFrame();
  ~CServerViewFrame() override;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  CSplitterWnd m_wndSplitter;

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
};
