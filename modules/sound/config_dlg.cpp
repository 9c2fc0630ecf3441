#include "config_dlg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the name for reading and closes it again. Only a regular file counts:
// O_NONBLOCK keeps a FIFO from blocking the open, and a directory, which opens
// here but is no sound file, is refused.
bool OpensForReading(const CString& name) {
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSondrelConfigDlg, CDialog)
  ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CSondrelConfigDlg::CSondrelConfigDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CSondrelConfigDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_INTERVAL, m_editInterval);
  DDX_Control(pDX, IDC_SPIN_INTERVAL, m_spinInterval);
  DDX_Text(pDX, IDC_FILENAME, m_strFilename);
  // A longer name would be saved but never read back.
  DDV_MaxChars(pDX, m_strFilename, kMaxFilename);
  DDX_Text(pDX, IDC_INTERVAL, m_nInterval);
  DDV_MinMaxInt(pDX, m_nInterval, 5, 25);
}

BOOL CSondrelConfigDlg::LoadSettings() {
  HKEY hKey = m_registry.OpenKey(kSettingsKey, HKEY_CURRENT_USER);
  if (!hKey) return FALSE;
  DWORD interval = 0;
  if (m_registry.ReadDWORD(hKey, "WavTimePeriod", &interval)) m_nInterval = static_cast<int>(interval);
  CString name;
  if (m_registry.ReadString(hKey, "Filename", &name)) {
    // Only a 255-byte value stored without its zero reads this long; it is no
    // name the dialog could have saved, so it counts as none.
    m_strFilename = name.GetLength() > kMaxFilename ? CString() : name;
  }
  m_registry.CloseKey(hKey);
  return TRUE;
}

BOOL CSondrelConfigDlg::SaveSettings() {
  CRegistryAccess registry;
  HKEY hKey = registry.OpenKey(kSettingsKey, HKEY_CURRENT_USER);
  if (!hKey) hKey = registry.CreateKey(kSettingsKey, HKEY_CURRENT_USER);
  registry.WriteString(hKey, "Filename", m_strFilename);
  registry.WriteDWORD(hKey, "WavTimePeriod", static_cast<DWORD>(m_nInterval));
  registry.CloseKey(hKey);
  return TRUE;
}

BOOL CSondrelConfigDlg::ValidateFile() {
  m_strFilename.TrimLeft();
  CString caption;
  caption.LoadString(IDS_SOUND_TRAP_ERROR);
  CString text;
  if (m_strFilename.IsEmpty()) {
    text.LoadString(IDS_NO_FILENAME);
    MessageBox(text, caption, MB_OK);
    return FALSE;
  }
  if (!OpensForReading(m_strFilename)) {
    text.LoadString(IDS_FILE_NOT_READABLE);
    MessageBox(text, caption, MB_OK);
    return FALSE;
  }
  return TRUE;
}

BOOL CSondrelConfigDlg::IsReady() {
  if (!LoadSettings()) return FALSE;
  CString name = m_strFilename;
  name.TrimLeft();
  if (name.IsEmpty()) return FALSE;
  return OpensForReading(name) ? TRUE : FALSE;
}

BOOL CSondrelConfigDlg::OnInitDialog() {
  if (!LoadSettings()) m_nInterval = 5;
  CDialog::OnInitDialog();
  m_spinInterval.SetBuddy(&m_editInterval);
  m_spinInterval.SetRange(5, 25);
  return TRUE;
}

void CSondrelConfigDlg::OnBrowse() {
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Sound Files (*.wav)|*.wav||", this);
  if (dlg.DoModal() == IDOK) m_strFilename = dlg.GetPathName();
  // Either way the fields show the members again; unexchanged typing is lost.
  UpdateData(FALSE);
}

void CSondrelConfigDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (!ValidateFile()) return;
  SaveSettings();
  EndDialog(IDOK);
}
