/*
 * Lets the user edit the polling interval and hands an accepted value to the application object.
 * The constructor reads the current interval, data exchange moves it to and from the edit box, and
 * both OK and Apply go through ApplyInterval, which checks the text first. A rejected entry brings
 * up a message and puts back the text read at construction.
 */
#include "polling_page.h"

#include "app.h"
#include "input_checks.h"
#include "resource.h"
#include "server_pages.h"

IMPLEMENT_DYNCREATE(CConfigurePollingDlg, CPropertyPage)

BEGIN_MESSAGE_MAP(CConfigurePollingDlg, CPropertyPage)
  ON_EN_CHANGE(IDC_POLL_INTERVAL, OnChangeInterval)
END_MESSAGE_MAP()

static constexpr DWORD kHelpPolling = 1003;

CConfigurePollingDlg::CConfigurePollingDlg() : CPropertyPage(IDD_CONFIGURE_POLLING) {
  if (COrlixApp* app = GetOrlixApp()) {
    m_strOriginal.Format("%u", app->GetPollingInterval());
    m_strInterval = m_strOriginal;
  }
}

void CConfigurePollingDlg::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_POLL_INTERVAL, m_wndInterval);
  DDX_Text(pDX, IDC_POLL_INTERVAL, m_strInterval);
}

void CConfigurePollingDlg::OnChangeInterval() { SetModified(TRUE); }

BOOL CConfigurePollingDlg::ApplyInterval() {
  UpdateData(TRUE);
  COrlixApp* app = GetOrlixApp();
  if (!app) return FALSE;
  UINT seconds = 0;
  if (orlix::shell::ParsePollingIntervalText(m_strInterval.str(), &seconds)) {
    app->SetPollingInterval(seconds);
    return TRUE;
  }
  AfxMessageBox(IDS_BAD_POLL_INTERVAL);
  m_strInterval = m_strOriginal;
  UpdateData(FALSE);
  if (m_wndInterval.GetSafeHwnd()) {
    GotoDlgCtrl(&m_wndInterval);
    // The range 0 to -1 selects the whole text, so that typing replaces it.
    m_wndInterval.SetSel(0, -1);
  }
  return FALSE;
}

BOOL CConfigurePollingDlg::OnApply() {
  const BOOL ok = ApplyInterval();
  // Comes after ApplyInterval, since putting the text back can trigger OnChangeInterval and mark
  // the page as modified again.
  SetModified(FALSE);
  return ok;
}

void CConfigurePollingDlg::OnOK() {
  if (ApplyInterval()) CPropertyPage::OnOK();
  SetModified(FALSE);
}

void CConfigurePollingDlg::WinHelp(DWORD_PTR, UINT) { OpenHowToHelp(kHelpPolling); }
