// The keyboard after a modal window ends, on a plain X server with no window
// manager: keys typed by the user (through the X server, not sent to widgets)
// must reach the window that had them before the modal window opened.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "../smoke/screen.h"
#include "main_frame.h"
#include "resource.h"
#include "server_manager_doc.h"
#include "server_manager_view.h"
#include "shell_fixture.h"

namespace {

SNMPAPI_STATUS OkStartup(smiLPUINT32, smiLPUINT32, smiLPUINT32, smiLPUINT32 mode, smiLPUINT32) {
  *mode = SNMPAPI_UNTRANSLATED_V1;
  return SNMPAPI_SUCCESS;
}
SNMPAPI_STATUS OkCleanup() { return SNMPAPI_SUCCESS; }

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

class FocusX11 : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    orlix::testhook::Enable(false);  // modal windows wait for the keys below
    ShellCalls().snmpStartup = &OkStartup;
    ShellCalls().snmpCleanup = &OkCleanup;
    WriteServer("Alpha", nullptr, "127.0.0.1", "public");
    WriteServer("Beta", nullptr, "127.0.0.2", "public");
    ASSERT_TRUE(StartConsole());
    m_frame = MainFrame();
    CServerManagerView* view = ServerManagerView();
    ASSERT_NE(view, nullptr);
    m_list = &view->GetListCtrl();
    ASSERT_EQ(m_list->GetItemCount(), 2);
  }

  // The list's view of the current mode.
  QAbstractItemView* ListWidget() {
    for (auto* v : m_list->GetWidget()->findChildren<QAbstractItemView*>())
      if (v->isVisible()) return v;
    return nullptr;
  }
  // The user clicks the first row of the Server Manager's list.
  void ClickFirstRow() {
    QAbstractItemView* v = ListWidget();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(WaitFor([&] { return v->isVisible() && v->model()->rowCount() > 0; }));
    const QPoint at = v->viewport()->mapToGlobal(v->visualRect(v->model()->index(0, 0)).center());
    ASSERT_TRUE(smoke::Xdo({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"}));
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == v && Selected() == 0; }));
  }
  int Selected() { return m_list->GetNextItem(-1, LVNI_SELECTED); }
  // The modal window that the next menu choice opens is ended by this key,
  // typed once the window has the keyboard. The timer only looks: the modal
  // loop runs outside it.
  void EndNextModalWith(const char* key) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, key] {
      CWnd* modal = AfxGetModalWindow();
      const bool up = modal && modal->GetWidget() && QApplication::activeWindow() == modal->GetWidget()->window();
      if (up) {
        smoke::Xdo({"key", key});
      } else if (clock->elapsed() > 5000) {
        ADD_FAILURE() << "the modal window never had the keyboard";
        // Nothing must be left waiting.
        if (auto* d = dynamic_cast<CDialog*>(modal)) d->EndDialog(IDCANCEL);
        else if (auto* s = dynamic_cast<CPropertySheet*>(modal)) s->EndDialog(IDCANCEL);
      } else {
        return;
      }
      timer->stop();
      timer->deleteLater();
      delete clock;
    });
    timer->start(50);
  }
  bool Choose(const QString& menuTitle, UINT id) {
    for (QAction* a : m_frame->GetMainWindow()->menuBar()->actions()) {
      if (a->text() != menuTitle || !a->menu()) continue;
      for (QAction* item : a->menu()->actions()) {
        if (item->menu() || item->isSeparator() || item->data().toUInt() != id) continue;
        item->trigger();
        AfxPumpMessages();
        return WaitFor([] { return AfxGetModalWindow() == nullptr; }, 8000);
      }
    }
    return false;
  }

  CMainFrame* m_frame = nullptr;
  CListCtrl* m_list = nullptr;
};

}  // namespace

TEST_F(FocusX11, KeysReachTheListAgainAfterTheWizardOrAnAboutBoxEnds) {
  QMainWindow* main = m_frame->GetMainWindow();
  main->setGeometry(0, 0, 900, 700);
  ClickFirstRow();
  ASSERT_FALSE(HasFatalFailure());
  // The pointer rests outside the window, so the X server's own fallback (keys
  // to the window under the pointer) does not hide where the focus went.
  const QRect outer = main->frameGeometry();
  ASSERT_TRUE(smoke::Xdo({"mousemove", std::to_string(outer.right() + 100), std::to_string(outer.bottom() + 100)}));
  struct Case {
    const char* menu;
    UINT id;
    const char* endKey;
  };
  const Case cases[] = {{"&Server", ID_SERVER_NEW, "Escape"}, {"&Help", ID_APP_ABOUT, "Return"}};
  int expected = 0;
  for (const Case& c : cases) {
    EndNextModalWith(c.endKey);
    ASSERT_TRUE(Choose(c.menu, c.id)) << c.menu;
    EXPECT_EQ(AfxGetModalWindow(), nullptr);
    // End and Home as the user types them move the selection in the list.
    expected = 1 - expected;
    ASSERT_TRUE(smoke::Xdo({"key", expected ? "End" : "Home"}));
    EXPECT_TRUE(WaitFor([&] { return Selected() == expected; }, 3000))
        << "a key after " << c.menu << " " << c.id << " went nowhere";
  }
  smoke::SaveScreen(smoke::GrabScreen(), "focus_after_modal.png");
}

TEST_F(FocusX11, KeysReachTheWizardAgainAfterItsMessageBoxEnds) {
  ClickFirstRow();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(smoke::Xdo({"mousemove", "1270", "1014"}));  // out of every window's way
  // Return on the empty name brings the wizard's message box; Return ends it,
  // and what the user types next lands in the name field again.
  std::string typed;
  int step = 0;
  QTimer timer;
  QElapsedTimer clock;
  clock.start();
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* sheet = dynamic_cast<CPropertySheet*>(AfxGetModalWindow());
    QWidget* active = QApplication::activeWindow();
    if (step == 0 && sheet && active == sheet->GetWidget()) {
      smoke::Xdo({"key", "Return"});
      step = 1;
    } else if (step == 1 && qobject_cast<QMessageBox*>(active)) {
      smoke::Xdo({"key", "Return"});
      step = 2;
    } else if (step == 2 && sheet && !qobject_cast<QMessageBox*>(active)) {
      QTest::qWait(300);  // nothing but the X server moves the keyboard now
      smoke::Xdo({"type", "ab"});
      QTest::qWait(300);
      if (auto* name = sheet->GetActivePage()->GetDlgItem(IDC_LOCAL_NAME))
        typed = qobject_cast<QLineEdit*>(name->GetWidget())->text().toStdString();
      smoke::SaveScreen(smoke::GrabScreen(), "focus_after_message_box.png");
      step = 3;
      sheet->EndDialog(IDCANCEL);
    } else if (clock.elapsed() > 8000) {
      ADD_FAILURE() << "stuck at step " << step;
      if (QWidget* box = QApplication::activeModalWidget(); qobject_cast<QMessageBox*>(box)) box->close();
      else if (sheet) sheet->EndDialog(IDCANCEL);
    }
  });
  timer.start(50);
  ASSERT_TRUE(Choose("&Server", ID_SERVER_NEW));
  timer.stop();
  EXPECT_EQ(step, 3);
  EXPECT_EQ(typed, "ab");
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing |= std::strcmp(argv[i], "--gtest_list_tests") == 0;
  std::string error;
  if (listing) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  } else {
    if (!smoke::StartXServer(&error)) {
      fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  AfxEnsureQtApplication();
  const int result = RUN_ALL_TESTS();
  if (!listing) smoke::StopXServer();
  return result;
}
