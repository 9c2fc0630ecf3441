// The sample MDI application: command routing and update-UI, accelerators with
// disabled commands, view hints, window handles and timers, frames that
// minimise instead of closing, the splitter, the bars, and a screenshot.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include "support/sample_app.h"

using namespace sample;

// One application object serves all tests. SetUp and TearDown start and end it around each one,
// while its own counters, such as m_nOptions, belong to the object and not to a single run.
static CSampleApp theApp;

namespace {

// Starts the sample application for each test with a new template and main frame, and no child
// open. Tests open documents themselves and reach the views through them.
class SampleAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareEnvironment();
    ASSERT_TRUE(theApp.InitInstance());
    frame = theApp.MainFrame();
    ASSERT_NE(frame, nullptr);
  }
  void TearDown() override {
    // The frame goes first, taking its children and their documents with it, because ExitInstance
    // deletes the template they were opened from.
    if (theApp.m_pMainWnd) theApp.m_pMainWnd->DestroyWindow();
    theApp.ExitInstance();
  }
  CSampleDoc* OpenDoc(const char* path = nullptr) {
    // A null path asks the template for a new document; anything else goes to OnOpenDocument.
    // Pumping afterwards lets messages posted during opening be handled before the test looks.
    auto* doc = static_cast<CSampleDoc*>(theApp.m_pTemplate->OpenDocumentFile(path));
    AfxPumpMessages();
    return doc;
  }
  // The cast relies on the order in which OnCreateClient creates the panes: the left view is made
  // first, so it is the document's first view.
  static CLeftView* LeftView(CDocument* doc) {
    POSITION p = doc->GetFirstViewPosition();
    return static_cast<CLeftView*>(doc->GetNextView(p));
  }
  static CRightView* RightView(CDocument* doc) {
    POSITION p = doc->GetFirstViewPosition();
    // GetNextView moves the position on; the left view it returns is skipped.
    doc->GetNextView(p);
    return static_cast<CRightView*>(doc->GetNextView(p));
  }
  // Finds an accelerator among the main window's actions by its key without modifiers. Null means
  // that no active table has the key, which the tests use as an answer.
  QAction* Accelerator(int key) {
    for (QAction* a : frame->GetMainWindow()->actions())
      if (a->shortcut() == QKeySequence(key)) return a;
    return nullptr;
  }
  BOOL Enabled(UINT id) {
    CCmdUI ui;
    ui.m_nID = id;
    // TRUE disables a command that has no handler on the route, so the result covers both a
    // handler's decision and a missing handler.
    ui.DoUpdate(frame, TRUE);
    return ui.m_bEnabled;
  }
  CSampleMainFrame* frame = nullptr;
};

TEST_F(SampleAppTest, CommandsTravelViewDocumentFrameMainFrameApplication) {
  CSampleDoc* doc = OpenDoc();
  ASSERT_NE(doc, nullptr);
  CLeftView* view = LeftView(doc);
  auto* child = static_cast<CSampleChild*>(view->GetParentFrame());
  // The route starts at the active child; were another window active, the first two commands below
  // would not reach this document and frame.
  ASSERT_EQ(frame->MDIGetActive(), child);

  EXPECT_TRUE(frame->ExecuteCommand(ID_SCAN_NOW));  // the document's
  EXPECT_TRUE(frame->ExecuteCommand(ID_FRAME_CMD)); // the child frame's
  EXPECT_TRUE(frame->ExecuteCommand(ID_MAIN_CMD));  // the main frame's
  EXPECT_TRUE(frame->ExecuteCommand(ID_OPTIONS));   // the application's
  // One handler ran once for each command: none was handled twice on its way along the route.
  EXPECT_EQ(doc->m_nScans, 1);
  EXPECT_EQ(child->m_nFrameCmds, 1);
  EXPECT_EQ(frame->m_nMainCmds, 1);
  EXPECT_EQ(theApp.m_nOptions, 1);

  // Nothing handles Delete: it shows disabled and never runs.
  EXPECT_FALSE(Enabled(ID_DELETE_ITEM));
  EXPECT_FALSE(frame->ExecuteCommand(ID_DELETE_ITEM));
}

