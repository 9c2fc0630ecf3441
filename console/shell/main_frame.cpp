/*
 * Sets up the main window with its docked bars, passes a one-second tick to the application
 * object, and builds the two-pane server window. Window messages reach the CMainFrame handlers
 * through the message map, and the handlers leave the real work to the application object, the
 * alerts module or the base class. OnCreate does not start the tick; that takes a separate call to
 * StartTimer. A failed step during creation is reported to the caller, which ends the creation.
 */
#include "main_frame.h"

#include "alerts/alert_dispatch.h"
#include "app.h"
#include "resource.h"
#include "monitor/right_hand_view.h"
#include "monitor/server_tree_view.h"

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_TIMER()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_COMMAND(ID_HELP_FINDER, CMDIFrameWnd::OnHelpFinder)
  ON_COMMAND(ID_HELP, CMDIFrameWnd::OnHelp)
  ON_COMMAND(ID_CONTEXT_HELP, CMDIFrameWnd::OnContextHelp)
  ON_COMMAND(ID_DEFAULT_HELP, CMDIFrameWnd::OnHelpFinder)
END_MESSAGE_MAP()

static const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) { return CMDIFrameWnd::PreCreateWindow(cs); }

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Returning -1 makes window creation fail, so the frame does not come up without its bars.
  if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
    return -1;
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
      !m_wndStatusBar.SetIndicators(kIndicators, sizeof kIndicators / sizeof kIndicators[0]))
    return -1;
  m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
  // The bar and the frame must both allow docking before DockControlBar can attach the bar.
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndToolBar);
  return 0;
}

// The period is 1000 milliseconds; a result of 0 means that no timer was set.
UINT_PTR CMainFrame::StartTimer() { return SetTimer(TICK_TIMER_ID, 1000, nullptr); }

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TICK_TIMER_ID) {
    if (COrlixApp* app = GetOrlixApp()) app->TickServers();
  }
  // Runs whatever the timer id, so other timers still get the default handling.
  Default();
}

void CMainFrame::OnClose() {
  // The console ends only once no module call is waiting: ending frees the
  // Health Alerts page and the windows that the call may come back to.
  if (orlix::alerts::DeferClose(nullptr, this)) return;
  CMDIFrameWnd::OnClose();
}

void CMainFrame::OnSize(UINT nType, int cx, int cy) {
  CMDIFrameWnd::OnSize(nType, cx, cy);
  // Minimised children (the Server Manager and trap windows never close) line up again.
  MDIIconArrange();
}

IMPLEMENT_DYNCREATE(CServerViewFrame, CMDIChildWnd)

CServerViewFrame::CServerViewFrame() = default;
CServerViewFrame::~CServerViewFrame() = default;

BOOL CServerViewFrame::PreCreateWindow(CREATESTRUCT& cs) { return CMDIChildWnd::PreCreateWindow(cs); }

BOOL CServerViewFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  // One row, two columns. A static splitter needs a view in each pane before creation ends, so the
  // first failure gives up the whole client area.
  if (!m_wndSplitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return FALSE;
  if (!m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CServerTreeView), CSize(200, 100), pContext)) return FALSE;
  if (!m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(CRightHandView), CSize(200, 100), pContext)) return FALSE;
  return TRUE;
}
