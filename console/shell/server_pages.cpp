/*
 * Implements the four pages for a server's name, type, address and community, used both in the New
 * Server wizard and in the property sheet of an existing server. Each page copies its controls to
 * member variables through UpdateData and checks or saves from there. In the property sheet
 * SetProperties gives the page a record, which its Apply handler changes and saves; in the wizard
 * the record pointer stays unset, nothing is saved here, and the document reads the values from
 * the pages after Finish. CommonActivation adapts a page to the two uses.
 */
#include "server_pages.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include "app.h"
#include "platform_calls.h"
#include "input_checks.h"
#include "resource.h"
#include "server_manager_doc.h"
#include "server_properties.h"

namespace {

// Context numbers of the help topics, one per page; they have to match the numbers in the help
// file.
constexpr DWORD kHelpLocalName = 1101;
constexpr DWORD kHelpServerType = 1102;
constexpr DWORD kHelpIPAddress = 1103;
constexpr DWORD kHelpSnmpSettings = 1104;

CString LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// Steps every page takes when it becomes active, after its wizard buttons.
void CommonActivation(CPropertyPage* page, DWORD buttons) {
  page->SetModified(TRUE);
  CPropertySheet* sheet = page->GetSheet();
  if (sheet) sheet->SetWizardButtons(buttons);
  // A wizard gets its title set again at each page change, in place of the page's own caption. In
  // a property sheet the banner is hidden instead, as the tab already names the page.
  if (sheet && sheet->IsWizard()) {
    sheet->SetTitle(LoadText(IDS_SERVER_WIZARD));
  } else if (CWnd* banner = page->GetDlgItem(IDC_BANNER)) {
    banner->ShowWindow(SW_HIDE);
  }
}

}  // namespace

// The value stored in the application settings wins; the text from the string table is the
// fallback when nothing is stored or no application object exists.
CString DefaultCommunity() {
  CString shipped = LoadText(IDS_DEFAULT_COMMUNITY);
  CWinApp* app = AfxGetApp();
  if (!app) return shipped;
  return app->GetProfileString(LoadText(IDS_SECTION_SETTINGS), LoadText(IDS_VALUE_DEFAULT_COMMUNITY), shipped);
}

void OpenHowToHelp(DWORD context) {
  CWnd* owner = AfxGetMainWnd();
  // In a WinHelp file name the part after the > is the help window to open the topic in.
  orlix::shell::CallHelp(owner ? owner->GetSafeHwnd() : nullptr, "orlix.hlp>how to", HELP_CONTEXT, context);
}

// ---- CPropertySheetWithHelp ------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertySheetWithHelp, CPropertySheet)

BEGIN_MESSAGE_MAP(CPropertySheetWithHelp, CPropertySheet)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CPropertySheetWithHelp::CPropertySheetWithHelp(const char* caption, CWnd* pParent, UINT iSelectPage)
    : CPropertySheet(caption, pParent, iSelectPage) {}

void CPropertySheetWithHelp::OnHelp() {
  // Each page overrides WinHelp and ignores the arguments, so the 0 has no meaning; the page
  // itself supplies its topic number.
  if (CPropertyPage* page = GetActivePage()) page->WinHelp(0, HELP_CONTEXT);
}

// ---- Local Name ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CLocalNameDlg, CPropertyPage)

BEGIN_MESSAGE_MAP(CLocalNameDlg, CPropertyPage)
  ON_EN_CHANGE(IDC_LOCAL_NAME, OnChangeLocalName)
END_MESSAGE_MAP()

CLocalNameDlg::CLocalNameDlg() : CPropertyPage(IDD_LOCAL_NAME) {}

// The page keeps the pointer but does not own the record, which has to live until the sheet is
// closed. The wizard does not call this method.
void CLocalNameDlg::SetProperties(CServerProperties* pProperties) {
  m_pProperties = pProperties;
  if (pProperties) m_strLocalName = pProperties->GetLocalName();
}

void CLocalNameDlg::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_LOCAL_NAME, m_strLocalName);
}

void CLocalNameDlg::OnChangeLocalName() { m_bChanged = TRUE; }

