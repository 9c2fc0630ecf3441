/*
 * Runs the password prompt and the option page that changes the password, and supplies the
 * templates, strings and icon for both. The prompt ends with IDOK only when the typed text matches
 * the stored digest. On the page, typing raises m_bChanged, and leaving the page or applying it
 * leads through ActOnChanges to ChangePassword. That checks the old password, then the
 * confirmation, writes the new digest to the registry and only then replaces the application's
 * copy.
 */
#include "password/password_dlg.h"

#include <string>
#include <vector>

#include "app.h"
#include "framework/msgbox.h"
#include "help/help.h"
#include "password/password_resource.h"
#include "password/password_store.h"

namespace {

constexpr const char kHelpFile[] = "orlix.hlp>how to";

// The length is passed along because a digest may hold zero bytes, at which a plain C-string copy
// would stop.
std::string bytesOf(const CString& s) { return std::string(static_cast<const char*>(s), s.GetLength()); }

const BYTE* applicationKey() {
  COrlixApp* app = GetOrlixApp();
  return app ? app->GetPasswordKey() : nullptr;
}

// Takes the main window, else the active one, else the caller's own; the prompt can run before
// there is a main window.
HWND helpOwner(CWnd* fallback) {
  if (CWnd* main = AfxGetMainWnd()) return main->GetSafeHwnd();
  if (CWnd* active = CWnd::GetActiveWindow()) return active->GetSafeHwnd();
  return fallback ? fallback->GetSafeHwnd() : nullptr;
}

void wipe(CString& s) { s.Empty(); }

}  // namespace

// ---- Password dialog --------------------------------------------------------

IMPLEMENT_DYNAMIC(CPasswordDlg, CDialog)

BEGIN_MESSAGE_MAP(CPasswordDlg, CDialog)
  ON_COMMAND(IDHELP, OnHelp)
END_MESSAGE_MAP()

CPasswordDlg::CPasswordDlg(CWnd* pParent) : CDialog(IDD_PASSWORD, pParent) {
  // Puts the template and strings in place before the window is created. The table is one static
  // object, so each dialog registers the same one.
  AfxRegisterResources(PasswordResources());
}

CPasswordDlg::~CPasswordDlg() { wipe(m_strPassword); }

void CPasswordDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_PASSWORD, m_strPassword);
}

BOOL CPasswordDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetForegroundWindow();
  return TRUE;
}

// Replaces the base handler, which would close the dialog regardless. A missing key is treated
// like a wrong password: the message appears, the field is emptied and the dialog stays open.
void CPasswordDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // A key given through SetPasswordKey takes precedence over the application's.
  const BYTE* key = m_pKey ? m_pKey : applicationKey();
  if (key && orlix::password::PasswordMatches(bytesOf(m_strPassword), bytesOf(m_strStoredDigest), key)) {
    wipe(m_strPassword);
    EndDialog(IDOK);
    return;
  }
  AfxMessageBox(IDS_WRONG_PASSWORD, MB_OK | MB_ICONEXCLAMATION);
  wipe(m_strPassword);
  // Copies the emptied member back to the edit control, which would otherwise still show the
  // rejected entry.
  UpdateData(FALSE);
}

void CPasswordDlg::OnHelp() { ::WinHelp(helpOwner(this), kHelpFile, HELP_CONTEXT, HELP_ID_PASSWORD); }

// ---- Security page ----------------------------------------------------------

IMPLEMENT_DYNAMIC(CSecurityOptionsDlg, CPropertyPage)

BEGIN_MESSAGE_MAP(CSecurityOptionsDlg, CPropertyPage)
  ON_EN_CHANGE(IDC_OLD_PASSWORD, OnPasswordChange)
  ON_EN_CHANGE(IDC_NEW_PASSWORD, OnPasswordChange)
  ON_EN_CHANGE(IDC_CONFIRM_PASSWORD, OnPasswordChange)
