// The server window offscreen: its two panes, the variable list with its status
// icons, the scan bar, the description tip, Tab between the panes, the Edit
// command's state and the date/time dialog.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include "framework/test_hook.h"
#include "help/help.h"
#include "main_frame.h"
#include "registry/registry.h"
#include "monitor/edit_dialogs.h"
#include "monitor/resource_monitor.h"
#include "monitor/right_hand_view.h"
#include "monitor/server_tree_view.h"
#include "monitor/variable_tip.h"
#include "test_support.h"
#include "testkit/snmp.h"

using namespace enginetest;
using orlix::testkit::PumpFor;

namespace {

// A variable that carries a date and time and is edited in the date/time dialog.
class CDateVariable : public CSnmpVariable {
 public:
  using CSnmpVariable::CSnmpVariable;
  // Tests call Edit() through the CSnmpVariable pointer that LookupVariable() returns, so the
  // virtual call ends here and opens the date/time dialog.
  void Edit() override {
    CDateTimeDlg dlg(this, nullptr);
    dlg.DoModal();
  }
};

// The attach order fixes the rows the tests address by number: 0 Ok, 1 Warn, 2 Fail, 3 Silent, 4
// Long text, 5 Power on.
void BuildPaneTree(CTestModelDoc* pDoc, CServerTreeView* pView) {
  BuildDefaultTree(pDoc, pView);
  CServerComponent* pEnv = pDoc->m_pEnvironmentComponent;
  const char* names[] = {"Ok", "Warn", "Fail", "Silent"};
  for (int i = 0; i < 4; ++i) {
    // The row number is also the arc in the OID, so Warn is ...9.8.1.0. Only row 0 is created
    // writable, which EditCommandFollowsValueAndWritability depends on.
    pEnv->AttachVariable(new CJudgedVariable(names[i], orlix::FormatC("1.3.6.1.4.1.9.8.%d.0", i), "", "Desc",
                                             pEnv, i == 0, -1, -1),
                         FALSE);
  }
  // LARGE_TIP_OID is what makes the description tip choose its large template; DescriptionTip
  // opens it from row 4.
  pEnv->AttachVariable(new CSnmpVariable("Long text", LARGE_TIP_OID, "", "A long description.", pEnv, FALSE, -1, -1),
                       FALSE);
  pEnv->AttachVariable(new CDateVariable("Power on", "1.3.6.1.4.1.9.8.9.0", "", "When.", pEnv, TRUE, -1, -1),
                       FALSE);
}

// Fixture with one open window of type 1 whose environment component carries the six variables of
// BuildPaneTree. Values are put in by Answer(), so the results do not depend on network timing.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    StartSnmp(orlix::testkit::PickFreeUdpPort({"127.0.0.1"}), orlix::testkit::PickFreeUdpPort({"127.0.0.1"}));
    orlix::testhook::Reset();
    // Both statics must be in place before OpenServerWindow() below creates the document.
    CTestModelDoc::s_pfnBuild = &BuildPaneTree;
    CTestModelDoc::s_bStartCycle = FALSE;
    // No agent answers here: values are handed to the variables directly.
    m_server = std::make_unique<CServerProperties>("Alpha", 1, "127.0.0.13", "public");
    m_window = OpenServerWindow(m_server.get());
    ASSERT_NE(m_window.doc, nullptr);
    ASSERT_NE(m_window.pane, nullptr);
    // Borrowed from the document, so it is usable only until TearDown closes the window.
    m_pEnv = m_window.doc->m_pEnvironmentComponent;
  }
  void TearDown() override {
    CloseServerWindow(m_window);
    // Several tests register a lambda that refers to their local variables; it must not survive
    // into the next test.
    SetSnmpRequestObserver(nullptr);
    CTestModelDoc::s_pfnBuild = &BuildDefaultTree;
    CTestModelDoc::s_bStartCycle = TRUE;
  }

  // Gives null for an OID that is not in the document's map, so tests pass only OIDs that
  // BuildPaneTree has attached.
  CSnmpVariable* Var(const char* oid) { return m_window.doc->LookupVariable(oid); }
  // Takes the path of a received value. The address passed is that of the parameter, which exists
  // only for the duration of the call.
  void Answer(const char* oid, smiVALUE v) { Var(oid)->UpdateValue(&v); }
  CListCtrl& List() { return *m_window.pane->m_pList; }
  // Selects one row, as a click does.
  void SelectRow(int nRow) {
    // Rows are cleared first because setting the state of one row need not take it from another.
    // Focus moves along with the selection, as it would with a mouse click.
    for (int i = 0; i < List().GetItemCount(); ++i) List().SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    List().SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }

  std::unique_ptr<CServerProperties> m_server;
  ServerWindow m_window;
  CServerComponent* m_pEnv = nullptr;
};

