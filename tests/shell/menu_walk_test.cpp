// Every item of every menu bar the console shows, chosen the way a user chooses
// it: the window of each type is made active, each menu of the real menu bar is
// opened (which runs its update-UI) and each item is triggered through its Qt
// action. An item must be enabled exactly in the windows whose route handles it,
// an enabled item must reach its handler, and a disabled one must not run.
// Server > Exit, chosen in any window type, ends the event loop.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QMdiArea>
#include <QMouseEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>

#include "main_frame.h"
#include "models/models_wiring.h"
#include "monitor/resource_monitor.h"
#include "monitor/server_doc.h"
#include "resource.h"
#include "server_manager_doc.h"
#include "server_manager_view.h"
#include "shell_fixture.h"
#include "traps/traps_doc.h"
#include "traps/traps_view.h"
#include "traps/traps_wiring.h"

namespace {

using orlix::testhook::CommandsRun;

// The window types; their letters name them in the table below.
enum Kind { kManager, kTraps, kRV3100, kRV5300, kRV6500 };
constexpr char kLetters[] = "MT135";

// The windows (by letter) in which each menu command is enabled, in the state
// the fixture gives: a configured server selected in the Server Manager, a trap
// row selected in the Trap Manager, and server windows just opened (their tree
// is the active view).
const std::map<UINT, std::string> kEnabledIn = {
    {ID_SERVER_CONNECT, "M"},     {ID_SERVER_NEW, "MT135"},       {ID_SERVER_DELETE, "M"},
    {ID_SERVER_PROPERTIES, "M"},  {ID_APP_EXIT, "MT135"},         {ID_VIEW_TOOLBAR, "MT135"},
    {ID_VIEW_STATUS_BAR, "MT135"}, {ID_VIEW_LARGEICONS, "M"},     {ID_VIEW_SMALLICONS, "M"},
    {ID_VIEW_LIST, "M"},          {ID_VIEW_DETAILS, "M"},         {ID_TRAPS_DELETE, "T"},
    {ID_TRAPS_DELETEALL, "T"},    {ID_VARIABLES_EDIT, ""},        {ID_VARIABLES_DESCRIPTION, ""},
    {ID_VARIABLES_SCANNOW, "135"}, {ID_TOOLS_OPTIONS, "MT135"},    {ID_TOOLS_DMI, "1"},
    {ID_WINDOW_CASCADE, "MT135"}, {ID_WINDOW_TILE_HORZ, "MT135"}, {ID_WINDOW_ARRANGE, "MT135"},
    {ID_HELP_FINDER, "MT135"},    {ID_APP_ABOUT, "MT135"},
};

// Opens a menu as a click on the bar would, so its update-UI runs.
void Open(QMenu* menu) {
  menu->popup(QPoint(10, 10));
  QCoreApplication::processEvents();
}

class MenuWalk : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Wired as the program's main does.
    AfxRegisterResources(MonitorResources());
    WireServerModels(GetShellWiring());
    WireTrapWindow(GetShellWiring());
    unsetenv("ODBCINI");  // an earlier test's data source is not this one's
    const std::string dsn = std::string(ORLIX_TRAPDSN) + " --sqlite 2>&1";
    ASSERT_EQ(std::system(dsn.c_str()), 0);
    setenv("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1", 1);
    setenv("ORLIX_SNMP_TRAP_PORT", std::to_string(FreeUdpPort()).c_str(), 1);
    setenv("ORLIX_SNMP_AGENT_PORT", std::to_string(FreeUdpPort()).c_str(), 1);  // nobody answers
    setenv("ORLIX_SNMP_TIMEOUT", "200", 1);
    setenv("ORLIX_SNMP_RETRIES", "0", 1);
    const DWORD types[] = {0, 1, 2};
    WriteServer("Alpha", &types[0], "127.0.0.1", "public");
    WriteServer("Beta", &types[1], "127.0.0.1", "public");
    WriteServer("Gamma", &types[2], "127.0.0.1", "public");
    ASSERT_TRUE(StartConsole());
    m_frame = MainFrame();
    m_manager = ServerManagerView();
    ASSERT_NE(m_manager, nullptr);
    ASSERT_NE(TrapsView(), nullptr);
  }

  CTrapsView* TrapsView() {
    POSITION pos = m_app->m_pTrapsDoc->GetFirstViewPosition();
    return dynamic_cast<CTrapsView*>(m_app->m_pTrapsDoc->GetNextView(pos));
  }
  CMultiDocTemplate* ModelTemplate(Kind kind) {
    return kind == kRV3100 ? m_app->m_pRV3100Template : kind == kRV5300 ? m_app->m_pRV5300Template
                                                                         : m_app->m_pRV6500Template;
  }
  // The frame of the first open window of a server model.
  CFrameWnd* ServerFrame(Kind kind) {
    POSITION pos = ModelTemplate(kind)->GetFirstDocPosition();
    if (!pos) return nullptr;
    CDocument* doc = ModelTemplate(kind)->GetNextDoc(pos);
    POSITION v = doc->GetFirstViewPosition();
    return doc->GetNextView(v)->GetParentFrame();
  }

  QMenuBar* Bar() { return m_frame->GetMainWindow()->menuBar(); }
  QMenu* BarMenu(const QString& title) {
    for (QAction* a : Bar()->actions())
      if (a->text() == title) return a->menu();
    return nullptr;
  }
  static QAction* Item(QMenu* menu, UINT id) {
    for (QAction* a : menu->actions()) {
      if (a->menu())
        if (QAction* inner = Item(a->menu(), id)) return inner;
      if (!a->menu() && !a->isSeparator() && a->data().toUInt() == id) return a;
    }
    return nullptr;
  }
  // Chooses an item from the menu bar as a user does; false when it is disabled.
  bool Choose(const QString& menuTitle, UINT id) {
    QMenu* menu = BarMenu(menuTitle);
    if (!menu) return false;
    Open(menu);
    QAction* action = Item(menu, id);
    if (!action) return false;
    if (QMenu* sub = qobject_cast<QMenu*>(action->parent()); sub && sub != menu) Open(sub);
    const bool enabled = action->isEnabled();
    action->trigger();
    menu->hide();
    AfxPumpMessages();
    return enabled;
  }

  void SelectRow(CListCtrl& list, int row) {
    for (int i = 0; i < list.GetItemCount(); ++i) list.SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }

  // Brings the window of one kind to the front in the state the table assumes.
  void Prepare(Kind kind) {
    AfxPumpMessages();
    CFrameWnd* frame = kind == kManager ? static_cast<CFrameWnd*>(m_app->m_pServerListFrame)
                       : kind == kTraps ? TrapsView()->GetParentFrame()
                                        : ServerFrame(kind);
    ASSERT_NE(frame, nullptr);
    frame->ActivateFrame();
    AfxPumpMessages();
    ASSERT_EQ(m_frame->MDIGetActive(), frame) << kLetters[kind];
    if (kind == kManager) {
      SelectRow(m_manager->GetListCtrl(), 0);
    } else if (kind == kTraps) {
      CTrapsView* traps = TrapsView();
      // Rows are shown once the recorder has stored them.
      for (int n = traps->GetListCtrl().GetItemCount(); n < 2; ++n)
        traps->AddTrap("Alpha", "1.3.6.1.4.1.1098.9.1.0", "a trap line");
      for (int i = 0; i < 500 && traps->GetListCtrl().GetItemCount() < 2; ++i) {
        AfxPumpMessages();
        QThread::msleep(10);
      }
      ASSERT_GE(traps->GetListCtrl().GetItemCount(), 2);
      SelectRow(traps->GetListCtrl(), 0);
    }
  }

  // Opens a window of every server model from the Server Manager's menu.
  void ConnectAll() {
    for (int row = 0; row < 3; ++row) {
      Prepare(kManager);
      SelectRow(m_manager->GetListCtrl(), row);
      ASSERT_TRUE(Choose("&Server", ID_SERVER_CONNECT)) << row;
    }
    for (Kind kind : {kRV3100, kRV5300, kRV6500}) ASSERT_NE(ServerFrame(kind), nullptr) << kLetters[kind];
  }

  CMainFrame* m_frame = nullptr;
  CServerManagerView* m_manager = nullptr;
};

