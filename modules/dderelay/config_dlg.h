// The relay's settings (DDE target and mode under TrapTargetModules\DDE) and the
// dialog that edits them. Every reader makes an object of its own and loads it,
// so nothing of the settings is cached.
#pragma once

class QWidget;

#include "framework/framework.h"
#include "regaccess/reg_access.h"
#include "resource.h"

class CPashelConfigDlg : public CDialog {
 public:
  explicit CPashelConfigDlg(CWnd* pParent = nullptr);

  enum { IDD = IDD_PASHEL_CONFIG };

  static constexpr const char* kSettingsKey = "Software\\Velkora\\Orlix\\TrapTargetModules\\DDE";
  // The longest text the registry access class reads back.
  static constexpr int kMaxText = 254;

  BOOL LoadSettings();
  BOOL SaveSettings();
  BOOL ValidateFields();

  int m_nClientMode = 1;
  CRegistryAccess m_registry;
  int m_nModeButton = 1;
  BOOL m_bClient = FALSE;
  BOOL m_bServer = FALSE;
  CString m_strCommand;
  CString m_strData;
  CString m_strService;
  CString m_strItem;
  CString m_strTopic;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnExecute();
  void OnPoke();
  void EnableForMode(int mode);
  void FocusAndSelect(UINT nID);
  QWidget* Widget(UINT nID) const;
  DECLARE_MESSAGE_MAP()
};
