#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "password/cipher.h"

namespace {

std::string hex(const BYTE* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

// A message of at most 55 bytes padded as the digest pads it: one 64-byte block.
std::vector<BYTE> paddedBlock(const std::string& m) {
  std::vector<BYTE> b(64, 0);
  std::memcpy(b.data(), m.data(), m.size());
  b[m.size()] = 0x80;
  const uint64_t bits = m.size() * 8;
  for (int i = 0; i < 8; ++i) b[56 + i] = static_cast<BYTE>(bits >> (8 * i));
  return b;
}

std::vector<BYTE> testKey() {
  std::vector<BYTE> k(96);
  for (int i = 0; i < 96; ++i) k[i] = static_cast<BYTE>(i * 7 + 3);
  return k;
}

std::vector<BYTE> block(unsigned seed) {
  std::vector<BYTE> b(32);
  for (int i = 0; i < 32; ++i) b[i] = static_cast<BYTE>(seed * 31 + i * 13);
  return b;
}

}  // namespace

// With X followed by Kh as one padded block, the round is the MD4 digest of the
// message: the suite's one-block messages.
TEST(Cipher, RoundIsTheMd4CompressionOfOnePaddedBlock) {
  struct Case {
    const char* message;
    const char* digest;
  } cases[] = {
      {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {"message digest", "d9130a8164549fe818874806e1c7014b"},
      {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
  };
  for (const auto& c : cases) {
    const auto b = paddedBlock(c.message);
    BYTE out[16];
    CipherRound(b.data() + 16, b.data(), out);
    EXPECT_EQ(hex(out, 16), c.digest) << c.message;
  }
}

// Two-block messages of the suite through Md4Transform alone: the state carries
// over between blocks, which the round function never does.
TEST(Cipher, Md4TransformChainsOverBlocks) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "e33b4ddc9c38f2199c3e7b164fcc0536"},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> m(c.message.begin(), c.message.end());
    m.push_back(0x80);
    while (m.size() % 64 != 56) m.push_back(0);
    const uint64_t bits = c.message.size() * 8;
    for (int i = 0; i < 8; ++i) m.push_back(static_cast<BYTE>(bits >> (8 * i)));
    DWORD state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    for (size_t off = 0; off < m.size(); off += 64) Md4Transform(state, m.data() + off);
    BYTE out[16];
    for (int i = 0; i < 16; ++i) out[i] = static_cast<BYTE>(state[i / 4] >> (8 * (i % 4)));
    EXPECT_EQ(hex(out, 16), c.digest);
  }
}

// The block is the three Feistel steps over the round, the halves in order L1, R2.
TEST(Cipher, BlockIsThreeFeistelSteps) {
  const auto key = testKey();
  const auto in = block(1);
  BYTE f[16], r1[16], l1[16], r2[16];
  CipherRound(key.data(), in.data(), f);
  for (int i = 0; i < 16; ++i) r1[i] = in[16 + i] ^ f[i];
  CipherRound(key.data() + 48, r1, f);
  for (int i = 0; i < 16; ++i) l1[i] = in[i] ^ f[i];
  CipherRound(key.data(), l1, f);
  for (int i = 0; i < 16; ++i) r2[i] = r1[i] ^ f[i];

  BYTE outL[16], outR[16];
  CipherEncryptBlock(in.data(), in.data() + 16, key.data(), key.data() + 48, outL, outR);
  EXPECT_EQ(hex(outL, 16), hex(l1, 16));
  EXPECT_EQ(hex(outR, 16), hex(r2, 16));
  // The round is the bare compression, not the digest of X followed by Kh
  // (which would pad and compress a second block).
  CipherRound(key.data(), in.data(), f);
  std::vector<BYTE> m(in.begin(), in.begin() + 16);
  m.insert(m.end(), key.begin(), key.begin() + 48);
  std::vector<BYTE> pad(64, 0);
  pad[0] = 0x80;
  pad[57] = 0x02;  // 512 bits
  DWORD state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  Md4Transform(state, m.data());
  Md4Transform(state, pad.data());
  BYTE digest[16];
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<BYTE>(state[i / 4] >> (8 * (i % 4)));
  EXPECT_NE(hex(f, 16), hex(digest, 16));
}

TEST(Cipher, BufferEnciphersWholeBlocksOnly) {
  const auto key = testKey();
  CipherSetKey(key.data());
  std::vector<BYTE> one = block(2);
  std::vector<BYTE> oneEnc = one;
  CipherEncryptBuffer(oneEnc.data(), 32);
  std::vector<BYTE> two = block(3);
  std::vector<BYTE> twoEnc = two;
  CipherEncryptBuffer(twoEnc.data(), 32);
  EXPECT_NE(oneEnc, one);

  struct Case {
    LONG n;
    size_t changed;  // bytes at the start that are enciphered
  } cases[] = {{0, 0}, {31, 0}, {32, 32}, {40, 32}, {64, 64}, {-5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<BYTE> buf = one;
    buf.insert(buf.end(), two.begin(), two.end());
    buf.push_back(0xEE);
    const auto before = buf;
    CipherEncryptBuffer(buf.data(), c.n);
    std::vector<BYTE> expected = before;
    if (c.changed >= 32) std::copy(oneEnc.begin(), oneEnc.end(), expected.begin());
    if (c.changed >= 64) std::copy(twoEnc.begin(), twoEnc.end(), expected.begin() + 32);  // blocks independent
    EXPECT_EQ(buf, expected);
  }
}

TEST(Cipher, SameInputSameOutputAndTheKeyMatters) {
  auto key = testKey();
  std::vector<BYTE> zero(32, 0), a = zero, b = zero;
  CipherSetKey(key.data());
  CipherEncryptBuffer(a.data(), 32);
  CipherEncryptBuffer(b.data(), 32);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, zero);
  key[95] ^= 1;  // the last byte of K2
  CipherSetKey(key.data());
  std::vector<BYTE> c = zero;
  CipherEncryptBuffer(c.data(), 32);
  EXPECT_NE(c, a);
}