// Two checks in turn: the form of the name, where a non-zero result is the id of the message to
// show, then whether the name is taken. FindServer ignores case, so "Alpha" is refused when
// "alpha" exists. Without a server list document the second check is left out.
BOOL CLocalNameDlg::ValidateName() {
  if (UINT message = orlix::shell::CheckLocalNameText(m_strLocalName.str())) {
    AfxMessageBox(message);
    return FALSE;
  }
  COrlixApp* app = GetOrlixApp();
  CServerManagerDoc* doc = app ? app->GetServerListDoc() : nullptr;
  if (doc && doc->FindServer(m_strLocalName)) {
    AfxMessageBox(IDS_NAME_EXISTS);
    return FALSE;
  }
  return TRUE;
}

BOOL CLocalNameDlg::OnSetActive() {
  CommonActivation(this, PSWIZB_NEXT);
  CPropertySheet* sheet = GetSheet();
  // The template's prompt speaks of a server being added, which fits the wizard alone.
  if (!(sheet && sheet->IsWizard())) SetDlgItemText(IDC_LOCAL_NAME_PROMPT, LoadText(IDS_AMEND_LOCAL_NAME));
  return CPropertyPage::OnSetActive();
}

BOOL CLocalNameDlg::OnKillActive() {
  if (!UpdateData(TRUE)) return FALSE;
  // An untouched name is let through without a check: when an existing server is edited, its own
  // name is already in the list and would be refused as a duplicate.
  if (m_bChanged && !ValidateName()) {
    GotoDlgCtrl(GetDlgItem(IDC_LOCAL_NAME));
    return FALSE;
  }
  return TRUE;
}

LRESULT CLocalNameDlg::OnWizardBack() {
  // A result of -1 keeps the wizard on this page. Back is checked like Next, so a bad name has to
  // be corrected before moving either way.
  if (!UpdateData(TRUE) || !ValidateName()) return -1;
  return CPropertyPage::OnWizardBack();
}

LRESULT CLocalNameDlg::OnWizardNext() {
  if (!UpdateData(TRUE) || !ValidateName()) {
    GotoDlgCtrl(GetDlgItem(IDC_LOCAL_NAME));
    return -1;
  }
  return CPropertyPage::OnWizardNext();
}

BOOL CLocalNameDlg::OnApply() {
  // The name now counts as accepted, so leaving the page later does not check it again until the
  // next edit.
  m_bChanged = FALSE;
  OnOK();
  return TRUE;
}

void CLocalNameDlg::OnOK() {
  // In the wizard there is no record and this does nothing; OnNewServer fetches the name through
  // GetLocalName.
  if (m_pProperties) {
    m_pProperties->SetLocalName(m_strLocalName);
    m_pProperties->Save();
  }
}

void CLocalNameDlg::WinHelp(DWORD_PTR, UINT) { OpenHowToHelp(kHelpLocalName); }

// ---- Server Type -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CServerTypeDlg, CPropertyPage)

BEGIN_MESSAGE_MAP(CServerTypeDlg, CPropertyPage)
  ON_WM_PAINT()
  ON_WM_QUERYNEWPALETTE()
  ON_WM_PALETTECHANGED()
END_MESSAGE_MAP()

CServerTypeDlg::CServerTypeDlg() : CPropertyPage(IDD_SERVER_TYPE) {}

void CServerTypeDlg::SetProperties(CServerProperties* pProperties) {
  m_pProperties = pProperties;
  if (pProperties) m_nServerType = pProperties->GetServerType();
}

void CServerTypeDlg::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  // The value is the position of the chosen button in its group, counted from 0, with -1 for no
  // choice. The id given is that of the first button, the one with WS_GROUP.
  DDX_Radio(pDX, IDC_RV3100, m_nServerType);
}

BOOL CServerTypeDlg::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Picture and palette are made once here, as the painting and palette handlers need both later.
  // The palette is built from the loaded picture, so the order matters.
  m_dib.Load(AfxGetResourceHandle(), IDB_SERVER_MODEL);
  m_palette.CreateFromDIB(&m_dib);
  return TRUE;
}

void CServerTypeDlg::OnPaint() {
  // The base class paints first, so that the picture is drawn on top of it.
  CPropertyPage::OnPaint();
  PaintDibInControl(this, IDC_MODEL_PICTURE, m_dib, m_palette);
}

BOOL CServerTypeDlg::OnQueryNewPalette() { return RealizeDibPalette(this, m_palette, FALSE); }

void CServerTypeDlg::OnPaletteChanged(CWnd* pFocusWnd) {
  // Realising the palette sends this message again, so a change caused by this window itself is
  // skipped to avoid an endless round.
  if (pFocusWnd != this) RealizeDibPalette(this, m_palette, TRUE);
}

