// The sound module's settings dialog and its registry load and save, driven
// the way a user drives them: typing, buttons, arrow keys.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config_dlg.h"
#include "framework/test_hook.h"
#include "registry/registry.h"
#include "resources.h"
#include "support/test_application.h"

namespace th = orlix::testhook;

namespace {

// The id must name an existing line edit of the dialog. Neither the lookup nor the cast is checked
// here, so a wrong id ends in a null pointer in the caller.
QLineEdit* Edit(CWnd& dlg, UINT id) { return qobject_cast<QLineEdit*>(dlg.GetDlgItem(static_cast<int>(id))->GetWidget()); }
// Replaces the field's whole content through key events, so the field's own limits act on each
// character as they would for a user. An empty text sends no keys and leaves the field cleared,
// which the "empty interval" case relies on.
void Type(CWnd& dlg, UINT id, const char* text) {
  QLineEdit* e = Edit(dlg, id);
  e->setFocus();
  e->selectAll();
  e->del();
  QTest::keyClicks(e, QString::fromLatin1(text));
}
// The click is handled before this returns, so a handler can read the fields or the open state on
// its next line.
void Press(CWnd& dlg, UINT id) {
  auto* b = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(static_cast<int>(id))->GetWidget());
  QTest::mouseClick(b, Qt::LeftButton);
}
std::string Text(CWnd& dlg, UINT id) { return Edit(dlg, id)->text().toStdString(); }

// Opens the key without creating it, so that asking does not itself produce the key whose absence
// the tests check.
bool KeyExists() {
  HKEY k = nullptr;
  if (RegOpenKeyA(HKEY_CURRENT_USER, CSondrelConfigDlg::kSettingsKey, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// A null argument leaves that value out, and two nulls create a key with no values at all. The
// ASSERT returns only from this helper, not from the test that called it.
void Store(const char* filename, const DWORD* interval) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, CSondrelConfigDlg::kSettingsKey, &k), ERROR_SUCCESS);
  // The stored size counts the terminating zero: "old.wav" is written as 8 bytes.
  if (filename)
    RegSetValueExA(k, "Filename", 0, REG_SZ, reinterpret_cast<const BYTE*>(filename),
                   static_cast<DWORD>(strlen(filename) + 1));
  if (interval) RegSetValueExA(k, "WavTimePeriod", 0, REG_DWORD, reinterpret_cast<const BYTE*>(interval), 4);
  RegCloseKey(k);
}

// present tells a missing key from a key without values. The type is kept so that a test can check
// how the interval was stored, not only its number.
struct Stored {
  bool present = false;
  std::string filename;
  DWORD interval = 0;
  DWORD type = 0;
};
// Reads the registry directly instead of through the dialog's own loading, so a mistake shared by
// load and save cannot hide itself.
Stored ReadStored() {
  Stored s;
  HKEY k = nullptr;
  if (RegOpenKeyA(HKEY_CURRENT_USER, CSondrelConfigDlg::kSettingsKey, &k) != ERROR_SUCCESS) return s;
  s.present = true;
  char buf[1024] = {};
  DWORD size = sizeof buf;
  // size goes in as the buffer's capacity and comes back as the stored byte count. The assignment
  // uses that count, so a terminating zero stays part of the string, and callers compare with wav_
  // + '\0'.
  if (RegQueryValueExA(k, "Filename", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS)
    s.filename.assign(buf, size);
  // The query above overwrote size, so it must be set again to the four bytes of a DWORD.
  size = 4;
  RegQueryValueExA(k, "WavTimePeriod", nullptr, &s.type, reinterpret_cast<BYTE*>(&s.interval), &size);
  RegCloseKey(k);
  return s;
}

// Every test starts with freshly registered resources, an emptied test hook, no settings key and a
// folder holding one readable file. A test that wants stored settings must write them after SetUp,
// which deletes the key.
class SondrelDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartTestApplication("sondrel_dialog_test"); }
  void SetUp() override {
    AfxResetResources();
    AfxRegisterResources(SondrelResources());
    th::Reset();
    orlix::RegDeleteTree(HKEY_CURRENT_USER, CSondrelConfigDlg::kSettingsKey);
    // The process id keeps test processes running at the same time out of each other's folder,
    // which TearDown removes whole.
    dir_ = std::filesystem::temp_directory_path() / ("sondrel-dlg-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    wav_ = (dir_ / "alert.wav").string();
    // Four bytes are enough, because the dialog's checks exercised here ask for a readable file
    // and not for playable sound.
    std::ofstream(wav_) << "RIFF";
  }
  void TearDown() override {
    // With an error_code the removal reports failure instead of throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Runs the dialog modally with the handler, as Configure shows it.
  int Run(std::function<void(CWnd&)> handler) {
    // The handler must be queued first, because DoModal does not return until the dialog has
    // ended. A handler that returns with the dialog still open makes Run give IDCANCEL, which the
    // refused cases expect.
    th::QueueModal(std::move(handler));
    CSondrelConfigDlg dlg;
    return dlg.DoModal();
  }
  std::filesystem::path dir_;
  std::string wav_;
};

}  // namespace

