// Frames, MDI, bars and splitters on QMainWindow / QMdiArea.
#include "framework/frame.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "framework/app.h"
#include "framework/test_hook.h"
#include "wnd_internal.h"

using namespace orlix_fw;

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

const CRect CFrameWnd::rectDefault(0, 0, 0, 0);

namespace {

// A client area whose window children fill it (views, splitters).
class FillWidget : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Each child for which PrimaryFor finds a window gets the full client rectangle, so a view or
  // splitter follows the frame's size without a Qt layout.
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    for (QObject* o : children())
      if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && PrimaryFor(w)) w->setGeometry(rect());
  }
  // A child added after the client got its size would otherwise keep its creation size until the
  // next resize.
  void childEvent(QChildEvent* e) override {
    QWidget::childEvent(e);
    if (e->type() == QEvent::ChildPolished)
      if (auto* w = qobject_cast<QWidget*>(e->child()); w && !w->isWindow()) w->setGeometry(rect());
  }
};

// Caps, Num and Scroll Lock as last toggled by key presses (the platform gives no state).
struct KeyLocks : public QObject {
  bool caps = false, num = false, scroll = false;
  // Auto-repeat is skipped so that holding a lock key does not flip its flag over and over. The
  // filter only listens: returning false lets the event go on to its receiver.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) {
      int k = static_cast<QKeyEvent*>(e)->key();
      if (k == Qt::Key_CapsLock) caps = !caps;
      else if (k == Qt::Key_NumLock) num = !num;
      else if (k == Qt::Key_ScrollLock) scroll = !scroll;
    }
    return false;
  }
  // The filter is created and installed by the first call, so key presses before that are not
  // counted. Its parent is the application object, which deletes it on exit.
  static KeyLocks& Get() {
    static KeyLocks* locks = [] {
      auto* l = new KeyLocks;
      if (QCoreApplication::instance()) {
        l->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(l);
      }
      return l;
    }();
    return *locks;
  }
};

// Turns one accelerator entry into a Qt key. A virtual key goes through QtKeyFromVirtual; a plain
// character is upper-cased because Qt numbers letter keys by their capitals, so 'a' becomes 0x41,
// which is Qt::Key_A. A key with no Qt counterpart gives an empty sequence, which
// RebuildAccelerators skips.
QKeySequence KeyOf(const Accelerator& a) {
  int key = (a.flags & FVIRTKEY) ? QtKeyFromVirtual(a.key) : static_cast<int>(QChar(a.key).toUpper().unicode());
  if (!key) return QKeySequence();
  int mods = 0;
  if (a.flags & FSHIFT) mods |= Qt::SHIFT;
  if (a.flags & FCONTROL) mods |= Qt::CTRL;
  if (a.flags & FALT) mods |= Qt::ALT;
  return QKeySequence(key | mods);
}

// Command strings hold a prompt and a tool tip parted by a newline. "Save the file\nSave" gives
// "Save the file" here and "Save" from SecondLine; without a newline the whole text is the prompt
// and the tip is empty.
CString FirstLine(const char* s) {
  CString t(s);
  int nl = t.Find('\n');
  return nl >= 0 ? t.Left(nl) : t;
}
CString SecondLine(const char* s) {
  CString t(s);
  int nl = t.Find('\n');
  return nl >= 0 ? t.Mid(nl + 1) : CString();
}

}  // namespace

// An MDI child leaves main and idle null, since its widget is a QMdiSubWindow. Several methods use
// a null main as the sign to hand the work to the top-level frame or to do nothing. The client is
// a FillWidget, or the QMdiArea in an MDI frame.
struct CFrameWnd::FrameImpl {
  QMainWindow* main = nullptr;     // top-level frames
  QWidget* client = nullptr;       // where views go
  QTimer* idle = nullptr;
};

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_COMMAND(ID_HELP, OnHelp)
  ON_COMMAND(ID_HELP_FINDER, OnHelpFinder)
  ON_COMMAND(ID_HELP_INDEX, OnHelpIndex)
  ON_COMMAND(ID_DEFAULT_HELP, OnHelpFinder)
  ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
  ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
  ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
  ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() : m_pFrameImpl(new FrameImpl) { m_bAutoDelete = TRUE; }

// Reached with a live window when the object is deleted directly instead of through its window.
// Auto-delete is switched off first, because tearing down the window must not delete an object
// whose destructor is already running.
CFrameWnd::~CFrameWnd() {
  if (!m_bAttachedOnly && GetWidget()) {
    m_bAutoDelete = FALSE;
    DestroyWindow();
  }
  delete m_hMenuDefault;
  delete m_pFrameImpl;
}

QMainWindow* CFrameWnd::GetMainWindow() const { return m_pFrameImpl->main; }
QWidget* CFrameWnd::GetClientWidget() const { return m_pFrameImpl->client ? m_pFrameImpl->client : GetWidget(); }
QWidget* CFrameWnd::CreateControlWidget(const char*, DWORD, QWidget* parent) { return CreateFrameWidget(parent); }

// The parent is ignored because this frame is a top-level window. The fill widget is a first
// client area; CMDIFrameWnd::OnCreateClient later puts a QMdiArea in its place.
QWidget* CFrameWnd::CreateFrameWidget(QWidget*) {
  auto* main = new QMainWindow;
  m_pFrameImpl->main = main;
  auto* client = new FillWidget;
  main->setCentralWidget(client);
  m_pFrameImpl->client = client;
  return main;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) { return CWnd::PreCreateWindow(cs); }

BOOL CFrameWnd::IsMainFrame() const { return AfxGetApp() && AfxGetApp()->m_pMainWnd == this; }

// Only a menu given as a numeric resource id is loaded. If that fails, the frame is still created,
// just without a menu. Menu and accelerators are installed at the end, as both need the main
// window that CWnd::Create brings into being.
BOOL CFrameWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, const char* lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
  m_strTitle = lpszWindowName;
  m_dwExStyle = dwExStyle;
  if (lpszMenuName && IS_INTRESOURCE(lpszMenuName)) {
    auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(lpszMenuName));
    m_hMenuDefault = new CMenu;
    if (!m_hMenuDefault->LoadMenu(id)) {
      delete m_hMenuDefault;
      m_hMenuDefault = nullptr;
    }
  }
  CRect r(rect);
  BOOL ok = CWnd::Create(lpszClassName, lpszWindowName, dwStyle, r.IsRectNull() ? CRect(0, 0, 0, 0) : r, pParentWnd,
                         0, pContext);
  if (!ok) return FALSE;
  // A top-level window nobody sized would shrink to its contents when shown.
  if (GetWidget() && (GetWidget()->size().isEmpty() || !GetWidget()->testAttribute(Qt::WA_Resized)))
    GetWidget()->resize(640, 480);
  if (m_hMenuDefault) ShowMenu(m_hMenuDefault);
  if (m_hAccelTable) SetAccelerators(m_hAccelTable, nullptr);
  return TRUE;
}

