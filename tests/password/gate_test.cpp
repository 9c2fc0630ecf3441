// The start-up gate, the Password dialog and the Security page, offscreen, with
// the framework's test hook answering the boxes and driving the modal windows.
#include <gtest/gtest.h>

#include <cstring>

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QWidget>
#include <filesystem>

#include "../registry/home.h"
#include "app.h"
#include "framework/msgbox.h"
#include "framework/propsheet.h"
#include "framework/test_hook.h"
#include "help/help.h"
#include "password/password_dlg.h"
#include "password/password_gate.h"
#include "password/password_resource.h"

using namespace orlix::password;
namespace hook = orlix::testhook;

namespace {

// Shared by all the tests: its key, digest and argument fields outlive each one. The fixture
// reloads the key but does not reset the digest, so a test must call store() or assign the digest
// before it runs the gate.
COrlixApp theApp;

class Gate : public ::testing::Test {
 protected:
  // The platform variable has to be set before the Qt application is created, because Qt chooses
  // its platform plugin at that moment. The key is loaded here because store() and storedIs() both
  // compute with it.
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    AfxEnsureQtApplication();
    hook::Enable(true);
    hook::Reset();
    LoadConsolePasswordKey(theApp.m_abPasswordKey);
  }
  void TearDown() override { hook::Reset(); }

  // Stores a password as the set-up tool does and gives the application its digest.
  void store(const std::string& password) {
    // A failed ASSERT returns only from this helper, not from the calling test, which would then
    // go on with the digest it had before.
    ASSERT_EQ(WritePasswordDigest(ConsoleProfile(), PasswordBlock(password, theApp.m_abPasswordKey)), ERROR_SUCCESS);
    // Read back rather than computed, so the application holds what a start-up would find in the
    // profile.
    theApp.m_strPasswordDigest = ReadConsolePasswordDigest();
  }
  // Reads the profile afresh and ignores the application's copy, so it shows what was really
  // stored.
  bool storedIs(const std::string& password) {
    return PasswordMatches(password, ReadPasswordDigest(ConsoleProfile()), theApp.m_abPasswordKey);
  }
  std::vector<std::string> boxes() {
    std::vector<std::string> texts;
    for (const auto& b : hook::MessageBoxes()) texts.push_back(b.text);
    return texts;
  }
  // The call can also change the application's digest: after a gate run that began with a
  // truncated copy, the copy is 32 characters long.
  BOOL gate(const char* commandLine) {
    return CheckConsolePassword(commandLine, theApp.m_strPasswordDigest, theApp.m_abPasswordKey);
  }

  // Being a member, it is constructed before SetUp loads the key and destroyed after TearDown, and
  // each test gets a new one.
  TempHome home;
};

void typeInto(CWnd& dlg, int id, const char* text) { dlg.SetDlgItemText(id, text); }

CString fieldText(CWnd& dlg, int id) {
  CString s;
  dlg.GetDlgItemText(id, s);
  return s;
}

// The control that has the focus within the window (offscreen windows are not
// active, so the application-wide focus is not set).
int focusedId(CWnd& dlg) {
  QWidget* w = dlg.GetWidget() ? dlg.GetWidget()->window()->focusWidget() : nullptr;
  // The ids of both the Security page and the Password dialog are tried. An id the window lacks is
  // skipped by the null check, so one helper serves both; 0 means that none of these fields has
  // the focus.
  for (int id : {IDC_OLD_PASSWORD, IDC_NEW_PASSWORD, IDC_CONFIRM_PASSWORD, IDC_PASSWORD})
    if (CWnd* c = dlg.GetDlgItem(id); c && w && c->GetWidget() == w) return id;
  return 0;
}

// sendEvent delivers the key press synchronously to the dialog's own widget, so it needs neither
// an active window nor the focus.
void pressEscape(CWnd& dlg) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(dlg.GetWidget(), &press);
}

