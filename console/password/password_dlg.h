// The Password dialog of start-up and the Security page of the Options sheet.
#pragma once

#include "framework/dialog.h"
#include "framework/propsheet.h"

class CPasswordDlg : public CDialog {
  DECLARE_DYNAMIC(CPasswordDlg)
 public:
  explicit CPasswordDlg(CWnd* pParent = nullptr);
  ~CPasswordDlg() override;

  void SetStoredDigest(const CString& strDigest) { m_strStoredDigest = strDigest; }
  // The cipher key to judge with; the application's key when none is given.
  void SetPasswordKey(const BYTE* pKey) { m_pKey = pKey; }

  CString m_strPassword;
  CString m_strStoredDigest;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnHelp();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()

 private:
  const BYTE* m_pKey = nullptr;
};

class CSecurityOptionsDlg : public CPropertyPage {
  DECLARE_DYNAMIC(CSecurityOptionsDlg)
 public:
  CSecurityOptionsDlg();
  ~CSecurityOptionsDlg() override;

  BOOL ChangePassword();
  BOOL OnKillActive() override;
  BOOL OnApply() override;
  void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;

  BOOL m_bChanged = FALSE;
  CString m_strOldPassword;
  CString m_strNewPassword;
  CString m_strConfirmPassword;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnPasswordChange();
  DECLARE_MESSAGE_MAP()

 private:
  BOOL ActOnChanges();
  void ClearFields(UINT nFocusID);
};

// The resource table of both (templates 158 and 182, their strings and icon).
const ResourceTable& PasswordResources();