TEST_F(MenuWalk, EveryItemOfEveryWindowRunsOrIsDisabledByItsRoute) {
  ConnectAll();
  for (Kind kind : {kRV3100, kRV5300, kRV6500, kTraps, kManager}) {
    const char letter = kLetters[kind];
    Prepare(kind);
    // The paths (menu, position) of every command item the bar shows for this window.
    std::vector<std::pair<QString, UINT>> items;
    for (QAction* top : Bar()->actions()) {
      std::function<void(QMenu*)> collect = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
          if (a->menu()) collect(a->menu());
          else if (!a->isSeparator()) items.push_back({top->text(), a->data().toUInt()});
        }
      };
      if (top->menu()) collect(top->menu());
    }
    ASSERT_GE(items.size(), 19u) << letter;
    for (const auto& [menuTitle, id] : items) {
      SCOPED_TRACE(std::string("window ") + letter + ", command " + std::to_string(id));
      auto expected = kEnabledIn.find(id);
      ASSERT_NE(expected, kEnabledIn.end()) << "a menu item the table does not know";
      const bool shouldRun = expected->second.find(letter) != std::string::npos;
      if (id == ID_APP_EXIT) {
        // Its state only: choosing it is the test below.
        QMenu* menu = BarMenu(menuTitle);
        Open(menu);
        EXPECT_TRUE(Item(menu, id)->isEnabled());
        menu->hide();
        continue;
      }
      Prepare(kind);
      orlix::testhook::ClearCommandsRun();
      orlix::testhook::ClearModals();
      const bool enabled = Choose(menuTitle, id);
      EXPECT_EQ(enabled, shouldRun);
      const std::vector<UINT> ran = CommandsRun();
      if (shouldRun) {
        EXPECT_EQ(ran, std::vector<UINT>{id}) << "the chosen command did not reach its handler";
      } else {
        EXPECT_TRUE(ran.empty()) << "a disabled command ran";
      }
    }
  }
}

