// The relay's main window: owner of its DDE service and of the client
// conversation through which alerts reach the configured DDE server.
#pragma once

#include "framework/framework.h"
#include "pashel_server.h"

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CMainFrame();
  ~CMainFrame() override;

  BOOL DestroyWindow() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;

  BOOL StartDDEServer();
  void Configure(CWnd* pOwner);
  void OnTrap(CString strText1, CString strText2, CString strText3);
  BOOL ConnectClient();
  BOOL DisconnectClient();

  // The message an alert becomes: the first "$ALERT$" of the source replaced by
  // the alert text. For a command, the text is made safe to stand inside one:
  // a double quote becomes a single quote and a control character a blank.
  static CString Substitute(const CString& strSource, const CString& strAlert, BOOL bCommand);

  CPashelServer m_ddeServer;
  CDDEConv* m_pClientConv = nullptr;
  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
  // Set when the partner ended the client conversation: the next alert tries once to connect again.
  BOOL m_bReconnect = FALSE;

 protected:
  int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()
};