// One resource id serves for the title, menu, accelerators, icon and help topic. The accelerator
// table must be looked up before Create, because Create installs whatever m_hAccelTable holds by
// then.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDResource = nIDResource;
  m_nIDHelp = nIDResource;
  CString title;
  AfxExtractSubString(title, AfxFindString(nIDResource), 0);
  m_hAccelTable = AfxFindAccelerators(nIDResource);
  // The window owns the object from here; a failed creation deletes it.
  if (!Create(nullptr, title, dwDefaultStyle, rectDefault, pParentWnd, MAKEINTRESOURCE(nIDResource), 0, pContext))
    return FALSE;
  QIcon icon = AfxLoadIconImage(nIDResource);
  if (!icon.isNull() && GetWidget()) GetWidget()->setWindowIcon(icon);
  OnUpdateFrameTitle(TRUE);
  return TRUE;
}

// Returning -1 makes the creation fail. The timer is started only for frames with a main window:
// control bars can attach to no other kind, so an MDI child has no bars to refresh.
int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
  auto* context = static_cast<CCreateContext*>(lpcs ? lpcs->lpCreateParams : nullptr);
  if (!OnCreateClient(lpcs, context)) return -1;
  // Command states of bars follow the route while the program idles.
  if (m_pFrameImpl->main) {
    m_pFrameImpl->idle = new QTimer(GetWidget());
    m_pFrameImpl->idle->setInterval(250);
    // The lambda keeps the handle, not the object pointer, and looks the frame up at each tick, so
    // a tick that finds no frame for the handle does nothing.
    QObject::connect(m_pFrameImpl->idle, &QTimer::timeout, GetWidget(), [h = m_hWnd]() {
      if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(h))) f->OnIdleUpdateCmdUI();
    });
    m_pFrameImpl->idle->start();
  }
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  if (pContext && pContext->m_pNewViewClass) return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
  return TRUE;
}

// Ownership changes hands in the middle. An object that is no CWnd is deleted here, but once
// m_bAutoDelete is set the window machinery owns the view, so a failed Create is not followed by a
// delete. The empty rectangle is enough because the client area stretches the view to its own
// size.
CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  if (!pContext || !pContext->m_pNewViewClass) return nullptr;
  CObject* o = pContext->m_pNewViewClass->CreateObject();
  auto* view = dynamic_cast<CWnd*>(o);
  if (!view) {
    delete o;
    return nullptr;
  }
  view->m_bAutoDelete = TRUE;
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID, pContext)) return nullptr;
  return view;
}

namespace {
// findChildren searches the whole tree below root, so views inside nested splitters are found as
// well as direct children.
void CollectViews(QWidget* root, std::vector<CView*>& out) {
  for (QWidget* c : root->findChildren<QWidget*>())
    if (auto* v = dynamic_cast<CView*>(PrimaryFor(c))) out.push_back(v);
}
}  // namespace

namespace {
// A frame that is not on screen yet has had no resize events, so its panes still
// have their creation size. Lay it out top-down now, as showing it would, so that
// views measure their real size in their initial update.
void SettleGeometry(QWidget* w) {
  // The event carries the same old and new size; its purpose is to run the widget's resize
  // handler, which gives the children their geometry. It must be sent before the loop, since each
  // child then passes on the size it has just received.
  QResizeEvent ev(w->size(), w->size());
  QCoreApplication::sendEvent(w, &ev);
  for (QObject* o : w->children())
    if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow()) SettleGeometry(c);
}
}  // namespace

// The order matters. An active view is chosen first, then the frame is shown or, if it is still
// not visible, laid out by SettleGeometry, and only then do the views get OnInitialUpdate, with
// real sizes to measure. The title comes last, when the active document is known.
void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
  std::vector<CView*> views;
  if (GetClientWidget()) CollectViews(GetClientWidget(), views);
  // An active view that is already set is kept. Otherwise the view with the id AFX_IDW_PANE_FIRST
  // is preferred, and the first one found is the fallback. FALSE means the view is not given the
  // focus at this point.
  if (!GetActiveView() && !views.empty()) {
    CView* first = views.front();
    for (CView* v : views)
      if (v->GetDlgCtrlID() == static_cast<int>(AFX_IDW_PANE_FIRST)) first = v;
    SetActiveView(first, FALSE);
  }
  if (bMakeVisible) ActivateFrame(-1);
  if (GetWidget() && !GetWidget()->isVisible()) SettleGeometry(GetWidget());
  for (CView* v : views) {
    QPointer<QWidget> alive = v->GetWidget();
    if (alive) v->OnInitialUpdate();
  }
  OnUpdateFrameTitle(TRUE);
  if (!bMakeVisible && GetWidget()) GetWidget()->hide();
}

// The value -1 leaves the choice to the frame: a minimised one is restored, any other is simply
// shown.
void CFrameWnd::ActivateFrame(int nCmdShow) {
  if (!GetWidget()) return;
  if (nCmdShow == -1) nCmdShow = GetWidget()->isMinimized() ? SW_RESTORE : SW_SHOW;
  ShowWindow(nCmdShow);
}

CView* CFrameWnd::GetActiveView() const { return m_pViewActive; }

// The member is changed before SetFocus and the two notifications, so code that runs inside them
// already sees the new view, and a nested call for the same view ends at the equality test. The
// old view hears of the change before the new one, and either pointer may be null.
void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* old = m_pViewActive;
  if (old == pViewNew) return;
  m_pViewActive = pViewNew;
  if (bNotify && pViewNew) pViewNew->SetFocus();
  if (old) old->OnActivateView(FALSE, pViewNew, old);
  if (pViewNew) pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument() {
  CView* v = GetActiveView();
  return v ? v->GetDocument() : nullptr;
}

// Puts the program's title first: with m_strTitle "Editor" and the document "Notes" the result is
// "Editor - Notes". A null or empty name leaves the plain title.
void CFrameWnd::UpdateFrameTitleForDocument(const char* lpszDocName) {
  if (!GetWidget()) return;
  CString title = m_strTitle;
  if (lpszDocName && *lpszDocName) title = title.IsEmpty() ? CString(lpszDocName) : title + " - " + lpszDocName;
  SetWindowText(title);
}

// Here the document comes first, so the same two names give "Notes - Editor". Without
// FWS_ADDTOTITLE or an active document the caption falls back to the frame's own title.
void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  CDocument* doc = GetActiveDocument();
  if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE) && doc) {
    // Single-document frames show "document - application".
    CString t = doc->GetTitle();
    if (!m_strTitle.IsEmpty()) t += " - " + m_strTitle;
    SetWindowText(t);
  } else {
    UpdateFrameTitleForDocument(nullptr);
  }
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }

