// orlix-password: sets up the console password.
//
// With no password stored it asks for a new one (twice) and stores it; with one
// stored it asks for the old one first and refuses to replace it otherwise.
//   --if-missing   do nothing when a password is stored (the run script's call)
//   --stdin        read the answers as lines from standard input (no terminal)
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "password/password_store.h"

using namespace orlix::password;

namespace {

// Asks its questions in a fixed order and lets the first failure stop the rest: fail prints the
// reason and gives the exit status, and later steps run only while rc is 0. The password itself is
// not stored; PasswordBlock turns it into a digest with the loaded key, and that is written to the
// console's profile. main sets the two variables here before the first ask, and tty stays null
// with --stdin.
bool fromStdin = false;
FILE* tty = nullptr;

// Returns false when input ends before anything was typed. An empty line counts as an answer and
// gives an empty string.
bool ask(const char* prompt, std::string& answer) {
  answer.clear();
  if (fromStdin) return static_cast<bool>(std::getline(std::cin, answer));
  std::fputs(prompt, tty);
  std::fflush(tty);
  termios old{}, quiet{};
  // If the terminal settings cannot be read, the question is still asked, with echo left as it is.
  const bool echoOff = tcgetattr(fileno(tty), &old) == 0;
  if (echoOff) {
    quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
  }
  int c;
  while ((c = std::fgetc(tty)) != EOF && c != '\n') answer += static_cast<char>(c);
  if (echoOff) tcsetattr(fileno(tty), TCSAFLUSH, &old);
  // The user's Enter was not echoed, so the line is ended here.
  std::fputs("\n", tty);
  return c != EOF || !answer.empty();
}

void wipe(std::string& s) {
  // Volatile keeps the compiler from dropping writes to memory that is not read again.
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

int fail(const std::string& why) {
  std::cerr << "orlix-password: " << why << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool ifMissing = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--if-missing")) ifMissing = true;
    else if (!std::strcmp(argv[i], "--stdin")) fromStdin = true;
    else {
      std::cerr << "usage: orlix-password [--if-missing] [--stdin]\n";
      return 2;
    }
  }
  const auto profile = ConsoleProfile();
  DWORD type = 0;
  // Null data asks just whether the value exists.
  const bool stored = profile.QueryValue(kSection, kPasswordValue, &type, nullptr) == ERROR_SUCCESS;
  // Comes before the terminal is opened, so the run script also works without one.
  if (stored && ifMissing) return 0;

  if (!fromStdin && !(tty = std::fopen("/dev/tty", "r+")))
    return fail("no terminal to ask for the console password on (use --stdin)");

  BYTE key[kCipherKeyBytes];
  std::string error;
  if (!LoadPasswordKey(profile, key, !stored, &error)) {
    if (stored)
      return fail(error + "; the stored password cannot be checked. To start afresh, delete the value "
                          "\"Password\" under HKEY_CURRENT_USER\\Software\\Velkora\\Orlix\\Settings.");
    return fail(error);
  }

  std::string old, fresh, confirm;
  int rc = 0;
  if (stored) {
    const std::string digest = ReadPasswordDigest(profile);
    // A damaged value must not pass for a missing one, or the old password would not be asked for.
    if (digest.empty())
      return fail("the stored password value is damaged and accepts no password. To start afresh, delete the value "
                  "\"Password\" under HKEY_CURRENT_USER\\Software\\Velkora\\Orlix\\Settings.");
    if (!ask("Old console password: ", old)) rc = fail("no old password given; nothing changed");
    else if (!PasswordMatches(old, digest, key)) rc = fail("the old password is incorrect; nothing changed");
  } else if (!fromStdin) {
    std::fputs("No console password is set up yet. Choose one (at most 12 characters).\n", tty);
  }
  if (rc == 0 && !ask("New console password: ", fresh)) rc = fail("no password given; nothing changed");
  if (rc == 0 && fresh.size() > kMaxNewPassword)
    rc = fail("a console password has at most 12 characters (the Security page cannot change a longer one)");
  if (rc == 0 && !ask("Confirm the password: ", confirm)) rc = fail("no confirmation given; nothing changed");
  if (rc == 0 && !DigestsEqual(PasswordBlock(fresh, key), PasswordBlock(confirm, key)))
    rc = fail("the confirmation does not match the new password; nothing changed");
  if (rc == 0) {
    // A nonzero result is the registry's error code.
    if (LONG w = WritePasswordDigest(profile, PasswordBlock(fresh, key)))
      rc = fail("cannot store the password (registry error " + std::to_string(w) + ")");
    else if (!fromStdin)
      std::fputs("The console password is stored.\n", tty);
  }
  // Failed answers end up here too; the early returns above happen before a password is read.
  wipe(old);
  wipe(fresh);
  wipe(confirm);
  std::memset(key, 0, sizeof key);
  if (tty) std::fclose(tty);
  return rc;
}
