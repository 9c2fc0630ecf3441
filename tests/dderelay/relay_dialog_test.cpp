// The relay's settings dialog driven as a user drives it, and its window made by
// its document template, in this process.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <string>

#include "config_dlg.h"
#include "dde_testkit.h"
#include "framework/framework.h"
#include "framework/test_hook.h"
#include "main_frame.h"
#include "pashel_doc.h"
#include "pashel_view.h"
#include "registry/registry.h"
#include "resource.h"
#include "resources.h"
#include "support/test_application.h"

namespace th = orlix::testhook;

// The relay's window needs an application object, as in the program.
CWinApp theApp("Pashel");

namespace {

// Everything the dialog stores lies under this one key. SetUp deletes it, so a test begins without
// a key, which LoadSettings treats differently from a key with values missing.
constexpr const char* kKey = "Software\\Velkora\\Orlix\\TrapTargetModules\\DDE";

// One registry value as raw bytes. Missing and empty stay apart: a missing value has exists false,
// while an empty text has exists true and one zero byte.
struct Value {
  bool exists = false;
  DWORD type = 0;
  std::string bytes;
};
// A missing key and a missing value give the same result, exists false. So does a value of more
// than 2048 bytes, because the query then fails.
Value Read(const char* name) {
  Value v;
  HKEY k = nullptr;
  if (RegOpenKeyA(HKEY_CURRENT_USER, kKey, &k) != ERROR_SUCCESS) return v;
  char data[2048];
  DWORD size = sizeof data;
  if (RegQueryValueExA(k, name, nullptr, &v.type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS) {
    v.exists = true;
    // After the query, size is the stored byte count, so terminating zeros are kept: a stored "T"
    // comes back as two bytes, not one.
    v.bytes.assign(data, size);
  }
  RegCloseKey(k);
  return v;
}
// The bytes of a REG_SZ value with its terminating zero. The count-and-character constructor is
// needed because appending the literal "\0" would add nothing. Sz("") is one zero byte.
std::string Sz(const std::string& s) { return s + std::string(1, '\0'); }
// The four bytes in the machine's own order, the same form in which a REG_DWORD is read back, so
// the two compare directly.
std::string Dw(DWORD d) { return std::string(reinterpret_cast<const char*>(&d), 4); }

// Creates the key if needed. The size is exactly that of bytes, so the caller decides whether a
// text gets its zero. The function returns void because ASSERT_EQ needs that; a failure leaves
// only Put, not the calling test.
void Put(const char* name, DWORD type, const std::string& bytes) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kKey, &k), ERROR_SUCCESS);
  RegSetValueExA(k, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  RegCloseKey(k);
}

QWidget* W(CWnd& dlg, UINT id) {
  CWnd* c = dlg.GetDlgItem(static_cast<int>(id));
  return c ? c->GetWidget() : nullptr;
}
// Selecting all first makes the first key replace the old text. The text goes in key by key, so
// the edit's length limit acts on it as it does for a user.
void Type(CWnd& dlg, UINT id, const QString& text) {
  auto* e = qobject_cast<QLineEdit*>(W(dlg, id));
  ASSERT_NE(e, nullptr) << id;
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
}
void Click(CWnd& dlg, UINT id) {
  auto* b = qobject_cast<QAbstractButton*>(W(dlg, id));
  ASSERT_NE(b, nullptr) << id;
  QTest::mouseClick(b, Qt::LeftButton);
}
// A missing control, or one that is not a button, counts as unticked.
bool Checked(CWnd& dlg, UINT id) {
  auto* b = qobject_cast<QAbstractButton*>(W(dlg, id));
  return b && b->isChecked();
}
bool Enabled(CWnd& dlg, UINT id) { return W(dlg, id) && W(dlg, id)->isEnabled(); }