// Picks the side from the bar's style. The top flag beats the others, followed by bottom, left and
// right, so a bar that allows every side starts at the top, as does one with no alignment flag.
// Bars other than tool bars are left alone, and the requested id and rectangle are not used.
void CFrameWnd::DockControlBar(CControlBar* pBar, UINT, LPCRECT) {
  auto* tb = dynamic_cast<CToolBar*>(pBar);
  QMainWindow* main = GetMainWindow();
  if (!tb || !main) return;
  DWORD s = pBar->m_dwBarStyle;
  Qt::ToolBarArea area = (s & CBRS_ALIGN_BOTTOM) && !(s & CBRS_ALIGN_TOP) ? Qt::BottomToolBarArea
                         : (s & CBRS_ALIGN_LEFT) && !(s & CBRS_ALIGN_TOP) ? Qt::LeftToolBarArea
                         : (s & CBRS_ALIGN_RIGHT) && !(s & CBRS_ALIGN_TOP) ? Qt::RightToolBarArea
                                                                            : Qt::TopToolBarArea;
  main->addToolBar(area, tb->GetQToolBar());
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
  if (pBar && pBar->GetWidget()) pBar->GetWidget()->setVisible(bShow);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
  for (CControlBar* b : m_bars)
    if (b->m_nID == nID) return b;
  return nullptr;
}

// Nothing to compute: QMainWindow lays out its bars and central widget itself.
void CFrameWnd::RecalcLayout(BOOL) {}

// The message climbs to the top-level frame, because that is where the status bar lives. Without a
// status bar the text is dropped silently.
void CFrameWnd::SetMessageText(const char* lpszText) {
  CFrameWnd* top = GetTopLevelFrame();
  if (top && top != this) return top->SetMessageText(lpszText);
  if (auto* sb = dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR))) sb->SetPaneText(0, lpszText);
}

void CFrameWnd::SetMessageText(UINT nID) {
  CString s;
  GetMessageString(nID, s);
  SetMessageText(s);
}

CWnd* CFrameWnd::GetMessageBar() {
  CFrameWnd* top = GetTopLevelFrame();
  if (top && top != this) return top->GetMessageBar();
  return GetControlBar(AFX_IDW_STATUS_BAR);
}

void CFrameWnd::GetMessageString(UINT nID, CString& r) const { r = FirstLine(AfxFindString(nID)); }

void CFrameWnd::OnIdleUpdateCmdUI() {
  for (CControlBar* b : m_bars) b->OnUpdateCmdUI(this, m_bAutoMenuEnable);
}

// Tool-bar buttons, accelerators and OnCommand meet here. The command's state is asked first, by
// the same update route that greys buttons. Then OnCmdMsg is called twice: with a non-null handler
// argument it only asks whether a handler exists, with null it runs it. Members must not be
// touched after the second call.
BOOL CFrameWnd::ExecuteCommand(UINT nID) {
  CCmdUI ui;
  ui.m_nID = nID;
  ui.DoUpdate(this, m_bAutoMenuEnable);
  if (!ui.m_bEnabled) return FALSE;  // a disabled command never runs
  // The frame may be gone once the handler returns (Exit); record first.
  if (!OnCmdMsg(nID, CN_COMMAND, nullptr, reinterpret_cast<void*>(1))) return FALSE;
  orlix::testhook::RecordCommandRun(nID);
  return OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

// A zero lParam marks a menu or accelerator command rather than a control's notification. It
// counts as processed even when ExecuteCommand refuses it, so that a disabled command does not
// travel on to another handler.
BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (lParam == 0) return ExecuteCommand(LOWORD(wParam)) || TRUE;
  return CWnd::OnCommand(wParam, lParam);
}

// The route is the active view, then this frame, then the application; the first one with a
// handler ends it. An MDI child stops before the application because CMDIFrameWnd::OnCmdMsg calls
// it first and still has to try its own handlers.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CView* v = GetActiveView(); v && v->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (dynamic_cast<CMDIChildWnd*>(this)) return FALSE;  // the MDI frame goes on from here
  if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return FALSE;
}

// A frame without a main window passes the menu up to its top-level frame. m_pShownMenu records
// what the bar shows, so that switching between MDI children with the same menu does not rebuild
// it. Items without a submenu are left out of the bar, and a null menu empties it.
void CFrameWnd::ShowMenu(CMenu* pMenu) {
  QMainWindow* main = GetMainWindow();
  if (!main) {
    if (CFrameWnd* top = GetTopLevelFrame(); top && top != this) top->ShowMenu(pMenu);
    return;
  }
  m_pShownMenu = pMenu;
  QMenuBar* bar = main->menuBar();
  bar->clear();
  if (!pMenu) return;
  for (const CMenu::Item& i : pMenu->m_items) {
    if (!i.pSub) continue;
    QMenu* m = bar->addMenu(i.text.ToQString());
    i.pSub->FillQMenu(m, this);
  }
}

void CFrameWnd::SetAccelerators(const AcceleratorTable* pFrameTable, const AcceleratorTable* pChildTable) {
  m_hAccelTable = pFrameTable;
  m_pChildAccel = pChildTable;
  RebuildAccelerators();
}

// Throws away the old shortcut actions and builds new ones from both tables. Two Qt actions with
// one key in the same window make the shortcut ambiguous and neither is triggered, so a key may be
// entered only once across the tables. If the child maps Ctrl+N to 10 and the frame maps it to 20,
// only the action for 10 is made.
void CFrameWnd::RebuildAccelerators() {
  QMainWindow* main = GetMainWindow();
  if (!main) return;
  for (QAction* a : m_accelActions) delete a;
  m_accelActions.clear();
  std::vector<std::pair<QKeySequence, UINT>> keys;
  if (m_pChildAccel)
    for (const Accelerator& a : m_pChildAccel->entries) keys.push_back({KeyOf(a), a.cmd});
  if (m_hAccelTable)
    for (const Accelerator& a : m_hAccelTable->entries) {
      QKeySequence k = KeyOf(a);
      // The active child's table wins over the frame's for the same key.
      bool taken = std::any_of(keys.begin(), keys.end(), [&](auto& e) { return e.first == k; });
      if (!taken) keys.push_back({k, a.cmd});
    }
  for (auto& [key, cmd] : keys) {
    if (key.isEmpty()) continue;
    auto* action = new QAction(main);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    // Again the handle is captured, not the object. Running through ExecuteCommand means a
    // shortcut obeys the same enabled state as a button.
    QObject::connect(action, &QAction::triggered, main, [h = m_hWnd, id = cmd]() {
      if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(h))) f->ExecuteCommand(id);
    });
    main->addAction(action);
    m_accelActions.push_back(action);
  }
}

