// A server window's panes when the user changes its size: the tree keeps the
// width it has and the right-hand pane with its list takes the rest.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <cstdlib>

#include "main_frame.h"
#include "monitor/resource_monitor.h"
#include "monitor/right_hand_view.h"
#include "models/models_wiring.h"
#include "resource.h"
#include "server_manager_doc.h"
#include "server_manager_view.h"
#include "shell_fixture.h"

namespace {

class ServerWindow : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    AfxRegisterResources(MonitorResources());
    WireServerModels(GetShellWiring());
    setenv("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1", 1);
    setenv("ORLIX_SNMP_TRAP_PORT", std::to_string(FreeUdpPort()).c_str(), 1);
    setenv("ORLIX_SNMP_AGENT_PORT", std::to_string(FreeUdpPort()).c_str(), 1);  // nobody answers
    setenv("ORLIX_SNMP_TIMEOUT", "200", 1);
    setenv("ORLIX_SNMP_RETRIES", "0", 1);
    const DWORD rv6500 = 2;
    WriteServer("Gamma", &rv6500, "127.0.0.1", "public");
    ASSERT_TRUE(StartConsole());
    m_frame = MainFrame();
  }
  bool Choose(const QString& menuTitle, UINT id) { return ChooseFromMenuBar(m_frame, menuTitle, id); }

  CMainFrame* m_frame = nullptr;
};

}  // namespace

TEST_F(ServerWindow, MaximisedWindowKeepsTheTreeAndColumnWidthsAndGivesTheListTheRoom) {
  CServerManagerView* manager = ServerManagerView();
  ASSERT_NE(manager, nullptr);
  manager->GetListCtrl().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_TRUE(Choose("&Server", ID_SERVER_CONNECT));
  auto* child = dynamic_cast<CServerViewFrame*>(m_frame->MDIGetActive());
  ASSERT_NE(child, nullptr);
  CWnd* tree = child->m_wndSplitter.GetPane(0, 0);
  auto* right = dynamic_cast<CRightHandView*>(child->m_wndSplitter.GetPane(0, 1));
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(right, nullptr);
  m_frame->GetMainWindow()->resize(1000, 700);
  AfxPumpMessages();
  CRect tree0, right0;
  tree->GetWindowRect(&tree0);
  right->GetWindowRect(&right0);
  const int col0 = right->m_pList->GetColumnWidth(0), col1 = right->m_pList->GetColumnWidth(1);
  // The columns start at half the pane each.
  EXPECT_NEAR(col0 + col1, right0.Width(), 4);

  child->GetSubWindow()->showMaximized();  // the child's maximise button
  AfxPumpMessages();
  ASSERT_TRUE(child->GetSubWindow()->isMaximized());
  CRect client, treeNow, rightNow, rightClient, list, bar;
  child->GetClientRect(&client);
  tree->GetWindowRect(&treeNow);
  right->GetWindowRect(&rightNow);
  right->GetClientRect(&rightClient);
  right->m_pList->GetWindowRect(&list);
  right->m_pScanBar->GetWindowRect(&bar);
  // The bar stays where it was; the right-hand pane takes the rest of the window.
  EXPECT_EQ(treeNow.Width(), tree0.Width());
  EXPECT_GT(rightNow.Width(), right0.Width() + 300);
  EXPECT_NEAR(treeNow.Width() + rightNow.Width(), client.Width(), 8);
  EXPECT_NEAR(rightNow.Height(), client.Height(), 2);
  // The list fills the pane but for the scan bar's 20 pixels at the bottom.
  EXPECT_EQ(list.Width(), rightClient.Width());
  EXPECT_EQ(list.Height(), rightClient.Height() - 20);
  EXPECT_EQ(bar.Width(), rightClient.Width());
  EXPECT_EQ(bar.top, list.bottom);
  // Column widths are the user's: a resize leaves them alone.
  EXPECT_EQ(right->m_pList->GetColumnWidth(0), col0);
  EXPECT_EQ(right->m_pList->GetColumnWidth(1), col1);
  SaveScreenshot(m_frame->GetMainWindow(), "server_window_maximised.png");
}
