/*
 * Checks the configured servers from the registry to the Server Manager's list and back: loading,
 * saving, renaming, deleting, the wizard, the property sheet and Connect. Tests write their
 * servers first and then call Start, because the list is loaded during start-up; those that need
 * only a record's own load and save use a bare app. Modal windows are driven by handlers queued
 * before the command that opens them. Outcomes are read from the registry, the list rows and the
 * recorded message boxes.
 */
#include <QAbstractButton>

#include "main_frame.h"
#include "protect/protect.h"
#include "resource.h"
#include "server_manager_doc.h"
#include "server_manager_view.h"
#include "server_pages.h"
#include "server_properties.h"
#include "shell_fixture.h"

namespace {

SNMPAPI_STATUS OkStartup(smiLPUINT32, smiLPUINT32, smiLPUINT32, smiLPUINT32 mode, smiLPUINT32) {
  *mode = SNMPAPI_UNTRANSLATED_V1;
  return SNMPAPI_SUCCESS;
}
SNMPAPI_STATUS OkCleanup() { return SNMPAPI_SUCCESS; }

// Gives the names in the document's own order, which the tests compare as well. GetNext returns
// the current entry and moves the position on, to null after the last.
std::vector<std::string> Names(CServerManagerDoc* doc) {
  std::vector<std::string> names;
  POSITION pos = doc->GetServerList().GetHeadPosition();
  while (pos) names.push_back(static_cast<CServerProperties*>(doc->GetServerList().GetNext(pos))->GetLocalName().str());
  return names;
}

// Clicks a button as the user does.
void Click(CWnd* page, UINT id) {
  CWnd* button = page->GetDlgItem(id);
  ASSERT_NE(button, nullptr);
  auto* widget = qobject_cast<QAbstractButton*>(button->GetWidget());
  ASSERT_NE(widget, nullptr);
  // Goes through the Qt button, so the page's own click handling runs; Qt ignores the click when
  // the button is disabled.
  widget->click();
}

// A failure gives a marker text instead of an empty string, so it shows up plainly in a failed
// comparison.
std::string Unprotected(const std::string& blob) {
  std::string plain;
  if (!orlix::UnprotectData(blob.data(), blob.size(), plain)) return "<does not unprotect>";
  return plain;
}

class ServersTest : public ShellTest {
 protected:
  // The SNMP calls are replaced here because Start runs InitInstance, which must not depend on a
  // real SNMP stack.
  void SetUp() override {
    ShellTest::SetUp();
    ShellCalls().snmpStartup = &OkStartup;
    ShellCalls().snmpCleanup = &OkCleanup;
  }
  // Full start-up; the Server Manager window is the active child.
  void Start() {
    ShellTestApp& app = MakeApp(false);
    ASSERT_TRUE(app.InitInstance());
    m_doc = app.GetServerListDoc();
    POSITION pos = m_doc->GetFirstViewPosition();
    m_view = dynamic_cast<CServerManagerView*>(m_doc->GetNextView(pos));
    ASSERT_NE(m_view, nullptr);
  }
  void TearDown() override {
    // Tests that leave no main window have nothing to close here. Where there is one, it goes
    // before ExitInstance.
    if (m_app && m_app->m_pMainWnd) {
      DestroyMainWindow();
      m_app->ExitInstance();
    }
    ShellTest::TearDown();
  }
  // The mask limits the change to the selected and focused bits of this one item; the call itself
  // does not clear other rows.
  void Select(int item) {
    m_view->GetListCtrl().SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  std::string Row(int item, int column) { return m_view->GetListCtrl().GetItemText(item, column).str(); }

  CServerManagerDoc* m_doc = nullptr;
  CServerManagerView* m_view = nullptr;
};

}  // namespace

TEST_F(ServersTest, LoadingSkipsIncompleteServersAndReadsAMissingTypeAsTheFirst) {
  const DWORD rv6500 = 2;
  WriteServer("A", &rv6500, "10.0.0.1", "one");
  WriteServer("B", &rv6500, "10.0.0.2", nullptr);  // no community
  WriteServer("C", nullptr, "10.0.0.3", "three");  // no type
  WriteServer("D", &rv6500, "", "four");           // empty address
  Start();
  EXPECT_EQ(Names(m_doc), (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(KeyExists("Configured Servers\\B"));  // skipped, not removed
  auto* c = static_cast<CServerProperties*>(m_doc->GetServerList().GetTail());
  EXPECT_EQ(c->GetServerType(), 0);
  EXPECT_EQ(std::string(c->GetCommunity()), "three");  // a plain REG_SZ community is read as it stands
  ASSERT_EQ(m_view->GetListCtrl().GetItemCount(), 2);
  EXPECT_EQ(Row(0, 0), "A");
  EXPECT_EQ(Row(0, 1), "RV6500");
  EXPECT_EQ(Row(0, 2), "10.0.0.1");
  EXPECT_EQ(Row(0, 3), "********");  // never the community itself
  // The image index follows the server type: type 2, RV6500, shows image 2.
  EXPECT_EQ(m_view->GetListCtrl().GetItemImage(0), 2);
}

TEST_F(ServersTest, ANameTooLongForTheBufferEndsTheEnumeration) {
  WriteServer("A", nullptr, "10.0.0.1", "one");
  WriteServer("B" + std::string(32, 'x'), nullptr, "10.0.0.2", "two");  // 33 characters
  WriteServer("C", nullptr, "10.0.0.3", "three");
  WriteServer(std::string(32, 'b'), nullptr, "10.0.0.4", "four");  // 32 characters load
  Start();
  // Names come in order without regard to case: A, the 32 b's, the 33-character "Bxx...", then C.
  // The long name does not fit and ends the loop, so C is lost with it, while the b's, written
  // last, were already read.
  EXPECT_EQ(Names(m_doc), (std::vector<std::string>{"A", std::string(32, 'b')}));
}

TEST_F(ServersTest, NoConfiguredServersKeyGivesAnEmptyListAndGreyCommands) {
  Start();
  EXPECT_EQ(m_view->GetListCtrl().GetItemCount(), 0);
  auto* frame = static_cast<CFrameWnd*>(m_app->m_pMainWnd);
  // Brings the command states up to date with the empty list before the commands are tried.
  frame->OnIdleUpdateCmdUI();
  CCmdUI state;
  for (UINT id : {ID_SERVER_CONNECT, ID_SERVER_DELETE, ID_SERVER_PROPERTIES}) {
    EXPECT_FALSE(frame->ExecuteCommand(id)) << id;  // disabled commands never run
  }
}

TEST_F(ServersTest, SavedCommunityIsProtectedAndReadsBack) {
  MakeApp(true);
  CServerProperties record("Mail", 1, "192.168.1.10", "s3cret");
  ASSERT_TRUE(record.Save());
  DWORD type = 0;
  std::string data;
  ASSERT_TRUE(ReadValue("Configured Servers\\Mail", "Server Type", &type, &data));
  EXPECT_EQ(type, REG_DWORD);
  ASSERT_TRUE(ReadValue("Configured Servers\\Mail", "IP Address", &type, &data));
  EXPECT_EQ(type, REG_SZ);
  ASSERT_TRUE(ReadValue("Configured Servers\\Mail", "Snmp Community", &type, &data));
  EXPECT_EQ(type, REG_BINARY);
  // The stored bytes must not contain the community in plain form, yet must unprotect to exactly
  // the same text.
  EXPECT_EQ(data.find("s3cret"), std::string::npos);
  EXPECT_EQ(Unprotected(data), "s3cret");
  // A record built from a name alone reads its values from the registry, so this checks the whole
  // way there and back.
  CServerProperties loaded("Mail");
  EXPECT_TRUE(loaded.IsValid());
  EXPECT_EQ(loaded.GetServerType(), 1);
  EXPECT_EQ(std::string(loaded.GetIPAddress()), "192.168.1.10");
  EXPECT_EQ(std::string(loaded.GetCommunity()), "s3cret");
}

TEST_F(ServersTest, RenameWritesTheNewSubkeyAndOnlyThenRemovesTheOldOne) {
  MakeApp(true);
  CServerProperties other("Other", 0, "10.0.0.9", "nine");
  other.Save();
  CServerProperties record("Old", 2, "10.0.0.1", "one");
  record.Save();
  record.SetLocalName("New");
  EXPECT_TRUE(KeyExists("Configured Servers\\Old"));  // nothing is lost before the save
  ASSERT_TRUE(record.Save());
  EXPECT_FALSE(KeyExists("Configured Servers\\Old"));
  CServerProperties loaded("New");
  EXPECT_TRUE(loaded.IsValid());
  EXPECT_EQ(loaded.GetServerType(), 2);
  // Removing the old subkey must leave the other servers' subkeys alone.
  EXPECT_TRUE(CServerProperties("Other").IsValid());
  // Saving under the same name keeps the subkey.
  loaded.SetLocalName("New");
  // Old and new name are the same here; removing the "old" subkey after writing would delete the
  // record just saved.
  ASSERT_TRUE(loaded.Save());
  EXPECT_TRUE(CServerProperties("New").IsValid());
}

TEST_F(ServersTest, NewServerWizardButtonsAndTheSavedValues) {
  WriteServer("Existing", nullptr, "10.0.0.1", "one");
  Start();
  std::vector<std::string> trail;
  orlix::testhook::QueueModal([&](CWnd& modal) {
    auto& sheet = dynamic_cast<CPropertySheet&>(modal);
    auto buttons = [&] { return sheet.GetWizardButtons(); };
    trail.push_back(sheet.GetTitle().str());
    EXPECT_TRUE(sheet.IsWizard());
    EXPECT_EQ(buttons(), PSWIZB_NEXT);
    CPropertyPage* page = sheet.GetActivePage();
    page->SetDlgItemText(IDC_LOCAL_NAME, "existing");  // differs only in case
    // The return value says that the button could be pressed, not that the page let go. The
    // refusal shows in the index, which stays 0.
    EXPECT_TRUE(sheet.PressButton(PSBTN_NEXT));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    page->SetDlgItemText(IDC_LOCAL_NAME, "D");
    EXPECT_TRUE(sheet.PressButton(PSBTN_NEXT));
    ASSERT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(buttons(), PSWIZB_BACK | PSWIZB_NEXT);
    Click(sheet.GetActivePage(), IDC_RV6500);
    EXPECT_TRUE(sheet.PressButton(PSBTN_NEXT));
    ASSERT_EQ(sheet.GetActiveIndex(), 2);
    EXPECT_EQ(buttons(), PSWIZB_BACK | PSWIZB_NEXT);
    EXPECT_TRUE(sheet.PressButton(PSBTN_BACK));  // an empty address may not go back either
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    sheet.GetActivePage()->SetDlgItemText(IDC_IP_ADDRESS, "010.0.0.005");  // kept as plain decimal
    EXPECT_TRUE(sheet.PressButton(PSBTN_NEXT));
    ASSERT_EQ(sheet.GetActiveIndex(), 3);
    EXPECT_EQ(buttons(), PSWIZB_BACK | PSWIZB_FINISH);  // the default community is offered
    sheet.GetActivePage()->SetDlgItemText(IDC_COMMUNITY, "");
    EXPECT_EQ(buttons(), PSWIZB_BACK | PSWIZB_DISABLEDFINISH);
    // Finish is disabled for an empty community, so the press itself fails and no message is
    // added. The text " x" below enables the button and is refused only by the check behind it.
    EXPECT_FALSE(sheet.PressButton(PSBTN_FINISH));
    sheet.GetActivePage()->SetDlgItemText(IDC_COMMUNITY, " x");
    EXPECT_TRUE(sheet.PressButton(PSBTN_FINISH));  // refused with its message; the wizard stays
    EXPECT_EQ(sheet.GetActiveIndex(), 3);
    sheet.GetActivePage()->SetDlgItemText(IDC_COMMUNITY, "tarnel");
    EXPECT_TRUE(sheet.PressButton(PSBTN_FINISH));
  });
  m_app->OnNewServer();
  EXPECT_EQ(trail, std::vector<std::string>{"Server Wizard"});
  // One message for each refusal, in order: the name that differs only in case, the empty address
  // on Back, and the leading space.
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"A server of this name is already configured.",
                                                      "IP Address is invalid.",
                                                      "The first character of the community must not be space."}));
  DWORD type = 0;
  std::string data;
  ASSERT_TRUE(ReadValue("Configured Servers\\D", "Server Type", &type, &data));
  EXPECT_EQ(type, REG_DWORD);
  // A REG_DWORD of 2 with its low byte first. The length is given because the zero bytes would
  // otherwise end the string.
  EXPECT_EQ(data, std::string("\x02\0\0\0", 4));
  ASSERT_TRUE(ReadValue("Configured Servers\\D", "IP Address", &type, &data));
  EXPECT_EQ(type, REG_SZ);
  // Eight characters and the terminating zero make 9 bytes. An octal reading of "010" would have
  // given 8 as the first number.
  EXPECT_EQ(data, std::string("10.0.0.5\0", 9));
  ASSERT_TRUE(ReadValue("Configured Servers\\D", "Snmp Community", &type, &data));
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(Unprotected(data), "tarnel");
  ASSERT_EQ(m_view->GetListCtrl().GetItemCount(), 2);
  // The new server is added at the end: "D" stands in row 1, after "Existing", although it sorts
  // before it.
  EXPECT_EQ(Row(1, 0), "D");
  EXPECT_EQ(Row(1, 1), "RV6500");
  EXPECT_EQ(m_view->GetListCtrl().GetItemImage(1), 2);
}