TEST_F(MenuWalk, ChosenItemsDoWhatTheySay) {
  // About and Options run their modal windows; New runs the wizard.
  orlix::testhook::ClearModals();
  ASSERT_TRUE(Choose("&Help", ID_APP_ABOUT));
  ASSERT_EQ(orlix::testhook::Modals().size(), 1u);
  EXPECT_EQ(orlix::testhook::Modals()[0].templateId, UINT(IDD_ABOUTBOX));
  ASSERT_TRUE(Choose("T&ools", ID_TOOLS_OPTIONS));
  ASSERT_TRUE(Choose("&Server", ID_SERVER_NEW));
  ASSERT_EQ(orlix::testhook::Modals().size(), 3u);
  EXPECT_EQ(orlix::testhook::Modals()[1].kind, orlix::testhook::ModalKind::PropertySheet);
  EXPECT_EQ(orlix::testhook::Modals()[2].kind, orlix::testhook::ModalKind::PropertySheet);

  // View > Toolbar hides the tool bar and shows it again.
  QToolBar* toolbar = m_frame->GetMainWindow()->findChild<QToolBar*>();
  ASSERT_NE(toolbar, nullptr);
  ASSERT_TRUE(Choose("&View", ID_VIEW_TOOLBAR));
  EXPECT_TRUE(toolbar->isHidden());
  ASSERT_TRUE(Choose("&View", ID_VIEW_TOOLBAR));
  EXPECT_FALSE(toolbar->isHidden());

  // The Server Manager's view modes and Connect.
  Prepare(kManager);
  ASSERT_TRUE(Choose("&View", ID_VIEW_DETAILS));
  EXPECT_EQ(m_manager->GetListCtrl().GetViewType(), DWORD(LVS_REPORT));
  Prepare(kManager);
  ASSERT_TRUE(Choose("&Server", ID_SERVER_CONNECT));
  EXPECT_NE(ServerFrame(kRV3100), nullptr);
  // The new server window is the active child and brings its own menu.
  EXPECT_NE(BarMenu("V&ariables"), nullptr);

  // The keyboard on an open menu: its mnemonic chooses the item.
  orlix::testhook::ClearModals();
  QMenu* help = BarMenu("&Help");
  ASSERT_NE(help, nullptr);
  Open(help);
  QTest::keyClick(help, Qt::Key_A);
  AfxPumpMessages();
  ASSERT_EQ(orlix::testhook::Modals().size(), 1u);
  EXPECT_EQ(orlix::testhook::Modals()[0].templateId, UINT(IDD_ABOUTBOX));
}

class MenuExit : public MenuWalk, public ::testing::WithParamInterface<Kind> {};

TEST_P(MenuExit, ServerExitEndsTheProgram) {
  if (GetParam() >= kRV3100) ConnectAll();
  Prepare(GetParam());
  AfxPumpMessages();  // nothing left over may end the loop below
  // The program's own message loop, with a guard that ends it with 7.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  guard.start(5000);
  QTimer::singleShot(0, [&] { EXPECT_TRUE(Choose("&Server", ID_APP_EXIT)); });
  const int result = m_app->Run();
  guard.stop();
  EXPECT_EQ(result, 0) << "the loop did not end";
  EXPECT_EQ(m_app->m_pMainWnd, nullptr);
}

std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  static const char* const names[] = {"ServerManager", "TrapManager", "RV3100", "RV5300", "RV6500"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(EveryWindowType, MenuExit, ::testing::Values(kManager, kTraps, kRV3100, kRV5300, kRV6500),
                         KindName);

}  // namespace

