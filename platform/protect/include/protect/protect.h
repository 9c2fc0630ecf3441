// Per-user protection of small secrets (the stored SNMP communities, the
// password cipher key). A secret is sealed with a key that only the current user
// can read: a 32-byte key file, mode 0600, in the user's configuration folder,
// made on first use. The blob is versioned:
//   byte 0      format version (1)
//   bytes 1-8   key id (first bytes of a hash of the key), to tell a foreign blob
//   bytes 9-32  random nonce
//   the rest    the secret sealed with an authenticator (libsodium secretbox)
// A blob that was changed, cut short, or made under another key file fails
// cleanly with a reason; nothing is ever returned half-checked.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "win32/types.h"

namespace orlix {

bool ProtectData(const void* secret, size_t size, std::vector<BYTE>& blob, std::string* error = nullptr);
bool UnprotectData(const void* blob, size_t size, std::string& secret, std::string* error = nullptr);

inline bool ProtectData(const std::string& secret, std::vector<BYTE>& blob, std::string* error = nullptr) {
  return ProtectData(secret.data(), secret.size(), blob, error);
}
inline bool UnprotectData(const std::vector<BYTE>& blob, std::string& secret, std::string* error = nullptr) {
  return UnprotectData(blob.data(), blob.size(), secret, error);
}

// Where the key file lives (ConfigDir()/protect.key).
std::string ProtectKeyPath();

// Fills a buffer from the system's strong random source.
void RandomBytes(void* buffer, size_t size);

}  // namespace orlix