TEST_F(ServersTest, CancellingTheWizardCreatesNothing) {
  Start();
  orlix::testhook::QueueModalResult(IDCANCEL);
  m_app->OnNewServer();
  EXPECT_EQ(m_view->GetListCtrl().GetItemCount(), 0);
  // Not even the parent key may appear, since there was none before the wizard.
  EXPECT_FALSE(KeyExists("Configured Servers"));
}

TEST_F(ServersTest, PropertiesRenameAndTypeChangeReachTheRegistryAndTheRow) {
  const DWORD rv3100 = 0;
  WriteServer("Alpha", &rv3100, "10.0.0.1", "one");
  WriteServer("Other", &rv3100, "10.0.0.2", "two");
  Start();
  Select(0);
  orlix::testhook::QueueModal([&](CWnd& modal) {
    auto& sheet = dynamic_cast<CPropertySheet&>(modal);
    EXPECT_FALSE(sheet.IsWizard());
    EXPECT_EQ(sheet.GetTitle().str(), "Server Properties");
    // Leaving the name page untouched raises nothing.
    EXPECT_TRUE(sheet.SetActivePage(1));
    // Changes are made on two pages before a single OK, so both must survive the page changes and
    // be saved together.
    Click(sheet.GetActivePage(), IDC_RV5300);
    EXPECT_TRUE(sheet.SetActivePage(0));
    sheet.GetActivePage()->SetDlgItemText(IDC_LOCAL_NAME, "Zulu");
    EXPECT_TRUE(sheet.PressButton(PSBTN_OK));
  });
  m_view->OnProperties();
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_FALSE(KeyExists("Configured Servers\\Alpha"));
  CServerProperties loaded("Zulu");
  EXPECT_TRUE(loaded.IsValid());
  EXPECT_EQ(loaded.GetServerType(), 1);
  // The community was not touched, and must move to the renamed subkey unchanged.
  EXPECT_EQ(std::string(loaded.GetCommunity()), "one");
  EXPECT_TRUE(CServerProperties("Other").IsValid());
  // The row is updated in place: "Zulu" keeps row 0 although it sorts after "Other".
  EXPECT_EQ(Row(0, 0), "Zulu");
  EXPECT_EQ(Row(0, 1), "RV5300");
  EXPECT_EQ(m_view->GetListCtrl().GetItemImage(0), 1);
}

