/*
 * Keeps the console password and its cipher key in one registry section and checks typed passwords
 * against it. The key must be loaded first, since a typed text is turned into a cipher block under
 * it and that block is compared with the stored one; nothing here decrypts the password. Registry
 * profile and key come in from the caller, so these functions share no variables of their own.
 */
#include "password/password_store.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "protect/protect.h"

namespace orlix::password {

const char kSection[] = "Settings";
const char kPasswordValue[] = "Password";
const char kKeyValue[] = "Password Key";

RegistryProfile ConsoleProfile() { return RegistryProfile("Velkora", "Orlix"); }

namespace {

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// clear() alone would leave the characters in the buffer, and the volatile pointer keeps the
// compiler from dropping writes to bytes that are not read again.
void wipe(std::string& s) {
  volatile char* p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

}  // namespace

bool LoadPasswordKey(const RegistryProfile& profile, BYTE* key, bool create, std::string* error) {
  std::memset(key, 0, kCipherKeyBytes);
  DWORD type = 0;
  std::string blob;
  LONG rc = profile.QueryValue(kSection, kKeyValue, &type, &blob);
  // Only a missing value leads to a new key. Other errors fall through to the reports below,
  // because a digest made under the old key would not match under a new one.
  if (rc == ERROR_FILE_NOT_FOUND && create) {
    std::string fresh(kCipherKeyBytes, '\0');
    RandomBytes(fresh.data(), fresh.size());
    std::vector<BYTE> sealed;
    std::string why;
    if (!ProtectData(fresh, sealed, &why)) {
      wipe(fresh);
      return fail(error, "cannot protect the password key: " + why);
    }
    wipe(fresh);
    rc = profile.SetValue(kSection, kKeyValue, REG_BINARY, sealed.data(), static_cast<DWORD>(sealed.size()));
    if (rc) return fail(error, "cannot store the password key (error " + std::to_string(rc) + ")");
    // Read it back, so that a key written at the same moment by another process wins for both.
    rc = profile.QueryValue(kSection, kKeyValue, &type, &blob);
  }
  if (rc == ERROR_FILE_NOT_FOUND) return fail(error, "no password key is set up");
  if (rc) return fail(error, "cannot read the password key (error " + std::to_string(rc) + ")");
  if (type != REG_BINARY) return fail(error, "the stored password key has the wrong type");
  std::string plain, why;
  if (!UnprotectData(blob.data(), blob.size(), plain, &why)) return fail(error, "cannot unprotect the password key: " + why);
  // The size is checked before the copy because memcpy takes exactly kCipherKeyBytes from plain.
  if (plain.size() != static_cast<size_t>(kCipherKeyBytes)) {
    wipe(plain);
    return fail(error, "the stored password key has the wrong size");
  }
  std::memcpy(key, plain.data(), kCipherKeyBytes);
  wipe(plain);
  return true;
}

std::string PasswordBlock(const std::string& typed, const BYTE* key) {
  BYTE block[kCipherBlockBytes] = {};
  // A 5-character password leaves 27 zero bytes in the block; a 40-character one is cut to 32.
  std::memcpy(block, typed.data(), std::min(typed.size(), sizeof block));
  CipherSetKey(key);
  CipherEncryptBuffer(block, kCipherBlockBytes);
  std::string out(reinterpret_cast<char*>(block), sizeof block);
  std::memset(block, 0, sizeof block);
  return out;
}

std::string ReadPasswordDigest(const RegistryProfile& profile) {
  DWORD type = 0;
  std::string raw;
  if (profile.QueryValue(kSection, kPasswordValue, &type, &raw) != ERROR_SUCCESS) return {};
  if (type != REG_SZ || raw.size() != kStoredBytes) return {};
  for (size_t i = kCipherBlockBytes; i < kStoredBytes; ++i)
    if (raw[i] != '\0') return {};
  return raw.substr(0, kCipherBlockBytes);
}

LONG WritePasswordDigest(const RegistryProfile& profile, const std::string& block) {
  if (block.size() != static_cast<size_t>(kCipherBlockBytes)) return ERROR_INVALID_PARAMETER;
  // The zero fill supplies the tail that ReadPasswordDigest insists on.
  std::string stored(kStoredBytes, '\0');
  std::memcpy(stored.data(), block.data(), kCipherBlockBytes);
  return profile.SetValue(kSection, kPasswordValue, REG_SZ, stored.data(), kStoredBytes);
}

bool DigestsEqual(const std::string& a, const std::string& b) {
  if (a.size() != static_cast<size_t>(kCipherBlockBytes) || b.size() != static_cast<size_t>(kCipherBlockBytes))
    return false;
  // Differences are collected with OR instead of returning at the first: 0x41 against 0x43 sets
  // bit 0x02, and no later byte can clear it.
  unsigned char diff = 0;
  for (int i = 0; i < kCipherBlockBytes; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool PasswordMatches(const std::string& typed, const std::string& digest, const BYTE* key) {
  return DigestsEqual(PasswordBlock(typed, key), digest);
}

void ScrubArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i]) {
      volatile char* p = argv[i];
      // The length is taken before the loop, since the first zero written would end the string.
      const size_t n = std::strlen(argv[i]);
      for (size_t j = 0; j < n; ++j) p[j] = '\0';
    }
}

}  // namespace orlix::password
