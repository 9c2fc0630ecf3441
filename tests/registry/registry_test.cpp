/*
 * Exercises the registry calls against real hive files in a private home, then the profile class
 * built over them, then export and import as text. Tests make keys, close them and look again,
 * often with names in another case or buffers a little too small, and compare return codes as
 * strictly as data. RegistryReset drops the process's connection where data must be read afresh or
 * a fork follows. Handles are closed by the test that opened them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "home.h"
#include "registry/regfile.h"
#include "registry/registry.h"

namespace {

// Opens the key or makes it with its parents; root may be a predefined hive or an open key. A
// failure is recorded without ending the test, and the caller closes the handle.
HKEY create(HKEY root, const char* path) {
  HKEY k = nullptr;
  DWORD disp = 0;
  EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k, &disp),
            ERROR_SUCCESS);
  return k;
}

std::string bytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  // Repeatable data with every kind of byte. As 131 is odd, any 256 bytes in a row hold each value
  // once, zero included; seed 7 starts 7, 138, 13.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) % 256);
  return s;
}

}  // namespace

// Values keep their exact bytes and lengths whatever the type, and a buffer one
// byte short gives ERROR_MORE_DATA with the needed size.
TEST(Registry, ValuesKeepExactBytes) {
  TempHome home;
  HKEY k = create(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\Settings");
  // Shaped like a stored console password: 32 block bytes, then 96 zeros. It is set as REG_SZ, so
  // a length taken from the first zero would cut it short.
  std::string password(128, '\0');
  password.replace(0, 32, bytes(32, 7));
  password[5] = '\0';  // a zero byte inside the cipher block
  DWORD dword = 0xDEADBEEF;
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {"Password", REG_SZ, password},
      {"Blob", REG_BINARY, bytes(4200, 3)},
      {"Number", REG_DWORD, std::string(reinterpret_cast<char*>(&dword), 4)},
      {"Empty", REG_SZ, std::string()},
      {"Odd", 0x1234, bytes(17, 1)},
  };
  for (const auto& c : cases)
    ASSERT_EQ(RegSetValueEx(k, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                            static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS)
        << c.name;
  RegCloseKey(k);
  orlix::RegistryReset();  // read back through a fresh connection

  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\VELKORA\\orlix\\settings", 0, KEY_READ, &k), ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD type = 0, size = 0;
    // Without a buffer the call succeeds and reports only type and size.
    ASSERT_EQ(RegQueryValueEx(k, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(size, c.data.size());
    // The spare byte holds 0xAA and shows a write past the end. It also gives the empty value a
    // real buffer, as data() of an empty vector may be null.
    std::vector<BYTE> buf(size + 1, 0xAA);
    // An empty value has no shorter buffer to try, and size - 1 would wrap round to the largest
    // DWORD.
    if (size > 0) {
      DWORD small = size - 1;
      EXPECT_EQ(RegQueryValueEx(k, c.name, nullptr, &type, buf.data(), &small), ERROR_MORE_DATA);
      EXPECT_EQ(small, size);
    }
    DWORD exact = size;
    // Room for exactly the data is enough; no extra byte for a terminating zero is asked for.
    ASSERT_EQ(RegQueryValueEx(k, c.name, nullptr, &type, buf.data(), &exact), ERROR_SUCCESS);
    EXPECT_EQ(exact, size);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), size), c.data);
    EXPECT_EQ(buf[size], 0xAA) << "wrote past the data";
  }
  DWORD got = 0, four = 4, type = 0;
  EXPECT_EQ(RegQueryValueEx(k, "number", nullptr, &type, reinterpret_cast<BYTE*>(&got), &four), ERROR_SUCCESS);
  EXPECT_EQ(got, 0xDEADBEEF);
  // A missing value is reported as not found whatever the room offered.
  EXPECT_EQ(RegQueryValueEx(k, "missing", nullptr, &type, nullptr, &four), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

TEST(Registry, NamesAreCaseInsensitiveAndKeepTheirCase) {
  TempHome home;
  HKEY k = create(HKEY_CURRENT_USER, "Software\\MixedCase");
  RegCloseKey(k);
  DWORD disp = 0;
  // Creating again with another case opens the existing key and keeps the first case.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\mixedcase", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp),
            ERROR_SUCCESS);
  // The disposition tells that nothing new was made, although the path was spelled differently.
  EXPECT_EQ(disp, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  const BYTE one[] = "1", two[] = "22";
  ASSERT_EQ(RegSetValueEx(k, "Server Type", 0, REG_SZ, one, 2), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(k, "SERVER TYPE", 0, REG_SZ, two, 3), ERROR_SUCCESS);  // same value, replaced
  RegCloseKey(k);

  HKEY sw = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "software", &sw), ERROR_SUCCESS);
  char name[64];
  DWORD cch = sizeof name;
  ASSERT_EQ(RegEnumKeyEx(sw, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "MixedCase");
  // The length handed back leaves out the terminating zero: "MixedCase" has 9 characters.
  EXPECT_EQ(cch, 9u);
  ASSERT_EQ(RegOpenKey(sw, "MIXEDcase", &k), ERROR_SUCCESS);
  BYTE data[8];
  DWORD cb = sizeof data, type = 0;
  cch = sizeof name;
  ASSERT_EQ(RegEnumValue(k, 0, name, &cch, nullptr, &type, data, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Server Type");
  // "22" and its zero make 3 bytes, so this is the second write, under the name as spelled in the
  // first.
  EXPECT_EQ(cb, 3u);
  // Both counts are overwritten by each call, so they are set back to the full room here. Index 1
  // being past the end shows that the other spelling added no second value.
  EXPECT_EQ(RegEnumValue(k, 1, name, &(cch = sizeof name), nullptr, &type, data, &(cb = sizeof data)),
            ERROR_NO_MORE_ITEMS);
  RegCloseKey(k);
  RegCloseKey(sw);
}

// Subkeys come back in case-folded order whatever order and case they were made
// in; values in the order they were first set.
TEST(Registry, EnumerationOrder) {
  TempHome home;
  HKEY parent = create(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\Configured Servers");
  for (const char* n : {"delta", "Bravo", "_under", "alpha", "Charlie", "b2", "Z"}) RegCloseKey(create(parent, n));
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    // Set anew in each round, because the call replaces the room with the length of the name
    // found.
    DWORD cch = sizeof name;
    LONG rc = RegEnumKeyEx(parent, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    names.emplace_back(name, cch);
  }
  // Names compare as if in upper case: '_' (0x5F) comes after 'Z' (0x5A) but would come before a
  // lower-case 'z'. "b2" precedes "Bravo" because '2' sorts before 'R'.
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "b2", "Bravo", "Charlie", "delta", "Z", "_under"}));

  const BYTE v[] = "x";
  for (const char* n : {"zeta", "Alpha", "mid"}) RegSetValueEx(parent, n, 0, REG_SZ, v, 2);
  RegSetValueEx(parent, "ZETA", 0, REG_SZ, v, 2);  // rewriting keeps its place
  std::vector<std::string> values;
  char name[64];
  DWORD cch;
  // The count is reset inside the condition, so a short name does not shrink the room for the next
  // one.
  for (DWORD i = 0; RegEnumValue(parent, i, name, &(cch = sizeof name), nullptr, nullptr, nullptr, nullptr) ==
                    ERROR_SUCCESS;
       ++i)
    values.emplace_back(name);
  EXPECT_EQ(values, (std::vector<std::string>{"zeta", "Alpha", "mid"}));
  RegCloseKey(parent);
}

TEST(Registry, NameBuffersTooSmallGiveMoreData) {
  TempHome home;
  HKEY parent = create(HKEY_CURRENT_USER, "Software\\Names");
  // The room must include the terminating zero, so a name of 33 characters needs 34: a count of 33
  // fails and 34 succeeds.
  const std::string name33(33, 'n');
  RegCloseKey(create(parent, name33.c_str()));
  struct Case {
    DWORD cch;
    LONG rc;
  } cases[] = {{32, ERROR_MORE_DATA}, {33, ERROR_MORE_DATA}, {1, ERROR_MORE_DATA}, {34, ERROR_SUCCESS}};
  for (const auto& c : cases) {
    std::vector<char> buf(64, 'X');
    DWORD cch = c.cch;
    EXPECT_EQ(RegEnumKeyEx(parent, 0, buf.data(), &cch, nullptr, nullptr, nullptr, nullptr), c.rc) << c.cch;
    if (c.rc == ERROR_SUCCESS) {
      // On success the count is the length without the zero, one less than the room needed.
      EXPECT_EQ(cch, 33u);
      EXPECT_EQ(std::string(buf.data()), name33);
    }
  }
  const BYTE v[] = "abc";
  RegSetValueEx(parent, name33.c_str(), 0, REG_SZ, v, 4);
  char buf[64];
  BYTE data[2];
  // The same rule holds for value names: 33 is one byte too few for this one.
  DWORD cch = 33, cb = sizeof data;
  EXPECT_EQ(RegEnumValue(parent, 0, buf, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  cch = sizeof buf;
  // The name fits now but the data does not: two bytes are offered for "abc" and its zero, and cb
  // comes back as the 4 needed.
  EXPECT_EQ(RegEnumValue(parent, 0, buf, &cch, nullptr, nullptr, data, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 4u);
  RegCloseKey(parent);
}

TEST(Registry, DeletingKeysAndValues) {
  TempHome home;
  HKEY servers = create(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\Configured Servers");
  // This handle stays open while its key is deleted below, to show what a stale handle does.
  HKEY a = create(servers, "A");
  RegCloseKey(create(a, "Child"));
  const BYTE v[] = "10.0.0.1";
  ASSERT_EQ(RegSetValueEx(a, "IP Address", 0, REG_SZ, v, sizeof v), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(servers, "A"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKey(a, "child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(a, "ip address"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(a, "ip address"), ERROR_FILE_NOT_FOUND);
  // Set again so that the key holds a value when it is deleted; subkeys stand in the way of a
  // deletion, values do not.
  ASSERT_EQ(RegSetValueEx(a, "IP Address", 0, REG_SZ, v, sizeof v), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(servers, "a"), ERROR_SUCCESS);
  // The open handle of a deleted key fails cleanly and writes nothing anywhere.
  EXPECT_EQ(RegSetValueEx(a, "IP Address", 0, REG_SZ, v, sizeof v), ERROR_KEY_DELETED);
  DWORD cb = 0;
  EXPECT_EQ(RegQueryValueEx(a, "IP Address", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
  HKEY again = nullptr;
  // The failed write through the old handle must not have brought the key back.
  EXPECT_EQ(RegOpenKey(servers, "A", &again), ERROR_FILE_NOT_FOUND);
  // A handle to a deleted key still has to be closed. That works once; the second close finds the
  // handle unknown.
  EXPECT_EQ(RegCloseKey(a), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(a), ERROR_INVALID_HANDLE);
  RegCloseKey(servers);
}

// HKEY_CLASSES_ROOT shows both hives' Software\Classes, the user's entries first.
TEST(Registry, ClassesRootMergesBothHives) {
  TempHome home;
  const BYTE machine[] = "machine", user[] = "user";
  HKEY k = create(HKEY_CLASSES_ROOT, "VelkoraOrlix.Sondrel.1\\CLSID");  // new classes go to the machine hive
  // A null name means the key's default value, the same one that the empty name reads further
  // down.
  RegSetValueEx(k, nullptr, 0, REG_SZ, machine, sizeof machine);
  RegCloseKey(k);
  HKEY lm = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\Classes\\VelkoraOrlix.Sondrel.1\\CLSID", &lm), ERROR_SUCCESS);
  RegCloseKey(lm);
  // The same class now exists in both hives with different default values, so the read below shows
  // which hive wins.
  k = create(HKEY_CURRENT_USER, "Software\\Classes\\VelkoraOrlix.Sondrel.1\\CLSID");
  RegSetValueEx(k, nullptr, 0, REG_SZ, user, sizeof user);
  RegCloseKey(k);
  RegCloseKey(create(HKEY_CURRENT_USER, "Software\\Classes\\A.User"));
  RegCloseKey(create(HKEY_LOCAL_MACHINE, "Software\\Classes\\B.Machine"));

  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "velkoraorlix.sondrel.1\\clsid", &k), ERROR_SUCCESS);
  char buf[16];
  DWORD cb = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(k, "", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "user");
  RegCloseKey(k);
  std::vector<std::string> names;
  char name[256];
  DWORD cch;
  for (DWORD i = 0; RegEnumKeyEx(HKEY_CLASSES_ROOT, i, name, &(cch = sizeof name), nullptr, nullptr, nullptr,
                                 nullptr) == ERROR_SUCCESS;
       ++i)
    names.emplace_back(name);
  // The class present in both hives is listed once, and the names are sorted across the hives
  // rather than one hive after the other.
  EXPECT_EQ(names, (std::vector<std::string>{"A.User", "B.Machine", "VelkoraOrlix.Sondrel.1"}));
}

// Two processes writing one hive at once lose no write.
TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  TempHome home;
  RegCloseKey(create(HKEY_CURRENT_USER, "Software\\Shared"));
  // Dropped before the fork, so that neither child works through a connection its parent opened.
  orlix::RegistryReset();
  constexpr int kWrites = 150;
  std::vector<pid_t> kids;
  for (int p = 0; p < 2; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Failures are counted and passed on through the exit status, because a failed EXPECT in the
      // child would never reach the parent's results.
      int bad = 0;
      for (int i = 0; i < kWrites; ++i) {
        HKEY k = nullptr;
        // Each child has its own branch, P0 or P1, but both write the same hive file. The 150
        // values are spread over ten keys: v23 goes into K3.
        std::string sub = "Software\\Shared\\P" + std::to_string(p) + "\\K" + std::to_string(i % 10);
        if (RegCreateKey(HKEY_CURRENT_USER, sub.c_str(), &k) != ERROR_SUCCESS) ++bad;
        DWORD v = static_cast<DWORD>(i);
        std::string name = "v" + std::to_string(i);
        if (RegSetValueEx(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) != ERROR_SUCCESS) ++bad;
        RegCloseKey(k);
      }
      // Ends the child here. If it ran on, it would fork again and finally destroy its copy of
      // TempHome, removing the folder the other processes still use.
      _exit(bad == 0 ? 0 : 1);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit status means something only if the child ended by itself, so a child killed by a
    // signal counts as a failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Reads back all 300 values, since a lost write need not have returned an error to the child
  // that made it.
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < kWrites; ++i) {
      HKEY k = nullptr;
      std::string sub = "Software\\Shared\\P" + std::to_string(p) + "\\K" + std::to_string(i % 10);
      ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, sub.c_str(), &k), ERROR_SUCCESS);
      DWORD v = 0, cb = 4;
      std::string name = "v" + std::to_string(i);
      EXPECT_EQ(RegQueryValueEx(k, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb), ERROR_SUCCESS);
      EXPECT_EQ(v, static_cast<DWORD>(i));
      RegCloseKey(k);
    }
}

// A file that is not a hive is reported and left exactly as it was.
TEST(Registry, DamagedHiveIsReportedAndNeverOverwritten) {
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      {"garbage", std::string(5000, 'g')},
      {"foreign database", ""},  // filled below with another program's SQLite file
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    std::filesystem::create_directories(home.path() + "/config");
    const std::string hive = home.path() + "/config/hkcu.db";
    // Empty content marks the case whose file is made by the sqlite3 command, which must be
    // installed; without it the assertion ends the test.
    if (c.content.empty()) {
      ASSERT_EQ(std::system(("sqlite3 '" + hive + "' 'CREATE TABLE t(x); INSERT INTO t VALUES(1);'").c_str()), 0);
    } else {
      std::ofstream(hive, std::ios::binary) << c.content;
    }
    std::ifstream before(hive, std::ios::binary);
    // The whole file is kept, so the comparison after the failed call would show even one changed
    // byte.
    const std::string original((std::istreambuf_iterator<char>(before)), {});
    HKEY k = nullptr;
    const LONG rc = RegCreateKey(HKEY_CURRENT_USER, "Software\\X", &k);
    // Either code is accepted; what counts is that the call fails and says the hive is bad.
    EXPECT_TRUE(rc == ERROR_BADDB || rc == ERROR_REGISTRY_CORRUPT) << rc;
    // The error text has to name the file, so that the user can tell which hive is damaged.
    EXPECT_NE(orlix::RegistryErrorText().find(hive), std::string::npos) << orlix::RegistryErrorText();
    std::ifstream after(hive, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), original);
    // The other hive still works.
    EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "Software\\X", &k), ERROR_SUCCESS);
    RegCloseKey(k);
  }
}

TEST(Registry, HiveFilesArePrivate) {
  TempHome home;
  RegCloseKey(create(HKEY_CURRENT_USER, "Software"));
  struct stat st{};
  ASSERT_EQ(stat(orlix::RegistryHivePath(HKEY_CURRENT_USER).c_str(), &st), 0);
  // The mask 077 covers the rights of group and others; what the owner may do is not checked.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(Profile, StringsNumbersAndBinary) {
  TempHome home;
  // The two names lead to the key Software\Velkora\Orlix of the current user, which is opened
  // directly further down.
  orlix::RegistryProfile profile("Velkora", "Orlix");
  EXPECT_EQ(profile.GetString("Settings", "Password"), "");
  // A missing value gives the caller's default, and asking for it is not an error.
  EXPECT_EQ(profile.GetInt("Settings", "Polling Interval", 60), 60u);
  EXPECT_TRUE(profile.WriteInt("Settings", "Polling Interval", 3600));
  EXPECT_EQ(profile.GetInt("Settings", "Polling Interval", 60), 3600u);
  EXPECT_TRUE(profile.WriteString("Settings", "Name", "text"));
  EXPECT_EQ(profile.GetString("Settings", "name"), "text");
  EXPECT_EQ(profile.GetInt("Settings", "Name", 7), 7u);  // wrong type reads as the default
  // A string reads up to its first zero byte; the raw call returns all of it.
  const char raw[6] = {'a', 'b', 0, 'c', 0, 0};
  EXPECT_EQ(profile.SetValue("Settings", "Raw", REG_SZ, raw, 6), ERROR_SUCCESS);
  EXPECT_EQ(profile.GetString("Settings", "Raw"), "ab");
  DWORD type = 0;
  std::string all;
  EXPECT_EQ(profile.QueryValue("Settings", "Raw", &type, &all), ERROR_SUCCESS);
  EXPECT_EQ(all, std::string(raw, 6));
  const BYTE bin[] = {0, 1, 2, 0};
  EXPECT_TRUE(profile.WriteBinary("Configured Servers\\A", "Snmp Community", bin, 4));
  std::vector<BYTE> back;
  EXPECT_TRUE(profile.GetBinary("Configured Servers\\A", "Snmp Community", back));
  // The zero bytes at both ends must survive, as binary data is kept by its length.
  EXPECT_EQ(back, std::vector<BYTE>(bin, bin + 4));
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Velkora\\Orlix\\Configured Servers\\A", &k), ERROR_SUCCESS);
  RegCloseKey(k);
  // A null text deletes the value, so the next read gives the default instead of an empty string.
  EXPECT_TRUE(profile.WriteString("Settings", "Name", nullptr));
  EXPECT_EQ(profile.GetString("Settings", "Name", "gone"), "gone");
  // A null name deletes the whole section with its subkeys, where RegDeleteKey refuses a key that
  // has any. The value under A is therefore gone too.
  EXPECT_TRUE(profile.WriteString("Configured Servers", nullptr, nullptr));
  EXPECT_FALSE(profile.GetBinary("Configured Servers\\A", "Snmp Community", back));
}

TEST(RegFile, ExportThenImportGivesTheSameHive) {
  // Declared outside the block because the first home is removed at its end; the import then
  // starts from an empty registry.
  std::string exported;
  {
    TempHome home;
    orlix::RegistryProfile profile("Velkora", "Orlix");
    std::string password(128, '\0');
    password.replace(0, 32, bytes(32, 9));
    profile.SetValue("Settings", "Password", REG_SZ, password.data(), 128);
    profile.WriteInt("Settings", "Polling Interval", 60);
    profile.WriteString("Settings", "Quote", "say \"hi\" \\ back");
    // Three bytes without a terminating zero. Written as a plain quoted text, the value could come
    // back one byte longer, so the export has to keep the difference.
    profile.SetValue("Settings", "Unterminated", REG_SZ, "abc", 3);
    profile.WriteString("Configured Servers\\Mail Server", "IP Address", "10.0.0.5");
    const std::string blob = bytes(4200, 5);
    profile.WriteBinary("Configured Servers\\Mail Server", "Snmp Community", reinterpret_cast<const BYTE*>(blob.data()),
                        4200);
    profile.SetValue("TrapModules", "", REG_SZ, "default", 8);
    // A DWORD of only two bytes, which the usual eight-digit form could not give back at its true
    // length.
    profile.SetValue("TrapModules", "Short", REG_DWORD, "\1\2", 2);
    // A key without values has to appear in the export too, or the import would lose it.
    RegCloseKey(create(HKEY_CURRENT_USER, "Software\\Empty Key"));
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(orlix::ExportRegFile(HKEY_CURRENT_USER, "", out, &error)) << error;
    exported = out.str();
  }
  // 60 is 0x3c, written with eight digits.
  EXPECT_NE(exported.find("\"Polling Interval\"=dword:0000003c"), std::string::npos) << exported;
  // Quotes and backslashes inside a text each get a backslash in front, which the import has to
  // take off again.
  EXPECT_NE(exported.find("\"Quote\"=\"say \\\"hi\\\" \\\\ back\""), std::string::npos);
  TempHome fresh;
  std::istringstream in(exported);
  std::string error;
  ASSERT_TRUE(orlix::ImportRegFile(in, &error)) << error;
  std::ostringstream again;
  ASSERT_TRUE(orlix::ExportRegFile(HKEY_CURRENT_USER, "", again, &error)) << error;
  // Comparing the two exports checks everything the text can express at once; the length of the
  // password is then checked through the profile as well.
  EXPECT_EQ(again.str(), exported);
  DWORD type = 0;
  std::string pw;
  orlix::RegistryProfile profile("Velkora", "Orlix");
  ASSERT_EQ(profile.QueryValue("Settings", "Password", &type, &pw), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(pw.size(), 128u);
}

// A bad line anywhere means nothing of the file is applied.
TEST(RegFile, BadInputChangesNothing) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\A]\n\"x\"=dword:1\n\"y\"=dword:123456789\n", "line 4"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\A]\n\"x\"=hex:01,zz\n", "line 3"},
      {"REGEDIT4\n[HKEY_NOWHERE\\A]\n", "line 2"},
      {"REGEDIT4\n\"x\"=\"y\"\n", "line 2"},
      {"[HKEY_CURRENT_USER\\A]\n", "line 1"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\A]\n\"x=\"y\"\n", "line 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new home for each case, so that a key wrongly made by one text is not blamed on the next.
    TempHome home;
    std::istringstream in(c.text);
    std::string error;
    EXPECT_FALSE(orlix::ImportRegFile(in, &error));
    EXPECT_NE(error.find(c.line), std::string::npos) << error;
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\A", &k), ERROR_FILE_NOT_FOUND);
  }
}

TEST(RegFile, DeletionsAndContinuedLines) {
  TempHome home;
  // Entries take effect in file order: "drop" is set and then removed when its section is named
  // again, and the key C is made and then deleted. The backslash at the end of a line joins the
  // next to it, and HKCU stands for HKEY_CURRENT_USER.
  std::istringstream in(
      "Windows Registry Editor Version 5.00\n\n"
      "[HKCU\\Software\\A\\B]\n\"keep\"=\"1\"\n\"drop\"=\"2\"\n"
      "\"bin\"=hex:00,01,\\\n  02,03\n"
      "[HKCU\\Software\\A\\B]\n\"drop\"=-\n"
      "[HKCU\\Software\\C]\n[-HKCU\\Software\\C]\n");
  std::string error;
  ASSERT_TRUE(orlix::ImportRegFile(in, &error)) << error;
  // With an empty first name the profile key lies directly under Software, here Software\A, so
  // section B is the key just imported.
  orlix::RegistryProfile p("", "A");
  EXPECT_EQ(p.GetString("B", "keep"), "1");
  EXPECT_EQ(p.GetString("B", "drop", "none"), "none");
  std::vector<BYTE> bin;
  EXPECT_TRUE(p.GetBinary("B", "bin", bin));
  // Two bytes from the first line and two from the continued one make a single value, without the
  // line break or the indent.
  EXPECT_EQ(bin, (std::vector<BYTE>{0, 1, 2, 3}));
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\C", &k), ERROR_FILE_NOT_FOUND);
}
