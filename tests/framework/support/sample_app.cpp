/*
 * Builds a small MDI application whose windows, document and commands count or record what reaches
 * them, so that tests can check the framework from outside. PrepareEnvironment must run first: it
 * registers the resources that InitInstance needs to load the main frame. InitInstance then
 * creates the template, through which each opened document gets a child frame with a tree on the
 * left and a list on the right. Commands are spread over view, document, child frame, main frame
 * and application so that each stop of the route has one. ExitInstance deletes the template, and
 * the application can then be started again.
 */
#include "support/sample_app.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

namespace sample {

namespace {
// Our own tool-bar art: three 16 x 15 buttons on button-face grey.
const QByteArray& ToolBarPng() {
  // Drawn and encoded on the first call only. The bytes must stay alive because the resource table
  // keeps a bare pointer to them.
  static QByteArray png = [] {
    QImage img(48, 15, QImage::Format_ARGB32);
    img.fill(QColor(192, 192, 192));
    QPainter p(&img);
    // Each button has 16 columns: the filled square lies in 0 to 15, the framed box in 16 to 31
    // and the circle in 32 to 47.
    p.fillRect(2, 2, 12, 11, QColor(0, 128, 0));
    p.setPen(Qt::black);
    p.drawRect(18, 2, 11, 10);
    p.drawLine(19, 7, 28, 7);
    p.setBrush(QColor(0, 0, 160));
    p.drawEllipse(35, 2, 10, 10);
    // The painter has to let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
  }();
  return png;
}
}  // namespace

const ResourceTable& Resources() {
  static const ResourceTable table = [] {
    ResourceTable t;
    t.name = "sample";
    // In command strings the text before the line break is the status prompt and the text after it
    // the tool tip.
    t.strings = {
        {IDR_MAINFRAME, "Sample Console"},
        {AFX_IDS_IDLEMESSAGE, "For Help, press F1"},
        {ID_SCAN_NOW, "Rescan all the variables\nScan Now"},
        {ID_EDIT_VALUE, "Edit a variable\nEdit"},
        {ID_DELETE_ITEM, "Delete a server configuration\nDelete Server"},
        {ID_OPTIONS, "Display application options\nOptions"},
    };
    std::vector<MenuItem> base = {
        MenuPopup("&Server", {MenuCommand("&Delete \t Del", ID_DELETE_ITEM), MenuSeparator(),
                              MenuCommand("E&xit", ID_APP_EXIT)}),
        MenuPopup("T&ools", {MenuCommand("&Options...", ID_OPTIONS)}),
        MenuPopup("&Window", {MenuCommand("&Cascade", ID_WINDOW_CASCADE), MenuCommand("&Tile", ID_WINDOW_TILE_HORZ),
                              MenuCommand("&Arrange Icons", ID_WINDOW_ARRANGE)}),
        MenuPopup("&Help", {MenuCommand("&Help Topics\tF1", ID_HELP_FINDER)}),
    };
    // The child's menu is the base menu with one more entry at index 1, giving Server, Variables,
    // Tools, Window, Help.
    std::vector<MenuItem> child = base;
    child.insert(child.begin() + 1,
                 MenuPopup("V&ariables", {MenuCommand("&Edit...", ID_EDIT_VALUE), MenuSeparator(),
                                          MenuCommand("&Scan Now\tF5", ID_SCAN_NOW)}));
    t.menus = {{IDR_MAINFRAME, base}, {IDR_SAMPLE, child}};
    // The child's table adds to the main frame's while a child is active. Its Delete key names a
    // command that no class here handles, which the tests use as their disabled case.
    t.accelerators = {
        {IDR_MAINFRAME, {{FVIRTKEY, static_cast<WORD>(VK_F1), ID_HELP}}},
        {IDR_SAMPLE,
         {{FVIRTKEY, static_cast<WORD>(VK_F5), ID_SCAN_NOW},
          {FVIRTKEY, static_cast<WORD>(VK_F2), ID_EDIT_VALUE},
          {FVIRTKEY, static_cast<WORD>(VK_DELETE), ID_DELETE_ITEM}}},
    };
    // Three buttons for the three pictures in the bitmap, 48 / 16 = 3; the separator uses none.
    t.toolBars = {{IDR_MAINFRAME, 16, 15, {ID_SCAN_NOW, ID_SEPARATOR, ID_EDIT_VALUE, ID_DELETE_ITEM}}};
    const QByteArray& png = ToolBarPng();
    t.bitmaps = {{IDR_MAINFRAME, nullptr, reinterpret_cast<const unsigned char*>(png.constData()),
                  static_cast<size_t>(png.size())}};
    return t;
  }();
  return table;
}

void PrepareEnvironment() {
  // Doubles as the "already done" mark: the fixture calls this before every test, but only the
  // first call does the work.
  static QTemporaryDir* home = nullptr;
  if (!home) {
    AfxEnsureQtApplication();
    home = new QTemporaryDir;
    // Set before InitInstance runs, since the fixture calls this function first.
    qputenv("ORLIX_HOME", home->path().toUtf8());
    AfxRegisterResources(Resources());
  }
}

// Document.
IMPLEMENT_DYNCREATE(CSampleDoc, CDocument)
BEGIN_MESSAGE_MAP(CSampleDoc, CDocument)
  ON_COMMAND(ID_SCAN_NOW, OnScanNow)
END_MESSAGE_MAP()

BOOL CSampleDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  SetTitle("Sample document");
  return TRUE;
}

