/*
 * Checks how a typed password becomes a 32-byte block under a 96-byte key, how that block is kept
 * in the profile, and which typed texts are accepted against it later. PasswordBlock makes the
 * block, WritePasswordDigest stores it, ReadPasswordDigest gives it back or returns an empty
 * string, and PasswordMatches compares a typed text with it. Tests that use the profile create a
 * TempHome first, so they work on a private registry; pure block tests need only a key. The key is
 * either a fixed pattern or one that LoadPasswordKey makes and keeps protected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../registry/home.h"
#include "password/password_store.h"
#include "protect/protect.h"

using namespace orlix::password;

namespace {

// A fixed key with the bytes 1 to 96, so a failing password or block can be reproduced in the next
// run.
struct Keyed {
  BYTE key[96];
  Keyed() {
    for (int i = 0; i < 96; ++i) key[i] = static_cast<BYTE>(i + 1);
  }
};

// A typed password whose cipher block begins with a zero byte, found by search.
std::string passwordWithZeroFirstByte(const BYTE* key) {
  // The search has no upper bound. It relies on a block with a zero first byte turning up, about
  // one in 256 if the blocks are evenly spread.
  for (int i = 0;; ++i) {
    std::string p = "p" + std::to_string(i);
    if (PasswordBlock(p, key)[0] == '\0') return p;
  }
}

}  // namespace

TEST(PasswordStore, StoredFormAndRoundTrip) {
  TempHome home;
  Keyed k;
  const auto profile = ConsoleProfile();
  ASSERT_EQ(WritePasswordDigest(profile, PasswordBlock("a", k.key)), ERROR_SUCCESS);
  DWORD type = 0;
  std::string raw;
  ASSERT_EQ(profile.QueryValue("Settings", "Password", &type, &raw), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // 32 bytes of block and 96 zero bytes. The value is typed REG_SZ but is not text, so its length
  // must not be taken from the first zero.
  ASSERT_EQ(raw.size(), 128u);
  EXPECT_EQ(raw.substr(0, 32), PasswordBlock("a", k.key));
  EXPECT_EQ(raw.substr(32), std::string(96, '\0'));
  const std::string digest = ReadPasswordDigest(profile);
  EXPECT_TRUE(PasswordMatches("a", digest, k.key));
  struct Case {
    const char* typed;
    bool match;
  } cases[] = {{"a", true}, {"A", false}, {"a ", false}, {" a", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(PasswordMatches(c.typed, digest, k.key), c.match) << '"' << c.typed << '"';
}

TEST(PasswordStore, OnlyTheFirst32BytesCount) {
  Keyed k;
  // Exactly 32 characters fill the block, so appended text has no effect, while 31 characters
  // leave a zero in the last place and give another block.
  const std::string base(32, 'q');
  const std::string digest = PasswordBlock(base, k.key);
  EXPECT_TRUE(PasswordMatches(base + "anything after", digest, k.key));
  EXPECT_FALSE(PasswordMatches(base.substr(0, 31), digest, k.key));
  // Zero filling: "ab" is "ab" followed by 30 zero bytes.
  EXPECT_TRUE(PasswordMatches(std::string("ab\0\0", 4), PasswordBlock("ab", k.key), k.key));
}

// A block that starts with a zero byte, or no stored value, lets no other password in.
TEST(PasswordStore, ZeroLeadingOrMissingValuesAcceptNothingElse) {
  TempHome home;
  Keyed k;
  const auto profile = ConsoleProfile();
  // Nothing stored reads as an empty digest, which must refuse even the empty password.
  EXPECT_EQ(ReadPasswordDigest(profile), "");
  for (const char* typed : {"", "a", "secret"}) EXPECT_FALSE(PasswordMatches(typed, "", k.key)) << typed;

  const std::string zeroFirst = passwordWithZeroFirstByte(k.key);
  ASSERT_EQ(WritePasswordDigest(profile, PasswordBlock(zeroFirst, k.key)), ERROR_SUCCESS);
  const std::string digest = ReadPasswordDigest(profile);
  ASSERT_EQ(digest.size(), 32u);
  EXPECT_TRUE(PasswordMatches(zeroFirst, digest, k.key));
  // Any other password whose block also starts with zero would have matched as text.
  int others = 0;
  // Stops after three such passwords. The limit keeps the loop finite, and the count checked below
  // fails the test if too few were found to prove anything.
  for (int i = 0; others < 3 && i < 100000; ++i) {
    std::string p = "o" + std::to_string(i);
    if (PasswordBlock(p, k.key)[0] != '\0') continue;
    ++others;
    EXPECT_FALSE(PasswordMatches(p, digest, k.key)) << p;
  }
  EXPECT_EQ(others, 3);
}

TEST(PasswordStore, MalformedStoredValuesGiveNoDigest) {
  Keyed k;
  // The well-formed value; each case below departs from it in one respect: length, type or a
  // single tail byte.
  const std::string good = PasswordBlock("a", k.key) + std::string(96, '\0');
  struct Case {
    const char* what;
    DWORD type;
    std::string data;
  } cases[] = {
      {"short", REG_SZ, good.substr(0, 127)},
      {"long", REG_SZ, good + std::string(1, '\0')},
      {"block only", REG_SZ, good.substr(0, 32)},
      {"binary", REG_BINARY, good},
      {"tail not zero", REG_SZ, good.substr(0, 127) + "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new home for each case, so a value left by the case before cannot be read.
    TempHome home;
    const auto profile = ConsoleProfile();
    ASSERT_EQ(profile.SetValue("Settings", "Password", c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS);
    EXPECT_EQ(ReadPasswordDigest(profile), "");
  }
}

TEST(PasswordKey, MadeOnceStoredProtectedAndNeverReplaced) {
  TempHome home;
  const auto profile = ConsoleProfile();
  BYTE key[96], again[96];
  std::string error;
  // The third argument says whether a missing key may be made. With false the empty profile is a
  // failure; with true the first call makes the key and the second returns the same 96 bytes.
  EXPECT_FALSE(LoadPasswordKey(profile, key, false, &error));
  ASSERT_TRUE(LoadPasswordKey(profile, key, true, &error)) << error;
  ASSERT_TRUE(LoadPasswordKey(profile, again, true, &error)) << error;
  EXPECT_EQ(std::memcmp(key, again, 96), 0);
  EXPECT_NE(std::string(reinterpret_cast<char*>(key), 96), std::string(96, '\0'));
  DWORD type = 0;
  std::string stored;
  ASSERT_EQ(profile.QueryValue("Settings", "Password Key", &type, &stored), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  // Sixteen key bytes found in the stored value would mean that the key was written unprotected.
  EXPECT_EQ(stored.find(std::string(reinterpret_cast<char*>(key), 16)), std::string::npos);

  // A key that cannot be unprotected (another user's protection key) fails and stays.
  std::filesystem::remove(orlix::ProtectKeyPath());
  orlix::RegistryReset();
  // Even with permission to make a key, the stored one must stay: under a new key the stored
  // digest would no longer match its password.
  EXPECT_FALSE(LoadPasswordKey(profile, again, true, &error));
  EXPECT_NE(error.find("unprotect"), std::string::npos) << error;
  std::string after;
  profile.QueryValue("Settings", "Password Key", &type, &after);
  EXPECT_EQ(after, stored);
  // The buffer still held the good key from the earlier load, so the zeros show that a failed load
  // clears it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(again), 96), std::string(96, '\0'));
}

TEST(PasswordKey, PasswordIsAcceptedOnlyUnderItsOwnKey) {
  Keyed k;
  BYTE other[96];
  std::memcpy(other, k.key, 96);
  // Turns the first key byte from 0x01 into 0x81; a single changed bit is enough to refuse the
  // right password.
  other[0] ^= 0x80;
  const std::string digest = PasswordBlock("secret", k.key);
  EXPECT_TRUE(PasswordMatches("secret", digest, k.key));
  EXPECT_FALSE(PasswordMatches("secret", digest, other));
}

TEST(PasswordStore, ArgumentsAreScrubbed) {
  // Writable arrays, because the scrubbing overwrites the text in place and string literals must
  // not be written to.
  char a0[] = "orlix", a1[] = "my", a2[] = "secret";
  char* argv[] = {a0, a1, a2, nullptr};
  ScrubArguments(3, argv);
  EXPECT_STREQ(a0, "orlix");
  // Compares by length, since a C string comparison would stop at the first zero and miss letters
  // left behind it.
  EXPECT_EQ(std::string(a1, 2), std::string(2, '\0'));
  EXPECT_EQ(std::string(a2, 6), std::string(6, '\0'));
}