TEST_F(SondrelDialogTest, NoKeyShowsEmptyNameAndFiveAndCancelWritesNothing) {
  // The "?" values differ from the expected ones, so the test also fails if the handler never
  // runs.
  std::string name = "?", interval = "?", caption;
  EXPECT_EQ(Run([&](CWnd& dlg) {
              name = Text(dlg, IDC_FILENAME);
              interval = Text(dlg, IDC_INTERVAL);
              CString c;
              dlg.GetWindowText(c);
              caption = c.str();
              // Typing a valid name first gives Cancel something it could wrongly save.
              Type(dlg, IDC_FILENAME, wav_.c_str());
              Press(dlg, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(name, "");
  EXPECT_EQ(interval, "5");
  EXPECT_EQ(caption, "Sound Trap Module Configuration");
  EXPECT_FALSE(KeyExists());
}

TEST_F(SondrelDialogTest, StoredSettingsShowAndAKeyWithoutIntervalShowsZero) {
  const DWORD twenty = 20;
  Store(wav_.c_str(), &twenty);
  std::string name, interval;
  Run([&](CWnd& dlg) {
    name = Text(dlg, IDC_FILENAME);
    interval = Text(dlg, IDC_INTERVAL);
  });
  EXPECT_EQ(name, wav_);
  EXPECT_EQ(interval, "20");

  // Store only adds values, so without this deletion the interval of 20 would survive and the
  // second half would not test a missing one.
  orlix::RegDeleteTree(HKEY_CURRENT_USER, CSondrelConfigDlg::kSettingsKey);
  Store(wav_.c_str(), nullptr);
  Run([&](CWnd& dlg) {
    interval = Text(dlg, IDC_INTERVAL);
    // OK fails the range check until a valid interval is entered.
    Press(dlg, IDOK);
  });
  EXPECT_EQ(interval, "0");
  ASSERT_EQ(th::MessageBoxes().size(), 1u);
  EXPECT_EQ(th::MessageBoxes()[0].text, "Please enter an integer between 5 and 25.");
}

// Each refused OK shows its message, keeps the dialog open and saves nothing.
TEST_F(SondrelDialogTest, RefusedInputShowsItsMessageAndSavesNothing) {
  // An empty caption or a focus of 0 means that the case does not check that point. The texts are
  // compared exactly, including the trailing blank and the blanks around the line break.
  struct Case {
    const char* label;
    std::string name;
    const char* interval;
    std::string text;
    std::string caption;
    UINT focus;
  } cases[] = {
      {"interval too big", wav_, "30", "Please enter an integer between 5 and 25.", "", IDC_INTERVAL},
      {"interval too small", wav_, "4", "Please enter an integer between 5 and 25.", "", IDC_INTERVAL},
      {"empty interval", wav_, "", "Please enter an integer.", "", IDC_INTERVAL},
      {"blanks only", "    ", "10", "Please Type in a Filename ", "Sound Trap Error", 0},
      {"empty name", "", "10", "Please Type in a Filename ", "Sound Trap Error", 0},
      {"missing file", (dir_ / "missing.wav").string(), "10",
       "The file does not exist and/or the file \n does not have read access", "Sound Trap Error", 0},
      {"a folder", dir_.string(), "10",
       "The file does not exist and/or the file \n does not have read access", "Sound Trap Error", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // SetUp runs once for the whole table, so the hook is emptied per row; otherwise the count of
    // one box would fail from the second row on.
    th::Reset();
    bool stillOpen = false;
    UINT focused = 0;
    HWND dialog = nullptr;
    EXPECT_EQ(Run([&](CWnd& dlg) {
                // The handle is taken while the window exists and compared with the box's owner
                // after Run has returned.
                dialog = dlg.GetSafeHwnd();
                Type(dlg, IDC_FILENAME, c.name.c_str());
                Type(dlg, IDC_INTERVAL, c.interval);
                Press(dlg, IDOK);
                // Must be asked right after the click. Once the handler returns the dialog ends
                // anyway, and a refused OK could no longer be told from an accepted one.
                stillOpen = static_cast<CDialog&>(dlg).IsModalRunning();
                // The field the dialog put the focus on (the window need not be active).
                if (QWidget* f = dlg.GetWidget()->focusWidget())
                  if (CWnd* w = CWnd::FromWidget(f)) focused = static_cast<UINT>(w->GetDlgCtrlID());
              }),
              IDCANCEL);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(th::MessageBoxes().size(), 1u);
    EXPECT_EQ(th::MessageBoxes()[0].text, c.text);
    if (!c.caption.empty()) {
      EXPECT_EQ(th::MessageBoxes()[0].caption, c.caption);
      // The module's own boxes: OK only, no icon, owned by the dialog.
      EXPECT_EQ(th::MessageBoxes()[0].type, MB_OK);
      EXPECT_EQ(th::MessageBoxes()[0].owner, dialog);
    }
    if (c.focus) {
      EXPECT_EQ(focused, c.focus);
    }
    EXPECT_FALSE(KeyExists());
  }
}

TEST_F(SondrelDialogTest, ValidOkSavesTheTrimmedNameAndInterval) {
  EXPECT_EQ(Run([&](CWnd& dlg) {
              // The three leading blanks must be gone from the stored name, which is compared with
              // wav_ alone plus its zero.
              Type(dlg, IDC_FILENAME, ("   " + wav_).c_str());
              Type(dlg, IDC_INTERVAL, "17");
              Press(dlg, IDOK);
            }),
            IDOK);
  EXPECT_TRUE(th::MessageBoxes().empty());
  const Stored s = ReadStored();
  ASSERT_TRUE(s.present);
  EXPECT_EQ(s.filename, wav_ + '\0');
  EXPECT_EQ(s.interval, 17u);
  EXPECT_EQ(s.type, REG_DWORD);

  // This dialog is never shown. IsReady loads the saved settings itself, so the members hold them
  // only after that call.
  CSondrelConfigDlg unshown;
  EXPECT_TRUE(unshown.IsReady());
  EXPECT_EQ(unshown.m_strFilename, wav_.c_str());
  EXPECT_EQ(unshown.m_nInterval, 17);
}

// The name field takes at most 254 characters, the longest the settings read back.
TEST_F(SondrelDialogTest, NameFieldStopsAt254Characters) {
  int length = 0;
  Run([&](CWnd& dlg) {
    // Of the 300 typed characters the last 46 must be dropped.
    Type(dlg, IDC_FILENAME, std::string(300, 'a').c_str());
    length = static_cast<int>(Edit(dlg, IDC_FILENAME)->text().size());
  });
  EXPECT_EQ(length, 254);

  // A longer stored name (255 bytes without a zero) counts as no name.
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, CSondrelConfigDlg::kSettingsKey, &k), ERROR_SUCCESS);
  const std::string longName(255, 'b');
  RegSetValueExA(k, "Filename", 0, REG_SZ, reinterpret_cast<const BYTE*>(longName.data()), 255);
  RegCloseKey(k);
  CSondrelConfigDlg unshown;
  // A value set beforehand shows that loading replaces the name with an empty one and does not
  // just leave the member alone.
  unshown.m_strFilename = "kept?";
  // Loading still succeeds with an unusable name, since the key is there; only IsReady reports the
  // difference.
  EXPECT_TRUE(unshown.LoadSettings());
  EXPECT_EQ(unshown.m_strFilename, "");
  EXPECT_FALSE(unshown.IsReady());
}

TEST_F(SondrelDialogTest, BrowseRefillsTheFields) {
  const DWORD twelve = 12;
  Store("old.wav", &twelve);
  // Cancelled: the typed interval goes back to the last exchanged value.
  std::string afterCancel, nameAfterCancel;
  // The answer for the file dialog has to wait in the queue before the button is pressed, because
  // the press opens that dialog and returns after it closes.
  th::QueueFileDialogPath("");
  Run([&](CWnd& dlg) {
    Type(dlg, IDC_INTERVAL, "20");
    Press(dlg, IDC_BROWSE);
    afterCancel = Text(dlg, IDC_INTERVAL);
    nameAfterCancel = Text(dlg, IDC_FILENAME);
  });
  EXPECT_EQ(afterCancel, "12");
  EXPECT_EQ(nameAfterCancel, "old.wav");

  // Picked: the name becomes the file's full path, typing is replaced again.
  std::string picked, interval;
  th::QueueFileDialogPath(wav_);
  EXPECT_EQ(Run([&](CWnd& dlg) {
              Type(dlg, IDC_INTERVAL, "21");
              Press(dlg, IDC_BROWSE);
              picked = Text(dlg, IDC_FILENAME);
              interval = Text(dlg, IDC_INTERVAL);
              // OK takes the fields as Browse left them, so the picked path is what gets saved and
              // the typed 21 is lost.
              Press(dlg, IDOK);
            }),
            IDOK);
  EXPECT_EQ(picked, wav_);
  EXPECT_EQ(interval, "12");
  EXPECT_EQ(ReadStored().filename, wav_ + '\0');
  // The list covers both runs, as nothing resets the hook between them.
  const auto& modals = th::Modals();
  ASSERT_GE(modals.size(), 2u);
  EXPECT_EQ(modals[0].kind, th::ModalKind::FileDialog);
}

TEST_F(SondrelDialogTest, UpDownWrapsAtItsEnds) {
  std::vector<std::string> seen;
  Run([&](CWnd& dlg) {
    QLineEdit* e = Edit(dlg, IDC_INTERVAL);
    e->setFocus();
    Type(dlg, IDC_INTERVAL, "25");
    QTest::keyClick(e, Qt::Key_Up);
    seen.push_back(Text(dlg, IDC_INTERVAL));  // 25 -> 5
    QTest::keyClick(e, Qt::Key_Down);
    seen.push_back(Text(dlg, IDC_INTERVAL));  // 5 -> 25
    QTest::keyClick(e, Qt::Key_Down);
    // From 25 the down key gives 24, an ordinary step that shows wrapping happens only at the
    // ends.
    seen.push_back(Text(dlg, IDC_INTERVAL));
    // The arrows of the control itself, clicked with the mouse.
    auto* spin = qobject_cast<QSpinBox*>(dlg.GetDlgItem(IDC_SPIN_INTERVAL)->GetWidget());
    // A failed ASSERT leaves only the handler. The list then holds three entries, so the
    // comparison at the end fails as well.
    ASSERT_NE(spin, nullptr);
    QStyleOptionSpinBox opt;
    opt.initFrom(spin);
    opt.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    // Where the up arrow lies depends on the widget style, so the style is asked for its rectangle
    // instead of using fixed coordinates.
    const QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, spin);
    Type(dlg, IDC_INTERVAL, "25");
    QTest::mouseClick(spin, Qt::LeftButton, {}, up.center());
    seen.push_back(Text(dlg, IDC_INTERVAL));
    // The control sits at the edit's right edge.
    const QRect eg = e->geometry(), sg = spin->geometry();
    // QRect::right() is the last column inside the rectangle, so one more is the first column past
    // it: an edit at 10 with width 40 has right() 49, and the control starts at 50.
    EXPECT_EQ(sg.left(), eg.right() + 1);
    EXPECT_EQ(sg.top(), eg.top());
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"5", "25", "24", "5"}));
}

TEST_F(SondrelDialogTest, IsReadyTable) {
  const std::string fifo = (dir_ / "pipe.wav").string();
  const std::string blanksThenWav = "  " + wav_;
  // Nothing ever opens the pipe for writing, so a plain blocking open for reading would hang the
  // test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* label;
    bool key;
    const char* name;
    bool ready;
  } cases[] = {
      {"no key", false, nullptr, false},
      {"key without a name", true, nullptr, false},
      {"blanks only", true, "   ", false},
      {"missing file", true, "/nonexistent/x.wav", false},
      {"a FIFO does not block", true, fifo.c_str(), false},
      {"readable file", true, wav_.c_str(), true},
      {"readable file after blanks", true, blanksThenWav.c_str(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    orlix::RegDeleteTree(HKEY_CURRENT_USER, CSondrelConfigDlg::kSettingsKey);
    if (c.key) Store(c.name, nullptr);
    // A new dialog for each row keeps a name loaded for one row from counting in the next.
    CSondrelConfigDlg dlg;
    EXPECT_EQ(dlg.IsReady(), c.ready ? TRUE : FALSE);
    EXPECT_TRUE(th::MessageBoxes().empty());
    // Without a key IsReady leaves the interval at 0, although the shown dialog offers 5, and
    // asking must not create the key.
    if (!c.key) {
      EXPECT_EQ(dlg.m_nInterval, 0);
      EXPECT_FALSE(KeyExists());
    }
  }
}

// A picture of the dialog as configured, for a person to look at.
TEST_F(SondrelDialogTest, Screenshot) {
  const DWORD fifteen = 15;
  // The path is only displayed and OK is never pressed, so the file need not exist on the machine
  // running the test.
  Store("/usr/share/sounds/orlix/alert.wav", &fifteen);
  const std::string path = std::string(ORLIX_SCREENSHOT_DIR) + "/sound_trap_module_configuration.png";
  std::filesystem::create_directories(ORLIX_SCREENSHOT_DIR);
  bool saved = false;
  // The picture has to be taken inside the handler, while the window exists; window() climbs to
  // the top-level widget so that the whole dialog is grabbed.
  Run([&](CWnd& dlg) { saved = dlg.GetWidget()->window()->grab().save(QString::fromStdString(path), "PNG"); });
  EXPECT_TRUE(saved) << path;
}
