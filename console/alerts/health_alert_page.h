// The Health Alerts page, third page of the Options sheet. One object lives for
// the whole run: it owns the four trap module drivers (created at start-up) and
// their availability flags, which every health alert reads. Each showing in an
// Options sheet lists the modules found, with Configure, Schedule and Test.
#pragma once

#include "alerts/trap_module_driver.h"
#include "framework/framework.h"

class CHealthAlertConfigDlg : public CPropertyPage {
 public:
  CHealthAlertConfigDlg();
  ~CHealthAlertConfigDlg() override;
  // Creates the alert module objects by their names, once.
  void CreateModules();

  BOOL OnInitDialog() override;
  void RefreshModuleList();
  void WinHelp(DWORD_PTR dwData = 0, UINT nCmd = HELP_CONTEXT) override;

  // The driver and flag of a module kind (1 DDE, 2 e-mail, 3 sound, 4 screen).
  CTrapModuleDriver* GetDriver(int nKind);
  BOOL IsAvailable(int nKind) const;

  CButton m_btnSchedule;
  CButton m_btnConfigure;
  CListCtrl m_listModules;
  CButton m_btnTest;

  BOOL m_bScreenAvailable;
  BOOL m_bEMailAvailable;
  BOOL m_bDdeAvailable;
  BOOL m_bSoundAvailable;

  CTrapModuleDriver m_EMailDriver;
  CTrapModuleDriver m_SoundDriver;
  CTrapModuleDriver m_DdeDriver;
  CTrapModuleDriver m_ScreenDriver;

  CImageList m_imageList;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  void OnConfigure();
  void OnSchedule();
  void OnTest();
  void OnDblClkModuleList(NMHDR* pNMHDR, LRESULT* pResult);
  void OnItemChangedModuleList(NMHDR* pNMHDR, LRESULT* pResult);

  DECLARE_MESSAGE_MAP()

 private:
  // The kind of the selected row, or 0 when none is selected.
  int SelectedKind() const;
  void EnableButtons(BOOL bEnable);

  BOOL m_bModulesCreated = FALSE;
};
