// The DDE class library: its objects alone, and one server per process on a private bus.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dde_testkit.h"
#include "ddelib/dde.h"

namespace {

// Reports its own deletion through a flag that outlives it, so a test can look at the result after
// the object is gone. It has to come from new, because the last Release deletes it.
struct Tracked : CDDECountedObject {
  explicit Tracked(bool* gone) : gone_(gone) {}
  ~Tracked() override { *gone_ = true; }
  bool* gone_;
};

TEST(DdeObjects, ReleaseFromOneDeletesAndReturnsZero) {
  bool gone = false;
  auto* o = new Tracked(&gone);
  // The count starts at 0, not 1: the first AddRef returns 1, so a new object belongs to nobody
  // until someone adds a reference.
  EXPECT_EQ(o->AddRef(), 1);
  EXPECT_EQ(o->AddRef(), 2);
  EXPECT_EQ(o->Release(), 1);
  EXPECT_FALSE(gone);
  // From here on o points to freed memory. Only gone may be read, and it is a local of the test.
  EXPECT_EQ(o->Release(), 0);
  EXPECT_TRUE(gone);
}

TEST(DdeObjects, TopicsHoldItemsOnceAndTheLastTopicNotifies) {
  CDDETopic a, b;
  a.SetName("A");
  b.SetName("B");
  CDDEStringItem item;
  item.SetName("Orlix_last");
  EXPECT_TRUE(a.AddItem(&item));
  // Adding an item the topic already holds still reports success, but the list stays at one entry.
  EXPECT_TRUE(a.AddItem(&item));
  EXPECT_EQ(a.m_items.GetCount(), 1);
  EXPECT_EQ(item.m_pTopic, &a);
  // Membership and the back pointer are separate: the item now sits in both lists, while m_pTopic
  // holds one topic, the last that took it in.
  b.AddItem(&item);
  EXPECT_EQ(item.m_pTopic, &b);
  // a still holds the item, so this add changes nothing and m_pTopic stays at b. Repeating an add
  // is no way to make the earlier topic the notified one again.
  a.AddItem(&item);
  EXPECT_EQ(item.m_pTopic, &b);
  EXPECT_EQ(a.m_items.GetCount(), 1);
  CDDEStringItem loose;
  loose.NotifyChange();  // no topic: nothing happens
  loose.SetData("x");
  EXPECT_EQ(loose.GetData(), CString("x"));
}

TEST(DdeObjects, FindItemIgnoresCaseAndFindsTheFirstAdded) {
  CDDETopic t;
  CDDEStringItem first, second, other;
  first.SetName("Orlix_last");
  second.SetName("ORLIX_LAST");
  // 0xC4 and 0xE4 are the capital and small A umlaut in Latin-1, so the lookup below passes only
  // if folding goes beyond ASCII.
  other.SetName("\xC4nderung");
  t.AddItem(&first);
  t.AddItem(&second);
  t.AddItem(&other);
  // second differs from first only in case, so each of these spellings fits both names and the
  // item added earlier must win.
  for (const char* name : {"orlix_last", "ORLIX_last", "Orlix_Last"}) EXPECT_EQ(t.FindItem(name), &first) << name;
  EXPECT_EQ(t.FindItem("\xE4nderung"), &other);
  // A prefix of a name is not a match; the whole name has to agree.
  EXPECT_EQ(t.FindItem("Orlix"), nullptr);
  void* data = nullptr;
  DWORD size = 0;
  // An unknown item name makes request, poke and advise query all return FALSE. Execute names no
  // item, and a plain CDDETopic refuses it.
  EXPECT_FALSE(t.Request(CF_TEXT, "missing", &data, &size));
  EXPECT_FALSE(t.Poke(CF_TEXT, "missing", data, 0));
  EXPECT_FALSE(t.CanAdvise(CF_TEXT, "missing"));
  EXPECT_FALSE(t.Execute(nullptr, 0));
}

TEST(DdeObjects, StringItemAnswersAnyFormatButAdvisesOnlyText) {
  CDDEStringItem item;
  void* data = nullptr;
  DWORD size = 0;
  // An item that was never set answers with an empty string, and the size counts the terminating
  // zero: 1, not 0.
  ASSERT_TRUE(item.Request(CF_TEXT, &data, &size));
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(static_cast<char*>(data)[0], '\0');
  item.SetData("The data ");
  // The text has 9 characters and the zero makes 10. A bitmap format and a registered one get the
  // same bytes, so the format does not decide the answer to a request.
  for (UINT fmt : {CF_TEXT, CF_BITMAP, 0xC123u}) {
    ASSERT_TRUE(item.Request(fmt, &data, &size));
    EXPECT_EQ(size, 10u);
    EXPECT_STREQ(static_cast<char*>(data), "The data ");
  }
  EXPECT_TRUE(item.CanAdvise(CF_TEXT));
  EXPECT_FALSE(item.CanAdvise(CF_OEMTEXT));
  // The base item refuses even CF_TEXT, so advising on text is something the string item adds.
  EXPECT_FALSE(CDDEItem().CanAdvise(CF_TEXT));
  // Poked bytes without a terminating zero are taken as given; with one, up to it.
  char raw[] = {'a', 'b', '\xE9', 'c'};
  // raw holds four bytes but the length says 3, so the final 'c' must not show up in the text. The
  // bitmap format does not stop the poke either.
  EXPECT_TRUE(item.Poke(CF_BITMAP, raw, 3));
  EXPECT_EQ(item.GetData(), CString("ab\xE9"));
  char zero[] = {'x', '\0', 'y'};
  EXPECT_TRUE(item.Poke(CF_TEXT, zero, 3));
  EXPECT_EQ(item.GetData(), CString("x"));
}

TEST(DdeObjects, FormatNames) {
  EXPECT_EQ(DDEFormatName(CF_TEXT), CString("TEXT"));
  EXPECT_EQ(DDEFormatName(12), CString("WAVE"));
  EXPECT_EQ(DDEFormatName(7), CString("OEMTEXT"));
  // A number without a name gives an empty string, so callers can print the result as it is.
  EXPECT_EQ(DDEFormatName(13), CString(""));
  // Registered formats get their number at run time. Those numbers fit 16 bits, so the cast to
  // WORD below loses nothing.
  UINT f = RegisterClipboardFormatA("Rich Text Format");
  EXPECT_EQ(DDEFormatName(static_cast<WORD>(f)), CString("Rich Text Format"));
}

// A server that records its status texts and the requests its items get.
class TestServer : public CDDEServer {
 public:
  // Start is expected to call this; the test never does so itself. The topic and the item are
  // members of the server, so the pointers handed over here stay valid as long as it does.
  BOOL OnStart() override {
    m_alerts.SetName("Orlix_alerts");
    AddTopic(&m_alerts);
    m_last.SetName("Orlix_last");
    m_alerts.AddItem(&m_last);
    m_last.SetData("The data ");
    return TRUE;
  }
  // Counts and then lets the base class answer, so replies are unchanged. The count also rises
  // when data is fetched for an advise loop, which is how the poke case below notices a posted
  // advise.
  BOOL Request(UINT wFmt, const char* pszTopic, const char* pszItem, void** ppData, DWORD* pdwSize) override {
    ++m_requests;
    return CDDEServer::Request(wFmt, pszTopic, pszItem, ppData, pdwSize);
  }
  void ReportStatus(const char* fmt, ...) override {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    m_status.push_back(buf);
  }
  // Said wants the whole status line. SaidLike takes a part of one, for texts whose remainder the
  // test does not fix, such as an error number.
  bool Said(const std::string& s) const { return std::find(m_status.begin(), m_status.end(), s) != m_status.end(); }
  bool SaidLike(const std::string& part) const {
    for (auto& line : m_status)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  CDDETopic m_alerts;
  CDDEStringItem m_last;
  int m_requests = 0;
  std::vector<std::string> m_status;
};

// Sends a request and returns the answer as a byte array of exactly the reported size, terminating
// zero included. A refused request must leave pointer and size at null and 0 and gives an empty
// array; ok tells that apart from an empty answer.
QByteArray RequestText(CDDEConv* conv, const char* item, bool* ok = nullptr) {
  void* data = nullptr;
  DWORD size = 0;
  BOOL r = conv->Request(item, &data, &size);
  if (ok) *ok = r;
  if (!r) {
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    return {};
  }
  QByteArray b(static_cast<char*>(data), static_cast<qsizetype>(size));
  // The caller owns the buffer of a successful conversation request. It is a BYTE array from
  // new[], so it must be cast back before delete[]; b already holds its own copy.
  delete[] static_cast<BYTE*>(data);
  return b;
}

// One server per process, so every server case runs on this one.
TEST(DdeServer, ServesSystemTopicConnectsPokesAndConversations) {
  // Comes before the server because its constructor sets the bus address that Start needs. Being
  // declared first, it is also destroyed last.
  ddetest::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  TestServer server;
  DWORD inst = 0;
  ASSERT_TRUE(server.Start("TestSvc", 0, &inst));
  EXPECT_EQ(inst, server.m_dwInstance);
  // Another name does not help: while the first server runs, a second one in the process cannot
  // start.
  TestServer second;
  EXPECT_FALSE(second.Start("Other"));

  {
    SCOPED_TRACE("topic and item order");
    // The two topics are System and the Orlix_alerts topic added in OnStart.
    EXPECT_EQ(server.m_topics.GetCount(), 2);
    QStringList sysItems;
    for (POSITION p = server.m_systemTopic.m_items.GetHeadPosition(); p;)
      sysItems << QString::fromLatin1(static_cast<const char*>(server.m_systemTopic.m_items.GetNextItem(p)->m_strName));
    EXPECT_EQ(sysItems, (QStringList{"TopicItemList", "Formats", "Topics", "SysItems"}));
  }

  // A conversation of the server's instance with itself.
  auto* conv = new CDDEConv(&server);
  // This reference belongs to the test and keeps conv usable after server.Stop(), until the
  // Release at the end.
  conv->AddRef();
  ASSERT_TRUE(conv->ConnectTo("testsvc", "system"));
  EXPECT_TRUE(server.SaidLike("Connect to "));
  {
    SCOPED_TRACE("System answers");
    // The size is given because the zero belongs to the answer: 6 for System, 1 tab, 12 for
    // Orlix_alerts and 1 zero make 20.
    EXPECT_EQ(RequestText(conv, "Topics"), QByteArray("System\tOrlix_alerts\0", 20));
    EXPECT_EQ(RequestText(conv, "SysItems"), QByteArray("TopicItemList\tFormats\tTopics\tSysItems\0", 38));
    EXPECT_EQ(RequestText(conv, "TopicItemList"), QByteArray("TopicItemList\tFormats\tTopics\tSysItems\0", 38));
    EXPECT_EQ(RequestText(conv, "Formats"), QByteArray("TEXT\0", 5));
    EXPECT_TRUE(server.Said("System topic request: Topics"));
    // Starts as true so that the false checked below can only come from the failed request.
    bool ok = true;
    RequestText(conv, "NoSuchItem", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(server.SaidLike("|NoSuchItem failed"));
  }
  auto* alerts = new CDDEConv(&server);
  alerts->AddRef();
  ASSERT_TRUE(alerts->ConnectTo("TestSvc", "ORLIX_ALERTS"));
  {
    SCOPED_TRACE("a topic's own lists");
    EXPECT_EQ(RequestText(alerts, "TopicItemList"), QByteArray("TopicItemList\tFormats\tOrlix_last\0", 33));
    EXPECT_EQ(RequestText(alerts, "Formats"), QByteArray("TEXT\0", 5));
    EXPECT_EQ(RequestText(alerts, "orlix_LAST"), QByteArray("The data \0", 10));
  }
  {
    SCOPED_TRACE("poke to oneself is acknowledged without an advise post");
    // The advise loop must exist before the pokes; without it, an unchanged request count would
    // prove nothing.
    ASSERT_TRUE(alerts->Advise("Orlix_last"));
    EXPECT_FALSE(alerts->Advise("TopicItemListX"));
    const int before = server.m_requests;
    char text[] = "poked";
    EXPECT_TRUE(alerts->Poke(CF_TEXT, "Orlix_last", text, sizeof text));
    EXPECT_EQ(server.m_last.GetData(), CString("poked"));
    EXPECT_EQ(server.m_requests, before);
    // The same poke from another process posts the advise: the loop's data is asked for.
    ddetest::Peer poker({"--client", "TestSvc", "Orlix_alerts", "--poke", "Orlix_last=remote", "--repeat-ms", "5000"});
    // This peer pokes once at the start and then only every 5000 ms, so a later poke hardly gets
    // in the way of the checks.
    ASSERT_TRUE(poker.ready());
    ASSERT_TRUE(poker.WaitForLine("POKED"));
    EXPECT_TRUE(ddetest::SpinUntil([&] { return server.m_requests > before; }));
    EXPECT_EQ(server.m_last.GetData(), CString("remote"));
    EXPECT_TRUE(server.SaidLike("|Orlix_last failed"));  // base conversation takes none
  }
  {
    SCOPED_TRACE("execute on a topic without commands");
    EXPECT_FALSE(alerts->Execute(""));
    EXPECT_TRUE(server.Said("Exec"));
    EXPECT_TRUE(server.Said("Exec failed"));
  }
  {
    SCOPED_TRACE("refused and missing partners");
    auto* none = new CDDEConv(&server);
    none->AddRef();
    EXPECT_FALSE(none->ConnectTo("TestSvc", "NoTopic"));
    EXPECT_FALSE(none->ConnectTo("NobodyOffersThis", "System"));
    EXPECT_TRUE(server.SaidLike("Failed to connect to NobodyOffersThis|System. Error "));
    EXPECT_FALSE(none->Disconnect());
    EXPECT_FALSE(none->Execute("x"));
    // none never got a conversation, so the test's reference is the only one and Release returns
    // 0.
    EXPECT_EQ(none->Release(), 0);
  }
  {
    SCOPED_TRACE("wildcard connect from another process");
    // A listing peer exits without writing its ready file, so waiting for that file is switched
    // off and the test waits for the process to end.
    ddetest::Peer lister({"--list"}, false);
    ASSERT_TRUE(lister.WaitFinished(10000));
    QList<QByteArray> lines = lister.Lines();

    // Handles keep the spelling a name was first made with; names compare without case.
    QList<QByteArray> lower;
    for (auto& l : lines) lower << l.toLower();
    EXPECT_EQ(lower, (QList<QByteArray>{"pair testsvc|system", "pair testsvc|orlix_alerts"}));
    EXPECT_TRUE(server.Said("Wild connect to <null>"));
  }
  {
    SCOPED_TRACE("disconnect twice");
    const int held = server.m_convs.GetCount();

    EXPECT_TRUE(alerts->Disconnect());
    EXPECT_FALSE(alerts->Disconnect());
    EXPECT_LT(server.m_convs.GetCount(), held);
    // Disconnect made the server give up its hold on the conversation, so the test's Release is
    // the last one.
    EXPECT_EQ(alerts->Release(), 0);
  }
  server.Stop();
  // Stop also clears out conv, which is still connected; that is why its Release on the next line
  // reaches 0.
  EXPECT_EQ(server.m_convs.GetCount(), 0);
  EXPECT_EQ(conv->Release(), 0);
  EXPECT_FALSE(server.Start("TestSvc"));  // never again in this process
}

}  // namespace

int main(int argc, char** argv) {
  // Has to exist before the tests run, since their waits and child processes depend on Qt's event
  // loop.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