TEST_F(ServersTest, TypingInTheNameAndRestoringItMeetsItsOwnRecord) {
  WriteServer("Alpha", nullptr, "10.0.0.1", "one");
  Start();
  Select(0);
  orlix::testhook::QueueModal([&](CWnd& modal) {
    auto& sheet = dynamic_cast<CPropertySheet&>(modal);
    sheet.GetActivePage()->SetDlgItemText(IDC_LOCAL_NAME, "Alphax");
    sheet.GetActivePage()->SetDlgItemText(IDC_LOCAL_NAME, "Alpha");
    // The text is back to what it was, but the field counts as edited, so the name is checked and
    // found in use, by this very record. An untouched name page can be left without the check.
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
  });
  m_view->OnProperties();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"A server of this name is already configured."});
  EXPECT_TRUE(KeyExists("Configured Servers\\Alpha"));
}

TEST_F(ServersTest, ViewModesDeleteAndTheContextMenu) {
  // The known types are 0 to 2, so 3 is the first value past them. Such a server is still loaded,
  // with an empty type text and image 0.
  const DWORD unknown = 3;
  WriteServer("Alpha", nullptr, "10.0.0.1", "one");
  WriteServer("Beta", &unknown, "10.0.0.2", "two");
  Start();
  EXPECT_EQ(m_view->GetListCtrl().GetViewType(), DWORD(LVS_ICON));  // the window starts with large icons
  EXPECT_EQ(Row(1, 1), "");  // an unknown type has no text
  EXPECT_EQ(m_view->GetListCtrl().GetItemImage(1), 0);
  struct Mode {
    UINT command;
    DWORD type;
  } modes[] = {{ID_VIEW_DETAILS, LVS_REPORT}, {ID_VIEW_LIST, LVS_LIST}, {ID_VIEW_SMALLICONS, LVS_SMALLICON},
               {ID_VIEW_LARGEICONS, LVS_ICON}};
  auto* frame = static_cast<CFrameWnd*>(m_app->m_pMainWnd);
  // The view type is only part of the style; switching modes must leave the remaining bits as they
  // are.
  const DWORD otherBits = m_view->GetStyle() & ~DWORD(LVS_TYPEMASK);
  // The window starts with large icons, so that mode comes last and each step is a real change.
  for (const Mode& mode : modes) {
    EXPECT_TRUE(frame->ExecuteCommand(mode.command)) << mode.command;
    EXPECT_EQ(m_view->GetStyle() & LVS_TYPEMASK, mode.type) << mode.command;
    EXPECT_EQ(m_view->GetStyle() & ~DWORD(LVS_TYPEMASK), otherBits) << mode.command;
    EXPECT_EQ(m_view->GetListCtrl().GetViewType(), mode.type) << mode.command;
  }

  CMenu menu;
  CMenu* popup = CServerManagerView::PrepareContextMenu(menu);
  ASSERT_NE(popup, nullptr);
  std::vector<UINT> ids;
  // Separators give the ID 0, which is why two zeros stand in the expected list.
  for (UINT i = 0; i < popup->GetMenuItemCount(); ++i) ids.push_back(popup->GetMenuItemID(int(i)));
  EXPECT_EQ(ids, (std::vector<UINT>{ID_SERVER_CONNECT, 0, ID_SERVER_NEW, ID_SERVER_DELETE, 0, ID_SERVER_PROPERTIES}));

  Select(0);
  // The command runs through the frame, so it must also be enabled by the selection just made.
  EXPECT_TRUE(frame->ExecuteCommand(ID_SERVER_DELETE));
  EXPECT_TRUE(MessageTexts().empty());  // no question
  EXPECT_FALSE(KeyExists("Configured Servers\\Alpha"));
  EXPECT_EQ(Names(m_doc), std::vector<std::string>{"Beta"});
  ASSERT_EQ(m_view->GetListCtrl().GetItemCount(), 1);
  EXPECT_EQ(Row(0, 0), "Beta");
}