TEST_F(WindowsTest, TwoPanesOf200Pixels) {
  ASSERT_NE(dynamic_cast<CServerViewFrame*>(m_window.frame), nullptr);
  // The tree starts at 200 pixels; the list pane at least as wide, taking the rest.
  CRect tree, right;
  // Window rectangles are used for their sizes only, so the client rectangle further down can be
  // compared with them although its origin differs.
  m_window.tree->GetWindowRect(&tree);
  m_window.pane->GetWindowRect(&right);
  EXPECT_EQ(tree.Width(), 200);
  EXPECT_GE(right.Width(), 200);
  // The list takes the pane but the lowest 20 pixels, which the scan bar takes.
  CRect pane, list, bar;
  m_window.pane->GetClientRect(&pane);
  List().GetWindowRect(&list);
  m_window.pane->m_pScanBar->GetWindowRect(&bar);
  EXPECT_EQ(bar.Height(), 20);
  // The two heights must add up exactly: no gap between the list and the scan bar, and no overlap.
  EXPECT_EQ(list.Height() + bar.Height(), pane.Height());
  EXPECT_EQ(List().GetColumnCount(), 2);
}

// Choosing a node in the tree lists its variables.
TEST_F(WindowsTest, TreeSelectionShowsTheNode) {
  CTreeCtrl& tree = m_window.tree->GetTreeCtrl();
  ASSERT_NE(m_pEnv->GetItem(), nullptr);
  ASSERT_TRUE(tree.SelectItem(m_pEnv->GetItem()));
  // Lets the loop run so that the effects of the selection are complete before the pane is
  // examined.
  PumpFor(50);
  EXPECT_EQ(m_window.pane->m_pCurrentComponent, m_pEnv);
  // One row for each variable of BuildPaneTree. The root component has none, hence the 0 further
  // down, which also shows that old rows are removed.
  ASSERT_EQ(List().GetItemCount(), 6);
  EXPECT_EQ(List().GetItemText(0, 0).str(), "Ok");
  ASSERT_TRUE(tree.SelectItem(m_window.doc->m_pRootComponent->GetItem()));
  PumpFor(50);
  EXPECT_EQ(m_window.pane->m_pCurrentComponent, m_window.doc->m_pRootComponent);
  EXPECT_EQ(List().GetItemCount(), 0);
}

