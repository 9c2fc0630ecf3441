/*
 * Exercises the console's shell in process: the fixture starts the application on two configured
 * servers, and the tests open server windows through the Server Manager view, then send timer
 * messages, commands or shortcut keys. Results are read back from the documents, the menu and
 * accelerator tables, the registry and the recorded help calls. The fixture puts one small model
 * class behind all three server window types, and this wiring has to be in place before
 * InitInstance. Document pointers come from walking the templates and are borrowed, not owned by
 * the tests.
 */
#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "help/help.h"
#include "main_frame.h"
#include "monitor/server_doc.h"
#include "resource.h"
#include "server_manager_doc.h"
#include "server_manager_view.h"
#include "server_properties.h"
#include "shell_fixture.h"

// A server model without a tree: enough for a server window to open and tick.
class CTestModelDoc : public CServerDoc {
  DECLARE_DYNCREATE(CTestModelDoc)

 protected:
  CTestModelDoc() = default;

 public:
  // The path argument is not text here: it carries the address of a CServerProperties record, so
  // it is cast back and must not be read as a string. TRUE lets the window open without any file
  // being read.
  BOOL OnOpenDocument(const char* lpszPathName) override {
    m_pServerProperties = reinterpret_cast<CServerProperties*>(const_cast<char*>(lpszPathName));
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CTestModelDoc, CServerDoc)

namespace {

// Lists a template's documents in the template's own order; a null template gives an empty list.
// The result is a snapshot, so windows opened later don't appear in it.
std::vector<CServerDoc*> Docs(CMultiDocTemplate* tmpl) {
  std::vector<CServerDoc*> docs;
  if (!tmpl) return docs;
  POSITION pos = tmpl->GetFirstDocPosition();
  while (pos) docs.push_back(dynamic_cast<CServerDoc*>(tmpl->GetNextDoc(pos)));
  return docs;
}

bool MenuHas(UINT menuId, UINT command) {
  CMenu menu;
  if (!menu.LoadMenu(menuId)) return false;
  // GetMenuState reports a missing command as UINT(-1). Zero is a valid state, an enabled and
  // unchecked item, so the test has to be against -1.
  return menu.GetMenuState(command, MF_BYCOMMAND) != UINT(-1);
}

UINT AcceleratorFor(UINT table, WORD key) {
  const AcceleratorTable* t = AfxFindAccelerators(table);
  if (!t) return 0;
  // FVIRTKEY matters because a plain character entry can share the number: VK_DELETE is 0x2E,
  // which is also the full stop. A missing table and a missing key both give 0, which the key
  // tests read as "no command".
  for (const Accelerator& a : t->entries)
    if (a.key == key && (a.flags & FVIRTKEY)) return a.cmd;
  return 0;
}

// Presses a key as the main window's shortcut map does; false when no command
// has that key in the active window.
bool PressKey(CFrameWnd* frame, Qt::Key key) {
  for (QAction* action : frame->GetMainWindow()->actions())
    if (action->shortcut() == QKeySequence(key)) {
      // Only the first action with this key is triggered. The true result says that the key was
      // bound, so callers check the command's effect separately.
      action->trigger();
      return true;
    }
  return false;
}

class WindowsTest : public ShellTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, then environment, document classes and server records, because
    // the application made below starts from all of them.
    ShellTest::SetUp();
    setenv("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1", 1);
    // A free port keeps the trap listener away from the standard port and from other programs on
    // the machine.
    setenv("ORLIX_SNMP_TRAP_PORT", std::to_string(FreeUdpPort()).c_str(), 1);
    GetShellWiring().rv3100Doc = RUNTIME_CLASS(CTestModelDoc);
    GetShellWiring().rv5300Doc = RUNTIME_CLASS(CTestModelDoc);
    GetShellWiring().rv6500Doc = RUNTIME_CLASS(CTestModelDoc);
    const DWORD rv3100 = 0, rv6500 = 2;
    // The tests count on this order: Alpha is row 0 and an RV3100, Omega is row 1 and an RV6500.
    WriteServer("Alpha", &rv3100, "127.0.0.1", "public");
    WriteServer("Omega", &rv6500, "127.0.0.2", "public");
    ShellTestApp& app = MakeApp(false);
    ASSERT_TRUE(app.InitInstance());
    m_doc = app.GetServerListDoc();
    POSITION pos = m_doc->GetFirstViewPosition();
    m_view = dynamic_cast<CServerManagerView*>(m_doc->GetNextView(pos));
  }
  void TearDown() override {
    // SetUp can stop at its ASSERT before a main window exists, and TearDown still runs then. With
    // a window, it is destroyed before ExitInstance, and the base fixture cleans up last.
    if (m_app && m_app->m_pMainWnd) {
      DestroyMainWindow();
      m_app->ExitInstance();
    }
    ShellTest::TearDown();
  }
  // Returns the Server Manager's own record, still owned by its list; the index has to be a valid
  // one.
  CServerProperties* Record(int index) {
    return static_cast<CServerProperties*>(m_doc->GetServerList().GetAt(m_doc->GetServerList().FindIndex(index)));
  }
  void Connect(int item) {
    CListCtrl& list = m_view->GetListCtrl();
    // Every other row is deselected, so OnConnect sees exactly one selected server whatever an
    // earlier call left behind.
    for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, i == item ? LVIS_SELECTED : 0, LVIS_SELECTED);
    m_view->OnConnect();
  }

  CServerManagerDoc* m_doc = nullptr;
  CServerManagerView* m_view = nullptr;
};

}  // namespace

