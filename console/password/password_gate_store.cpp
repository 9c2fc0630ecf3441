// The framework-free half of the gate: the key setting and the stored digest.
#include <cstdio>
#include <cstring>

#include "password/password_gate.h"

namespace orlix::password {

bool g_keyValid = false;
std::string g_keyError;

void LoadConsolePasswordKey(BYTE* key) {
  g_keyError.clear();
  g_keyValid = LoadPasswordKey(ConsoleProfile(), key, true, &g_keyError);
}

CString ReadConsolePasswordDigest() {
  const std::string digest = ReadPasswordDigest(ConsoleProfile());
  return CString(digest.data(), static_cast<int>(digest.size()));
}

}  // namespace orlix::password