TEST_F(WindowsTest, VariableListWithStatusIcons) {
  // Row i gets the value i, and "Silent" gets none. The icon index then equals the row number: 0,
  // 1 and 2 from the values and 3 for no response.
  for (int i = 0; i < 3; ++i) Answer(orlix::FormatC("1.3.6.1.4.1.9.8.%d.0", i), IntValue(i));
  // Naming a component here makes the list show it; the tests use this call in place of a click in
  // the tree.
  m_window.doc->NotifyViews(m_pEnv);
  ASSERT_EQ(List().GetItemCount(), 6);
  ASSERT_NE(List().GetImageList(LVSIL_SMALL), nullptr);
  EXPECT_EQ(List().GetImageList(LVSIL_SMALL)->GetImageCount(), 4);
  const char* names[] = {"Ok", "Warn", "Fail", "Silent"};
  const char* values[] = {"0", "1", "2", "< no response >"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(List().GetItemText(i, 0).str(), names[i]);
    EXPECT_EQ(List().GetItemText(i, 1).str(), values[i]);
    EXPECT_EQ(List().GetItemImage(i), i) << names[i];
  }
  // The tree shows the worst status below each node.
  int image = 0, selected = 0;
  m_window.tree->GetTreeCtrl().GetItemImage(m_pEnv->GetItem(), image, selected);
  EXPECT_EQ(image, 28);

  // A row stays selected by index when the list is refilled; another component's
  // change leaves the list alone.
  SelectRow(2);
  // No NotifyViews() follows: the update alone has to refill the list, since the component it
  // belongs to is the one on display.
  Answer("1.3.6.1.4.1.9.8.1.0", IntValue(0));
  EXPECT_EQ(List().GetItemText(1, 1).str(), "0");
  EXPECT_EQ(List().GetNextItem(-1, LVNI_SELECTED), 2);
  // The list now shows the root, which has no variables. The next answer belongs to the
  // environment component and must not bring its rows back.
  m_window.doc->NotifyViews(m_window.doc->m_pRootComponent);
  EXPECT_EQ(List().GetItemCount(), 0);
  Answer("1.3.6.1.4.1.9.8.1.0", IntValue(1));
  EXPECT_EQ(List().GetItemCount(), 0);
}

TEST_F(WindowsTest, ScanBarCountsDownAndScansNow) {
  CScanBar* pBar = m_window.pane->m_pScanBar;
  // The bar chooses its text by its width, so the size is set before any text is compared.
  pBar->MoveWindow(0, 0, 400, 20);  // room for the sentence beside the button
  m_window.doc->SetPollInterval(60);
  std::vector<std::string> duringCycle;
  // Called for each request while the cycle is being sent, the only moment the busy state can be
  // seen. The suffix records the button: "+" enabled, "-" disabled.
  SetSnmpRequestObserver([&](CServerDoc*, smiINT32, const CString&) {
    duringCycle.push_back(pBar->GetBarText().str() + (pBar->m_btnScanNow.IsWindowEnabled() ? "+" : "-"));
  });
  m_window.doc->OnScanNow();
  // A window of type 1 starts five walks, each with one request.
  ASSERT_EQ(duringCycle.size(), 5u);
  EXPECT_EQ(duringCycle[0], "Scanning-");
  EXPECT_EQ(pBar->GetBarText().str(), "Rescan in 60 seconds");
  EXPECT_TRUE(pBar->m_btnScanNow.IsWindowEnabled());
  // Stands for one second of the timer, so the test does not have to wait: 60 becomes 59.
  m_window.doc->OnTick();
  EXPECT_EQ(pBar->GetBarText().str(), "Rescan in 59 seconds");

  // The button restarts the countdown and scans.
  duringCycle.clear();
  // The message a click on the button would send to its parent. The count goes from 59 back to 60,
  // and the five requests show that a scan ran too.
  pBar->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCAN_NOW_BUTTON, BN_CLICKED),
                    reinterpret_cast<LPARAM>(pBar->m_btnScanNow.GetSafeHwnd()));
  EXPECT_EQ(duringCycle.size(), 5u);
  EXPECT_EQ(m_window.doc->GetSecondsToScan(), 60u);

  // Too narrow for the sentence: only the number. A new window's 200-pixel
  // pane is too narrow too: the sentence would run under the button.
  for (int width : {90, 200}) {
    pBar->MoveWindow(0, 0, width, 20);
    EXPECT_EQ(pBar->GetBarText().str(), "60") << width;
  }
}