TEST_F(WindowsTest, ConnectOpensANewWindowEveryTimeWithItsOwnCopy) {
  Connect(0);
  Connect(0);
  Connect(1);
  const auto rv3100 = Docs(m_app->m_pRV3100Template);
  const auto rv6500 = Docs(m_app->m_pRV6500Template);
  // Two connections to Alpha and one to Omega must give 2 and 1 documents: connecting again
  // doesn't reuse the open window.
  ASSERT_EQ(rv3100.size(), 2u);
  ASSERT_EQ(rv6500.size(), 1u);
  EXPECT_NE(rv3100[0], rv3100[1]);
  EXPECT_NE(rv3100[0]->m_pServerProperties, rv3100[1]->m_pServerProperties);
  EXPECT_NE(rv3100[0]->m_pServerProperties, Record(0));  // never the Server Manager's record
  EXPECT_EQ(std::string(rv3100[0]->GetLocalName()), "Alpha");
  EXPECT_EQ(std::string(rv6500[0]->GetLocalName()), "Omega");

  // Deleting the configured server leaves the open windows with their copies.
  Connect(0);  // selects Alpha and opens one more window of it
  m_view->OnDeleteServer();
  EXPECT_EQ(m_doc->GetServerList().GetCount(), 1);
  // Alpha's record has left the list by now, so the name and address can only come from the
  // window's own copy.
  EXPECT_EQ(std::string(rv3100[1]->GetLocalName()), "Alpha");
  EXPECT_EQ(std::string(rv3100[1]->GetIPAddress()), "127.0.0.1");
}

TEST_F(WindowsTest, TickReachesEveryServerDocumentOnceAlsoBehindTheOptionsSheet) {
  Connect(0);
  Connect(1);
  Connect(0);
  std::vector<CServerDoc*> docs = Docs(m_app->m_pRV3100Template);
  for (CServerDoc* d : Docs(m_app->m_pRV6500Template)) docs.push_back(d);
  ASSERT_EQ(docs.size(), 3u);
  // 500 is far above the handful of ticks in this test, so no countdown runs out and restarts
  // midway.
  for (CServerDoc* d : docs) d->m_nSecondsToScan = 500;
  CWnd* frame = m_app->m_pMainWnd;
  frame->SendMessage(WM_TIMER, TICK_TIMER_ID, 0);
  for (CServerDoc* d : docs) EXPECT_EQ(d->m_nSecondsToScan, 499u);
  frame->SendMessage(WM_TIMER, 8, 0);  // another timer only goes to the default handling
  for (CServerDoc* d : docs) EXPECT_EQ(d->m_nSecondsToScan, 499u);

  // The frame's real one-second timer keeps running while a modal sheet is open.
  orlix::testhook::QueueModal([&](CWnd& modal) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    static_cast<CPropertySheet&>(modal).PressButton(PSBTN_CANCEL);
  });
  // The callback is queued beforehand because this call returns only once the modal sheet has
  // closed.
  m_app->OnOptions();
  for (CServerDoc* d : docs) {
    // From 499, two ticks of the one-second timer give 497, the highest value accepted; down to
    // 495 leaves room for two more on a slow run.
    EXPECT_LE(d->m_nSecondsToScan, 497u);
    EXPECT_GE(d->m_nSecondsToScan, 495u);
  }
  // All three windows moved together: one tick each per timer message.
  EXPECT_EQ(docs[0]->m_nSecondsToScan, docs[1]->m_nSecondsToScan);
  EXPECT_EQ(docs[1]->m_nSecondsToScan, docs[2]->m_nSecondsToScan);
}