namespace {

// How the console's windows look in the running program.
class ConsoleLooks : public MenuWalk {};

double MeanGrey(const QIcon& icon) {
  const QImage image = icon.pixmap(32, 32).toImage();
  double sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
  return image.isNull() ? 0 : sum / (image.width() * image.height());
}

TEST_F(ConsoleLooks, EveryWindowShowsOurOwnIconAndALightServerManagerIcon) {
  ConnectAll();
  const QImage program = m_frame->GetWidget()->windowIcon().pixmap(32, 32).toImage();
  ASSERT_FALSE(program.isNull());
  // The Server Manager's icon is a light picture, not a dark square.
  EXPECT_GT(MeanGrey(m_app->m_pServerListFrame->GetWidget()->windowIcon()), 150.0);
  // RV6500 windows have no icon of their own: they show the program's.
  const QIcon rv6500 = ServerFrame(kRV6500)->GetWidget()->windowIcon();
  ASSERT_FALSE(rv6500.isNull());
  EXPECT_EQ(rv6500.pixmap(32, 32).toImage(), program);
  for (Kind kind : {kRV3100, kRV5300})
    EXPECT_FALSE(ServerFrame(kind)->GetWidget()->windowIcon().isNull()) << kLetters[kind];
}

TEST_F(ConsoleLooks, ANewServerWindowOpensInsideTheMainWindow) {
  // A main window smaller than a server window's first size.
  m_frame->GetMainWindow()->resize(420, 320);
  AfxPumpMessages();
  Prepare(kManager);
  SelectRow(m_manager->GetListCtrl(), 2);
  ASSERT_TRUE(Choose("&Server", ID_SERVER_CONNECT));
  QWidget* sub = ServerFrame(kRV6500)->GetWidget();
  QMdiArea* area = m_frame->GetMdiArea();
  EXPECT_TRUE(area->viewport()->rect().contains(sub->geometry()))
      << sub->geometry().x() << "," << sub->geometry().y() << " " << sub->width() << "x" << sub->height() << " in "
      << area->viewport()->width() << "x" << area->viewport()->height();
}

TEST_F(ConsoleLooks, TrapManagerColumnsStartAtTheirWidthsAndAUserWidensThem) {
  CListCtrl& list = TrapsView()->GetListCtrl();
  QHeaderView* header = list.GetWidget()->findChild<QHeaderView*>();
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(header->count(), 3);
  const int w0 = header->sectionSize(0), w2 = header->sectionSize(2);
  EXPECT_GT(w0, 20);
  EXPECT_EQ(w0, w2);  // a third each for Server and Event
  // Dragging the border after the Event column widens it.
  Prepare(kTraps);
  const int edge = header->sectionViewportPosition(2) + w2 - 1;
  const QPoint from(edge, header->height() / 2), to(edge + 120, header->height() / 2);
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &e);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_EQ(header->sectionSize(2), w2 + 120);
  EXPECT_EQ(list.GetColumnWidth(2), w2 + 120);
}

TEST_F(ConsoleLooks, AboutBoxCreditsMd4AndSaysNothingOfTheCipher) {
  const DialogTemplate* about = AfxFindDialog(IDD_ABOUTBOX);
  ASSERT_NE(about, nullptr);
  bool credit = false;
  for (const auto& control : about->controls) {
    const std::string text = control.text ? control.text : "";
    EXPECT_EQ(text.find("round"), std::string::npos) << text;
    EXPECT_EQ(text.find("cipher"), std::string::npos) << text;
    if (text.find("MD4 Message-Digest Algorithm") != std::string::npos) credit = true;
  }
  EXPECT_TRUE(credit);
}

}  // namespace

namespace {

// In the Server Manager's first view, large icons, a click on a server's icon
// selects it for Connect, Delete and Properties.
TEST_F(MenuWalk, AClickOnAServerIconSelectsItForConnect) {
  Prepare(kManager);
  CListCtrl& list = m_manager->GetListCtrl();
  SelectRow(list, -1);
  ASSERT_EQ(list.GetViewType(), DWORD(LVS_ICON));
  QListView* icons = nullptr;
  for (QListView* v : list.GetWidget()->findChildren<QListView*>())
    if (v->isVisible()) icons = v;
  ASSERT_NE(icons, nullptr);
  icons->doItemsLayout();
  const QPoint at = icons->visualRect(icons->model()->index(1, 0)).center();
  QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  ASSERT_TRUE(Choose("&Server", ID_SERVER_CONNECT));
  EXPECT_NE(ServerFrame(kRV5300), nullptr);
}

}  // namespace
