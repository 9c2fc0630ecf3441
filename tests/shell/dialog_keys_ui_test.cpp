// Keys in the console's dialogs as a user presses them: Return presses the
// default button whatever control has the focus, and the arrow keys move the
// focus and the check within a group of radio buttons.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>

#include "main_frame.h"
#include "resource.h"
#include "shell_fixture.h"

namespace {

SNMPAPI_STATUS OkStartup(smiLPUINT32, smiLPUINT32, smiLPUINT32, smiLPUINT32 mode, smiLPUINT32) {
  *mode = SNMPAPI_UNTRANSLATED_V1;
  return SNMPAPI_SUCCESS;
}
SNMPAPI_STATUS OkCleanup() { return SNMPAPI_SUCCESS; }

// A key as the user types it: to whatever widget has the keyboard focus.
void Press(Qt::Key key) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr) << "no widget has the focus";
  QTest::keyClick(focus, key);
  AfxPumpMessages();
}

QWidget* Control(CWnd* page, UINT id) {
  CWnd* c = page->GetDlgItem(id);
  return c ? c->GetWidget() : nullptr;
}

bool Checked(CWnd* page, UINT id) {
  auto* b = qobject_cast<QRadioButton*>(Control(page, id));
  return b && b->isChecked();
}

class DialogKeys : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ShellCalls().snmpStartup = &OkStartup;
    ShellCalls().snmpCleanup = &OkCleanup;
    ASSERT_TRUE(StartConsole());
    m_frame = MainFrame();
  }
  bool Choose(const QString& menuTitle, UINT id) { return ChooseFromMenuBar(m_frame, menuTitle, id); }

  CMainFrame* m_frame = nullptr;
};

}  // namespace

TEST_F(DialogKeys, NewServerWizardTakesReturnAndArrowsOnItsRadioButtons) {
  int afterReturn = -1;
  bool downMoves = false, upWraps = false, staysInGroup = false, clickKeeps = false;
  orlix::testhook::QueueModal([&](CWnd& modal) {
    auto& sheet = dynamic_cast<CPropertySheet&>(modal);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.GetWidget()));
    // Local name: type it, Return goes on.
    QWidget* name = Control(sheet.GetActivePage(), IDC_LOCAL_NAME);
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), name);
    QTest::keyClicks(name, "Keys");
    Press(Qt::Key_Return);
    ASSERT_EQ(sheet.GetActiveIndex(), 1);
    CPropertyPage* type = sheet.GetActivePage();
    ASSERT_TRUE(Checked(type, IDC_RV3100));
    ASSERT_EQ(QApplication::focusWidget(), Control(type, IDC_RV3100));
    // Down moves the focus and the check to the next button of the group.
    Press(Qt::Key_Down);
    downMoves = QApplication::focusWidget() == Control(type, IDC_RV5300) && Checked(type, IDC_RV5300) &&
                !Checked(type, IDC_RV3100);
    // Up past the first wraps round to the last.
    Press(Qt::Key_Up);
    Press(Qt::Key_Up);
    upWraps = QApplication::focusWidget() == Control(type, IDC_RV6500) && Checked(type, IDC_RV6500) &&
              !Checked(type, IDC_RV3100) && !Checked(type, IDC_RV5300);
    // Right wraps to the first, Left comes back: the focus never leaves the group.
    Press(Qt::Key_Right);
    Press(Qt::Key_Left);
    staysInGroup = QApplication::focusWidget() == Control(type, IDC_RV6500) && Checked(type, IDC_RV6500);
    // A second click on the checked button keeps it checked.
    QTest::mouseClick(Control(type, IDC_RV5300), Qt::LeftButton);
    QTest::mouseClick(Control(type, IDC_RV5300), Qt::LeftButton);
    AfxPumpMessages();
    clickKeeps = QApplication::focusWidget() == Control(type, IDC_RV5300) && Checked(type, IDC_RV5300) &&
                 !Checked(type, IDC_RV6500);
    // Return with a radio button focused presses Next.
    Press(Qt::Key_Return);
    afterReturn = sheet.GetActiveIndex();
    sheet.EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(Choose("&Server", ID_SERVER_NEW));
  ASSERT_EQ(orlix::testhook::Modals().size(), 1u);
  EXPECT_TRUE(downMoves);
  EXPECT_TRUE(upWraps);
  EXPECT_TRUE(staysInGroup);
  EXPECT_TRUE(clickKeeps);
  EXPECT_EQ(afterReturn, 2);
}
