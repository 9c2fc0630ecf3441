// The framework half of the gate: the start-up check and the Security page.
#include <string>

#include "app.h"
#include "framework/msgbox.h"
#include "password/password_dlg.h"
#include "password/password_gate.h"
#include "password/password_resource.h"

namespace orlix::password {

extern bool g_keyValid;
extern std::string g_keyError;

BOOL CheckConsolePassword(const CString& commandLine, const CString& storedDigest, const BYTE* key) {
  AfxRegisterResources(PasswordResources());
  // The typed password leaves the visible command line as soon as it has been read.
  if (CWinApp* app = AfxGetApp()) ScrubArguments(app->m_argc, app->m_argv);

  if (!g_keyValid) {
    CString text;
    text.Format(IDS_PASSWORD_KEY_UNUSABLE, g_keyError.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // The profile-string read of start-up stops at the first zero byte; judge by the
  // whole stored value, read raw, and give the application that form.
  (void)storedDigest;
  const CString digest = ReadConsolePasswordDigest();
  if (COrlixApp* app = GetOrlixApp()) app->SetPasswordDigest(digest);
  if (digest.IsEmpty()) {
    AfxMessageBox(IDS_NO_STORED_PASSWORD, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  const std::string typed(static_cast<const char*>(commandLine), commandLine.GetLength());
  const std::string stored(static_cast<const char*>(digest), digest.GetLength());
  if (!typed.empty()) {
    if (PasswordMatches(typed, stored, key)) return TRUE;
    AfxMessageBox(IDS_BAD_COMMAND_LINE_PASSWORD, MB_OK | MB_ICONEXCLAMATION);
  }
  CPasswordDlg dlg(nullptr);
  dlg.SetStoredDigest(digest);
  dlg.SetPasswordKey(key);
  return dlg.DoModal() == IDOK ? TRUE : FALSE;
}

CPropertyPage* NewSecurityPage() { return new CSecurityOptionsDlg; }

}  // namespace orlix::password
