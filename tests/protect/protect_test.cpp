/*
 * Checks that a secret can be sealed into a blob and opened again only with the same private key
 * file and an unchanged blob. The key file belongs to the current home, so sealing and opening
 * share one TempHome, except where a test changes homes to change the key. A failed opening
 * returns false and explains itself in the error text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../registry/home.h"
#include "protect/protect.h"

TEST(Protect, RoundTripAndPrivateKeyFile) {
  TempHome home;
  for (const std::string& secret : {std::string("tarnel"), std::string(), std::string("a\0b", 3), std::string(5000, 'x')}) {
    std::vector<BYTE> blob;
    std::string error, back;
    ASSERT_TRUE(orlix::ProtectData(secret, blob, &error)) << error;
    // An empty text is found in any string at position 0, so for the empty secret a fixed byte
    // sequence is searched for instead.
    EXPECT_EQ(std::string(blob.begin(), blob.end()).find(secret.empty() ? "\x01\x02\x03" : secret), std::string::npos);
    ASSERT_TRUE(orlix::UnprotectData(blob, back, &error)) << error;
    EXPECT_EQ(back, secret);
  }
  struct stat st{};
  ASSERT_EQ(stat(orlix::ProtectKeyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Same secret twice gives different blobs (fresh nonce).
  std::vector<BYTE> a, b;
  orlix::ProtectData("same", a);
  orlix::ProtectData("same", b);
  EXPECT_NE(a, b);
}

TEST(Protect, ChangedOrShortenedBlobsFail) {
  TempHome home;
  std::vector<BYTE> blob;
  ASSERT_TRUE(orlix::ProtectData("public", blob));
  // One flipped bit in each region: version, key id, nonce, sealed text, authenticator.
  for (size_t at : {size_t(0), size_t(3), size_t(20), blob.size() - 1, size_t(40)}) {
    std::vector<BYTE> bad = blob;
    bad[at] ^= 0x01;
    // Starts filled, to show that a failure empties the output and leaves no old or half-opened
    // text in it.
    std::string out = "untouched", error;
    EXPECT_FALSE(orlix::UnprotectData(bad, out, &error)) << at;
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(error.empty());
  }
  // No data at all, a blob cut off early, and one lacking just its last byte.
  for (size_t len : {size_t(0), size_t(10), blob.size() - 1}) {
    std::string out, error;
    EXPECT_FALSE(orlix::UnprotectData(blob.data(), len, out, &error)) << len;
  }
}

TEST(Protect, BlobOfAnotherKeyFileFails) {
  std::vector<BYTE> blob;
  {
    // The blob outlives this home, whose key file is removed with it at the end of the block.
    TempHome other;
    ASSERT_TRUE(orlix::ProtectData("tarnel", blob));
  }
  TempHome mine;
  std::string out, error;
  EXPECT_FALSE(orlix::UnprotectData(blob, out, &error));
  EXPECT_NE(error.find("another"), std::string::npos) << error;
}

TEST(Protect, KeyFileOthersCanReadIsRefused) {
  TempHome home;
  std::vector<BYTE> blob;
  ASSERT_TRUE(orlix::ProtectData("x", blob));
  // Only the permission bits change, not the key, so the refusal below rests on the file mode
  // alone.
  chmod(orlix::ProtectKeyPath().c_str(), 0644);
  std::string out, error;
  EXPECT_FALSE(orlix::UnprotectData(blob, out, &error));
  EXPECT_NE(error.find("private"), std::string::npos) << error;
}
