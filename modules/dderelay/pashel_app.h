// The relay program: a single-document application that is also a local
// automation server, registering itself on every plain start.
#pragma once

#include "framework/framework.h"
#include "framework/oleauto.h"

class CPashelCommandLineInfo : public CCommandLineInfo {
 public:
  void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;
  BOOL m_bRegister = FALSE;
};

class CPashelApp : public CWinApp {
 public:
  CPashelApp();
  BOOL InitInstance() override;
  void OnAppAbout();

  COleTemplateServer m_server;

 protected:
  DECLARE_MESSAGE_MAP()
};

class CPashelAboutDlg : public CDialog {
 public:
  CPashelAboutDlg();
};

// {3CCF3386-BE10-11CF-884C-00A0247E54E3}
inline constexpr CLSID CLSID_Pashel = {0x3CCF3386, 0xBE10, 0x11CF, {0x88, 0x4C, 0x00, 0xA0, 0x24, 0x7E, 0x54, 0xE3}};
// {3CCF3388-BE10-11CF-884C-00A0247E54E3}
inline constexpr IID IID_IPashel = {0x3CCF3388, 0xBE10, 0x11CF, {0x88, 0x4C, 0x00, 0xA0, 0x24, 0x7E, 0x54, 0xE3}};
