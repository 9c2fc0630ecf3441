// The console password as stored and compared, without any window.
//
// Stored: HKEY_CURRENT_USER "Software\<company>\<app>\Settings", value "Password",
// REG_SZ of 128 bytes: the 32-byte cipher block of the password, then 96 zero
// bytes. In memory the application keeps the 32-byte block itself (the digest);
// a stored value that is missing or not in that exact form gives an empty digest,
// which no password matches.
//
// The cipher key is a setting: 96 random bytes made once per installation and
// stored, protected for the user, as "Password Key" (REG_BINARY) beside the
// password. It is never logged or shown.
#pragma once

#include <string>

#include "password/cipher.h"
#include "registry/registry.h"

namespace orlix::password {

constexpr size_t kStoredBytes = 128;
constexpr size_t kMaxNewPassword = 12;  // what the Security page accepts
extern const char kSection[];           // "Settings"
extern const char kPasswordValue[];     // "Password"
extern const char kKeyValue[];          // "Password Key"

// The console's own profile, "Software\Velkora\Orlix".
RegistryProfile ConsoleProfile();

// Reads the key setting into key (96 bytes). With create, a missing key is made
// and stored first. A key that exists but cannot be read or unprotected is
// reported and never replaced. On failure key is zero-filled and false returned.
bool LoadPasswordKey(const RegistryProfile& profile, BYTE* key, bool create, std::string* error = nullptr);

// The 32-byte cipher block of a typed password: its first 32 bytes, zero-filled.
std::string PasswordBlock(const std::string& typed, const BYTE* key);

// The stored digest: the 32-byte block, or empty when missing or malformed.
std::string ReadPasswordDigest(const RegistryProfile& profile);
// Writes the 128-byte stored form of a 32-byte block.
LONG WritePasswordDigest(const RegistryProfile& profile, const std::string& block);

// Constant-time comparison of two 32-byte blocks; anything else never matches.
bool DigestsEqual(const std::string& a, const std::string& b);
// A typed password against the stored digest.
bool PasswordMatches(const std::string& typed, const std::string& digest, const BYTE* key);

// Overwrites the program's arguments after the name where the process's command
// line is visible (ps, /proc), once they have been read.
void ScrubArguments(int argc, char** argv);

}  // namespace orlix::password