END_MESSAGE_MAP()

CSecurityOptionsDlg::CSecurityOptionsDlg() : CPropertyPage(IDD_SECURITY_OPTIONS) {
  AfxRegisterResources(PasswordResources());
}

CSecurityOptionsDlg::~CSecurityOptionsDlg() {
  wipe(m_strOldPassword);
  wipe(m_strNewPassword);
  wipe(m_strConfirmPassword);
}

void CSecurityOptionsDlg::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_OLD_PASSWORD, m_strOldPassword);
  // Each length check has to follow the exchange of its own field directly, because a failed check
  // sends the focus back to the control exchanged last.
  DDV_MaxChars(pDX, m_strOldPassword, 12);
  DDX_Text(pDX, IDC_NEW_PASSWORD, m_strNewPassword);
  DDV_MaxChars(pDX, m_strNewPassword, 12);
  DDX_Text(pDX, IDC_CONFIRM_PASSWORD, m_strConfirmPassword);
  DDV_MaxChars(pDX, m_strConfirmPassword, 12);
}

void CSecurityOptionsDlg::OnPasswordChange() {
  m_bChanged = TRUE;
  SetModified(TRUE);
}

// Empties all three fields, on screen too, so the user starts over from the field given: the old
// password after a wrong one, the new password after a mismatch.
void CSecurityOptionsDlg::ClearFields(UINT nFocusID) {
  wipe(m_strOldPassword);
  wipe(m_strNewPassword);
  wipe(m_strConfirmPassword);
  UpdateData(FALSE);
  if (CWnd* field = GetDlgItem(static_cast<int>(nFocusID))) field->SetFocus();
}