// The main frame closes the application's documents and then itself. Any other frame first asks
// its document, which can refuse, and then either closes the document or just this window.
void CFrameWnd::OnClose() {
  if (IsMainFrame()) {
    if (CWinApp* app = AfxGetApp()) app->CloseAllDocuments(FALSE);
    DestroyWindow();
    return;
  }
  CDocument* doc = GetActiveDocument();
  if (doc && !doc->CanCloseFrame(this)) return;
  // The last frame of a document closes the document (which destroys us).
  if (doc) {
    // Counts the document's views that sit in other frames. With two views here and one elsewhere
    // the count is 1, so only this window goes; with no view elsewhere it is 0 and the document is
    // closed instead.
    int frames = 0;
    for (POSITION p = doc->GetFirstViewPosition(); p;) {
      CView* v = doc->GetNextView(p);
      if (v->GetParentFrame() != this) ++frames;
    }
    if (frames == 0) {
      doc->OnCloseDocument();
      return;
    }
  }
  DestroyWindow();
}

void CFrameWnd::OnDestroy() { Default(); }
void CFrameWnd::OnSize(UINT, int, int) { Default(); }
// The frame does not keep the focus while it has an active view, so typing reaches the view once
// the window is activated.
void CFrameWnd::OnSetFocus(CWnd*) {
  if (m_pViewActive) m_pViewActive->SetFocus();
  else Default();
}

// The timer is stopped first so that no command update runs against a frame that is being taken
// down.
BOOL CFrameWnd::DestroyWindow() {
  if (m_pFrameImpl->idle) m_pFrameImpl->idle->stop();
  return CWnd::DestroyWindow();
}

// Losing the main window ends the program's event loop. This has to come before the base call,
// after which an auto-deleted object may no longer exist.
void CFrameWnd::PostNcDestroy() {
  bool wasMain = AfxGetApp() && AfxGetApp()->m_pMainWnd == this;
  if (wasMain) {
    AfxGetApp()->m_pMainWnd = nullptr;
    if (QCoreApplication::instance()) QCoreApplication::instance()->quit();
  }
  CWnd::PostNcDestroy();
}

// The help topic is the resource id plus 0x20000: a frame loaded with id 128 asks for 0x20080. A
// frame without an id asks for topic 0.
void CFrameWnd::OnHelp() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(m_nIDHelp ? 0x20000 + m_nIDHelp : 0, HELP_CONTEXT);
}
void CFrameWnd::OnHelpFinder() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(0, HELP_FINDER);
}
void CFrameWnd::OnHelpIndex() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(0, HELP_INDEX);
}
// Context-help mode ends in the application's help, as the other help commands.
void CFrameWnd::OnContextHelp() { OnHelp(); }

// Works because the menu command has the same id as the bar it toggles. FALSE for an unknown bar
// tells the routing that the command was not handled here, so it can look further.
BOOL CFrameWnd::OnBarCheck(UINT nID) {
  CControlBar* bar = GetControlBar(nID);
  if (!bar) return FALSE;
  ShowControlBar(bar, !bar->IsVisible(), FALSE);
  return TRUE;
}
void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
  CControlBar* bar = GetControlBar(pCmdUI->m_nID);
  if (!bar) {
    pCmdUI->ContinueRouting();
    return;
  }
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(bar->IsVisible());
}
// Enabled stands for "the key is on"; CStatusBar::OnUpdateCmdUI turns that into normal or greyed
// text. Any id other than the Caps and Num ones is read as Scroll Lock.
void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI) {
  KeyLocks& k = KeyLocks::Get();
  bool on = pCmdUI->m_nID == ID_INDICATOR_CAPS ? k.caps : pCmdUI->m_nID == ID_INDICATOR_NUM ? k.num : k.scroll;
  pCmdUI->Enable(on);
}

// MDI frame.
namespace {
// The MDI client window: answers the MDI messages.
class CMDIClientWnd : public CWnd {
 public:
  CMDIFrameWnd* m_pFrame = nullptr;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MDIICONARRANGE) {
      m_pFrame->MDIIconArrange();
      return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
  }
};
}  // namespace

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
  ON_WM_SIZE()
  ON_COMMAND_EX(ID_WINDOW_ARRANGE, OnMDIWindowCmd)
  ON_COMMAND_EX(ID_WINDOW_CASCADE, OnMDIWindowCmd)
  ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, OnMDIWindowCmd)
  ON_COMMAND_EX(ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;
// The base destructor has the same block, but by then virtual calls no longer reach this class.
// The window must also go before the client wrapper, which is attached to a widget inside it.
CMDIFrameWnd::~CMDIFrameWnd() {
  if (!m_bAttachedOnly && GetWidget()) {
    m_bAutoDelete = FALSE;
    DestroyWindow();
  }
  delete m_pMDIClient;
}

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  return CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext);
}

// Null until OnCreateClient has run, because the central widget is a plain fill widget before
// that. Callers have to check the result.
QMdiArea* CMDIFrameWnd::GetMdiArea() const {
  return GetMainWindow() ? qobject_cast<QMdiArea*>(GetMainWindow()->centralWidget()) : nullptr;
}

// setCentralWidget deletes the fill widget it replaces, so m_pFrameImpl->client must be pointed at
// the area at once or it would dangle. The view class in the context is not used: in an MDI
// program the views belong to the child frames.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) {
  QMainWindow* main = GetMainWindow();
  if (!main) return FALSE;
  auto* area = new QMdiArea;
  area->setActivationOrder(QMdiArea::CreationOrder);
  main->setCentralWidget(area);  // the fill widget goes
  m_pFrameImpl->client = area;
  auto* client = new CMDIClientWnd;
  client->m_pFrame = this;
  m_pMDIClient = client;
  client->AttachWidget(area, this, 0xE900 - 1, WS_CHILD | WS_VISIBLE, 0);
  m_hWndMDIClient = client->m_hWnd;
  QObject::connect(area, &QMdiArea::subWindowActivated, area, [h = m_hWnd](QMdiSubWindow* sub) {
    auto* f = dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandle(h));
    if (f) f->OnMDIChildActivated(sub ? dynamic_cast<CMDIChildWnd*>(PrimaryFor(sub)) : nullptr);
  });
  return TRUE;
}