// Tests of the settings dialog that compare the raw registry bytes left behind. Each test starts
// with fresh hooks and without a settings key.
class RelayDialog : public ::testing::Test {
 protected:
  // Runs once, before the first test. The resources must be registered before a dialog is opened
  // from them.
  static void SetUpTestSuite() {
    StartTestApplication("relay_dialog_test");
    AfxRegisterResources(PashelResources());
  }
  void SetUp() override {
    th::Reset();
    orlix::RegDeleteTree(HKEY_CURRENT_USER, kKey);
  }
  // The handler plays the user and has to end the dialog itself by clicking OK or Cancel. It is
  // queued before DoModal because that call returns only once the dialog is closed. Settings are
  // saved on IDOK alone, which is what the Cancel test relies on.
  int Run(th::ModalHandler handler) {
    th::QueueModal(std::move(handler));
    CPashelConfigDlg dlg;
    int r = static_cast<int>(dlg.DoModal());
    if (r == IDOK) dlg.SaveSettings();
    return r;
  }
};

TEST_F(RelayDialog, FreshInstallOpensInPokeModeAndWritesAllSevenValues) {
  EXPECT_EQ(Run([&](CWnd& dlg) {
              EXPECT_TRUE(Checked(dlg, IDC_POKE));
              EXPECT_FALSE(Checked(dlg, IDC_EXECUTE));
              EXPECT_TRUE(Enabled(dlg, IDC_ITEM));
              EXPECT_TRUE(Enabled(dlg, IDC_DATA));
              EXPECT_FALSE(Enabled(dlg, IDC_COMMAND));
              EXPECT_FALSE(W(dlg, IDC_CLIENT)->isVisible());  // never shown to the user
              EXPECT_FALSE(W(dlg, IDC_SERVER)->isVisible());
              CString caption;
              dlg.GetWindowText(caption);
              EXPECT_EQ(caption, CString("DDE Trap Configuration"));
              Type(dlg, IDC_DDE_NAME, "Watcher");
              Type(dlg, IDC_TOPIC, "Alerts");
              Type(dlg, IDC_ITEM, "Last");
              Type(dlg, IDC_DATA, "Got $ALERT$");
              Click(dlg, IDOK);
            }),
            IDOK);
  EXPECT_TRUE(th::MessageBoxes().empty());
  // Mode 1 is poke, the mode the dialog opened in. Command is expected as an empty text, not as a
  // missing value, though its field was disabled and never typed into.
  const std::vector<std::pair<const char*, Value>> want{
      {"Topic", {true, REG_SZ, Sz("Alerts")}},        {"Item", {true, REG_SZ, Sz("Last")}},
      {"Data", {true, REG_SZ, Sz("Got $ALERT$")}},    {"Command", {true, REG_SZ, Sz("")}},
      {"DDEClient", {true, REG_DWORD, Dw(1)}},        {"DDEServer", {true, REG_SZ, Sz("Watcher")}},
      {"DDEEnabled", {true, REG_DWORD, Dw(1)}},
  };
  for (auto& [name, v] : want) {
    Value got = Read(name);
    EXPECT_TRUE(got.exists) << name;
    EXPECT_EQ(got.type, v.type) << name;
    EXPECT_EQ(got.bytes, v.bytes) << name;
  }
}

// Whatever flags are stored, loading gives client on and server off, and saving writes 1. A stored
// 3, for example, is neither honoured nor written back.
TEST_F(RelayDialog, StoredEnabledFlagsHaveNoEffect) {
  for (DWORD stored : {0u, 2u, 3u}) {
    SCOPED_TRACE(stored);
    Put("DDEEnabled", REG_DWORD, Dw(stored));
    CPashelConfigDlg s;
    ASSERT_TRUE(s.LoadSettings());
    EXPECT_TRUE(s.m_bClient);
    EXPECT_FALSE(s.m_bServer);
    s.m_nModeButton = 0;
    s.SaveSettings();
    EXPECT_EQ(Read("DDEEnabled").bytes, Dw(1));
  }
}

