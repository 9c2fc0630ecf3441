// CString, CTime and the collections: byte-exact text, C-locale formatting.
#include <gtest/gtest.h>

#include <QString>
#include <clocale>

#include "framework/collections.h"
#include "framework/string.h"
#include "framework/time.h"

// A negative count gives an empty string, a count past the end gives what is there, and a negative
// start for Mid counts as 0, so Mid(-3, 2) is "ab".
TEST(CStringTest, SlicesClampOutOfRangeArguments) {
  const CString s("abcdef");
  struct Case {
    CString got;
    const char* want;
  } cases[] = {
      {s.Left(2), "ab"},  {s.Left(-1), ""},     {s.Left(99), "abcdef"}, {s.Right(2), "ef"},
      {s.Right(99), "abcdef"}, {s.Mid(4), "ef"}, {s.Mid(-3, 2), "ab"},  {s.Mid(9), ""},
      {s.Mid(2, 99), "cdef"},   {s.Mid(2, -1), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(CStringTest, FindTrimAndReplace) {
  CString s("  a.b.c  ");
  EXPECT_EQ(s.Find('.'), 3);
  // The search starts at index 4, but the result still counts from the front of the string: the
  // dots are at 3 and 5.
  EXPECT_EQ(s.Find('.', 4), 5);
  EXPECT_EQ(s.Find("c"), 6);
  EXPECT_EQ(s.Find('x'), -1);
  EXPECT_EQ(s.Find('.', 99), -1);
  EXPECT_EQ(s.ReverseFind('.'), 5);
  s.TrimLeft();
  s.TrimRight();
  EXPECT_EQ(s, "a.b.c");
  // Inserted text is not searched again: two dots become two pairs, and the result is 2, the
  // number of replacements.
  EXPECT_EQ(s.Replace(".", ".."), 2);
  EXPECT_EQ(s, "a..b..c");
  EXPECT_EQ(CString("AbC").CompareNoCase("aBc"), 0);
  EXPECT_NE(CString("AbC").Compare("aBc"), 0);
}

TEST(CStringTest, HighBytesSurviveTheScreenBridge) {
  std::string bytes;
  for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
  CString s(bytes);
  EXPECT_EQ(s.GetLength(), 255);
  EXPECT_EQ(CString::FromQString(s.ToQString()).str(), bytes);
}

TEST(CStringTest, FormatIgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The next setlocale call may overwrite the returned text, so it is copied before the switch.
  std::string saved = old ? old : "C";
  // Both locales write a decimal comma, so formatting that followed the locale would give 3,25 and
  // parsing would stop after the 2.
  bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8");
  CString s;
  s.Format("%.2f|%d|%s", 3.25, -7, "x");
  double parsed = 0;
  int n = orlix::SscanfC("2.5", "%lf", &parsed);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(s, "3.25|-7|x");
  EXPECT_EQ(n, 1);
  EXPECT_DOUBLE_EQ(parsed, 2.5);
  if (!switched) GTEST_LOG_(INFO) << "no other locale installed; checked in the C locale only";
}

TEST(CStringTest, FormatGrowsBeyondItsFirstBuffer) {
  CString big(std::string(1000, 'x'));
  CString s;
  s.Format("[%s]", big.GetString());
  EXPECT_EQ(s.GetLength(), 1002);
}

TEST(CStringTest, BufferAccessKeepsWhatTheCallerWrote) {
  CString s;
  char* p = s.GetBuffer(10);
  // GetBuffer(10) gives room for ten characters and the terminator, hence 11.
  std::snprintf(p, 11, "%s", "hello");
  // With no length given, the length is taken from the terminator, here 5.
  s.ReleaseBuffer();
  EXPECT_EQ(s, "hello");
  EXPECT_EQ(s.GetLength(), 5);
}

TEST(CTimeTest, FormatUsesEnglishNamesInLocalTime) {
  CTime t(1997, 3, 7, 14, 5, 9);
  EXPECT_EQ(t.Format("%d %b %Y  %H:%M:%S"), "07 Mar 1997  14:05:09");
  EXPECT_EQ(t.Format("%A %B %%"), "Friday March %");
  // Days count from Sunday as 1, so Friday is 6.
  EXPECT_EQ(t.GetDayOfWeek(), 6);
  EXPECT_EQ(t.GetHour(), 14);
}

TEST(CollectionsTest, ListKeepsOrderAndPositionsThroughRemoval) {
  CObList list;
  CObject* a = reinterpret_cast<CObject*>(0x10);
  CObject* b = reinterpret_cast<CObject*>(0x20);
  CObject* c = reinterpret_cast<CObject*>(0x30);
  list.AddTail(a);
  POSITION pb = list.AddTail(b);
  list.AddTail(c);
  // Removing the head must leave pb on b, since the list is read and extended through that
  // position below.
  list.RemoveAt(list.Find(a));
  EXPECT_EQ(list.GetAt(pb), b);
  std::vector<CObject*> seen;
  for (POSITION p = list.GetHeadPosition(); p;) seen.push_back(list.GetNext(p));
  EXPECT_EQ(seen, (std::vector<CObject*>{b, c}));
  list.InsertBefore(pb, a);
  EXPECT_EQ(list.GetHead(), a);
  EXPECT_EQ(list.GetCount(), 3);
}

TEST(CollectionsTest, StringMapsLookUpAndIterateEveryEntry) {
  CMapStringToString map(10);
  map.SetAt("1.3.6.1", "one");
  map["1.3.6.2"] = "two";
  CString v;
  EXPECT_TRUE(map.Lookup("1.3.6.2", v));
  EXPECT_EQ(v, "two");
  EXPECT_FALSE(map.Lookup("1.3.6.3", v));
  int n = 0;
  // GetNextAssoc moves p on and leaves it null after the last entry; the order of the entries is
  // not checked.
  for (POSITION p = map.GetStartPosition(); p;) {
    CString k, val;
    map.GetNextAssoc(p, k, val);
    ++n;
  }
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(map.RemoveKey("1.3.6.1"));
  EXPECT_EQ(map.GetCount(), 1);
}