// activeSubWindow is null while the window holding the area is not the active one.
// currentSubWindow fills that gap, so command updates and titles still find the child then.
// pbMaximized may be null.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
  QMdiArea* area = GetMdiArea();
  QMdiSubWindow* sub = area ? area->activeSubWindow() : nullptr;
  if (!sub && area && !area->subWindowList().isEmpty()) sub = area->currentSubWindow();
  if (pbMaximized) *pbMaximized = sub && sub->isMaximized();
  return sub ? dynamic_cast<CMDIChildWnd*>(PrimaryFor(sub)) : nullptr;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWnd) {
  auto* child = dynamic_cast<CMDIChildWnd*>(pWnd);
  if (child && GetMdiArea() && child->GetSubWindow()) GetMdiArea()->setActiveSubWindow(child->GetSubWindow());
}
void CMDIFrameWnd::MDICascade() {
  if (QMdiArea* a = GetMdiArea()) a->cascadeSubWindows();
}
void CMDIFrameWnd::MDITile(int) {
  if (QMdiArea* a = GetMdiArea()) a->tileSubWindows();
}
void CMDIFrameWnd::MDINext() {
  if (QMdiArea* a = GetMdiArea()) a->activateNextSubWindow();
}

void CMDIFrameWnd::MDIIconArrange() {
  QMdiArea* area = GetMdiArea();
  if (!area) return;
  // Minimised children line up along the bottom edge, left to right, in order of creation.
  int x = 0;
  int bottom = area->viewport()->height();
  int y = -1;
  for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
    if (!sub->isMinimized() || !sub->isVisible()) continue;
    QSize s = sub->size();
    if (y < 0) y = bottom - s.height();
    // Starts a new row above when the next window would cross the right edge. In a viewport of 500
    // by 400 with windows of 160 by 30, three go to x = 0, 160 and 320 at y = 370; the fourth
    // would end at 640 and goes to x = 0, y = 340. The test for x > 0 keeps a window wider than
    // the viewport from leaving an empty row behind.
    if (x > 0 && x + s.width() > area->viewport()->width()) {
      x = 0;
      y -= s.height();
    }
    sub->move(x, y);
    x += s.width();
  }
}

// With no child open the MDI frame itself is the active frame, so the result is not null.
CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* c = MDIGetActive();
  return c ? static_cast<CFrameWnd*>(c) : this;
}
CDocument* CMDIFrameWnd::GetActiveDocument() {
  CMDIChildWnd* c = MDIGetActive();
  return c ? c->GetActiveDocument() : nullptr;
}

// The active child, with its view, is asked before the frame and the application. The call goes to
// CWnd and skips CFrameWnd, whose version would try a view and the application on its own account.
BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CMDIChildWnd* c = MDIGetActive(); c && c->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return FALSE;
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  CDocument* doc = GetActiveDocument();
  if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE) && doc) UpdateFrameTitleForDocument(doc->GetTitle());
  else UpdateFrameTitleForDocument(nullptr);
}

// Brings menu, accelerators and title in line with the active child. A repeated report of the same
// child is ignored, which lets both the area's signal and ActivateFrame call this. A null child is
// not ignored: the frame then gets back its own menu and drops the child's accelerators.
void CMDIFrameWnd::OnMDIChildActivated(CMDIChildWnd* pChild) {
  if (pChild == m_pLastActive && pChild) return;
  m_pLastActive = pChild;
  CMenu* menu = pChild && pChild->m_hMenuShared ? pChild->m_hMenuShared : m_hMenuDefault;
  if (menu != m_pShownMenu) ShowMenu(menu);
  SetAccelerators(m_hAccelTable, pChild ? pChild->m_hAccelShared : nullptr);
  OnUpdateFrameTitle(TRUE);
}

void CMDIFrameWnd::OnSize(UINT nType, int cx, int cy) { CFrameWnd::OnSize(nType, cx, cy); }

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID) {
  switch (nID) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); return TRUE;
    case ID_WINDOW_CASCADE: MDICascade(); return TRUE;
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_TILE_VERT: MDITile(); return TRUE;
    default: return FALSE;
  }
}
void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(MDIGetActive() != nullptr); }

// MDI child.
BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;
// Needed at this level too: from the base destructor the call would reach CFrameWnd::DestroyWindow
// and miss the step that takes the sub window out of the area.
CMDIChildWnd::~CMDIChildWnd() {
  if (!m_bAttachedOnly && GetWidget()) {
    m_bAutoDelete = FALSE;
    DestroyWindow();
  }
}

QMdiSubWindow* CMDIChildWnd::GetSubWindow() const { return qobject_cast<QMdiSubWindow*>(GetWidget()); }

// Leaves main null, which marks the frame as a child for the rest of the class. Delete-on-close is
// turned off because the widget's life is ended by DestroyWindow, not by Qt. The window stays
// hidden until ActivateFrame, so it can be filled before it is seen.
QWidget* CMDIChildWnd::CreateFrameWidget(QWidget*) {
  if (!m_pMDIFrame) m_pMDIFrame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  QMdiArea* area = m_pMDIFrame ? m_pMDIFrame->GetMdiArea() : nullptr;
  auto* sub = new QMdiSubWindow;
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* client = new FillWidget;
  sub->setWidget(client);
  m_pFrameImpl->client = client;
  if (area) area->addSubWindow(sub);
  sub->resize(420, 300);
  sub->hide();
  return sub;
}

// No menu id is handed down: a child's menu is shown in the MDI frame's bar through m_hMenuShared.
// Without a parent the program's main window is taken, provided it is an MDI frame.
BOOL CMDIChildWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
  m_pMDIFrame = pParentWnd ? pParentWnd : dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  return CFrameWnd::Create(lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, m_pMDIFrame, nullptr, 0, pContext);
}

// Unlike the base version it takes no title or accelerators from the resource: the caption comes
// from the document in OnUpdateFrameTitle, and the key table from m_hAccelShared. Without an MDI
// frame there is nowhere to put the child, so it fails before creating anything.
BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDResource = nIDResource;
  m_nIDHelp = nIDResource;
  m_pMDIFrame = dynamic_cast<CMDIFrameWnd*>(pParentWnd ? pParentWnd : AfxGetMainWnd());
  if (!m_pMDIFrame) return FALSE;
  if (!Create(nullptr, nullptr, dwDefaultStyle, rectDefault, m_pMDIFrame, pContext)) return FALSE;
  QIcon icon = AfxLoadIconImage(nIDResource);
  // A window type without an icon of its own shows the program's, not the toolkit's.
  if (icon.isNull() && m_pMDIFrame->GetWidget()) icon = m_pMDIFrame->GetWidget()->windowIcon();
  if (!icon.isNull() && GetWidget()) GetWidget()->setWindowIcon(icon);
  return TRUE;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const { return m_pMDIFrame; }
void CMDIChildWnd::MDIActivate() {
  if (m_pMDIFrame) m_pMDIFrame->MDIActivate(this);
}
void CMDIChildWnd::MDIDestroy() { DestroyWindow(); }
void CMDIChildWnd::MDIMaximize() {
  if (GetWidget()) GetWidget()->showMaximized();
}
void CMDIChildWnd::MDIRestore() {
  if (GetWidget()) GetWidget()->showNormal();
}

