/*
 * Checks a class that opens, reads, writes and lists registry keys by working on the other side
 * with the plain Reg calls: data set raw is read through the class, and data written by the class
 * is fetched raw. A mistake shared by the class's own reads and writes therefore cannot hide. Each
 * test makes its TempHome before touching a key, and handles obtained from the class go back
 * through CloseKey.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "home.h"
#include "regaccess/reg_access.h"

namespace {

constexpr const char* kPath = "Software\\Velkora\\Orlix\\TrapTargetModules\\Sound";

// Uses EXPECT because ASSERT returns without a value and so compiles only in void functions. The
// caller closes the handle.
HKEY createRaw(const char* path) {
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path, &k), ERROR_SUCCESS);
  return k;
}

// A failed ASSERT leaves only this helper; the calling test goes on and fails at its next check.
void setRaw(HKEY k, const char* name, DWORD type, const std::string& data) {
  ASSERT_EQ(RegSetValueExA(k, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
}

// Asks twice, first with no buffer for the size and then for the bytes. Nothing is trimmed or
// added, so a stored terminating zero shows up in the result.
std::string getRaw(HKEY k, const char* name, DWORD* type) {
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(k, name, nullptr, type, nullptr, &size), ERROR_SUCCESS);
  std::string data(size, '\0');
  EXPECT_EQ(RegQueryValueExA(k, name, nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size), ERROR_SUCCESS);
  return data;
}

std::vector<std::string> names(const CStringList& list) {
  std::vector<std::string> out;
  // GetNext returns the entry at p and moves p on; p is null after the last entry, which ends the
  // loop.
  for (POSITION p = list.GetHeadPosition(); p;) out.push_back(list.GetNext(p).str());
  return out;
}

// Opens rather than creates, so that asking does not bring the key into being.
bool keyExists(const char* path) {
  HKEY k = nullptr;
  if (RegOpenKeyA(HKEY_CURRENT_USER, path, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

}  // namespace

// Texts: written with one zero byte, read up to the first zero or the data's
// end, at most 255 bytes of data; a failed read leaves the out text alone.
TEST(RegistryAccess, TextsReadBackWithinTheirRoom) {
  TempHome home;
  CRegistryAccess reg;
  HKEY k = reg.CreateKey(kPath, HKEY_CURRENT_USER);
  ASSERT_NE(k, nullptr);

  ASSERT_TRUE(reg.WriteString(k, "Empty", ""));
  DWORD type = 0;
  // The empty text is stored as one zero byte, not as a value without data.
  EXPECT_EQ(getRaw(k, "Empty", &type), std::string(1, '\0'));
  EXPECT_EQ(type, REG_SZ);
  ASSERT_TRUE(reg.WriteString(k, "Filename", "/tmp/a b.wav"));
  EXPECT_EQ(getRaw(k, "Filename", &type), std::string("/tmp/a b.wav") + '\0');

  // The limit counts bytes of data, the zero included. 254 characters and a zero make 255 bytes
  // and are read; 255 characters and a zero make 256 and fail; 255 characters without a zero just
  // fit.
  struct Case {
    const char* label;
    DWORD type;
    std::string stored;
    bool reads;
    std::string text;
  } cases[] = {
      {"written empty", REG_SZ, std::string(1, '\0'), true, ""},
      {"no terminating zero", REG_SZ, "/snd/alert.wav", true, "/snd/alert.wav"},
      {"no data at all", REG_SZ, "", true, ""},
      {"zero inside", REG_SZ, std::string("ab\0cd", 5), true, "ab"},
      {"type not examined", REG_BINARY, "xyz", true, "xyz"},
      {"Latin-1 bytes", REG_SZ, "\xe9t\xe9\xff" + std::string(1, '\0'), true, "\xe9t\xe9\xff"},
      {"254 characters and zero", REG_SZ, std::string(254, 'n') + '\0', true, std::string(254, 'n')},
      {"255 bytes, no zero", REG_SZ, std::string(255, 'n'), true, std::string(255, 'n')},
      {"255 characters and zero", REG_SZ, std::string(255, 'n') + '\0', false, ""},
      {"far too long", REG_SZ, std::string(4000, 'n'), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    setRaw(k, "Value", c.type, c.stored);
    // Filled before each read, so a failing read that cleared or partly wrote the text would be
    // noticed.
    CString out = "previous";
    EXPECT_EQ(reg.ReadString(k, "Value", &out), c.reads ? TRUE : FALSE);
    EXPECT_EQ(out.str(), c.reads ? c.text : std::string("previous"));
  }
  CString out = "previous";
  EXPECT_FALSE(reg.ReadString(k, "Missing", &out));
  EXPECT_EQ(out, "previous");
  EXPECT_FALSE(reg.ReadString(nullptr, "Value", &out));
  EXPECT_EQ(out, "previous");
  EXPECT_TRUE(reg.CloseKey(k));
}

// Numbers: up to 4 bytes of any type, little-endian, zero-filled above the bytes read.
TEST(RegistryAccess, NumbersOfOneToFourBytes) {
  TempHome home;
  CRegistryAccess reg;
  HKEY k = reg.CreateKey(kPath, HKEY_CURRENT_USER);
  ASSERT_NE(k, nullptr);
  ASSERT_TRUE(reg.WriteDWORD(k, "WavTimePeriod", 0x0A0B0C0D));
  DWORD type = 0;
  // The lowest byte comes first, so 0x0A0B0C0D is stored as 0D 0C 0B 0A.
  EXPECT_EQ(getRaw(k, "WavTimePeriod", &type), std::string("\x0D\x0C\x0B\x0A", 4));
  EXPECT_EQ(type, REG_DWORD);

  // The stored type plays no part, only the length. The bytes 34 12 give 0x1234, and the three
  // bytes of "abc" give 0x636261 with a zero on top; five bytes fail.
  struct Case {
    const char* label;
    DWORD type;
    std::string stored;
    bool reads;
    DWORD value;
  } cases[] = {
      {"dword", REG_DWORD, std::string("\x19\0\0\0", 4), true, 25},
      {"one byte", REG_BINARY, "\x07", true, 7},
      {"two bytes", REG_SZ, "\x34\x12", true, 0x1234},
      {"three bytes", 0x77, "\x01\x02\x03", true, 0x030201},
      {"four bytes of text", REG_SZ, "abc", true, 0x636261},
      {"five bytes", REG_DWORD, "\x01\x02\x03\x04\x05", false, 0},
      {"a long text", REG_SZ, "/usr/share/sounds/alert.wav", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    setRaw(k, "Number", c.type, c.stored);
    // All bits are set beforehand, so a read that left the upper bytes alone would show: the
    // single byte 07 must give 7, not 0xFFFFFF07.
    DWORD out = 0xFFFFFFFF, outLong = 0xFFFFFFFF;
    EXPECT_EQ(reg.ReadDWORD(k, "Number", &out), c.reads ? TRUE : FALSE);
    EXPECT_EQ(reg.ReadLong(k, "Number", &outLong), c.reads ? TRUE : FALSE);
    EXPECT_EQ(out, c.reads ? c.value : 0xFFFFFFFF);
    EXPECT_EQ(outLong, out);
  }
  DWORD out = 42;
  EXPECT_FALSE(reg.ReadDWORD(k, "Missing", &out));
  EXPECT_EQ(out, 42u);
  EXPECT_FALSE(reg.WriteDWORD(nullptr, "X", 1));
  EXPECT_FALSE(reg.WriteString(nullptr, "X", "y"));
  reg.CloseKey(k);
}

TEST(RegistryAccess, OpenNeverCreatesCreateDoes) {
  TempHome home;
  CRegistryAccess reg;
  EXPECT_EQ(reg.OpenKey(kPath, HKEY_CURRENT_USER), nullptr);
  EXPECT_FALSE(keyExists(kPath));
  // The failed open must not leave the parent keys behind either.
  EXPECT_FALSE(keyExists("Software\\Velkora"));

  HKEY created = reg.CreateKey(kPath, HKEY_CURRENT_USER);
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(keyExists(kPath));
  ASSERT_TRUE(reg.WriteString(created, "Filename", "x.wav"));
  EXPECT_TRUE(reg.CloseKey(created));

  // Opened again by either call, the same key with its values.
  for (HKEY k : {reg.OpenKey(kPath, HKEY_CURRENT_USER), reg.CreateKey(kPath, HKEY_CURRENT_USER)}) {
    ASSERT_NE(k, nullptr);
    CString name;
    EXPECT_TRUE(reg.ReadString(k, "Filename", &name));
    EXPECT_EQ(name, "x.wav");
    EXPECT_TRUE(reg.CloseKey(k));
  }
  EXPECT_FALSE(reg.CloseKey(nullptr));
}

// Enumerations append to what the list holds, in index order; a name longer
// than 254 characters is passed over.
TEST(RegistryAccess, Enumerations) {
  TempHome home;
  CRegistryAccess reg;
  CStringList list;
  list.AddTail("kept");
  // A missing key gives -1 and an existing key without entries gives 0; neither touches the entry
  // already in the list.
  EXPECT_EQ(reg.EnumKeys(HKEY_CURRENT_USER, kPath, &list), -1);
  EXPECT_FALSE(keyExists(kPath));

  HKEY k = createRaw(kPath);
  EXPECT_EQ(reg.EnumKeys(HKEY_CURRENT_USER, kPath, &list), 0);
  // Values are listed from the open handle. The text argument makes no difference to the result,
  // whether it is "unused" here or empty further down.
  EXPECT_EQ(reg.EnumValues(k, "unused", &list), 0);
  EXPECT_EQ(names(list), std::vector<std::string>{"kept"});

  const std::string longName(255, 'L');
  // Made out of order and with the 255-character name before the last one, to show that this name
  // is skipped without ending the listing. The 254-character name is the longest still returned.
  for (const std::string& sub : {std::string("Beta"), std::string("alpha"), longName, std::string(254, 'M')})
    RegCloseKey(createRaw((std::string(kPath) + "\\" + sub).c_str()));
  // The count covers only the names added by this call, not "kept", which was there before.
  EXPECT_EQ(reg.EnumKeys(HKEY_CURRENT_USER, kPath, &list), 3);
  EXPECT_EQ(names(list), (std::vector<std::string>{"kept", "alpha", "Beta", std::string(254, 'M')}));

  CStringList values;
  setRaw(k, "Filename", REG_SZ, "a");
  setRaw(k, "WavTimePeriod", REG_DWORD, std::string(4, '\0'));
  setRaw(k, longName.c_str(), REG_SZ, "b");
  // Only names are listed, so 600 bytes of data must not keep this value out.
  setRaw(k, "Last", REG_BINARY, std::string(600, 'x'));
  EXPECT_EQ(reg.EnumValues(k, "", &values), 3);
  EXPECT_EQ(names(values), (std::vector<std::string>{"Filename", "WavTimePeriod", "Last"}));
  // The key stays open after listing its values.
  DWORD n = 0;
  EXPECT_TRUE(reg.ReadDWORD(k, "WavTimePeriod", &n));
  EXPECT_TRUE(reg.CloseKey(k));
}