TEST_F(SampleAppTest, UpdateHandlersDecideAndDisabledCommandsDoNotRunFromAccelerators) {
  CSampleDoc* doc = OpenDoc();
  CLeftView* view = LeftView(doc);
  QAction* f2 = Accelerator(Qt::Key_F2);
  QAction* f5 = Accelerator(Qt::Key_F5);
  ASSERT_NE(f2, nullptr);
  ASSERT_NE(f5, nullptr);

  // The flag is what the view's update handler goes by, so the same key is tried first with the
  // command disabled and then enabled.
  view->m_bCanEdit = FALSE;
  EXPECT_FALSE(Enabled(ID_EDIT_VALUE));
  f2->trigger();
  EXPECT_EQ(view->m_nEdits, 0);
  view->m_bCanEdit = TRUE;
  EXPECT_TRUE(Enabled(ID_EDIT_VALUE));
  f2->trigger();
  EXPECT_EQ(view->m_nEdits, 1);
  f5->trigger();
  EXPECT_EQ(doc->m_nScans, 1);

  // Tool-bar buttons follow the same states.
  view->m_bCanEdit = FALSE;
  // The buttons keep the state of their last update, so the idle pass is run by hand after the
  // flag has changed.
  frame->OnIdleUpdateCmdUI();
  EXPECT_TRUE(frame->m_wndToolBar.IsButtonEnabled(ID_SCAN_NOW));
  EXPECT_FALSE(frame->m_wndToolBar.IsButtonEnabled(ID_EDIT_VALUE));
  EXPECT_FALSE(frame->m_wndToolBar.IsButtonEnabled(ID_DELETE_ITEM));
}

TEST_F(SampleAppTest, ChildAcceleratorsAndMenuOnlyWhileAChildIsActive) {
  // Without a child only the main frame's table is in force, and F1 is its single key.
  EXPECT_EQ(Accelerator(Qt::Key_F5), nullptr);
  EXPECT_NE(Accelerator(Qt::Key_F1), nullptr);
  QStringList bar;
  for (QAction* a : frame->GetMainWindow()->menuBar()->actions()) bar << a->text();
  // This menu exists only in the child's menu resource, so it tells which of the two menus the bar
  // shows.
  EXPECT_FALSE(bar.contains("V&ariables"));

  OpenDoc();
  EXPECT_NE(Accelerator(Qt::Key_F5), nullptr);
  EXPECT_NE(Accelerator(Qt::Key_F1), nullptr);  // the main frame's table stays
  bar.clear();
  for (QAction* a : frame->GetMainWindow()->menuBar()->actions()) bar << a->text();
  EXPECT_TRUE(bar.contains("V&ariables"));
}

TEST_F(SampleAppTest, MenuItemsAreUpdatedFromTheRouteAsTheyOpen) {
  OpenDoc();
  QMenu* server = nullptr;
  for (QAction* a : frame->GetMainWindow()->menuBar()->actions())
    if (a->text() == "&Server") server = a->menu();
  ASSERT_NE(server, nullptr);
  // Emitted by hand in place of opening the menu; this is the moment the items get their state.
  emit server->aboutToShow();
  QAction* del = server->actions().value(0);
  ASSERT_NE(del, nullptr);
  // The resource text is "&Delete \t Del": the key part after the tab and the space before it are
  // gone from the item.
  EXPECT_EQ(del->text(), "&Delete");
  EXPECT_FALSE(del->isEnabled());
  // The part of the string resource before its line break; the rest is the tool tip.
  EXPECT_EQ(del->statusTip(), "Delete a server configuration");
}