TEST_F(WindowsTest, DescriptionTip) {
  // Also selects row 0, so a tip can be opened without a call to SelectRow().
  m_window.doc->NotifyViews(m_pEnv);
  // Enter on the list (row 0 is selected by the fill) opens the tip.
  NMHDR enter{List().GetSafeHwnd(), IDC_VARIABLE_LIST, NM_RETURN};
  LRESULT result = 0;
  // The notification is handed to the pane directly, in the form the list control would send it.
  m_window.pane->OnNotify(IDC_VARIABLE_LIST, reinterpret_cast<LPARAM>(&enter), &result);
  CVariableTipDlg* pTip = m_window.pane->m_pTipDlg;
  ASSERT_TRUE(pTip->IsOpen());
  // "Ok" has an ordinary OID, so the standard template is expected.
  EXPECT_EQ(pTip->GetTemplateId(), static_cast<UINT>(IDD_VARIABLE_TIP));
  CString title, text;
  pTip->GetDlgItemText(IDC_TIP_TITLE, title);
  pTip->GetDlgItemText(IDC_TIP_TEXT, text);
  EXPECT_EQ(title.str(), "Ok");
  EXPECT_EQ(text.str(), "Desc");
  // Placed at the row's lower-left corner, on screen.
  CRect tipRect, listRect;
  pTip->GetWindowRect(&tipRect);
  List().GetWindowRect(&listRect);
  // m_ptAt is the point the tip was asked to appear at; equality shows that it was not moved on
  // its way to the screen.
  EXPECT_EQ(tipRect.TopLeft(), pTip->m_ptAt);
  EXPECT_GE(pTip->m_ptAt.x, listRect.left);
  EXPECT_GT(pTip->m_ptAt.y, listRect.top);
  EXPECT_LT(pTip->m_ptAt.y, listRect.bottom);
  // Kept to tell an untouched tip from one that was closed and created again, which would leave
  // IsOpen() true in both cases.
  HWND hFirst = pTip->GetSafeHwnd();
  m_window.pane->OnDescription();  // already open: nothing happens
  EXPECT_EQ(pTip->GetSafeHwnd(), hFirst);
  pTip->OnLButtonDown(0, CPoint(1, 1));  // a click into it closes it
  EXPECT_FALSE(pTip->IsOpen());

  // Row 4 is "Long text" with LARGE_TIP_OID. The same dialog object is opened a second time, now
  // with the other template.
  SelectRow(4);
  m_window.pane->OnDescription();
  ASSERT_TRUE(pTip->IsOpen());
  EXPECT_EQ(pTip->GetTemplateId(), static_cast<UINT>(IDD_VARIABLE_TIP_LARGE));
  // Another window taking the activation closes it.
  QWidget* pTipWidget = pTip->GetWidget();
  ASSERT_NE(pTipWidget, nullptr);
  // The tip has to be active itself first; only then does activating the frame take the activation
  // away from it.
  pTipWidget->activateWindow();
  PumpFor(50);
  m_window.frame->GetTopLevelParent()->GetWidget()->activateWindow();
  PumpFor(100);
  EXPECT_FALSE(pTip->IsOpen());
  // After a failed check the tip is destroyed here, so it does not stay open while the window is
  // torn down.
  if (pTip->IsOpen()) pTip->DestroyWindow();
}

TEST_F(WindowsTest, TabMovesBetweenThePanes) {
  // Qt gives the keyboard focus only to a widget in the active window, so the frame is activated
  // explicitly before focus is compared.
  m_window.frame->ActivateFrame();
  QWidget* pTop = m_window.frame->GetWidget()->window();
  pTop->activateWindow();
  QApplication::setActiveWindow(pTop);
  PumpFor(50);
  m_window.doc->NotifyViews(m_pEnv);
  NMTVKEYDOWN key{};
  key.wVKey = VK_TAB;
  LRESULT result = 0;
  // hdr is the first member of the structure, so its address is enough for the handler to get at
  // wVKey behind it.
  m_window.tree->OnKeyDown(&key.hdr, &result);
  PumpFor(50);
  EXPECT_EQ(CWnd::GetFocus(), static_cast<CWnd*>(m_window.pane->m_pList));
  // Tab in the list goes back to the tree.
  NMLVKEYDOWN tab{};
  // For the list the key goes through OnNotify(), which picks the handler by control id and
  // notification code, so the header must be filled in.
  tab.hdr = {List().GetSafeHwnd(), IDC_VARIABLE_LIST, LVN_KEYDOWN};
  tab.wVKey = VK_TAB;
  m_window.pane->OnNotify(IDC_VARIABLE_LIST, reinterpret_cast<LPARAM>(&tab), &result);
  PumpFor(50);
  EXPECT_EQ(CWnd::GetFocus(), static_cast<CWnd*>(m_window.tree));
}