BOOL CServerTypeDlg::OnSetActive() {
  CommonActivation(this, PSWIZB_BACK | PSWIZB_NEXT);
  return CPropertyPage::OnSetActive();
}

BOOL CServerTypeDlg::OnKillActive() { return UpdateData(TRUE); }

LRESULT CServerTypeDlg::OnWizardBack() { return CPropertyPage::OnWizardBack(); }
LRESULT CServerTypeDlg::OnWizardNext() { return CPropertyPage::OnWizardNext(); }

BOOL CServerTypeDlg::OnApply() {
  UpdateData(TRUE);
  if (m_pProperties) {
    m_pProperties->SetServerType(m_nServerType);
    m_pProperties->Save();
  }
  OnOK();
  return TRUE;
}

void CServerTypeDlg::OnOK() {
  UpdateData(TRUE);
  if (m_pProperties) {
    m_pProperties->SetServerType(m_nServerType);
    m_pProperties->Save();
  }
}

void CServerTypeDlg::WinHelp(DWORD_PTR, UINT) { OpenHowToHelp(kHelpServerType); }

// ---- IP Address ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CIPAddressDlg, CPropertyPage)

BEGIN_MESSAGE_MAP(CIPAddressDlg, CPropertyPage)
  ON_EN_CHANGE(IDC_HOST_NAME, OnChangeHostName)
  ON_BN_CLICKED(IDC_LOOKUP, OnLookup)
END_MESSAGE_MAP()

CIPAddressDlg::CIPAddressDlg() : CPropertyPage(IDD_IP_ADDRESS) {}

void CIPAddressDlg::SetProperties(CServerProperties* pProperties) {
  m_pProperties = pProperties;
  if (pProperties) m_strIPAddress = pProperties->GetIPAddress();
}

void CIPAddressDlg::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_IP_ADDRESS, m_strIPAddress);
  DDX_Text(pDX, IDC_HOST_NAME, m_strHostName);
}

// Accepts the text only if it parses as an address. When the parsed form is written differently
// from what was typed, both the member and the field take the parsed form, so the saved and the
// displayed address agree.
BOOL CIPAddressDlg::ValidateAddress() {
  std::string canonical;
  if (!orlix::shell::ParseIPAddressText(m_strIPAddress.str(), &canonical)) {
    AfxMessageBox(IDS_BAD_IP_ADDRESS);
    GotoDlgCtrl(GetDlgItem(IDC_IP_ADDRESS));
    return FALSE;
  }
  if (canonical != m_strIPAddress.str()) {
    m_strIPAddress = canonical;
    SetDlgItemText(IDC_IP_ADDRESS, m_strIPAddress);
  }
  return TRUE;
}

void CIPAddressDlg::SetLookupState() {
  if (CWnd* button = GetDlgItem(IDC_LOOKUP)) button->EnableWindow(!m_strHostName.IsEmpty());
}

void CIPAddressDlg::OnChangeHostName() {
  // The member has to be brought up to date first, because SetLookupState decides by it and not by
  // the control.
  UpdateData(TRUE);
  SetLookupState();
}

void CIPAddressDlg::OnLookup() {
  // Clearing the field before UpdateData also empties the member, so an old address cannot remain;
  // the same call fetches the host name.
  SetDlgItemText(IDC_IP_ADDRESS, "");
  UpdateData(TRUE);
  CWaitCursor wait;
  // IPv4 only: the agent address is a dotted quad.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  // An empty host name skips the query and counts as not found. Of several addresses the first one
  // returned is used.
  if (!m_strHostName.IsEmpty() && getaddrinfo(m_strHostName, nullptr, &hints, &result) == 0 && result) {
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    m_strIPAddress = text;
  } else {
    m_strIPAddress = LoadText(IDS_HOST_NOT_FOUND);
  }
  if (result) freeaddrinfo(result);
  wait.Restore();
  // Shows the result, which is either the address or the not-found text in the same field.
  UpdateData(FALSE);
}

BOOL CIPAddressDlg::OnSetActive() {
  CommonActivation(this, PSWIZB_BACK | PSWIZB_NEXT);
  SetLookupState();
  return CPropertyPage::OnSetActive();
}

BOOL CIPAddressDlg::OnKillActive() { return UpdateData(TRUE) && ValidateAddress(); }

LRESULT CIPAddressDlg::OnWizardBack() {
  if (!UpdateData(TRUE) || !ValidateAddress()) return -1;
  return CPropertyPage::OnWizardBack();
}