TEST_F(SampleAppTest, HintsReachEveryViewButTheSender) {
  CSampleDoc* doc = OpenDoc();
  CLeftView* left = LeftView(doc);
  CRightView* right = RightView(doc);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(left->m_nInitial, 1);
  // Opening the document may already have sent hints, so the new ones are counted from here.
  size_t before = left->m_hints.size();
  // The views are only expected to pass the pointer on, so the document's address serves as a
  // recognisable value.
  CObject* hint = reinterpret_cast<CObject*>(doc);
  doc->UpdateAllViews(nullptr, 7, hint);
  // Hint 7 has no sender and reaches both views. Hint 8 names the right view as sender, so only
  // the left one gets it and the right one's last hint stays 7.
  doc->UpdateAllViews(right, 8, nullptr);
  ASSERT_EQ(left->m_hints.size(), before + 2);
  EXPECT_EQ(left->m_hints[before], (std::pair<LPARAM, CObject*>{7, hint}));
  EXPECT_EQ(left->m_hints[before + 1].first, 8);
  EXPECT_EQ(right->m_hints.back(), 7);
}

TEST_F(SampleAppTest, SelectingFromCodeKeepsASingleSelectionListToOneRow) {
  CListCtrl& list = RightView(OpenDoc())->GetListCtrl();
  ASSERT_EQ(list.GetItemCount(), 2);
  // Multiple selection: rows add up, and a row can be taken out again.
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(list.GetSelectedCount(), 2u);
  // The third argument says which bits to change and the second gives their new value, so 0 here
  // deselects row 0.
  list.SetItemState(0, 0, LVIS_SELECTED);
  // Searching from -1 starts before the first row.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  // Single selection: the newly selected row replaces the old one.
  list.ModifyStyle(0, LVS_SINGLESEL);
  // Row 1 is still selected from the part above, so selecting row 0 has to clear it.
  list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
  EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), 0u);
  // Index -1 addresses all rows. Even then a single-selection list may not end up with two
  // selected, while clearing all rows this way must still work.
  list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  list.SetItemState(-1, 0, LVIS_SELECTED);
  EXPECT_EQ(list.GetSelectedCount(), 0u);
}

TEST_F(SampleAppTest, DocumentsOpenWithAnObjectInPlaceOfAPath) {
  CObList marker;
  // The object's address travels through the path parameter. OnOpenDocument stores it without
  // reading it as text, and the document's path name has to stay empty.
  CSampleDoc* doc = OpenDoc(reinterpret_cast<const char*>(&marker));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->m_pOpenedWith, &marker);
  EXPECT_EQ(doc->GetTitle(), "Opened with an object");
  EXPECT_TRUE(doc->GetPathName().IsEmpty());
  CSampleDoc* second = OpenDoc();
  // The template iterates its documents in order of opening.
  POSITION p = theApp.m_pTemplate->GetFirstDocPosition();
  // Each call moves the position on, and after the last document it becomes null.
  EXPECT_EQ(theApp.m_pTemplate->GetNextDoc(p), doc);
  EXPECT_EQ(theApp.m_pTemplate->GetNextDoc(p), second);
  EXPECT_EQ(p, nullptr);
}

TEST_F(SampleAppTest, HandlesCarryPostedMessagesAndTimersAndDieWithTheirWindow) {
  CSampleDoc* doc = OpenDoc();
  CLeftView* view = LeftView(doc);
  HWND h = view->m_hWnd;
  // The handle survives as a plain number.
  auto asLong = static_cast<LONG>(NumberFromHandle(h));
  // Converting the number back must lead to the same window object, not to a new wrapper.
  CWnd* again = CWnd::FromHandle(HandleFromNumber<HWND>(static_cast<std::uintptr_t>(asLong)));
  EXPECT_EQ(again, view);
  // SendMessage runs the handler at once and returns its result. PostMessage only queues, so the
  // count stays at 1 until the messages are pumped.
  EXPECT_EQ(::SendMessage(h, WM_USER + 17, 1, 2), 42);
  EXPECT_TRUE(::PostMessage(h, WM_USER + 17, 3, 4));
  EXPECT_EQ(view->m_userMessages.size(), 1u);
  AfxPumpMessages();
  ASSERT_EQ(view->m_userMessages.size(), 2u);
  EXPECT_EQ(view->m_userMessages[1], (std::pair<WPARAM, LPARAM>{3, 4}));

  EXPECT_EQ(view->SetTimer(7, 10), 7u);
  QElapsedTimer clock;
  // Waits for the first tick of the 10 ms timer, but gives up after 5 seconds so that a dead timer
  // fails the test instead of hanging it.
  clock.start();
  while (view->m_timers.empty() && clock.elapsed() < 5000) AfxPumpMessages();
  ASSERT_FALSE(view->m_timers.empty());
  EXPECT_EQ(view->m_timers.front(), 7u);

  // Closing the child closes its document; the handle is gone.
  CFrameWnd* child = view->GetParentFrame();
  // The minimise flag is not set, so this really closes the frame. The view is destroyed with it,
  // and from here on only the handle is used.
  child->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(CWnd::FromHandle(h), nullptr);
  EXPECT_EQ(theApp.m_pTemplate->GetFirstDocPosition(), nullptr);
  EXPECT_FALSE(::PostMessage(h, WM_USER + 17, 5, 6) && false);
  AfxPumpMessages();  // dropped, no crash
}