const char kWrongCommandLine[] = "Password supplied from command line was incorrect";
const char kWrongTyped[] = "Sorry, that wasn't the correct password";

}  // namespace

TEST_F(Gate, RightCommandLineNeedsNoDialog) {
  store("Secret 1");
  EXPECT_TRUE(gate("Secret 1"));
  EXPECT_TRUE(hook::Modals().empty());
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Gate, WrongCommandLineThenTheDialog) {
  store("Secret 1");
  // The action is queued before the gate is called, because the gate runs the dialog modally and
  // returns only when it has ended.
  hook::QueueModal([](CWnd& w) {
    typeInto(w, IDC_PASSWORD, "Secret 1");
    static_cast<CPasswordDlg&>(w).OnOK();
  });
  EXPECT_TRUE(gate("secret 1"));  // case matters
  EXPECT_EQ(boxes(), std::vector<std::string>{kWrongCommandLine});
  ASSERT_EQ(hook::Modals().size(), 1u);
  EXPECT_EQ(hook::Modals()[0].templateId, static_cast<UINT>(IDD_PASSWORD));
  EXPECT_EQ(hook::Modals()[0].caption, "Password");
}

// A wrong password clears the field and keeps the dialog; there is no limit on tries.
TEST_F(Gate, WrongTypedPasswordClearsTheFieldAndKeepsTheDialog) {
  store("abc");
  bool stillOpen = false;
  CString afterWrong = "unset";
  hook::QueueModal([&](CWnd& w) {
    auto& dlg = static_cast<CPasswordDlg&>(w);
    // One letter off, a trailing space and an empty entry: each must be refused, so input is
    // neither trimmed nor let through when blank. Each raises one box, which gives the three
    // expected below.
    for (const char* wrong : {"abd", "abc ", ""}) {
      typeInto(w, IDC_PASSWORD, wrong);
      dlg.OnOK();
    }
    // Taken inside the callback, since the dialog is no longer running once the gate returns.
    stillOpen = dlg.IsModalRunning();
    afterWrong = fieldText(w, IDC_PASSWORD);
    typeInto(w, IDC_PASSWORD, "abc");
    dlg.OnOK();
  });
  // The empty command line raises no box of its own; otherwise the list below would hold a fourth
  // text.
  EXPECT_TRUE(gate(""));
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(afterWrong, "");
  EXPECT_EQ(boxes(), std::vector<std::string>(3, kWrongTyped));
}