LRESULT CIPAddressDlg::OnWizardNext() {
  if (!UpdateData(TRUE) || !ValidateAddress()) return -1;
  return CPropertyPage::OnWizardNext();
}

BOOL CIPAddressDlg::OnApply() {
  if (!UpdateData(TRUE) || !ValidateAddress()) return FALSE;
  if (m_pProperties) {
    m_pProperties->SetIPAddress(m_strIPAddress);
    m_pProperties->Save();
  }
  OnOK();
  return TRUE;
}

// Only fetches the fields; saving is done in OnApply, which has checked the address by then.
void CIPAddressDlg::OnOK() { UpdateData(TRUE); }

void CIPAddressDlg::WinHelp(DWORD_PTR, UINT) { OpenHowToHelp(kHelpIPAddress); }

// ---- SNMP Settings ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSnmpSettingsDlg, CPropertyPage)

BEGIN_MESSAGE_MAP(CSnmpSettingsDlg, CPropertyPage)
  ON_EN_CHANGE(IDC_COMMUNITY, OnChangeCommunity)
END_MESSAGE_MAP()

CSnmpSettingsDlg::CSnmpSettingsDlg() : CPropertyPage(IDD_SNMP_SETTINGS), m_strCommunity(DefaultCommunity()) {}

// Replaces the default community set by the constructor, which is what the wizard starts with.
void CSnmpSettingsDlg::SetProperties(CServerProperties* pProperties) {
  m_pProperties = pProperties;
  if (pProperties) m_strCommunity = pProperties->GetCommunity();
}

void CSnmpSettingsDlg::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_COMMUNITY, m_strCommunity);
}

BOOL CSnmpSettingsDlg::ValidateCommunity() {
  if (UINT message = orlix::shell::CheckCommunityText(m_strCommunity.str())) {
    AfxMessageBox(message);
    return FALSE;
  }
  return TRUE;
}

// Finish is greyed while the field is empty. OnChangeCommunity calls this after each edit, once
// UpdateData has refreshed the member that is tested here.
void CSnmpSettingsDlg::SetFinishState() {
  if (CPropertySheet* sheet = GetSheet())
    sheet->SetWizardButtons(PSWIZB_BACK | (m_strCommunity.IsEmpty() ? PSWIZB_DISABLEDFINISH : PSWIZB_FINISH));
}

void CSnmpSettingsDlg::OnChangeCommunity() {
  UpdateData(TRUE);
  SetFinishState();
}

BOOL CSnmpSettingsDlg::OnSetActive() {
  CommonActivation(this, PSWIZB_BACK | (m_strCommunity.IsEmpty() ? PSWIZB_DISABLEDFINISH : PSWIZB_FINISH));
  return CPropertyPage::OnSetActive();
}

// Leaving the page does not check the community; that happens in the wizard button handlers and on
// Apply or OK.
BOOL CSnmpSettingsDlg::OnKillActive() {
  UpdateData(TRUE);
  return TRUE;
}

LRESULT CSnmpSettingsDlg::OnWizardBack() {
  if (!UpdateData(TRUE) || !ValidateCommunity()) return -1;
  return CPropertyPage::OnWizardBack();
}

LRESULT CSnmpSettingsDlg::OnWizardNext() {
  if (!UpdateData(TRUE) || !ValidateCommunity()) return -1;
  return CPropertyPage::OnWizardNext();
}

BOOL CSnmpSettingsDlg::OnWizardFinish() {
  // FALSE keeps the wizard open, so OnNewServer does not get a community that failed the check.
  if (!UpdateData(TRUE) || !ValidateCommunity()) return FALSE;
  return CPropertyPage::OnWizardFinish();
}

BOOL CSnmpSettingsDlg::OnApply() {
  if (!UpdateData(TRUE) || !ValidateCommunity()) return FALSE;
  if (m_pProperties) {
    m_pProperties->SetCommunity(m_strCommunity);
    m_pProperties->Save();
  }
  OnOK();
  return TRUE;
}

void CSnmpSettingsDlg::OnOK() {
  UpdateData(TRUE);
  // Checks again before saving, because OnOK can be reached without going through OnApply.
  if (ValidateCommunity() && m_pProperties) {
    m_pProperties->SetCommunity(m_strCommunity);
    m_pProperties->Save();
  }
}

void CSnmpSettingsDlg::WinHelp(DWORD_PTR, UINT) { OpenHowToHelp(kHelpSnmpSettings); }