namespace {
// A child window that the area placed partly outside its visible part is moved
// (and, if it is larger, shrunk) so that all of it shows. Only once the area is
// on screen: before that it has no real size to fit into.
void KeepInsideArea(QMdiSubWindow* sub, QMdiArea* area) {
  if (!area->isVisible() || sub->isMinimized() || sub->isMaximized()) return;
  const QRect room = area->viewport()->rect();
  if (room.width() < 50 || room.height() < 50) return;
  QRect g = sub->geometry();
  g.setWidth(std::min(g.width(), room.width()));
  g.setHeight(std::min(g.height(), room.height()));
  // Moving by an edge keeps the size. In a room of 600 by 400 a window of 420 by 300 at (300, 200)
  // has its right edge at 719 and its bottom at 499; they move to 599 and 399, which puts it at
  // (180, 100). The left and top tests come last so that the title bar's start stays reachable.
  if (g.right() > room.right()) g.moveRight(room.right());
  if (g.bottom() > room.bottom()) g.moveBottom(room.bottom());
  if (g.left() < 0) g.moveLeft(0);
  if (g.top() < 0) g.moveTop(0);
  if (g != sub->geometry()) sub->setGeometry(g);
}
}  // namespace

// The window is shown before it is fitted and made active. The direct call to OnMDIChildActivated
// covers the case where Qt already regards this window as active and sends no signal; if the
// signal did come, the call returns at once.
void CMDIChildWnd::ActivateFrame(int nCmdShow) {
  QMdiSubWindow* sub = GetSubWindow();
  if (!sub) return;
  if (nCmdShow == -1) nCmdShow = sub->isMinimized() ? SW_RESTORE : SW_SHOW;
  ShowWindow(nCmdShow);
  if (nCmdShow != SW_HIDE && m_pMDIFrame && m_pMDIFrame->GetMdiArea()) {
    KeepInsideArea(sub, m_pMDIFrame->GetMdiArea());
    m_pMDIFrame->GetMdiArea()->setActiveSubWindow(sub);
    m_pMDIFrame->OnMDIChildActivated(this);
  }
}

// The frame pointer is copied first because the base call may delete this object. The area must
// let go of the sub window before it is destroyed, and afterwards the frame is told which child is
// active now, so that menu and keys no longer belong to the closed one.
BOOL CMDIChildWnd::DestroyWindow() {
  CMDIFrameWnd* frame = m_pMDIFrame;
  QMdiSubWindow* sub = GetSubWindow();
  if (frame && frame->GetMdiArea() && sub) frame->GetMdiArea()->removeSubWindow(sub);
  BOOL ok = CFrameWnd::DestroyWindow();
  if (frame && frame->GetWidget()) frame->OnMDIChildActivated(frame->MDIGetActive());
  return ok;
}

// A child without a document keeps its caption. The MDI frame's title repeats the document name,
// so it is refreshed as well, but only by the child that is active.
void CMDIChildWnd::OnUpdateFrameTitle(BOOL) {
  CDocument* doc = GetActiveDocument();
  if (!doc) return;
  SetWindowText(doc->GetTitle());
  if (m_pMDIFrame && m_pMDIFrame->MDIGetActive() == this) m_pMDIFrame->OnUpdateFrameTitle(TRUE);
}

// Control bars.
void CControlBar::SetBarStyle(DWORD dwStyle) {
  m_dwBarStyle = dwStyle;
  if (auto* tb = qobject_cast<QToolBar*>(GetWidget())) tb->setToolTipDuration((dwStyle & CBRS_TOOLTIPS) ? -1 : 0);
}
// Each alignment flag opens one side of the frame: top and bottom together give a bar that can be
// dragged to those two sides. With no flag the bar can be neither moved nor floated.
void CControlBar::EnableDocking(DWORD dwDockStyle) {
  m_dwDockStyle = dwDockStyle;
  if (auto* tb = qobject_cast<QToolBar*>(GetWidget())) {
    Qt::ToolBarAreas areas;
    if (dwDockStyle & CBRS_ALIGN_TOP) areas |= Qt::TopToolBarArea;
    if (dwDockStyle & CBRS_ALIGN_BOTTOM) areas |= Qt::BottomToolBarArea;
    if (dwDockStyle & CBRS_ALIGN_LEFT) areas |= Qt::LeftToolBarArea;
    if (dwDockStyle & CBRS_ALIGN_RIGHT) areas |= Qt::RightToolBarArea;
    tb->setAllowedAreas(areas);
    tb->setMovable(areas != Qt::ToolBarAreas());
    tb->setFloatable(areas != Qt::ToolBarAreas());
  }
}
// Asks for the bar's own hidden state, not whether it is on screen, so a bar in a frame that has
// not been shown yet still counts as visible and its menu item is checked.
BOOL CControlBar::IsVisible() const { return GetWidget() && !GetWidget()->isHidden(); }

// Takes over the widget, and deletes it if the parent is not a frame with a main window. The bar
// joins the frame's m_bars only after attaching has worked; from then on it takes part in idle
// updates and can be found by id.
BOOL CControlBar::AttachBar(QWidget* bar, CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  auto* frame = dynamic_cast<CFrameWnd*>(pParentWnd);
  if (!frame || !frame->GetMainWindow()) {
    delete bar;
    return FALSE;
  }
  m_pDockFrame = frame;
  m_dwBarStyle = dwStyle & 0xFFFF;
  if (!AttachWidget(bar, pParentWnd, nID, dwStyle, 0)) return FALSE;
  frame->m_bars.push_back(this);
  return TRUE;
}

// Both lists run in step: actions[i] belongs to ids[i], and separators have an entry in each.
// Index-based methods rely on this.
struct CToolBar::Impl {
  std::vector<UINT> ids;
  std::vector<QAction*> actions;
};

CToolBar::CToolBar() : m_p(new Impl) {}
// The frame holds a bare pointer to the bar and calls it on each timer tick, so the bar has to
// strike itself off the list. A bar that is a member of a derived frame is destroyed before the
// CFrameWnd part, so m_bars still exists here.
CToolBar::~CToolBar() {
  if (m_pDockFrame) {
    auto& bars = m_pDockFrame->m_bars;
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
  }
  delete m_p;
}
QToolBar* CToolBar::GetQToolBar() const { return qobject_cast<QToolBar*>(GetWidget()); }

// Visibility is set after docking, so that the style has the last word on whether the bar is
// shown.
BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  auto* tb = new QToolBar;
  tb->setIconSize(QSize(16, 15));
  tb->setMovable(false);
  if (!AttachBar(tb, pParentWnd, dwStyle, nID)) return FALSE;
  m_pDockFrame->DockControlBar(this);
  tb->setVisible(dwStyle & WS_VISIBLE);
  return TRUE;
}
BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, CRect, UINT nID) {
  return Create(pParentWnd, dwStyle, nID);
}

