/*
 * Seals secrets into versioned blobs and opens them again with a key kept in the user's key file.
 * Both directions get the key through loadKey, which makes the file on first use and reads it back
 * through readKey, under one mutex. ProtectData then fills the blob from front to back, and
 * UnprotectData checks it in the same order: length, version, key id, authenticator. The key copy
 * on the stack is wiped once the sealing or opening is done.
 */
#include "protect/protect.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "win32/paths.h"

namespace orlix {
namespace {

constexpr BYTE kVersion = 1;
constexpr size_t kKeyIdBytes = 8;
// 1 + 8 + 24 = 33 bytes come before the sealed part. With the 16-byte authenticator an empty
// secret makes a 49-byte blob, and a 5-byte secret one of 54.
constexpr size_t kHeader = 1 + kKeyIdBytes + crypto_secretbox_NONCEBYTES;

std::mutex protectMutex;

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool initSodium(std::string* error) {
  // The static runs sodium_init once and keeps its result. A return of 1 means that the library
  // was already initialised, so only negative values are failures.
  static const int rc = sodium_init();
  return rc >= 0 || fail(error, "libsodium could not be initialised");
}

bool readKey(const std::string& path, BYTE key[crypto_secretbox_KEYBYTES], std::string* error) {
  // O_NOFOLLOW makes the open fail when the key path itself is a symbolic link.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail(error, "cannot open key file " + path + ": " + std::strerror(errno));
  struct stat st{};
  bool ok = fstat(fd, &st) == 0;
  // The checks use the open descriptor, so they apply to the very file that is read below. A mode
  // of 0600 passes; 0640 has a group bit inside 077 and is refused.
  if (ok && (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077))) {
    ::close(fd);
    return fail(error, "key file " + path + " is not a private file of this user; refusing to use it");
  }
  ssize_t n = ok ? ::read(fd, key, crypto_secretbox_KEYBYTES) : -1;
  BYTE extra;
  // Trying for one more byte tells an exact 32-byte file from a longer one, which the first read
  // alone would accept.
  const bool longer = ok && ::read(fd, &extra, 1) > 0;
  ::close(fd);
  if (n != static_cast<ssize_t>(crypto_secretbox_KEYBYTES) || longer)
    return fail(error, "key file " + path + " is damaged (wrong size)");
  return true;
}

// Loads the user's key, making it first when there is none. A new key is written
// to a private temporary file and linked into place, so two processes starting at
// once agree on one key and nobody reads a half-written one.
bool loadKey(BYTE key[crypto_secretbox_KEYBYTES], std::string* error) {
  std::lock_guard lock(protectMutex);
  if (!initSodium(error)) return false;
  const std::string dir = ConfigDir();
  const std::string path = ProtectKeyPath();
  if (access(path.c_str(), F_OK) == 0) return readKey(path, key, error);
  if (!EnsurePrivateDir(dir)) return fail(error, "cannot create folder " + dir);
  // The temporary file sits beside the final one because a hard link cannot cross file systems.
  std::string tmp = path + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) return fail(error, "cannot create key file in " + dir + ": " + std::strerror(errno));
  BYTE fresh[crypto_secretbox_KEYBYTES];
  crypto_secretbox_keygen(fresh);
  const bool written = fchmod(fd, 0600) == 0 && ::write(fd, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh) &&
                       fsync(fd) == 0;
  ::close(fd);
  sodium_memzero(fresh, sizeof fresh);
  if (!written) {
    unlink(tmp.c_str());
    return fail(error, "cannot write key file " + path);
  }
  // Unlike rename, link does not replace an existing file. EEXIST means that another process put
  // its key there first; that key wins, and the readKey call below loads it in place of the fresh
  // one.
  const bool linked = link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST;
  unlink(tmp.c_str());
  if (!linked) return fail(error, "cannot create key file " + path + ": " + std::strerror(errno));
  return readKey(path, key, error);
}

// The id is a hash of a fixed text keyed with the user's key, so the same key gives the same id.
// Changing the text or the id length would make existing blobs look foreign.
void keyId(const BYTE key[crypto_secretbox_KEYBYTES], BYTE id[kKeyIdBytes]) {
  static const char kContext[] = "orlix protect key id";
  crypto_generichash(id, kKeyIdBytes, reinterpret_cast<const BYTE*>(kContext), sizeof kContext - 1, key,
                     crypto_secretbox_KEYBYTES);
}

}  // namespace

std::string ProtectKeyPath() { return ConfigDir() + "/protect.key"; }

void RandomBytes(void* buffer, size_t size) {
  if (sodium_init() < 0) std::abort();  // no strong random source: nothing safe to hand out
  randombytes_buf(buffer, size);
}

bool ProtectData(const void* secret, size_t size, std::vector<BYTE>& blob, std::string* error) {
  blob.clear();
  if (!secret && size) return fail(error, "no data");
  BYTE key[crypto_secretbox_KEYBYTES];
  if (!loadKey(key, error)) return false;
  blob.resize(kHeader + crypto_secretbox_MACBYTES + size);
  blob[0] = kVersion;
  keyId(key, &blob[1]);
  BYTE* nonce = &blob[1 + kKeyIdBytes];
  // A nonce must not repeat under one key, so each call draws a new one. Sealing the same secret
  // twice therefore gives different blobs.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(&blob[kHeader], static_cast<const BYTE*>(secret ? secret : ""), size, nonce, key);
  sodium_memzero(key, sizeof key);
  return true;
}

bool UnprotectData(const void* data, size_t size, std::string& secret, std::string* error) {
  secret.clear();
  const auto* blob = static_cast<const BYTE*>(data);
  // This length check must come first: the reads of the header below and the subtraction that
  // sizes plain rely on it.
  if (!blob || size < kHeader + crypto_secretbox_MACBYTES) return fail(error, "protected data is too short");
  if (blob[0] != kVersion) return fail(error, "protected data has unknown format version " + std::to_string(blob[0]));
  BYTE key[crypto_secretbox_KEYBYTES];
  if (!loadKey(key, error)) return false;
  BYTE id[kKeyIdBytes];
  keyId(key, id);
  if (sodium_memcmp(id, blob + 1, kKeyIdBytes) != 0) {
    sodium_memzero(key, sizeof key);
    return fail(error, "protected data was made for another user or key");
  }
  // The text is opened into a local string and moved to the caller after the authenticator has
  // matched, so a failure leaves secret empty.
  std::string plain(size - kHeader - crypto_secretbox_MACBYTES, '\0');
  const int rc = crypto_secretbox_open_easy(reinterpret_cast<BYTE*>(plain.data()), blob + kHeader, size - kHeader,
                                            blob + 1 + kKeyIdBytes, key);
  sodium_memzero(key, sizeof key);
  if (rc != 0) return fail(error, "protected data was changed or damaged");
  secret = std::move(plain);
  return true;
}

}  // namespace orlix