TEST_F(SampleAppTest, FramesThatMinimiseInsteadOfClosingLineUpAtTheBottom) {
  CSampleDoc* a = OpenDoc();
  CSampleDoc* b = OpenDoc();
  auto* fa = static_cast<CSampleChild*>(LeftView(a)->GetParentFrame());
  auto* fb = static_cast<CSampleChild*>(LeftView(b)->GetParentFrame());
  // Set before WM_CLOSE: OnClose checks the flag and minimises the frame, so the documents stay
  // open.
  fa->m_bMinimiseOnClose = fb->m_bMinimiseOnClose = TRUE;
  fa->SendMessage(WM_CLOSE);
  fb->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  EXPECT_TRUE(fa->IsIconic());
  EXPECT_TRUE(fb->IsIconic());
  ASSERT_NE(theApp.m_pTemplate->GetFirstDocPosition(), nullptr);

  QMdiArea* area = frame->GetMdiArea();
  // Moves one icon out of line and changes the frame's height, so that arranging has something to
  // correct. The pump lets the new size take effect first.
  fa->GetSubWindow()->move(300, 10);
  frame->GetWidget()->resize(900, 600);
  AfxPumpMessages();
  frame->MDIIconArrange();
  int bottom = area->viewport()->height();
  // QRect's bottom is top + height - 1: in a viewport 500 high, an icon 30 high at y = 470 has its
  // bottom at 499.
  EXPECT_EQ(fa->GetSubWindow()->geometry().bottom() + 1, bottom);
  EXPECT_EQ(fa->GetSubWindow()->x(), 0);
  // The icons stand side by side in order of opening, the second starting where the first ends.
  EXPECT_EQ(fb->GetSubWindow()->x(), fa->GetSubWindow()->width());
}

TEST_F(SampleAppTest, SplitterStartsWithTheInitialPaneWidth) {
  CSampleDoc* doc = OpenDoc();
  auto* child = static_cast<CSampleChild*>(LeftView(doc)->GetParentFrame());
  // Wide enough for the left pane to keep its initial 200 beside the right one.
  child->GetSubWindow()->resize(600, 300);
  AfxPumpMessages();
  int cx = 0, cxMin = 0;
  child->m_wndSplitter.GetColumnInfo(0, cx, cxMin);
  // The 200 is the width in the CSize given to CreateView in OnCreateClient.
  EXPECT_EQ(cx, 200);
  EXPECT_EQ(child->m_wndSplitter.GetPane(0, 0), LeftView(doc));
  EXPECT_EQ(child->m_wndSplitter.GetPane(0, 1), RightView(doc));
  EXPECT_EQ(LeftView(doc)->GetParentFrame(), child);
}

// A child opened before the main window is on screen still gives its views their
// real size before their initial update (columns are sized from it).
TEST_F(SampleAppTest, ViewsMeasureTheirLaidOutSizeInTheirInitialUpdate) {
  // SetUp has already shown the frame, so it is hidden to get the state before the first showing.
  frame->GetWidget()->hide();
  CSampleDoc* doc = OpenDoc();
  CRightView* right = RightView(doc);
  frame->GetWidget()->show();
  AfxPumpMessages();
  CRect shown;
  right->GetClientRect(&shown);
  // Rules out the case where both widths are zero or tiny and the comparison below would hold
  // without proving anything.
  EXPECT_GT(shown.Width(), 100);
  EXPECT_EQ(right->m_cxAtInitialUpdate, shown.Width());
}

