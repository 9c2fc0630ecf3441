/*
 * Moves the relay's DDE settings between the registry, the members and the controls. Opening the
 * dialog loads the stored values, picks the mode and then lets the base class fill the controls.
 * OK reads the controls back and closes the dialog once the required texts are present. It does
 * not write the registry; that takes a separate call to SaveSettings.
 */
#include "config_dlg.h"

#include <QLineEdit>

#include <initializer_list>

namespace {
constexpr std::initializer_list<UINT> kTexts = {IDC_COMMAND, IDC_DATA, IDC_DDE_NAME, IDC_ITEM, IDC_TOPIC};
}  // namespace

// Null when the dialog has no such control; qobject_cast accepts that null.
QWidget* CPashelConfigDlg::Widget(UINT nID) const {
  CWnd* w = GetDlgItem(static_cast<int>(nID));
  return w ? w->GetWidget() : nullptr;
}

BEGIN_MESSAGE_MAP(CPashelConfigDlg, CDialog)
  ON_BN_CLICKED(IDC_EXECUTE, OnExecute)
  ON_BN_CLICKED(IDC_POKE, OnPoke)
END_MESSAGE_MAP()

CPashelConfigDlg::CPashelConfigDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CPashelConfigDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_CLIENT, m_bClient);
  DDX_Check(pDX, IDC_SERVER, m_bServer);
  // A text longer than the registry access class reads back would be saved and
  // then never found again, leaving the relay silently unconfigured.
  DDX_Text(pDX, IDC_COMMAND, m_strCommand);
  // Each length check directly follows the exchange of its own field, because a failed check puts
  // the focus on the control exchanged last.
  DDV_MaxChars(pDX, m_strCommand, kMaxText);
  DDX_Text(pDX, IDC_DATA, m_strData);
  DDV_MaxChars(pDX, m_strData, kMaxText);
  DDX_Text(pDX, IDC_DDE_NAME, m_strService);
  DDV_MaxChars(pDX, m_strService, kMaxText);
  DDX_Text(pDX, IDC_ITEM, m_strItem);
  DDV_MaxChars(pDX, m_strItem, kMaxText);
  DDX_Text(pDX, IDC_TOPIC, m_strTopic);
  DDV_MaxChars(pDX, m_strTopic, kMaxText);
  // Counts from IDC_EXECUTE: 0 is Execute, 1 is Poke.
  DDX_Radio(pDX, IDC_EXECUTE, m_nModeButton);
}

// Without the key it returns FALSE and leaves the members alone, so a new object keeps mode 1.
BOOL CPashelConfigDlg::LoadSettings() {
  HKEY hKey = m_registry.OpenKey(kSettingsKey, HKEY_CURRENT_USER);
  if (!hKey) return FALSE;
  // The stored DDEEnabled does not count: the client side is always on, the server side off.
  m_bClient = TRUE;
  m_bServer = FALSE;
  DWORD mode = 0;
  // With the key there but no DDEClient value, the mode is 0.
  m_nClientMode = m_registry.ReadDWORD(hKey, "DDEClient", &mode) ? static_cast<int>(mode) : 0;
  m_registry.ReadString(hKey, "DDEServer", &m_strService);
  m_registry.ReadString(hKey, "Topic", &m_strTopic);
  m_registry.ReadString(hKey, "Item", &m_strItem);
  m_registry.ReadString(hKey, "Data", &m_strData);
  m_registry.ReadString(hKey, "Command", &m_strCommand);
  m_registry.CloseKey(hKey);
  return TRUE;
}

BOOL CPashelConfigDlg::SaveSettings() {
  CRegistryAccess registry;
  HKEY hKey = registry.OpenKey(kSettingsKey, HKEY_CURRENT_USER);
  if (!hKey) hKey = registry.CreateKey(kSettingsKey, HKEY_CURRENT_USER);
  registry.WriteString(hKey, "Topic", m_strTopic);
  registry.WriteString(hKey, "Item", m_strItem);
  registry.WriteString(hKey, "Data", m_strData);
  registry.WriteString(hKey, "Command", m_strCommand);
  // The mode comes from the radio button's member; m_nClientMode holds what was loaded.
  registry.WriteDWORD(hKey, "DDEClient", static_cast<DWORD>(m_nModeButton));
  registry.WriteString(hKey, "DDEServer", m_strService);
  // Bit 0 is the client and bit 1 the server: client alone stores 1, both store 3.
  registry.WriteDWORD(hKey, "DDEEnabled", (m_bClient ? 1u : 0u) + (m_bServer ? 2u : 0u));
  registry.CloseKey(hKey);
  return TRUE;
}