TEST_F(Gate, ExitAndEscapeEndStartUp) {
  store("abc");
  // The same message a click on the button sends: the control id in the low word, the notification
  // code in the high word.
  hook::QueueModal([](CWnd& w) { w.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
  EXPECT_FALSE(gate(""));
  hook::QueueModal([](CWnd& w) { pressEscape(w); });
  EXPECT_FALSE(gate("wrong"));
  ASSERT_EQ(hook::Modals().size(), 2u);
  for (const auto& m : hook::Modals()) {
    EXPECT_EQ(m.result, IDCANCEL);
    EXPECT_FALSE(m.forced);  // ended by the dialog itself, not by the hook
  }
}

TEST_F(Gate, OnlyTheFirst32CharactersCount) {
  const std::string p32(32, 'k');
  store(p32);
  // The stored password is 32 letters long and the argument has 8 more characters. They are
  // ignored, so the command line matches and no dialog opens.
  EXPECT_TRUE(gate((p32 + "and more").c_str()));
  EXPECT_TRUE(hook::Modals().empty());
}

TEST_F(Gate, HelpOpensTheDialogsTopic) {
  store("abc");
  orlix::ClearRecordedHelpCalls();
  // The callback neither accepts nor cancels, so no password is ever given and the gate returns
  // false.
  hook::QueueModal([](CWnd& w) { static_cast<CPasswordDlg&>(w).OnHelp(); });
  EXPECT_FALSE(gate(""));
  const auto calls = orlix::RecordedHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, "orlix.hlp>how to");
  EXPECT_EQ(calls[0].command, HELP_CONTEXT);
  EXPECT_EQ(calls[0].data, 1001u);
}

// No stored value, or a damaged one, accepts nothing: start-up ends with a reason.
TEST_F(Gate, MissingOrDamagedStoredValueAcceptsNothing) {
  // Nothing has been stored in this test, so this is the digest of a missing value.
  theApp.m_strPasswordDigest = ReadConsolePasswordDigest();
  EXPECT_FALSE(gate(""));
  EXPECT_FALSE(gate("anything"));
  // Length 1 writes just the terminating zero: the value exists but holds no digest. The
  // application's copy is then set to match.
  ConsoleProfile().SetValue("Settings", "Password", REG_SZ, "", 1);
  theApp.m_strPasswordDigest = "";
  EXPECT_FALSE(gate(""));
  EXPECT_TRUE(hook::Modals().empty());
  ASSERT_EQ(boxes().size(), 3u);
  EXPECT_NE(boxes()[0].find("orlix-password"), std::string::npos);
  // The text is the string table's.
  const char* text = AfxFindString(IDS_NO_STORED_PASSWORD);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(boxes()[0], text);
}

// The digest read by the profile-string call stops at a zero byte; the gate judges
// by the whole stored block, so other passwords whose block also starts with zero
// do not get in.
TEST_F(Gate, StoredBlockStartingWithZeroLetsNoOtherPasswordIn) {
  // Searches z0, z1, z2 and so on for two passwords whose block starts with a zero byte. About one
  // block in 256 does, so some 500 tries are usual. The search depends on the loaded key, which is
  // why the passwords are not written out as constants.
  std::vector<std::string> zeroFirst;
  for (int i = 0; zeroFirst.size() < 2; ++i) {
    std::string p = "z" + std::to_string(i);
    if (PasswordBlock(p, theApp.m_abPasswordKey)[0] == '\0') zeroFirst.push_back(p);
  }
  store(zeroFirst[0]);
  // Read as a C string, the block ends at its leading zero, so the copy is empty. Judged by that
  // copy alone, both passwords would look the same.
  theApp.m_strPasswordDigest = theApp.GetProfileString("Settings", "Password", nullptr);
  ASSERT_TRUE(theApp.m_strPasswordDigest.IsEmpty());
  // Answers the dialog that opens after the second password is refused on the command line.
  hook::QueueModalResult(IDCANCEL);
  EXPECT_FALSE(gate(zeroFirst[1].c_str()));
  EXPECT_TRUE(gate(zeroFirst[0].c_str()));
  // The gate has replaced the empty copy with the whole block.
  EXPECT_EQ(theApp.m_strPasswordDigest.GetLength(), 32);
}

TEST_F(Gate, CommandLineIsWipedFromTheArguments) {
  store("pw");
  // Writable arrays, not string literals, because the gate overwrites the argument in place.
  char a0[] = "orlix", a1[] = "pw";
  char* argv[] = {a0, a1, nullptr};
  theApp.m_argc = 2;
  theApp.m_argv = argv;
  EXPECT_TRUE(gate("pw"));
  // Both bytes are compared, since clearing only the first would already make the argument look
  // empty as a C string.
  EXPECT_EQ(std::string(a1, 2), std::string(2, '\0'));
  // The array is local to this test, so the global application must not keep a pointer to it.
  theApp.m_argc = 0;
  theApp.m_argv = nullptr;
}

// ---- Security page -------------------------------------------------------------

namespace {

constexpr UINT kOtherPage = 9801;

// The table is static, so it stays valid after registration and every SheetRun registers the same
// object.
const ResourceTable& otherPageResources() {
  static const ResourceTable table{"test page", {}, {}, {}, {},
                                   {{kOtherPage, "Polling", DS_SETFONT | WS_CHILD | WS_CAPTION, 0, 0, 100, 50,
                                     "MS Sans Serif", 8, {}}},
                                   {}, {}};
  return table;
}

// An options sheet with the Security page at index 0 and a plain page at index 1, so that
// SetActivePage(1) means leaving the Security page. The struct owns the page made by
// NewSecurityPage and deletes it; a copy would delete it twice.
struct SheetRun {
  CSecurityOptionsDlg* page = nullptr;
  CPropertyPage other{kOtherPage};
  CPropertySheet sheet{"Options"};
  SheetRun() {
    AfxRegisterResources(otherPageResources());
    page = static_cast<CSecurityOptionsDlg*>(NewSecurityPage());
    sheet.AddPage(page);
    sheet.AddPage(&other);
  }
  ~SheetRun() { delete page; }
};

// Sets the fields from code and raises the changed flag by hand. The page passed must be the
// Security page, because the cast is not checked.
void fill(CWnd& page, const char* oldPw, const char* newPw, const char* confirm) {
  page.SetDlgItemText(IDC_OLD_PASSWORD, oldPw);
  page.SetDlgItemText(IDC_NEW_PASSWORD, newPw);
  page.SetDlgItemText(IDC_CONFIRM_PASSWORD, confirm);
  static_cast<CSecurityOptionsDlg&>(page).m_bChanged = TRUE;  // as typing does
}

}  // namespace

TEST_F(Gate, SecurityPageRejectsAWrongOldPasswordOrAMismatch) {
  const char kOld[] = "Old password is incorrect";
  const char kMismatch[] = "The confirmation does not match the new password";
  struct Case {
    const char *oldPw, *newPw, *confirm;
    const char* message;
    int focus;
  } cases[] = {
      {"wrong", "new", "new", kOld, IDC_OLD_PASSWORD},
      {"", "new", "new", kOld, IDC_OLD_PASSWORD},
      {"current", "new1", "new2", kMismatch, IDC_NEW_PASSWORD},
      {"current", "new", "", kMismatch, IDC_NEW_PASSWORD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.oldPw) + "/" + c.newPw + "/" + c.confirm);
    // Stores the password anew for each case, then clears the hook's records so that the box list
    // holds this case alone.
    store("current");
    hook::Reset();
    SheetRun run;
    // Starts at -1, not at the expected index 0, so a callback that never ran fails the test.
    int focus = 0, active = -1;
    CString fields[3];
    BOOL leftAgain = FALSE;
    hook::QueueModal([&](CWnd&) {
      fill(*run.page, c.oldPw, c.newPw, c.confirm);
      EXPECT_FALSE(run.sheet.SetActivePage(1));  // leaving the page runs the check
      active = run.sheet.GetActiveIndex();
      focus = focusedId(*run.page);
      fields[0] = fieldText(*run.page, IDC_OLD_PASSWORD);
      fields[1] = fieldText(*run.page, IDC_NEW_PASSWORD);
      fields[2] = fieldText(*run.page, IDC_CONFIRM_PASSWORD);
      leftAgain = run.sheet.SetActivePage(1);  // the fields are empty and unchanged now
      run.sheet.PressButton(PSBTN_OK);
    });
    run.sheet.DoModal();
    // Exactly one box: neither the second attempt to leave nor the OK button runs into the check
    // again.
    EXPECT_EQ(boxes(), std::vector<std::string>{c.message});
    EXPECT_EQ(active, 0);
    EXPECT_EQ(focus, c.focus);
    for (const auto& f : fields) EXPECT_EQ(f, "");
    EXPECT_TRUE(leftAgain);
    EXPECT_TRUE(storedIs("current"));
  }
}