// The context menu of a row offers only Edit and Description.
TEST_F(WindowsTest, RightClickMenu) {
  QPoint menuAt;
  auto rightClick = [&] {
    std::vector<std::string> items;
    bool shown = false;
    // Started before the notification, since an open menu has its own event loop and would hold up
    // the code after it. The timer fires inside that loop, reads the menu and closes it.
    QTimer::singleShot(200, [&] {
      if (auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        shown = true;
        menuAt = pMenu->pos();
        for (QAction* a : pMenu->actions()) items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        pMenu->close();
      }
    });
    NMHDR click{List().GetSafeHwnd(), IDC_VARIABLE_LIST, NM_RCLICK};
    LRESULT result = 0;
    m_window.pane->OnNotify(IDC_VARIABLE_LIST, reinterpret_cast<LPARAM>(&click), &result);
    // Without a menu the timer is still pending here. Pumping for 300 ms lets the 200 ms timer
    // fire while the locals it refers to still exist.
    PumpFor(300);
    // Keeps "no menu" apart from a menu without entries, which would give an empty list.
    return shown ? items : std::vector<std::string>{"(none)"};
  };
  // Also covers the case of nothing to act on: no menu may open at all.
  m_window.doc->NotifyViews(m_window.doc->m_pRootComponent);  // no rows, nothing selected
  EXPECT_EQ(rightClick(), std::vector<std::string>{"(none)"});
  m_window.doc->NotifyViews(m_pEnv);
  EXPECT_EQ(rightClick(), (std::vector<std::string>{"&Edit...", "&Description..."}));
  // At the selected row (row 0, under the header), 5 pixels right and down.
  CRect listRect;
  List().GetWindowRect(&listRect);
  // menuAt was stored by the timer during the last call, the one that did show a menu.
  EXPECT_GE(menuAt.x(), listRect.left + 5);
  EXPECT_GT(menuAt.y(), listRect.top + 5);
  EXPECT_LT(menuAt.y(), listRect.bottom);
}

TEST_F(WindowsTest, EditCommandFollowsValueAndWritability) {
  m_window.doc->NotifyViews(m_pEnv);
  // The cases build on each other. Row 0 is tried before it has a value, then with one; row 1 has
  // a value but is not writable. Editing needs both.
  struct Case {
    int row;
    bool answer;
    bool enabled;
  } cases[] = {{0, false, false}, {0, true, true}, {1, true, false}};
  for (const auto& c : cases) {
    if (c.answer) Answer(orlix::FormatC("1.3.6.1.4.1.9.8.%d.0", c.row), IntValue(0));
    // Selected after the answer, because the command's state is asked for the row that is current
    // at that moment.
    SelectRow(c.row);
    CCmdUI ui;
    ui.m_nID = ID_VARIABLE_EDIT;
    m_window.pane->OnUpdateEdit(&ui);
    EXPECT_EQ(ui.m_bEnabled == TRUE, c.enabled) << c.row << c.answer;
  }
}

