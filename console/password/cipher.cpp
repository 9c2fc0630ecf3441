/*
 * Enciphers buffers in place, one 32-byte block at a time. CipherEncryptBuffer hands each block to
 * CipherEncryptBlock, whose three steps call CipherRound, which in turn runs Md4Transform on a
 * block made of data and key. The key sits in keyStore, shared by the whole program, so
 * CipherSetKey has to come before CipherEncryptBuffer.
 */
#include "password/cipher.h"

#include <cstring>

namespace {

BYTE keyStore[kCipherKeyBytes];

inline DWORD rotl(DWORD x, int n) { return (x << n) | (x >> (32 - n)); }
inline DWORD f(DWORD x, DWORD y, DWORD z) { return (x & y) | (~x & z); }
inline DWORD g(DWORD x, DWORD y, DWORD z) { return (x & y) | (x & z) | (y & z); }
inline DWORD h(DWORD x, DWORD y, DWORD z) { return x ^ y ^ z; }

constexpr DWORD kInit[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

}  // namespace

void Md4Transform(DWORD* state, const BYTE* block) {
  DWORD x[16];
  // Words are assembled byte by byte, low byte first, so the host's byte order does not matter.
  for (int i = 0; i < 16; ++i)
    x[i] = DWORD(block[4 * i]) | DWORD(block[4 * i + 1]) << 8 | DWORD(block[4 * i + 2]) << 16 |
           DWORD(block[4 * i + 3]) << 24;
  DWORD a = state[0], b = state[1], c = state[2], d = state[3];

  static constexpr int s1[4] = {3, 7, 11, 19};
  for (int i = 0; i < 16; ++i) {
    const DWORD t = rotl(a + f(b, c, d) + x[i], s1[i % 4]);
    // The roles of a to d rotate at each step; after 16 steps they are back in place, so the next
    // round and the final additions need no reordering.
    a = d, d = c, c = b, b = t;
  }
  static constexpr int s2[4] = {3, 5, 9, 13};
  static constexpr int k2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
  for (int i = 0; i < 16; ++i) {
    const DWORD t = rotl(a + g(b, c, d) + x[k2[i]] + 0x5a827999u, s2[i % 4]);
    a = d, d = c, c = b, b = t;
  }
  static constexpr int s3[4] = {3, 9, 11, 15};
  static constexpr int k3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  for (int i = 0; i < 16; ++i) {
    const DWORD t = rotl(a + h(b, c, d) + x[k3[i]] + 0x6ed9eba1u, s3[i % 4]);
    a = d, d = c, c = b, b = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void CipherRound(const BYTE* Kh, const BYTE* X, BYTE* out) {
  BYTE block[64];
  std::memcpy(block, X, 16);
  // The 16 data bytes and 48 key bytes fill the 64-byte block exactly, leaving no room for MD4's
  // usual padding and length.
  std::memcpy(block + 16, Kh, 48);
  DWORD state[4] = {kInit[0], kInit[1], kInit[2], kInit[3]};
  Md4Transform(state, block);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<BYTE>(state[i] >> (8 * j));
}

void CipherEncryptBlock(const BYTE* L, const BYTE* R, const BYTE* K1, const BYTE* K2, BYTE* outL, BYTE* outR) {
  BYTE t[16], r1[16], l1[16];
  CipherRound(K1, L, t);
  for (int i = 0; i < 16; ++i) r1[i] = R[i] ^ t[i];
  CipherRound(K2, r1, t);
  for (int i = 0; i < 16; ++i) l1[i] = L[i] ^ t[i];
  // K1 serves the first and third steps, K2 the second. The halves are not swapped at the end.
  CipherRound(K1, l1, t);
  for (int i = 0; i < 16; ++i) outR[i] = r1[i] ^ t[i];
  std::memcpy(outL, l1, 16);
}

void CipherSetKey(const BYTE* key) { std::memcpy(keyStore, key, kCipherKeyBytes); }

void CipherEncryptBuffer(BYTE* buffer, LONG n) {
  // With n = 70 this gives 2 blocks: 64 bytes change and the last 6 do not.
  const LONG blocks = n / kCipherBlockBytes;
  for (LONG b = 0; b < blocks; ++b) {
    BYTE* p = buffer + b * kCipherBlockBytes;
    BYTE outL[16], outR[16];
    CipherEncryptBlock(p, p + 16, keyStore, keyStore + 48, outL, outR);
    std::memcpy(p, outL, 16);
    std::memcpy(p + 16, outR, 16);
  }
}