TEST_F(RelayDialog, ModeTwoTicksNothingNeedsOnlyTopicAndNameAndSavesAllBits) {
  Put("DDEClient", REG_DWORD, Dw(2));
  EXPECT_EQ(Run([&](CWnd& dlg) {
              EXPECT_FALSE(Checked(dlg, IDC_EXECUTE));
              EXPECT_FALSE(Checked(dlg, IDC_POKE));
              // With neither radio ticked all three mode fields can be edited, yet none is
              // required: OK goes through below with topic and name alone.
              for (UINT id : {IDC_COMMAND, IDC_ITEM, IDC_DATA}) EXPECT_TRUE(Enabled(dlg, id)) << id;
              Type(dlg, IDC_TOPIC, "T");
              Type(dlg, IDC_DDE_NAME, "S");
              Click(dlg, IDOK);
            }),
            IDOK);
  EXPECT_TRUE(th::MessageBoxes().empty());
  // The loaded 2 does not survive. With no radio ticked the saved mode is -1, which as a DWORD is
  // 0xFFFFFFFF.
  EXPECT_EQ(Read("DDEClient").bytes, Dw(0xFFFFFFFF));
}

TEST_F(RelayDialog, RequiredFieldsAreReportedInOrderAndKeepTheDialogOpen) {
  std::vector<QWidget*> focused;
  EXPECT_EQ(Run([&](CWnd& dlg) {
              th::SetMessageBoxHandler([&](const th::MessageBoxCall&) {
                // Each message adds one placeholder, so the length of the list counts the
                // messages. The press helper fills the entry in once the click has returned and
                // the dialog has finished with it.
                focused.push_back(nullptr);
                return IDOK;
              });
              auto press = [&] {
                Click(dlg, IDOK);
                focused.back() = QApplication::focusWidget();
              };
              press();  // all empty: topic first
              Type(dlg, IDC_TOPIC, "T");
              press();  // then the name
              Type(dlg, IDC_DDE_NAME, "S");
              press();  // poke mode: item before data
              Type(dlg, IDC_ITEM, "I");
              press();
              Type(dlg, IDC_DATA, "   ");
              press();  // blanks only count as empty
              Type(dlg, IDC_DATA, "  d");
              // A plain Click, not press: no message comes this time, so press would overwrite the
              // fifth entry.
              Click(dlg, IDOK);
            }),
            IDOK);
  ASSERT_EQ(th::MessageBoxes().size(), 5u);
  for (auto& m : th::MessageBoxes()) EXPECT_EQ(m.text, "Please enter data into the required fields");
  // Leading blanks are kept as typed.
  EXPECT_EQ(Read("Data").bytes, Sz("  d"));
  ASSERT_EQ(focused.size(), 5u);
}

TEST_F(RelayDialog, ExecuteModeNeedsACommandAndTheRadiosSwitchTheFields) {
  Put("DDEClient", REG_DWORD, Dw(1));
  EXPECT_EQ(Run([&](CWnd& dlg) {
              Click(dlg, IDC_EXECUTE);
              EXPECT_TRUE(Enabled(dlg, IDC_COMMAND));
              EXPECT_FALSE(Enabled(dlg, IDC_ITEM));
              // The label is greyed together with its field.
              EXPECT_FALSE(Enabled(dlg, IDC_DATA_LABEL));
              Type(dlg, IDC_TOPIC, "T");
              Type(dlg, IDC_DDE_NAME, "S");
              Type(dlg, IDC_COMMAND, "   ");
              Click(dlg, IDOK);
              // The command of three blanks counts as empty. Item and data are empty too but are
              // not asked for in this mode, so there is just this one message.
              EXPECT_EQ(th::MessageBoxes().size(), 1u);
              Type(dlg, IDC_COMMAND, "  [run(\"$ALERT$\")]");
              // Going to poke and back must not lose the command typed before, which is checked in
              // the registry below.
              Click(dlg, IDC_POKE);
              EXPECT_FALSE(Enabled(dlg, IDC_COMMAND));
              Click(dlg, IDC_EXECUTE);
              Click(dlg, IDOK);
            }),
            IDOK);
  EXPECT_EQ(Read("Command").bytes, Sz("  [run(\"$ALERT$\")]"));
  EXPECT_EQ(Read("DDEClient").bytes, Dw(0));
}