// Leaving the page stores the new password at once; Cancel on the sheet does not undo it.
TEST_F(Gate, LeavingThePageChangesThePasswordAndCancelKeepsIt) {
  struct Case {
    // The empty string is a valid new password, provided the confirmation is empty too.
    const char* newPw;
  } cases[] = {{"n"}, {"twelve chars"}, {""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newPw);
    store("current");
    hook::Reset();
    SheetRun run;
    hook::QueueModal([&](CWnd&) {
      fill(*run.page, "current", c.newPw, c.newPw);
      EXPECT_TRUE(run.sheet.SetActivePage(1));
      run.sheet.PressButton(PSBTN_CANCEL);
    });
    EXPECT_EQ(run.sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Password changed successfully"});
    EXPECT_TRUE(storedIs(c.newPw));
    DWORD type = 0;
    std::string raw;
    ConsoleProfile().QueryValue("Settings", "Password", &type, &raw);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(raw.size(), 128u);
    // The application's copy matches what a later start-up reads.
    EXPECT_EQ(theApp.m_strPasswordDigest, ReadConsolePasswordDigest());
    // The length is given because the digest may contain zero bytes, at which a string built from
    // the pointer alone would stop.
    EXPECT_TRUE(PasswordMatches(c.newPw, std::string(theApp.m_strPasswordDigest, 32), theApp.m_abPasswordKey));
  }
}

TEST_F(Gate, AFailedWriteKeepsTheOldPasswordAndThePage) {
  store("current");
  const CString before = theApp.m_strPasswordDigest;
  // The user's hive cannot be opened any more.
  orlix::RegistryReset();
  const std::string hive = orlix::RegistryHivePath(HKEY_CURRENT_USER);
  std::filesystem::rename(hive, hive + ".away");
  // A directory in the file's place makes the open fail even for a privileged user, whom file
  // permissions would not stop.
  std::filesystem::create_directory(hive);
  SheetRun run;
  int active = -1;
  hook::QueueModal([&](CWnd&) {
    fill(*run.page, "current", "new", "new");
    EXPECT_FALSE(run.sheet.SetActivePage(1));
    active = run.sheet.GetActiveIndex();
    run.sheet.PressButton(PSBTN_CANCEL);
  });
  run.sheet.DoModal();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find("could not be stored"), std::string::npos) << boxes()[0];
  // The string table's text with the registry's error code filled in.
  const char* format = AfxFindString(IDS_PASSWORD_NOT_STORED);
  ASSERT_NE(format, nullptr);
  // Only the text before the first % is compared, so the test does not depend on the error code.
  // The string has to contain a %, as strchr would otherwise return null.
  const std::string lead(format, std::strchr(format, '%'));
  EXPECT_EQ(boxes()[0].substr(0, lead.size()), lead);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(theApp.m_strPasswordDigest, before);
  // The directory must go before the rename can put the file back. The second reset then makes
  // storedIs() read the restored hive.
  std::filesystem::remove(hive);
  std::filesystem::rename(hive + ".away", hive);
  orlix::RegistryReset();
  EXPECT_TRUE(storedIs("current"));
}

TEST_F(Gate, TemplatesAndIconAreThere) {
  AfxRegisterResources(PasswordResources());
  const DialogTemplate* dlg = AfxFindDialog(IDD_PASSWORD);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->style & WS_SYSMENU, 0u);  // no close box
  ASSERT_NE(AfxFindDialog(IDD_SECURITY_OPTIONS), nullptr);
  EXPECT_FALSE(AfxLoadIconImage(IDI_PASSWORD).isNull());
  // The gate's own messages are in the string table, under ids of their own.
  for (UINT id : {IDS_PASSWORD_KEY_UNUSABLE, IDS_NO_STORED_PASSWORD, IDS_PASSWORD_NOT_STORED})
    EXPECT_NE(AfxFindString(id), nullptr) << id;
  CString text;
  // Format takes the string's id here, loads the text and fills in the reason; the whole sentence
  // is then compared.
  text.Format(IDS_PASSWORD_KEY_UNUSABLE, "the key file is missing");
  EXPECT_EQ(std::string(text), "The console password cannot be checked: the key file is missing.");
}