BOOL CToolBar::SetButtons(const UINT* ids, int n) {
  QToolBar* tb = GetQToolBar();
  if (!tb) return FALSE;
  tb->clear();
  m_p->ids.assign(ids, ids + n);
  m_p->actions.clear();
  for (UINT id : m_p->ids) {
    if (id == ID_SEPARATOR) {
      m_p->actions.push_back(tb->addSeparator());
      continue;
    }
    QAction* a = tb->addAction(QString());
    a->setData(QVariant::fromValue<uint>(id));
    const char* text = AfxFindString(id);
    a->setToolTip(SecondLine(text).ToQString());
    a->setStatusTip(FirstLine(text).ToQString());
    QObject::connect(a, &QAction::triggered, tb, [h = m_hWnd, id]() {
      auto* bar = dynamic_cast<CToolBar*>(CWnd::FromHandle(h));
      if (bar && bar->m_pDockFrame) bar->m_pDockFrame->ExecuteCommand(id);
    });
    m_p->actions.push_back(a);
  }
  return TRUE;
}

// Gives the buttons their pictures from one strip of equally wide images. If the bitmap cannot be
// loaded the result is FALSE, though the buttons are already in place without pictures.
BOOL CToolBar::LoadToolBar(UINT nID) {
  const ToolBarResource* r = AfxFindToolBar(nID);
  if (!r || !GetQToolBar()) return FALSE;
  if (!SetButtons(r->buttons.data(), static_cast<int>(r->buttons.size()))) return FALSE;
  QImage strip = AfxLoadBitmapImage(nID);
  if (strip.isNull()) return FALSE;
  // The loop below rewrites raw 32-bit pixels, so the strip must have that format and an alpha
  // channel. The mask ignores alpha in the comparison, and writing 0 makes the pixel fully
  // transparent.
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  // Button-face grey behind the pictures is transparent.
  for (int y = 0; y < strip.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0xC0C0C0) line[x] = 0;
  }
  GetQToolBar()->setIconSize(QSize(r->width, r->height));
  // Separators take up a button position but no picture, hence the separate counter. For the
  // buttons A, separator, B with a width of 16, A is cut from x = 0 and B from x = 16, although B
  // has index 2.
  int image = 0;
  for (size_t i = 0; i < m_p->ids.size(); ++i) {
    if (m_p->ids[i] == ID_SEPARATOR) continue;
    m_p->actions[i]->setIcon(QIcon(QPixmap::fromImage(strip.copy(image * r->width, 0, r->width, r->height))));
    ++image;
  }
  return TRUE;
}

int CToolBar::GetCount() const { return static_cast<int>(m_p->ids.size()); }
UINT CToolBar::GetItemID(int i) const { return i >= 0 && i < GetCount() ? m_p->ids[static_cast<size_t>(i)] : 0; }
int CToolBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_p->ids[static_cast<size_t>(i)] == id) return i;
  return -1;
}
CString CToolBar::GetToolTipText(UINT nID) const { return SecondLine(AfxFindString(nID)); }
BOOL CToolBar::IsButtonEnabled(UINT nID) const {
  int i = CommandToIndex(nID);
  return i >= 0 && m_p->actions[static_cast<size_t>(i)]->isEnabled();
}
// Asks the command route for the state of each button and copies it to the action. This also puts
// right a check mark that Qt flipped by itself on a click.
void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  for (size_t i = 0; i < m_p->ids.size(); ++i) {
    if (m_p->ids[i] == ID_SEPARATOR) continue;
    CCmdUI ui;
    ui.m_nID = m_p->ids[i];
    ui.m_nIndex = static_cast<UINT>(i);
    ui.m_pOther = this;
    ui.DoUpdate(pTarget, bDisableIfNoHndler);
    m_p->actions[i]->setEnabled(ui.m_bEnabled);
    // Qt ignores setChecked on an action that is not checkable, so this has to come first. Once a
    // button has been checked it stays checkable, and later passes can clear it again.
    m_p->actions[i]->setCheckable(ui.m_nCheck != 0 || m_p->actions[i]->isCheckable());
    m_p->actions[i]->setChecked(ui.m_nCheck != 0);
  }
}

// As in the tool bar, panes[i] belongs to ids[i]; here each separator is a label as well.
struct CStatusBar::Impl {
  std::vector<UINT> ids;
  std::vector<QLabel*> panes;
};

CStatusBar::CStatusBar() : m_p(new Impl) {}
CStatusBar::~CStatusBar() {
  if (m_pDockFrame) {
    auto& bars = m_pDockFrame->m_bars;
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
  }
  delete m_p;
}
QStatusBar* CStatusBar::GetQStatusBar() const { return qobject_cast<QStatusBar*>(GetWidget()); }

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  auto* sb = new QStatusBar;
  if (!AttachBar(sb, pParentWnd, dwStyle, nID)) return FALSE;
  // The main window shows menu and tool-bar prompts in its status bar.
  m_pDockFrame->GetMainWindow()->setStatusBar(sb);
  sb->setVisible(dwStyle & WS_VISIBLE);
  return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int n) {
  QStatusBar* sb = GetQStatusBar();
  if (!sb) return FALSE;
  for (QLabel* l : m_p->panes) delete l;
  m_p->panes.clear();
  m_p->ids.assign(ids, ids + n);
  for (int i = 0; i < n; ++i) {
    auto* l = new QLabel;
    // A separator stands for the message pane: it stretches over the free space and starts with
    // the idle text. The others are permanent widgets, which Qt keeps at the right and does not
    // cover with temporary messages. Their minimum width is that of the text plus 10 pixels.
    if (ids[i] == ID_SEPARATOR) {
      CString idle;
      idle.LoadString(AFX_IDS_IDLEMESSAGE);
      l->setText(idle.ToQString());
      sb->addWidget(l, 1);
    } else {
      const char* text = AfxFindString(ids[i]);
      if (!text) return FALSE;
      l->setText(Q(text));
      l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      l->setAlignment(Qt::AlignCenter);
      l->setMinimumWidth(l->fontMetrics().horizontalAdvance(l->text()) + 10);
      sb->addPermanentWidget(l);
    }
    m_p->panes.push_back(l);
  }
  return TRUE;
}

