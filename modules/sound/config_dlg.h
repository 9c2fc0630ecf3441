// The sound module's settings (file and interval under
// TrapTargetModules\Sound) and the dialog that edits them.
#pragma once

#include "framework/framework.h"
#include "regaccess/reg_access.h"
#include "resource.h"

class CSondrelConfigDlg : public CDialog {
 public:
  explicit CSondrelConfigDlg(CWnd* pParent = nullptr);

  enum { IDD = IDD_SONDREL_CONFIG };

  // Settings key under HKEY_CURRENT_USER.
  static constexpr const char* kSettingsKey = "Software\\Velkora\\Orlix\\TrapTargetModules\\Sound";
  // The longest file name the registry access class reads back.
  static constexpr int kMaxFilename = 254;

  // FALSE only when the settings key cannot be opened; missing values leave
  // the members as they are.
  BOOL LoadSettings();
  // Opens or creates the key and writes both values; always TRUE.
  BOOL SaveSettings();
  // Strips leading blanks from the name and checks that the file opens for
  // reading, with the module's messages.
  BOOL ValidateFile();
  // Settings present, a name, and a file that opens; no messages.
  BOOL IsReady();

  CRegistryAccess m_registry;
  CEdit m_editInterval;
  CSpinButtonCtrl m_spinInterval;
  CString m_strFilename;
  int m_nInterval = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnBrowse();
  DECLARE_MESSAGE_MAP()
};