BOOL CSampleDoc::OnOpenDocument(const char* lpszPathName) {
  // The opener hands an object in place of a path.
  m_pOpenedWith = reinterpret_cast<CObject*>(const_cast<char*>(lpszPathName));
  SetTitle("Opened with an object");
  return TRUE;
}

// Views.
IMPLEMENT_DYNCREATE(CLeftView, CTreeView)
BEGIN_MESSAGE_MAP(CLeftView, CTreeView)
  ON_COMMAND(ID_EDIT_VALUE, OnEditValue)
  ON_UPDATE_COMMAND_UI(ID_EDIT_VALUE, OnUpdateEditValue)
  ON_MESSAGE(WM_USER + 17, OnUserMessage)
  ON_WM_TIMER()
  ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
END_MESSAGE_MAP()

void CLeftView::OnInitialUpdate() {
  // Counts the calls, so a test can tell that opening a document causes exactly one.
  ++m_nInitial;
  CTreeView::OnInitialUpdate();
  CTreeCtrl& tree = GetTreeCtrl();
  HTREEITEM root = tree.InsertItem("Server", 0, 0);
  tree.InsertItem("Storage", 0, 0, root);
  tree.InsertItem("Environment", 0, 0, root);
  tree.Expand(root, TVE_EXPAND);
}

// Stores every hint in order of arrival and never follows the pointer.
void CLeftView::OnUpdate(CView*, LPARAM lHint, CObject* pHint) { m_hints.push_back({lHint, pHint}); }

IMPLEMENT_DYNCREATE(CRightView, CListView)

void CRightView::OnInitialUpdate() {
  CListView::OnInitialUpdate();
  CListCtrl& list = GetListCtrl();
  ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
  CRect r;
  GetClientRect(&r);
  // Taken while the view is being set up, so a test can compare it with the width once the window
  // is on screen.
  m_cxAtInitialUpdate = r.Width();
  list.InsertColumn(0, "Variable Name", LVCFMT_LEFT, 120);
  list.InsertColumn(1, "Value", LVCFMT_LEFT, 120);
  // InsertItem returns the row's index, which the second column's text needs.
  int row = list.InsertItem(0, "Temperature");
  list.SetItemText(row, 1, "41 C");
  row = list.InsertItem(1, "Fan");
  list.SetItemText(row, 1, "OK");
}

// Child frame: a static 1 x 2 splitter.
IMPLEMENT_DYNCREATE(CSampleChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CSampleChild, CMDIChildWnd)
  ON_WM_CLOSE()
  ON_COMMAND(ID_FRAME_CMD, OnFrameCmd)
END_MESSAGE_MAP()

BOOL CSampleChild::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  // The chain stops at the first failure and reports it. The left pane must come first, because
  // the order of creation is the order of the document's views.
  return m_wndSplitter.CreateStatic(this, 1, 2) &&
         m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CLeftView), CSize(200, 100), pContext) &&
         m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(CRightView), CSize(200, 100), pContext);
}

void CSampleChild::OnClose() {
  // Returning before the base class keeps the window, and with it the document, open.
  if (m_bMinimiseOnClose) {
    ShowWindow(SW_SHOWMINIMIZED);
    return;
  }
  CMDIChildWnd::OnClose();
}

// Main frame.
IMPLEMENT_DYNCREATE(CSampleMainFrame, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(CSampleMainFrame, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_COMMAND(ID_MAIN_CMD, OnMainCmd)
END_MESSAGE_MAP()

int CSampleMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
  // -1 from any step makes the creation of the window fail.
  if (CMDIFrameWnd::OnCreate(lpcs) == -1) return -1;
  if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
      !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
    return -1;
  // The leading separator becomes the text pane at index 0; the key indicators follow it.
  static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 4)) return -1;
  // The flags are added to the existing style, so CBRS_TOP from the creation stays.
  m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
  // Both the bar and the frame have to allow docking before the bar is docked.
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndToolBar);
  return 0;
}

void CSampleMainFrame::OnSize(UINT nType, int cx, int cy) {
  // The base class goes first so that the icons are arranged in the client area's new size.
  CMDIFrameWnd::OnSize(nType, cx, cy);
  ++m_nSizes;
  ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0);
}

// Application: keeps its template itself.
BEGIN_MESSAGE_MAP(CSampleApp, CWinApp)
  ON_COMMAND(ID_OPTIONS, OnOptions)
END_MESSAGE_MAP()

BOOL CSampleApp::InitInstance() {
  SetRegistryKey("Velkora");
  // Held and deleted by this class itself; ExitInstance is the counterpart.
  m_pTemplate = new CMultiDocTemplate(IDR_SAMPLE, RUNTIME_CLASS(CSampleDoc), RUNTIME_CLASS(CSampleChild),
                                      RUNTIME_CLASS(CLeftView));
  auto* frame = new CSampleMainFrame;
  if (!frame->LoadFrame(IDR_MAINFRAME)) return FALSE;
  // Set only after the frame has loaded, so the fixture's clean-up finds a usable window here.
  m_pMainWnd = frame;
  frame->ShowWindow(SW_SHOW);
  frame->GetWidget()->resize(800, 560);
  return TRUE;
}

int CSampleApp::ExitInstance() {
  delete m_pTemplate;
  // Cleared so that no old pointer remains until the next InitInstance makes a new template.
  m_pTemplate = nullptr;
  return CWinApp::ExitInstance();
}

}  // namespace sample