TEST_F(WindowsTest, DateTimeDialogChecks) {
  const char* oid = "1.3.6.1.4.1.9.8.9.0";
  Answer(oid, OctetValue("31/12/2001 08:05:00"));
  CSnmpVariable* pVar = Var(oid);
  std::vector<std::pair<smiINT32, std::string>> requests;
  SetSnmpRequestObserver([&](CServerDoc*, smiINT32 type, const CString& o) { requests.push_back({type, o.str()}); });
  // Dates are day/month/year. 29/02 is refused for 1900 and 2001 and accepted for 2000, the
  // century year that is a leap year. With "25:61" and "31/13/2001" several fields are wrong and
  // the month is the one reported. An empty time counts as 00:00, an empty date is refused.
  struct Case {
    const char* time;
    const char* date;
    const char* result;  // the value set, or the message shown
  } cases[] = {
      {"24:00", "01/01/2001", "Error with time\\date format: Hours field is invalid."},
      {"12:60", "01/01/2001", "Error with time\\date format: Minutes field is invalid."},
      {"12:00", "29/02/1900", "Error with time\\date format: Date field is invalid"},
      {"12:00", "29/02/2001", "Error with time\\date format: Date field is invalid"},
      {"25:61", "31/13/2001", "Error with time\\date format: Month field is invalid."},
      {"12:00", "__/__/____", "Error with time\\date format: Month field is invalid."},
      {"12:00", "29/02/2000", "29/02/2000 12:00:00"},
      {"__:__", "01/01/2001", "01/01/2001 00:00:00"},
  };
  for (const auto& c : cases) {
    // Clears the message boxes and modal records of the previous case; the checks below expect
    // exactly one of each.
    orlix::testhook::Reset();
    requests.clear();
    std::string initialTime, initialDate, caption;
    orlix::testhook::QueueModal([&](CWnd& modal) {
      auto& dlg = dynamic_cast<CDateTimeDlg&>(modal);
      initialTime = dlg.m_maskTime.GetText().str();
      initialDate = dlg.m_maskDate.GetText().str();
      CString text;
      dlg.GetWindowText(text);
      caption = text.str();
      dlg.m_maskTime.SetText(c.time);
      dlg.m_maskDate.SetText(c.date);
      // For a refused entry OnOK() leaves the dialog open and the test hook has to end it, which
      // the forced flag checked below reports.
      dlg.OnOK();
    });
    pVar->Edit();
    // The seconds of 08:05:00 are not shown. When a value is set they are written as 00.
    EXPECT_EQ(initialTime, "08:05");
    EXPECT_EQ(initialDate, "31/12/2001");
    EXPECT_EQ(caption, "Edit Power on");
    const auto& boxes = orlix::testhook::MessageBoxes();
    // A request means the entry was accepted. Only then does the result column hold a value;
    // otherwise it holds the message.
    if (requests.empty()) {
      ASSERT_EQ(boxes.size(), 1u) << c.time << " " << c.date;
      EXPECT_EQ(boxes[0].text, c.result);
      ASSERT_EQ(orlix::testhook::Modals().size(), 1u);
      EXPECT_TRUE(orlix::testhook::Modals()[0].forced);  // it stayed open
    } else {
      EXPECT_TRUE(boxes.empty());
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].first, SNMP_PDU_SET);
      const smiOCTETS& s = pVar->GetValue()->value.string;
      // The stored string counts its terminating zero in len, so the last byte is left out of the
      // comparison.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(s.ptr), s.len - 1), c.result);
    }
    // An accepted case has changed the variable. Restoring it gives the next dialog the same
    // starting text.
    Answer(oid, OctetValue("31/12/2001 08:05:00"));
  }
}