// Clearing pane 0 does not leave it blank but brings the idle message back. Other panes take an
// empty text as it is.
BOOL CStatusBar::SetPaneText(int i, const char* text, BOOL) {
  if (i < 0 || i >= GetCount()) return FALSE;
  CString t(text);
  if (i == 0 && t.IsEmpty()) t.LoadString(AFX_IDS_IDLEMESSAGE);
  m_p->panes[static_cast<size_t>(i)]->setText(t.ToQString());
  return TRUE;
}
CString CStatusBar::GetPaneText(int i) const {
  if (i < 0 || i >= GetCount()) return CString();
  // A prompt shown over the message pane counts as its text.
  if (i == 0 && GetQStatusBar() && !GetQStatusBar()->currentMessage().isEmpty())
    return C(GetQStatusBar()->currentMessage());
  return C(m_p->panes[static_cast<size_t>(i)]->text());
}
int CStatusBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_p->ids[static_cast<size_t>(i)] == id) return i;
  return -1;
}
UINT CStatusBar::GetItemID(int i) const { return i >= 0 && i < GetCount() ? m_p->ids[static_cast<size_t>(i)] : 0; }
int CStatusBar::GetCount() const { return static_cast<int>(m_p->ids.size()); }
// A new id also changes which update handler drives the pane, since OnUpdateCmdUI asks by id. The
// width is a minimum, and zero or less leaves it unchanged; the style is not used.
void CStatusBar::SetPaneInfo(int i, UINT nID, UINT, int cx) {
  if (i < 0 || i >= GetCount()) return;
  m_p->ids[static_cast<size_t>(i)] = nID;
  if (cx > 0) m_p->panes[static_cast<size_t>(i)]->setMinimumWidth(cx);
}
void CStatusBar::GetPaneInfo(int i, UINT& nID, UINT& nStyle, int& cx) const {
  nID = GetItemID(i);
  nStyle = 0;
  cx = i >= 0 && i < GetCount() ? m_p->panes[static_cast<size_t>(i)]->width() : 0;
}
void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) {
  // Starts at 1 because pane 0 shows messages and has no command state. FALSE is passed so that a
  // pane nobody handles is not greyed, in contrast to tool-bar buttons.
  for (size_t i = 1; i < m_p->ids.size(); ++i) {
    CCmdUI ui;
    ui.m_nID = m_p->ids[i];
    ui.m_pOther = this;
    ui.DoUpdate(pTarget, FALSE);
    // Key indicators read as disabled text while their key is off.
    m_p->panes[i]->setEnabled(ui.m_bEnabled);
    if (ui.m_bTextSet) m_p->panes[i]->setText(ui.m_strText.ToQString());
  }
}

// Static splitter.
CSplitterWnd::CSplitterWnd() = default;
CSplitterWnd::~CSplitterWnd() = default;

// Builds a vertical splitter with one horizontal splitter per row, so the column borders of
// different rows move independently. Cells are kept row by row: 2 rows of 3 columns make 2 row
// splitters and 6 slots, which stay null until CreateView fills them.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
  if (!pParentWnd || nRows < 1 || nCols < 1 || nRows > 16 || nCols > 16) return FALSE;
  m_nRows = nRows;
  m_nCols = nCols;
  m_panes.assign(static_cast<size_t>(nRows * nCols), nullptr);
  m_colIdeal.assign(static_cast<size_t>(nCols), 0);
  m_rowIdeal.assign(static_cast<size_t>(nRows), 0);
  auto* outer = new QSplitter(Qt::Vertical, pParentWnd->GetClientWidget());
  outer->setChildrenCollapsible(false);
  for (int r = 0; r < nRows; ++r) {
    auto* row = new QSplitter(Qt::Horizontal);
    row->setChildrenCollapsible(false);
    outer->addWidget(row);
    m_rowSplitters.push_back(row);
  }
  return AttachWidget(outer, pParentWnd, nID, dwStyle | WS_CHILD, 0);
}

// Fills one cell, which must be inside the grid and still empty. As in CFrameWnd::CreateView, a
// view whose Create fails is not deleted here because it already belongs to its window.
BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext) {
  if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pViewClass || GetPane(row, col)) return FALSE;
  CObject* o = pViewClass->CreateObject();
  auto* view = dynamic_cast<CWnd*>(o);
  if (!view) {
    delete o;
    return FALSE;
  }
  view->m_bAutoDelete = TRUE;
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, sizeInit.cx, sizeInit.cy), this,
                    static_cast<UINT>(IdFromRowCol(row, col)), pContext))
    return FALSE;
  QSplitter* rs = m_rowSplitters[static_cast<size_t>(row)];
  // Keep the panes in column order whatever order they were made in.
  int index = 0;
  // Counts the filled cells to the left, as empty ones have no widget in the row. If column 2
  // exists and column 1 is made next with column 0 empty, the index is 0 and the new pane goes
  // before column 2.
  for (int c = 0; c < col; ++c)
    if (GetPane(row, c)) ++index;
  rs->insertWidget(index, view->GetWidget());
  m_panes[static_cast<size_t>(row * m_nCols + col)] = view;
  // The column takes the width of the view made last in it, while the row keeps the greatest
  // height asked for so far.
  m_colIdeal[static_cast<size_t>(col)] = sizeInit.cx;
  m_rowIdeal[static_cast<size_t>(row)] = std::max(m_rowIdeal[static_cast<size_t>(row)], static_cast<int>(sizeInit.cy));
  RecalcLayout();
  return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
  if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols) return nullptr;
  return m_panes[static_cast<size_t>(row * m_nCols + col)];
}

// Only records the width; it takes effect at the next RecalcLayout.
void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int) {
  if (col >= 0 && col < m_nCols) m_colIdeal[static_cast<size_t>(col)] = cxIdeal;
}
// Reads the current width from the first row, which speaks for the whole grid. The minimum is
// reported as 0, and a column that has no pane there yet has width 0.
void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
  cxCur = 0;
  cxMin = 0;
  if (col < 0 || col >= m_nCols || m_rowSplitters.empty()) return;
  QList<int> sizes = m_rowSplitters[0]->sizes();
  cxCur = col < sizes.size() ? sizes[col] : 0;
}
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int) {
  if (row >= 0 && row < m_nRows) m_rowIdeal[static_cast<size_t>(row)] = cyIdeal;
}
void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
  cyMin = 0;
  auto* outer = qobject_cast<QSplitter*>(GetWidget());
  QList<int> sizes = outer ? outer->sizes() : QList<int>();
  cyCur = row >= 0 && row < sizes.size() ? sizes[row] : 0;
}
void CSplitterWnd::RecalcLayout() {
  // Every pane but the last starts at its initial size; the last takes the rest.
  for (QSplitter* rs : m_rowSplitters) {
    QList<int> sizes;
    // With ideal widths of 150 and 200 in a row of three panes, the request is 150, 200 and
    // 100000. The count is that of the panes present, so a row that is still being filled treats
    // its latest last pane the same way. The stretch factors on the next line send space gained by
    // a later resize to the last pane.
    for (int c = 0; c < rs->count(); ++c) sizes.push_back(c + 1 < rs->count() ? m_colIdeal[static_cast<size_t>(c)] : 100000);
    for (int c = 0; c < rs->count(); ++c) rs->setStretchFactor(c, c + 1 < rs->count() ? 0 : 1);
    rs->setSizes(sizes);
  }
}