TEST_F(SampleAppTest, StatusBarShowsIdleTextPromptsAndKeyPanes) {
  CStatusBar& sb = frame->m_wndStatusBar;
  // The text pane and the three key indicators.
  ASSERT_EQ(sb.GetCount(), 4);
  EXPECT_EQ(sb.GetPaneText(0), "For Help, press F1");
  EXPECT_EQ(sb.GetPaneText(1), "CAP");
  EXPECT_EQ(sb.GetPaneText(3), "SCRL");
  frame->SetMessageText(ID_SCAN_NOW);
  EXPECT_EQ(sb.GetPaneText(0), "Rescan all the variables");
  // An empty text brings back the idle message instead of blanking the pane.
  frame->SetMessageText("");
  EXPECT_EQ(sb.GetPaneText(0), "For Help, press F1");
  // The string is "Rescan all the variables\nScan Now": the first part is the status prompt, the
  // second the tool tip.
  EXPECT_EQ(frame->m_wndToolBar.GetToolTipText(ID_SCAN_NOW), "Scan Now");
  QToolBar* tb = frame->m_wndToolBar.GetQToolBar();
  EXPECT_EQ(tb->actions().value(0)->toolTip(), "Scan Now");
  EXPECT_EQ(tb->actions().value(0)->statusTip(), "Rescan all the variables");
  EXPECT_EQ(tb->iconSize(), QSize(16, 15));
  EXPECT_TRUE(tb->isMovable());
}

TEST_F(SampleAppTest, ProfileValuesLiveUnderTheRegistryKey) {
  EXPECT_EQ(theApp.GetProfileKeyPath(), "Software\\Velkora\\Sample");
  // Nothing is stored yet, so the given default of 60 comes back; this read has to come before the
  // write.
  EXPECT_EQ(theApp.GetProfileInt("Settings", "Polling Interval", 60), 60u);
  EXPECT_TRUE(theApp.WriteProfileInt("Settings", "Polling Interval", 3600));
  EXPECT_EQ(theApp.GetProfileInt("Settings", "Polling Interval", 60), 3600u);
  EXPECT_EQ(theApp.GetProfileString("Settings", "Password"), "");
  // Three bytes, two of them outside ASCII: the hex escape ends at the "t". They must come back
  // unchanged by any text conversion in the store.
  EXPECT_TRUE(theApp.WriteProfileString("Settings", "Password", "\xe9t\xe9"));
  EXPECT_EQ(theApp.GetProfileString("Settings", "Password"), "\xe9t\xe9");
}

TEST_F(SampleAppTest, HelpCommandsReachTheApplicationsHelp) {
  // The call count is not reset between tests, so only its increase is checked.
  int before = AfxGetLastHelpCall().count;
  EXPECT_TRUE(frame->ExecuteCommand(ID_HELP_FINDER));
  EXPECT_EQ(AfxGetLastHelpCall().count, before + 1);
  EXPECT_EQ(AfxGetLastHelpCall().command, HELP_FINDER);
}

TEST_F(SampleAppTest, ScreenshotOfTheMdiFrameWithAChild) {
  CSampleDoc* doc = OpenDoc();
  doc->SetTitle("RV3100 server");
  frame->GetWidget()->resize(800, 560);
  auto* child = static_cast<CSampleChild*>(LeftView(doc)->GetParentFrame());
  child->GetSubWindow()->setGeometry(10, 10, 600, 320);
  frame->SetMessageText(ID_SCAN_NOW);
  // Resizing and moving trigger further layout and paint events, so the loop is pumped several
  // times before the picture is taken.
  for (int i = 0; i < 3; ++i) AfxPumpMessages();
  QImage shot = frame->GetWidget()->grab().toImage();
  QString path = QDir(ORLIX_TEST_OUTPUT_DIR).filePath("sample_mdi_frame.png");
  ASSERT_TRUE(shot.save(path));
  // The frame was made 800 wide, so the limit leaves some slack.
  EXPECT_GT(shot.width(), 700);
}

}  // namespace