TEST_F(WindowsTest, NewPollingIntervalReachesEveryOpenWindowAtOnce) {
  Connect(0);
  Connect(1);
  // The windows are already open, so the new interval has to be pushed to them as well as stored.
  m_app->SetPollingInterval(300);
  for (CServerDoc* d : Docs(m_app->m_pRV3100Template)) EXPECT_EQ(d->GetPollInterval(), 300u);
  for (CServerDoc* d : Docs(m_app->m_pRV6500Template)) EXPECT_EQ(d->GetPollInterval(), 300u);
  DWORD type = 0;
  std::string data;
  ASSERT_TRUE(ReadValue("Settings", "Polling Interval", &type, &data));
  EXPECT_EQ(type, REG_DWORD);
}

TEST_F(WindowsTest, MenusAndKeysPerWindowType) {
  // Del, F5 and F1 by window type.
  struct Keys {
    // A 0 in del or f5 means that the table must not bind that key.
    UINT table;
    UINT del, f5;
  } keys[] = {
      {IDR_SERVERLISTTYPE, ID_SERVER_DELETE, 0},
      {IDR_TRAPSTYPE, ID_TRAPS_DELETE, 0},
      {IDR_SERVERTYPE_RV3100, 0, ID_VARIABLES_SCANNOW},
      {IDR_SERVERTYPE_RV5300, 0, ID_VARIABLES_SCANNOW},
      {IDR_SERVERTYPE_RV6500, 0, ID_VARIABLES_SCANNOW},
  };
  for (const Keys& k : keys) {
    EXPECT_EQ(AcceleratorFor(k.table, VK_DELETE), k.del) << k.table;
    EXPECT_EQ(AcceleratorFor(k.table, VK_F5), k.f5) << k.table;
    EXPECT_EQ(AcceleratorFor(k.table, VK_F1), 0u) << k.table;  // F1 comes from the main frame's table
  }
  EXPECT_EQ(AcceleratorFor(IDR_MAINFRAME, VK_F1), UINT(ID_HELP));

  // "DMI..." only in RV3100 windows; the Variables menu only in server windows.
  EXPECT_TRUE(MenuHas(IDR_SERVERTYPE_RV3100, ID_TOOLS_DMI));
  for (UINT menu : {IDR_MAINFRAME, IDR_SERVERLISTTYPE, IDR_TRAPSTYPE, IDR_SERVERTYPE_RV5300, IDR_SERVERTYPE_RV6500})
    EXPECT_FALSE(MenuHas(menu, ID_TOOLS_DMI)) << menu;
  for (UINT menu : {IDR_SERVERTYPE_RV3100, IDR_SERVERTYPE_RV5300, IDR_SERVERTYPE_RV6500})
    EXPECT_TRUE(MenuHas(menu, ID_VARIABLES_SCANNOW)) << menu;
  for (UINT menu : {IDR_MAINFRAME, IDR_SERVERLISTTYPE, IDR_TRAPSTYPE})
    EXPECT_FALSE(MenuHas(menu, ID_VARIABLES_SCANNOW)) << menu;

  // The templates carry their own tables, so a server window's frame shows them.
  EXPECT_EQ(m_app->m_pRV3100Template->GetResourceID(), UINT(IDR_SERVERTYPE_RV3100));
  EXPECT_EQ(m_app->m_pRV5300Template->GetResourceID(), UINT(IDR_SERVERTYPE_RV5300));
  EXPECT_EQ(m_app->m_pRV6500Template->GetResourceID(), UINT(IDR_SERVERTYPE_RV6500));

  // Del in a server window does nothing to the configured servers.
  Connect(0);
  auto* frame = static_cast<CFrameWnd*>(m_app->m_pMainWnd);
  // Command states are refreshed for the newly active server window before the command is tried.
  frame->OnIdleUpdateCmdUI();
  EXPECT_FALSE(frame->ExecuteCommand(ID_SERVER_DELETE));
  EXPECT_EQ(m_doc->GetServerList().GetCount(), 2);
}

