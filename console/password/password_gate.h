// What start-up and the Options sheet call for the console password. The
// signatures fit the shell's wiring (shell_wiring.h).
#pragma once

#include "framework/string.h"
#include "password/password_store.h"

class CPropertyPage;

namespace orlix::password {

// Start-up step 10 (ShellWiring::loadPasswordKey): the 96-byte key setting, made
// on first use. If it cannot be read the key is zero-filled and the gate accepts
// no password (it says why and ends start-up).
void LoadConsolePasswordKey(BYTE* key);

// Start-up step 9: the stored digest for COrlixApp::m_strPasswordDigest. Read
// through this call, not the profile-string call: it is the whole 32-byte cipher
// block (it may hold zero bytes), or empty when the value is missing or damaged.
CString ReadConsolePasswordDigest();

// Start-up step 11 (ShellWiring::checkPassword): the command line, else the
// Password dialog. TRUE to go on, FALSE to end the program. The command-line
// password is wiped from the process's arguments once read. The stored value is
// judged as read raw from the registry (storedDigest, a text read, may stop
// short at a zero byte) and handed to the application's SetPasswordDigest.
BOOL CheckConsolePassword(const CString& commandLine, const CString& storedDigest, const BYTE* key);

// The Options sheet's Security page (ShellWiring::newSecurityPage), made afresh
// for each showing; the sheet's owner deletes it.
CPropertyPage* NewSecurityPage();

}  // namespace orlix::password
