// The four pages that edit one configured server, shown together as the New
// Server wizard or as the Server Properties sheet, and the property sheet class
// whose Help button opens the active page's help.
#pragma once

#include "dib.h"
#include "framework/framework.h"

class CServerProperties;

class CPropertySheetWithHelp : public CPropertySheet {
  DECLARE_DYNAMIC(CPropertySheetWithHelp)

 public:
  CPropertySheetWithHelp(const char* caption, CWnd* pParent = nullptr, UINT iSelectPage = 0);

 protected:
  void OnHelp();
  DECLARE_MESSAGE_MAP()
};

// Opens the console's how-to help at a page's context.
void OpenHowToHelp(DWORD context);

class CLocalNameDlg : public CPropertyPage {
  DECLARE_DYNCREATE(CLocalNameDlg)

 public:
  CLocalNameDlg();

  void SetProperties(CServerProperties* pProperties);
  const CString& GetLocalName() const { return m_strLocalName; }
  BOOL ValidateName();

  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  BOOL OnApply() override;
  void OnOK() override;
  void WinHelp(DWORD_PTR dwData = 0, UINT nCmd = HELP_CONTEXT) override;

  CString m_strLocalName;
  BOOL m_bChanged = FALSE;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnChangeLocalName();

  CServerProperties* m_pProperties = nullptr;
  DECLARE_MESSAGE_MAP()
};

class CServerTypeDlg : public CPropertyPage {
  DECLARE_DYNCREATE(CServerTypeDlg)

 public:
  CServerTypeDlg();

  void SetProperties(CServerProperties* pProperties);
  int GetServerType() const { return m_nServerType; }

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  BOOL OnApply() override;
  void OnOK() override;
  void WinHelp(DWORD_PTR dwData = 0, UINT nCmd = HELP_CONTEXT) override;

  int m_nServerType = 0;
  CDIB m_dib;
  CDIBPalette m_palette;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnPaint();
  BOOL OnQueryNewPalette();
  void OnPaletteChanged(CWnd* pFocusWnd);

  CServerProperties* m_pProperties = nullptr;
  DECLARE_MESSAGE_MAP()
};

class CIPAddressDlg : public CPropertyPage {
  DECLARE_DYNCREATE(CIPAddressDlg)

 public:
  CIPAddressDlg();

  void SetProperties(CServerProperties* pProperties);
  const CString& GetIPAddress() const { return m_strIPAddress; }
  // Shows the message and moves the focus to the address when it fails; on
  // success the address is rewritten as four plain decimal numbers.
  BOOL ValidateAddress();

  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  BOOL OnApply() override;
  void OnOK() override;
  void WinHelp(DWORD_PTR dwData = 0, UINT nCmd = HELP_CONTEXT) override;

  CString m_strIPAddress;
  CString m_strHostName;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void SetLookupState();
  void OnChangeHostName();
  void OnLookup();

  CServerProperties* m_pProperties = nullptr;
  DECLARE_MESSAGE_MAP()
};

class CSnmpSettingsDlg : public CPropertyPage {
  DECLARE_DYNCREATE(CSnmpSettingsDlg)

 public:
  CSnmpSettingsDlg();

  void SetProperties(CServerProperties* pProperties);
  const CString& GetCommunity() const { return m_strCommunity; }
  BOOL ValidateCommunity();

  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  LRESULT OnWizardBack() override;
  LRESULT OnWizardNext() override;
  BOOL OnWizardFinish() override;
  BOOL OnApply() override;
  void OnOK() override;
  void WinHelp(DWORD_PTR dwData = 0, UINT nCmd = HELP_CONTEXT) override;

  CString m_strCommunity;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void SetFinishState();
  void OnChangeCommunity();

  CServerProperties* m_pProperties = nullptr;
  DECLARE_MESSAGE_MAP()
};

// The community offered for a new server: the "Default Community" setting of
// the console, "tarnel" when the setting is not stored.
CString DefaultCommunity();