TEST_F(WindowsTest, HelpTopicsAndF1OpenTheContentsWhateverTheRequest) {
  orlix::ClearRecordedHelpCalls();
  // The context number 1234 must not survive: the recorded call is expected to be HELP_FINDER with
  // data 0, as for the two menu commands below.
  m_app->WinHelp(1234, HELP_CONTEXT);
  auto* frame = static_cast<CFrameWnd*>(m_app->m_pMainWnd);
  frame->OnIdleUpdateCmdUI();
  EXPECT_TRUE(frame->ExecuteCommand(ID_HELP_FINDER));
  EXPECT_TRUE(frame->ExecuteCommand(ID_HELP));
  const auto calls = orlix::RecordedHelpCalls();
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.command, UINT(HELP_FINDER));
    EXPECT_EQ(call.data, 0u);
    // A null help path is compared as an empty string, since std::string can't be built from a
    // null pointer.
    EXPECT_EQ(call.file, std::string(m_app->m_pszHelpFilePath ? m_app->m_pszHelpFilePath : ""));
  }
}

TEST_F(WindowsTest, DelF5AndF1ByWindowType) {
  auto* frame = static_cast<CFrameWnd*>(m_app->m_pMainWnd);
  Connect(0);
  CServerDoc* server = Docs(m_app->m_pRV3100Template).at(0);
  POSITION pos = server->GetFirstViewPosition();
  CFrameWnd* serverFrame = server->GetNextView(pos)->GetParentFrame();

  // In a server window: F5 scans now, Del deletes nothing, F1 opens the help contents.
  serverFrame->ActivateFrame();
  // Activation has to be processed before the idle update, which then works with the right active
  // window.
  AfxPumpMessages();
  // 5 is a marker: after F5 the countdown must stand at the full poll interval again. Clearing the
  // scanning flag makes the key press start from an idle document.
  server->m_nSecondsToScan = 5;
  server->m_bScanning = FALSE;
  frame->OnIdleUpdateCmdUI();
  EXPECT_TRUE(PressKey(frame, Qt::Key_F5));
  EXPECT_EQ(server->m_nSecondsToScan, server->GetPollInterval());
  EXPECT_FALSE(PressKey(frame, Qt::Key_Delete));
  EXPECT_EQ(m_doc->GetServerList().GetCount(), 2);
  orlix::ClearRecordedHelpCalls();
  EXPECT_TRUE(PressKey(frame, Qt::Key_F1));
  ASSERT_EQ(orlix::RecordedHelpCalls().size(), 1u);
  EXPECT_EQ(orlix::RecordedHelpCalls()[0].command, UINT(HELP_FINDER));

  // In the Server Manager: Del deletes the selected server at once, F5 does nothing.
  static_cast<CFrameWnd*>(m_app->m_pServerListFrame)->ActivateFrame();
  AfxPumpMessages();
  CListCtrl& list = m_view->GetListCtrl();
  // Selects row 1, Omega, alone, so the Del key below has one known target.
  for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, i == 1 ? LVIS_SELECTED : 0, LVIS_SELECTED);
  frame->OnIdleUpdateCmdUI();
  EXPECT_FALSE(PressKey(frame, Qt::Key_F5));
  EXPECT_TRUE(PressKey(frame, Qt::Key_Delete));
  EXPECT_EQ(m_doc->GetServerList().GetCount(), 1);
  // The deletion must reach the registry too, not just the list in memory.
  EXPECT_FALSE(KeyExists("Configured Servers\\Omega"));
  orlix::ClearRecordedHelpCalls();
  EXPECT_TRUE(PressKey(frame, Qt::Key_F1));
  EXPECT_EQ(orlix::RecordedHelpCalls().size(), 1u);
}