TEST_F(ServersTest, ConnectChecksTheTypeAndTheNetworkFirst) {
  const DWORD unknown = 3;
  WriteServer("Odd", &unknown, "10.0.0.2", "two");
  Start();
  Select(0);
  m_view->OnConnect();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Failed to identify server type"});
  // Cleared so that the count below covers the second attempt alone.
  orlix::testhook::ClearMessageBoxes();
  // The selected server still has the unknown type, but now just the network message appears: the
  // network is checked before the type, and a failure there ends the command.
  ShellCalls().networkConfigured = [] () -> BOOL { return FALSE; };
  m_view->OnConnect();
  ASSERT_EQ(orlix::testhook::MessageBoxes().size(), 1u);
  const auto& box = orlix::testhook::MessageBoxes()[0];
  EXPECT_EQ(box.text, LoadTestString(IDS_NO_NETWORK));
  EXPECT_EQ(box.caption, "Orlix");
  EXPECT_EQ(box.type & MB_ICONMASK, 0u);  // a plain box
  EXPECT_EQ(box.owner, nullptr);
}

TEST_F(ServersTest, ClosingTheServerManagerMinimisesIt) {
  Start();
  CFrameWnd* frame = m_view->GetParentFrame();
  // The close message is handled within this call; the pump then lets the window's pending events
  // settle before its state is read.
  frame->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  EXPECT_TRUE(frame->IsIconic());
  // The document must survive the close, as the server list lives in it.
  EXPECT_NE(m_app->GetServerListDoc(), nullptr);
}

