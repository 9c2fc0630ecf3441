// The Polling page of the Options sheet: the interval at which every open
// server window rescans its server.
#pragma once

#include "framework/framework.h"

class CConfigurePollingDlg : public CPropertyPage {
  DECLARE_DYNCREATE(CConfigurePollingDlg)

 public:
  CConfigurePollingDlg();

  BOOL ApplyInterval();
  BOOL OnApply() override;
  void OnOK() override;
  void WinHelp(DWORD_PTR dwData = 0, UINT nCmd = HELP_CONTEXT) override;

  CString m_strOriginal;
  CString m_strInterval;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnChangeInterval();

  CEdit m_wndInterval;  // edit 1033, for selecting its text
  DECLARE_MESSAGE_MAP()
};