// Mode 0 enables the command and its label; another value enables item and data instead.
void CPashelConfigDlg::EnableForMode(int mode) {
  const BOOL execute = mode == 0;
  for (UINT id : {IDC_COMMAND, IDC_COMMAND_LABEL})
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(execute);
  for (UINT id : {IDC_ITEM, IDC_DATA, IDC_ITEM_LABEL, IDC_DATA_LABEL})
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(!execute);
}

BOOL CPashelConfigDlg::OnInitDialog() {
  LoadSettings();
  // Needed when no key was found, since LoadSettings then returns before setting it.
  m_bClient = TRUE;
  m_nModeButton = m_nClientMode;
  if (m_nModeButton == 0) {
    CheckRadioButton(IDC_EXECUTE, IDC_POKE, IDC_EXECUTE);
    EnableForMode(0);
  } else if (m_nModeButton == 1) {
    CheckRadioButton(IDC_EXECUTE, IDC_POKE, IDC_POKE);
    EnableForMode(1);
  }
  for (UINT id : kTexts)
    if (auto* edit = qobject_cast<QLineEdit*>(Widget(id))) edit->setMaxLength(kMaxText);
  // Copies the members into the controls, so the settings must be loaded by now.
  CDialog::OnInitDialog();
  // Shown by the relay's process on behalf of the console: it must come to the
  // front of the console's windows. It keeps its template size.
  BringWindowToTop();
  // The two NO flags make the zero position and size ignored.
  SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  RedrawWindow();
  BringWindowToTop();
  SetActiveWindow();
  return TRUE;
}

void CPashelConfigDlg::FocusAndSelect(UINT nID) {
  if (CWnd* w = GetDlgItem(static_cast<int>(nID))) w->SetFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(Widget(nID))) edit->selectAll();
}

void CPashelConfigDlg::OnExecute() {
  EnableForMode(0);
  FocusAndSelect(IDC_COMMAND);
}

void CPashelConfigDlg::OnPoke() {
  EnableForMode(1);
  FocusAndSelect(IDC_ITEM);
}

void CPashelConfigDlg::OnOK() {
  // Fails when a text is too long; the dialog then stays open. ValidateFields reads the members,
  // so it has to come after this.
  if (!UpdateData(TRUE)) return;
  if (!ValidateFields()) return;
  CDialog::OnOK();
}

// Topic and service are required in both modes, the command in mode 0, item and data in mode 1.
// The first blank one gets the focus.
BOOL CPashelConfigDlg::ValidateFields() {
  if (!m_bClient) return TRUE;
  CString message;
  message.LoadString(IDS_REQUIRED_FIELDS);
  // Takes a copy, so trimming leaves the member as typed; a text of spaces counts as blank.
  auto blank = [](CString s) { return s.TrimLeft().IsEmpty(); };
  struct Field {
    const CString* text;
    UINT id;
  };
  std::vector<Field> required{{&m_strTopic, IDC_TOPIC}, {&m_strService, IDC_DDE_NAME}};
  if (m_nModeButton == 0) {
    required.push_back({&m_strCommand, IDC_COMMAND});
  } else if (m_nModeButton == 1) {
    required.push_back({&m_strItem, IDC_ITEM});
    required.push_back({&m_strData, IDC_DATA});
  }
  for (const Field& f : required) {
    if (blank(*f.text)) {
      AfxMessageBox(message, MB_OK);
      if (CWnd* w = GetDlgItem(static_cast<int>(f.id))) w->SetFocus();
      return FALSE;
    }
  }
  return TRUE;
}