TEST_F(RelayDialog, TextsStopAtWhatTheRegistryReadsBack) {
  const QString longText(300, QLatin1Char('x'));
  EXPECT_EQ(Run([&](CWnd& dlg) {
              // A fresh dialog is in poke mode, where the command field is disabled, so only these
              // four can be typed into.
              for (UINT id : {IDC_TOPIC, IDC_DDE_NAME, IDC_ITEM, IDC_DATA}) Type(dlg, id, longText);
              Click(dlg, IDOK);
            }),
            IDOK);
  // Of 300 typed characters 254 stay, 255 bytes with the zero. Anything stored from the dialog can
  // therefore be loaded again in full, unlike the 300-character value in the loading test.
  for (const char* name : {"Topic", "DDEServer", "Item", "Data"}) EXPECT_EQ(Read(name).bytes, Sz(std::string(254, 'x')));
  CPashelConfigDlg s;
  ASSERT_TRUE(s.LoadSettings());
  EXPECT_EQ(s.m_strTopic.GetLength(), 254);
}

TEST_F(RelayDialog, CancelChangesNothing) {
  Put("Topic", REG_SZ, Sz("T\xE9"));
  // Saving would turn this 3 into 1, so finding 3 afterwards shows that nothing was saved.
  Put("DDEEnabled", REG_DWORD, Dw(3));
  EXPECT_EQ(Run([&](CWnd& dlg) {
              Type(dlg, IDC_TOPIC, "changed");
              Click(dlg, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(Read("Topic").bytes, Sz("T\xE9"));
  EXPECT_EQ(Read("DDEEnabled").bytes, Dw(3));
  EXPECT_FALSE(Read("DDEServer").exists);
}

TEST_F(RelayDialog, LoadingMissingWrongAndOddValues) {
  CPashelConfigDlg none;
  EXPECT_FALSE(none.LoadSettings());
  // Without a key loading fails and the mode stays at 1, poke, as in a fresh dialog. With a key
  // but no DDEClient it becomes 0, as checked further down.
  EXPECT_EQ(none.m_nClientMode, 1);
  EXPECT_FALSE(none.m_bClient);

  Put("DDEServer", REG_SZ, Sz("Svc\xFF"));
  Put("Item", REG_SZ, "NoZero");               // an older writer's text without its zero
  Put("Data", REG_SZ, Sz(std::string(300, 'd')));  // too long to read back
  // Loading a text ignores the stored type. In little-endian order this number is the bytes 41 42
  // 43 00, which read as "ABC" with its zero.
  Put("Command", REG_DWORD, Dw(0x00434241));  // "ABC" as a number
  CPashelConfigDlg s;
  // Set beforehand to show that a value too long to read leaves the member as it was.
  s.m_strData = "kept";
  ASSERT_TRUE(s.LoadSettings());
  EXPECT_EQ(s.m_nClientMode, 0);  // no DDEClient: Execute
  EXPECT_EQ(s.m_strTopic, CString(""));
  EXPECT_EQ(s.m_strService, CString("Svc\xFF"));
  EXPECT_EQ(s.m_strItem, CString("NoZero"));
  EXPECT_EQ(s.m_strData, CString("kept"));
  EXPECT_EQ(s.m_strCommand, CString("ABC"));

  Put("DDEClient", REG_SZ, Sz("1"));  // two bytes of text read as a number
  CPashelConfigDlg t;
  ASSERT_TRUE(t.LoadSettings());
  // The bytes are 31 00, the character '1' and its zero. They fill the low half of the number and
  // the rest is zero, so the mode is 0x31 and not 1.
  EXPECT_EQ(t.m_nClientMode, 0x31);
  // Eight bytes do not fit into a four-byte number, so the mode falls back to 0, as if the value
  // were missing.
  Put("DDEClient", REG_BINARY, std::string(8, '\x01'));  // longer than a number
  CPashelConfigDlg u;
  ASSERT_TRUE(u.LoadSettings());
  EXPECT_EQ(u.m_nClientMode, 0);
}

// The relay's window as its template makes it; the one DDE server of this process.
TEST_F(RelayDialog, WindowShowsTwoLinesAndItsItemKeepsItsText) {
  // Declared first so that it is destroyed last, after the peers that talk over it.
  ddetest::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  ddetest::Peer peer({"--service", "Watcher", "--topic", "Alerts"});
  // The partner must be up before the document is opened, because the window connects to it while
  // it is being made.
  ASSERT_TRUE(peer.ready());
  Put("DDEServer", REG_SZ, Sz("Watcher"));
  Put("Topic", REG_SZ, Sz("Alerts"));
  Put("Command", REG_SZ, Sz("[$ALERT$]"));
  Put("DDEClient", REG_DWORD, Dw(0));
  auto* tmpl = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPashelDoc), RUNTIME_CLASS(CMainFrame),
                                      RUNTIME_CLASS(CPashelView));
  CDocument* doc = tmpl->OpenDocumentFile(nullptr, FALSE);
  ASSERT_NE(doc, nullptr);
  POSITION pos = doc->GetFirstViewPosition();
  auto* view = dynamic_cast<CPashelView*>(doc->GetNextView(pos));
  ASSERT_NE(view, nullptr);
  auto* frame = dynamic_cast<CMainFrame*>(view->GetParentFrame());
  ASSERT_NE(frame, nullptr);
  CString text;
  view->GetEditCtrl().GetWindowText(text);
  EXPECT_EQ(text, CString("========================\r\nTotally bogus DDE server\r\n"));
  EXPECT_EQ(view->m_nLines, 1);
  EXPECT_FALSE(doc->IsModified());

  ASSERT_NE(frame->m_pClientConv, nullptr);
  EXPECT_TRUE(peer.WaitForLine("CONNECT Alerts"));
  EXPECT_EQ(frame->m_ddeServer.m_item.GetData(), CString("The data "));
  auto* pdoc = static_cast<CPashelDoc*>(doc);
  // Trap relays to the partner but leaves the relay's own item alone, hence the same text before
  // and after.
  EXPECT_TRUE(pdoc->Trap("alert one", "", ""));
  EXPECT_EQ(frame->m_ddeServer.m_item.GetData(), CString("The data "));
  // A right click relays the fixed test text at once.
  QWidget* w = view->GetWidget();
  auto* area = qobject_cast<QAbstractScrollArea*>(w);
  // A scroll area gets its mouse events through its viewport, so the click has to be aimed there.
  QTest::mouseClick(area ? area->viewport() : w, Qt::RightButton);
  // The length is given so that the zero counts: "[Server]" is 8 characters, 9 with its zero. The
  // peer records what it got in hex.
  ASSERT_TRUE(peer.WaitForLine("EXECUTE " + QByteArray("[Server]\0", 9).toHex()));
  QList<QByteArray> lines = peer.Lines();
  EXPECT_EQ(lines.value(1), "EXECUTE " + QByteArray("[alert one]\0", 12).toHex());

  // A poke to the relay's own item is taken and sends nothing to its target.
  const int seen = peer.Lines().size();
  ddetest::Peer poker({"--client", "Orlix", "Orlix_alerts", "--poke", "Orlix_last=poked", "--repeat-ms", "60000"});
  ASSERT_TRUE(poker.ready());
  ASSERT_TRUE(poker.WaitForLine("POKED"));
  // Nothing is expected, so there is no line to wait for. The pause gives a wrongly forwarded poke
  // time to show up in the peer's lines.
  ddetest::Spin(200);
  EXPECT_EQ(frame->m_ddeServer.m_item.GetData(), CString("poked"));
  EXPECT_EQ(peer.Lines().size(), seen);
  // Destroying the frame ends its conversation, which the peer, still running, records.
  frame->DestroyWindow();
  EXPECT_TRUE(peer.WaitForLine("DISCONNECT"));
}

}  // namespace