TEST_F(WindowsTest, CancelThisAction) {
  const char* oid = "1.3.6.1.4.1.9.8.9.0";
  Answer(oid, OctetValue("01/06/2001 07:00:00"));
  std::vector<std::pair<smiINT32, std::string>> requests;
  SetSnmpRequestObserver([&](CServerDoc*, smiINT32 type, const CString& o) { requests.push_back({type, o.str()}); });
  bool disabled = false;
  orlix::testhook::QueueModal([&](CWnd& modal) {
    auto& dlg = dynamic_cast<CDateTimeDlg&>(modal);
    // The flag is transferred to the check box by UpdateData(FALSE), and the handler is then
    // called as a click on the box would do.
    dlg.m_bCancelAction = TRUE;
    dlg.UpdateData(FALSE);
    dlg.OnCancelAction();
    disabled = !dlg.m_maskTime.IsWindowEnabled() && !dlg.m_maskDate.IsWindowEnabled();
    dlg.OnOK();
  });
  Var(oid)->Edit();
  EXPECT_TRUE(disabled);
  // Cancelling sends two requests, the Set and then a Get of the same OID, whereas a normal edit
  // in DateTimeDialogChecks sends the Set alone.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], std::make_pair(SNMP_PDU_SET, std::string(oid)));
  EXPECT_EQ(requests[1], std::make_pair(SNMP_PDU_GET, std::string(oid)));
  const smiOCTETS& s = Var(oid)->GetValue()->value.string;
  // The length 20 is 19 characters and the terminating zero; giving it explicitly keeps that zero
  // in the expected string.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.ptr), s.len), std::string("31/12/2000 23:59:59\0", 20));
}

TEST_F(WindowsTest, EditVariableHelpOpensItsContext) {
  const char* oid = "1.3.6.1.4.1.9.8.0.0";  // "Ok" is writable
  Answer(oid, IntValue(0));
  // The list of help calls is kept outside the fixture, so calls of earlier tests are removed
  // first.
  orlix::ClearRecordedHelpCalls();
  int nResult = 0;
  orlix::testhook::QueueModal([&](CWnd& modal) {
    // Help must leave the dialog open, since the Cancel sent next is what ends it and gives the
    // result IDCANCEL.
    modal.SendMessage(WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), 0);
    modal.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  CEditVariableDlg dlg(Var(oid), nullptr);
  nResult = static_cast<int>(dlg.DoModal());
  EXPECT_EQ(nResult, IDCANCEL);
  auto calls = orlix::RecordedHelpCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, "orlix.hlp>how to");
  EXPECT_EQ(calls[0].command, HELP_CONTEXT);
  EXPECT_EQ(calls[0].data, 1005u);
}

}  // namespace

