/*
 * Carries a variable's value into dialog controls and, on OK, back into the variable as text. The
 * general dialog copies name and value in its constructor and lets the variable itself judge the
 * typed text, while the date dialog parses the value when it opens and puts its fields through
 * CheckDateTime. An entry that is refused shows a message and leaves the dialog open, because the
 * base OnOK that closes it is not reached. With a null variable nothing is written back.
 */
#include "monitor/edit_dialogs.h"

#include "monitor/date_time_check.h"
#include "monitor/resource_monitor.h"
#include "monitor/server_component.h"
#include "monitor/server_doc.h"
#include "monitor/snmp_variable.h"
#include "monitor/text_utils.h"
#include "server_pages.h"

// ---- CEditVariableDlg ------------------------------------------------------------

BEGIN_MESSAGE_MAP(CEditVariableDlg, CDialog)
ON_BN_CLICKED(IDHELP, OnHelp)
END_MESSAGE_MAP()

CEditVariableDlg::CEditVariableDlg(CSnmpVariable* pVariable, CWnd* pParent)
    : CDialog(IDD_EDIT_VARIABLE, pParent), m_pVariable(pVariable) {
  if (pVariable != nullptr) {
    m_strVariableName = pVariable->GetName();
    m_strValue = pVariable->GetEditText();
  }
}

void CEditVariableDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_VARIABLE_VALUE, m_editValue);
  DDX_Text(pDX, IDC_VARIABLE_NAME, m_strVariableName);
  DDX_Text(pDX, IDC_VARIABLE_VALUE, m_strValue);
}

BOOL CEditVariableDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Selects the whole text so that typing replaces the old value. The base call above has already
  // run the data exchange, so the text is in place.
  if (m_editValue.GetSafeHwnd() != nullptr) m_editValue.SetSel(0, -1);
  return TRUE;
}

void CEditVariableDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_pVariable == nullptr) {
    CDialog::OnOK();
    return;
  }
  UINT nMessageId = 0;
  if (m_pVariable->ValidateInput(m_strValue, nMessageId)) {
    m_pVariable->SetValueFromText(m_strValue);
    CDialog::OnOK();
    return;
  }
  MessageBox(LoadStringText(nMessageId), nullptr, MB_OK);
}

// Not through the application's help, which always opens the contents.
void CEditVariableDlg::OnHelp() { OpenHowToHelp(HELP_CONTEXT_EDIT_VARIABLE); }

// ---- CDateTimeDlg ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDateTimeDlg, CDialog)
ON_BN_CLICKED(IDC_CANCEL_ACTION, OnCancelAction)
END_MESSAGE_MAP()

CDateTimeDlg::CDateTimeDlg(CSnmpVariable* pVariable, CWnd* pParent)
    : CDialog(IDD_DATE_TIME, pParent),
      m_bCancelAction(FALSE),
      m_pVariable(pVariable),
      m_pWaitCursor(new CWaitCursor) {}

// OnInitDialog normally ends the wait cursor and nulls the pointer; this covers a dialog that was
// built but never opened.
CDateTimeDlg::~CDateTimeDlg() { delete m_pWaitCursor; }

void CDateTimeDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MASK_TIME, m_maskTime);
  DDX_Control(pDX, IDC_MASK_DATE, m_maskDate);
  DDX_Check(pDX, IDC_CANCEL_ACTION, m_bCancelAction);
}

BOOL CDateTimeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_pVariable != nullptr) {
    SetWindowText(LoadStringText(IDS_EDIT_CAPTION) + " " + m_pVariable->GetName());
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    // Fields that do not parse keep their 0, so a text without numbers shows as 00:00 and
    // 00/00/0000.
    orlix::SscanfC(m_pVariable->GetValueText(), "%d/%d/%d %d:%d:%d", &day, &month, &year, &hour, &minute, &second);
    if (m_maskTime.GetSafeHwnd() != nullptr) m_maskTime.SetText(orlix::FormatC("%02d:%02d", hour, minute));
    if (m_maskDate.GetSafeHwnd() != nullptr) m_maskDate.SetText(orlix::FormatC("%02d/%02d/%04d", day, month, year));
  }
  delete m_pWaitCursor;
  m_pWaitCursor = nullptr;
  return TRUE;
}

void CDateTimeDlg::OnCancelAction() {
  UpdateData(TRUE);
  // The flag is current only because UpdateData has just read the check box.
  if (m_maskTime.GetSafeHwnd() != nullptr) m_maskTime.EnableWindow(!m_bCancelAction);
  if (m_maskDate.GetSafeHwnd() != nullptr) m_maskDate.EnableWindow(!m_bCancelAction);
}

void CDateTimeDlg::OnOK() {
  UpdateData(TRUE);
  if (m_bCancelAction) {
    if (m_pVariable != nullptr) {
      // The masks are neither read nor checked on this path, since the fixed date takes their
      // place.
      m_pVariable->SetValueFromText(CANCEL_ACTION_DATE);
      if (CServerDoc* pDoc = m_pVariable->GetDocument()) pDoc->SendGetRequest(m_pVariable->GetOid());
    }
    CDialog::OnOK();
    return;
  }
  if (m_maskTime.GetSafeHwnd() == nullptr || m_maskDate.GetSafeHwnd() == nullptr) {
    CDialog::OnOK();
    return;
  }
  int hour = 0, minute = 0, day = 0, month = 0, year = 0;
  // The zeros count when a mask does not parse: day and month 0 then fail CheckDateTime, while
  // hour and minute 0 pass as midnight.
  orlix::SscanfC(m_maskTime.GetText(), "%d:%d", &hour, &minute);
  orlix::SscanfC(m_maskDate.GetText(), "%d/%d/%d", &day, &month, &year);
  UINT nMessage = CheckDateTime(hour, minute, day, month, year);
  if (nMessage != 0) {
    MessageBox(LoadStringText(IDS_DATE_FORMAT_ERROR) + LoadStringText(nMessage), nullptr, MB_OK);
    return;
  }
  if (m_pVariable != nullptr) {
    // There is no seconds field, so 5/3/2001 and 9:07 become "05/03/2001 09:07:00".
    m_pVariable->SetValueFromText(orlix::FormatC("%02d/%02d/%04d %02d:%02d:%02d", day, month, year, hour, minute, 0));
  }
  CDialog::OnOK();
}