// TRUE means that both the registry and the application hold the new digest. Each FALSE return
// comes before SetPasswordDigest, so the password in memory is then still the old one.
BOOL CSecurityOptionsDlg::ChangePassword() {
  using namespace orlix::password;
  if (!UpdateData(TRUE)) return FALSE;
  COrlixApp* app = GetOrlixApp();
  if (!app) return FALSE;
  const BYTE* key = app->GetPasswordKey();

  if (!PasswordMatches(bytesOf(m_strOldPassword), bytesOf(app->GetPasswordDigest()), key)) {
    AfxMessageBox(IDS_OLD_PASSWORD_INCORRECT, MB_OK | MB_ICONEXCLAMATION);
    ClearFields(IDC_OLD_PASSWORD);
    return FALSE;
  }
  // New password and confirmation are compared in enciphered form under the same key, and the
  // block made here is also the one that gets stored.
  const std::string block = PasswordBlock(bytesOf(m_strNewPassword), key);
  if (!DigestsEqual(block, PasswordBlock(bytesOf(m_strConfirmPassword), key))) {
    AfxMessageBox(IDS_CONFIRMATION_MISMATCH, MB_OK | MB_ICONEXCLAMATION);
    ClearFields(IDC_NEW_PASSWORD);
    return FALSE;
  }
  // Any nonzero result is a registry error code. Unlike the two checks above, this failure leaves
  // the typed fields filled.
  if (LONG rc = WritePasswordDigest(ConsoleProfile(), block)) {
    // The old password stays in force, in the registry and in memory.
    CString text;
    text.Format(IDS_PASSWORD_NOT_STORED, static_cast<long>(rc));
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // Built with an explicit length so that zero bytes inside the block survive.
  app->SetPasswordDigest(CString(block.data(), static_cast<int>(block.size())));
  return TRUE;
}

BOOL CSecurityOptionsDlg::ActOnChanges() {
  // With nothing typed the page can be left or applied freely, without asking for the old
  // password.
  if (!m_bChanged) return TRUE;
  const BOOL changed = ChangePassword();
  if (changed) AfxMessageBox(IDS_PASSWORD_CHANGED, MB_OK | MB_ICONEXCLAMATION);
  SetModified(FALSE);
  // Lowered only after ChangePassword, since ClearFields rewrites the edit controls and can
  // thereby raise the flag again through OnPasswordChange. It goes down after a refusal too, so
  // leaving again without typing succeeds and the old password remains.
  m_bChanged = FALSE;
  return changed;
}

// Applying a sheet normally calls OnKillActive and then OnApply. The first call lowers the flag,
// so the change and its message happen once.
BOOL CSecurityOptionsDlg::OnKillActive() { return ActOnChanges(); }
BOOL CSecurityOptionsDlg::OnApply() { return ActOnChanges(); }

void CSecurityOptionsDlg::WinHelp(DWORD_PTR, UINT) {
  ::WinHelp(helpOwner(this), kHelpFile, HELP_CONTEXT, HELP_ID_SECURITY);
}

// ---- Resources --------------------------------------------------------------

namespace {

// Icon 177, a padlock, drawn here as a 32 x 32 bottom-up 24-bit BMP on the
// dialog face colour.
const std::vector<unsigned char>& padlockBitmap() {
  // Built on the first call and kept for the life of the program; the resource table holds a
  // pointer into this vector.
  static const std::vector<unsigned char> bmp = [] {
    // A row takes 32 * 3 = 96 bytes, already a multiple of four as BMP requires, so no padding is
    // needed. The 54 bytes in front are the 14-byte file header and the 40-byte info header.
    constexpr int w = 32, h = 32, row = w * 3, pixels = row * h;
    std::vector<unsigned char> b(54 + pixels, 0);
    auto put16 = [&](int at, unsigned v) { b[at] = v & 0xff, b[at + 1] = (v >> 8) & 0xff; };
    auto put32 = [&](int at, unsigned v) { put16(at, v & 0xffff), put16(at + 2, v >> 16); };
    b[0] = 'B', b[1] = 'M';
    put32(2, static_cast<unsigned>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    // A positive height marks the rows as stored bottom-up, which set() relies on. Header fields
    // not written here stay zero, among them the compression field, where zero means uncompressed.
    put32(22, h);
    put16(26, 1);
    put16(28, 24);
    put32(34, pixels);
    auto set = [&](int x, int y, unsigned rgb) {  // y from the top
      // The top-left pixel (0, 0) lands at 54 + 31 * 96 = 3030. Its bytes are stored blue, green,
      // red.
      const int at = 54 + (h - 1 - y) * row + x * 3;
      b[at] = rgb & 0xff, b[at + 1] = (rgb >> 8) & 0xff, b[at + 2] = (rgb >> 16) & 0xff;
    };
    // Background first: each later shape paints over the earlier ones, so the order of these loops
    // matters.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(x, y, 0xc0c0c0);
    // Shackle: a ring of radius 7 to 10 around (16, 12), upper half, with legs to the body.
    for (int y = 1; y < 16; ++y)
      for (int x = 5; x < 27; ++x) {
        const int dx = x - 16, dy = y - 12, d2 = dx * dx + dy * dy;
        const bool ring = d2 >= 49 && d2 <= 100 && y <= 12;
        // The legs continue the ring downwards from row 13. The body starts at row 15 and covers
        // their last row.
        const bool legs = y > 12 && ((x >= 6 && x <= 8) || (x >= 24 && x <= 26));
        // The inner side of the shackle is darker: at x = 16, row 4 has d2 = 64 and is dark, row 3
        // has d2 = 81 and is light.
        if (ring || legs) set(x, y, d2 <= 64 || x == 8 || x == 24 ? 0x606060 : 0x909090);
      }
    // Body with an outline and a keyhole.
    for (int y = 15; y < 30; ++y)
      for (int x = 3; x < 29; ++x) {
        const bool edge = y == 15 || y == 29 || x == 3 || x == 28;
        set(x, y, edge ? 0x806000 : (x < 8 ? 0xf0d040 : 0xd8b020));
      }
    for (int y = 18; y < 27; ++y)
      for (int x = 13; x < 19; ++x) {
        const int dx = x - 16, dy = y - 20;
        // A disc around (16, 20) joined to a slot two pixels wide. The factor 4 expresses a
        // squared radius of 7.5 in integers: offset (2, 1) gives 20 and is inside, (2, 2) gives 32
        // and is outside.
        if (dx * dx * 4 + dy * dy * 4 <= 30 || (y >= 21 && x >= 15 && x <= 16)) set(x, y, 0x202020);
      }
    return b;
  }();
  return bmp;
}

}  // namespace

const ResourceTable& PasswordResources() {
  // Built once, at the first call. Placeholders in the strings must fit the arguments of their
  // Format calls: IDS_PASSWORD_NOT_STORED takes a long, IDS_PASSWORD_KEY_UNUSABLE a C string. The
  // "#177" controls in both templates refer to the icon by number, so renumbering it means
  // changing them too.
  static const ResourceTable table{
      "console password",
      {
          {IDS_BAD_COMMAND_LINE_PASSWORD, "Password supplied from command line was incorrect"},
          {IDS_CONFIRMATION_MISMATCH, "The confirmation does not match the new password"},
          {IDS_OLD_PASSWORD_INCORRECT, "Old password is incorrect"},
          {IDS_WRONG_PASSWORD, "Sorry, that wasn't the correct password"},
          {IDS_PASSWORD_CHANGED, "Password changed successfully"},
          {IDS_PASSWORD_KEY_UNUSABLE, "The console password cannot be checked: %s."},
          {IDS_NO_STORED_PASSWORD,
           "No console password is set up, or the stored one is damaged. Set one with the orlix-password tool, then "
           "start Orlix again."},
          {IDS_PASSWORD_NOT_STORED,
           "The new password could not be stored (registry error %ld). The old password is still in force."},
      },
      {},
      {},
      {},
      {
          {IDD_PASSWORD,
           "Password",
           DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION,
           0, 0, 226, 62,
           "MS Sans Serif", 8,
           {
               {WC_STATIC, "#177", IDC_STATIC, SS_ICON, 8, 8, 20, 20},
               {WC_STATIC, "Please enter your password", IDC_STATIC, SS_LEFT, 38, 10, 122, 8},
               {WC_EDIT, "", IDC_PASSWORD, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 38, 24, 122, 13},
               {WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 168, 7, 50, 14},
               {WC_BUTTON, "Exit", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 168, 24, 50, 14},
               {WC_BUTTON, "Help", IDHELP, BS_PUSHBUTTON | WS_TABSTOP, 168, 41, 50, 14},
           }},
          {IDD_SECURITY_OPTIONS,
           "Security",
           DS_SETFONT | WS_CHILD | WS_CAPTION,
           0, 0, 250, 150,
           "MS Sans Serif", 8,
           {
               {WC_STATIC, "#177", IDC_STATIC, SS_ICON, 10, 10, 20, 20},
               {WC_BUTTON, "System Password", IDC_STATIC, BS_GROUPBOX, 40, 10, 200, 80},
               {WC_STATIC, "Old Password", IDC_STATIC, SS_LEFT, 50, 28, 70, 8},
               {WC_EDIT, "", IDC_OLD_PASSWORD, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 125, 26, 105, 13},
               {WC_STATIC, "New Password", IDC_STATIC, SS_LEFT, 50, 48, 70, 8},
               {WC_EDIT, "", IDC_NEW_PASSWORD, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 125, 46, 105, 13},
               {WC_STATIC, "Confirm Password", IDC_STATIC, SS_LEFT, 50, 68, 70, 8},
               {WC_EDIT, "", IDC_CONFIRM_PASSWORD, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 125, 66, 105,
                13},
           }},
      },
      {},
      {{IDI_PASSWORD, nullptr, padlockBitmap().data(), padlockBitmap().size()}},
  };
  return table;
}
