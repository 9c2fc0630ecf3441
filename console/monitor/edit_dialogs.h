// The two dialogs that take a new value for a writable variable: a typed value
// (Edit Variable), or a time and a date for the variables that carry them.
#pragma once

#include "framework/framework.h"

class CSnmpVariable;

// The far date that cancels a scheduled action.
constexpr const char* CANCEL_ACTION_DATE = "31/12/2000 23:59:59";

class CEditVariableDlg : public CDialog {
 public:
  CEditVariableDlg(CSnmpVariable* pVariable, CWnd* pParent);

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnHelp();

  CString m_strVariableName;
  CString m_strValue;
  CSnmpVariable* m_pVariable;
  CEdit m_editValue;

 protected:

  DECLARE_MESSAGE_MAP()
};

class CDateTimeDlg : public CDialog {
 public:
  CDateTimeDlg(CSnmpVariable* pVariable, CWnd* pParent);
  ~CDateTimeDlg() override;

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancelAction();
  void OnOK() override;

  CMSMask m_maskTime;
  CMSMask m_maskDate;
  BOOL m_bCancelAction;
  CSnmpVariable* m_pVariable;
  CWaitCursor* m_pWaitCursor;

 protected:
  DECLARE_MESSAGE_MAP()
};