TEST_F(ServersTest, LookupIsOfferedOnlyWithAHostNameAndFillsTheAddress) {
  Start();
  orlix::testhook::QueueModal([&](CWnd& modal) {
    auto& sheet = dynamic_cast<CPropertySheet&>(modal);
    sheet.GetActivePage()->SetDlgItemText(IDC_LOCAL_NAME, "Here");
    ASSERT_TRUE(sheet.PressButton(PSBTN_NEXT));
    // The type page is left without a click, so it already has a choice when it opens.
    ASSERT_TRUE(sheet.PressButton(PSBTN_NEXT));
    ASSERT_EQ(sheet.GetActiveIndex(), 2);
    CPropertyPage* page = sheet.GetActivePage();
    CWnd* lookup = page->GetDlgItem(IDC_LOOKUP);
    ASSERT_NE(lookup, nullptr);
    EXPECT_FALSE(lookup->IsWindowEnabled());
    // A different address is put in first, so the check below proves that the lookup replaces what
    // the field held.
    page->SetDlgItemText(IDC_IP_ADDRESS, "10.1.1.1");
    page->SetDlgItemText(IDC_HOST_NAME, "localhost");  // the hosts file answers; no query leaves the machine
    EXPECT_TRUE(lookup->IsWindowEnabled());
    Click(page, IDC_LOOKUP);
    CString address;
    page->GetDlgItemText(IDC_IP_ADDRESS, address);
    EXPECT_EQ(std::string(address), "127.0.0.1");
    page->SetDlgItemText(IDC_HOST_NAME, "");
    // Clearing the host name must disable the button again, not just leave it as it was.
    EXPECT_FALSE(lookup->IsWindowEnabled());
    sheet.PressButton(PSBTN_CANCEL);
  });
  m_app->OnNewServer();
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ServersTest, PropertiesApplyStopsAtTheFirstRefusingPageAfterTheEarlierPagesSaved) {
  WriteServer("Alpha", nullptr, "10.0.0.1", "one");
  Start();
  Select(0);
  orlix::testhook::QueueModal([&](CWnd& modal) {
    auto& sheet = dynamic_cast<CPropertySheet&>(modal);
    CPropertyPage* namePage = sheet.GetActivePage();
    CString prompt;
    // The same page serves the wizard and this sheet; here it asks to amend the name and hides its
    // banner.
    namePage->GetDlgItemText(IDC_LOCAL_NAME_PROMPT, prompt);
    EXPECT_EQ(std::string(prompt), "Amend the local name for this server as required.");
    CWnd* banner = namePage->GetDlgItem(IDC_BANNER);
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->IsWindowVisible());
    ASSERT_TRUE(sheet.SetActivePage(3));
    sheet.GetActivePage()->SetDlgItemText(IDC_COMMUNITY, " x");
    EXPECT_TRUE(sheet.SetActivePage(0));  // leaving the page does not check the community
    EXPECT_TRUE(MessageTexts().empty());
    namePage->SetDlgItemText(IDC_LOCAL_NAME, "Bravo");
    // OK applies the pages in order: page 0 saves the name "Bravo", then page 3 refuses " x" and
    // the sheet stays open.
    EXPECT_TRUE(sheet.PressButton(PSBTN_OK));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"The first character of the community must not be space."});
    EXPECT_TRUE(sheet.IsWindowVisible());  // refused: the sheet stays open
    // Cancel does not take back what a page has already saved, so the rename remains.
    sheet.PressButton(PSBTN_CANCEL);
  });
  m_view->OnProperties();
  // The name page stood before the refusing one and has saved the rename.
  EXPECT_FALSE(KeyExists("Configured Servers\\Alpha"));
  CServerProperties renamed("Bravo");
  EXPECT_TRUE(renamed.IsValid());
  // The refused text was not stored: the renamed server keeps its earlier community.
  EXPECT_EQ(std::string(renamed.GetCommunity()), "one");
  EXPECT_EQ(Row(0, 0), "Bravo");
}