namespace {

// A stand-in for the DMI tool in the folder: a script that leaves the marker file.
bool WriteDmiTool(const std::string& folder, const std::string& marker) {
  // The tool is a shell script despite its name. Running it creates the marker, so the marker's
  // existence proves the start.
  const std::string program = folder + "/ldcm.exe";
  FILE* f = std::fopen(program.c_str(), "w");
  if (f == nullptr) return false;
  std::fprintf(f, "#!/bin/sh\ntouch '%s'\n", marker.c_str());
  std::fclose(f);
  // A file created by fopen() is not executable, so the mode is set before the tool can be
  // started.
  return chmod(program.c_str(), 0700) == 0;
}

// "DMI..." starts the tool named by the registry, by its path and without a
// shell; a missing value or program gives the one message.
TEST_F(WindowsTest, DmiToolIsStartedByPath) {
  const char* key = "SOFTWARE\\Intel\\LANDesk Client Manager\\3.0";
  const std::string failed =
      "Failed to load Intel Lan Desk Client Manager, please ensure that it was installed correctly.";
  // Begins without the key, whatever an earlier run has left, to cover the missing value.
  RegDeleteKey(HKEY_LOCAL_MACHINE, key);
  m_window.doc->OnDmi();
  ASSERT_EQ(orlix::testhook::MessageBoxes().size(), 1u);
  EXPECT_EQ(orlix::testhook::MessageBoxes()[0].text, failed);

  orlix::testkit::TempDir dir("orlix-dmi");
  // A folder with a blank and a shell character in its name stays one path.
  std::string folder = dir.path() + "/client manager;x";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  HKEY hKey = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
            ERROR_SUCCESS);
  // The size includes the terminating zero, as REG_SZ data is expected to be stored.
  RegSetValueEx(hKey, "LDCMPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                static_cast<DWORD>(folder.size() + 1));
  RegCloseKey(hKey);
  orlix::testhook::ClearMessageBoxes();
  // The value now names an existing folder, so this failure comes from the program alone.
  m_window.doc->OnDmi();  // no program there yet
  ASSERT_EQ(orlix::testhook::MessageBoxes().size(), 1u);
  EXPECT_EQ(orlix::testhook::MessageBoxes()[0].text, failed);

  std::string marker = dir.path() + "/started";
  ASSERT_TRUE(WriteDmiTool(folder, marker));
  orlix::testhook::ClearMessageBoxes();
  m_window.doc->OnDmi();
  EXPECT_TRUE(orlix::testhook::MessageBoxes().empty());
  // The tool runs as a separate process, so OnDmi() can return before the marker exists.
  EXPECT_TRUE(orlix::testkit::PumpUntil([&] { return access(marker.c_str(), F_OK) == 0; }, 5000));
  RegDeleteKey(HKEY_LOCAL_MACHINE, key);
}

// A folder stored as REG_EXPAND_SZ, as an installer writes it, has its
// environment references expanded; the command comes through the window's
// command route.
TEST_F(WindowsTest, DmiFolderWithEnvironmentReferences) {
  const char* key = "SOFTWARE\\Intel\\LANDesk Client Manager\\3.0";
  orlix::testkit::TempDir dir("orlix-dmi-expand");
  std::string folder = dir.path() + "/LDCM";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  std::string marker = dir.path() + "/started";
  ASSERT_TRUE(WriteDmiTool(folder, marker));
  // Only this variable is defined. The reference to ORLIX_TEST_LDCM_UNSET in the third case
  // therefore leads to no existing folder.
  setenv("ORLIX_TEST_LDCM_ROOT", dir.path().c_str(), 1);

  struct Case {
    DWORD type;
    const char* value;
    bool starts;
  };
  const Case cases[] = {
      {REG_EXPAND_SZ, "%ORLIX_TEST_LDCM_ROOT%/LDCM", true},
      {REG_SZ, "%ORLIX_TEST_LDCM_ROOT%/LDCM", false},  // a plain string is taken as it stands
      {REG_EXPAND_SZ, "%ORLIX_TEST_LDCM_UNSET%/LDCM", false},
      {REG_DWORD, "1234", false},
  };
  for (const Case& c : cases) {
    // Removed for each case, so a marker left by an earlier start cannot pass for a new one.
    unlink(marker.c_str());
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    // A REG_DWORD has four bytes, here the characters "1234" without their zero. It checks that a
    // value of the wrong type is not taken for a path.
    RegSetValueEx(hKey, "LDCMPath", 0, c.type, reinterpret_cast<const BYTE*>(c.value),
                  c.type == REG_DWORD ? 4 : static_cast<DWORD>(std::strlen(c.value) + 1));
    RegCloseKey(hKey);
    orlix::testhook::ClearMessageBoxes();
    // Sent to the frame, not called on the document, so the test also covers the way the command
    // takes from one to the other.
    m_window.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_DMI, 0), 0);
    if (c.starts) {
      EXPECT_TRUE(orlix::testhook::MessageBoxes().empty()) << c.value;
      EXPECT_TRUE(orlix::testkit::PumpUntil([&] { return access(marker.c_str(), F_OK) == 0; }, 5000)) << c.value;
    } else {
      ASSERT_EQ(orlix::testhook::MessageBoxes().size(), 1u) << c.type << " " << c.value;
      EXPECT_EQ(orlix::testhook::MessageBoxes()[0].text,
                "Failed to load Intel Lan Desk Client Manager, please ensure that it was installed correctly.");
    }
  }
  unsetenv("ORLIX_TEST_LDCM_ROOT");
  RegDeleteKey(HKEY_LOCAL_MACHINE, key);
}

}  // namespace
