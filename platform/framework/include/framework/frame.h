// Frames, control bars and splitters.
//
// CFrameWnd's window is a QMainWindow: menu bar from its menu resource,
// accelerators from its accelerator table, bars docked around the client area.
// CMDIFrameWnd's client area is a QMdiArea; a CMDIChildWnd lives in a
// QMdiSubWindow and, while active, the main frame shows the child template's
// menu and accelerators (the main frame's own accelerators stay active too).
// Commands from menus, tool bars and accelerators go the route: active view,
// its document, its frame, the main frame, the application; a command that
// nothing on the route handles is disabled, and a disabled command never runs.
#pragma once

#include "framework/doc.h"
#include "framework/view.h"

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class QStatusBar;
class QLabel;
class QSplitter;
class QAction;
class CControlBar;
class CToolBar;
class CStatusBar;
class CMDIFrameWnd;

// Frame styles.
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD FWS_PREFIXTITLE = 0x00040000;
// Control-bar styles.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_FLOAT_MULTI = 0x0040;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0080;
constexpr DWORD CBRS_SIZE_FIXED = 0x0100;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
constexpr UINT TBSTYLE_FLAT = 0x0800;
constexpr UINT TBBS_SEPARATOR = 0x0001;
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_STRETCH = 0x0800;
constexpr UINT SBPS_DISABLED = 0x04000000;

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // Creates the frame from resource nIDResource: menu, accelerators, icon and the
  // title (first line of string nIDResource).
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, const char* lpszMenuName = nullptr,
              DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
  static const CRect rectDefault;

  // Makes the views of the context's view class (the default: one view).
  virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
  virtual void ActivateFrame(int nCmdShow = -1);
  void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  void UpdateFrameTitleForDocument(const char* lpszDocName);

  CView* GetActiveView() const;
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CDocument* GetActiveDocument();
  virtual CFrameWnd* GetActiveFrame() { return this; }
  BOOL IsMainFrame() const;  // our addition

  // Control bars.
  void EnableDocking(DWORD dwDockStyle);
  void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
  void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
  CControlBar* GetControlBar(UINT nID);
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  // Status bar message pane.
  void SetMessageText(const char* lpszText);
  void SetMessageText(UINT nID);
  CWnd* GetMessageBar();
  virtual void GetMessageString(UINT nID, CString& rMessage) const;

  // Update every command of menus and bars from the route (also called on idle).
  void OnIdleUpdateCmdUI();
  // Runs a command through the route if it is enabled there; TRUE when it ran.
  BOOL ExecuteCommand(UINT nID);
  // Shows a menu as the frame's menu bar (menus of MDI children come through here).
  void ShowMenu(CMenu* pMenu);
  // Accelerator tables in effect: the frame's own, plus the active child's.
  void SetAccelerators(const AcceleratorTable* pFrameTable, const AcceleratorTable* pChildTable);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override;
  BOOL DestroyWindow() override;
  QWidget* GetClientWidget() const override;

  // Message handlers and standard commands.
  int OnCreate(LPCREATESTRUCT lpcs);
  void OnClose();
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnHelp();
  void OnHelpFinder();
  void OnHelpIndex();
  void OnContextHelp();
  BOOL OnBarCheck(UINT nID);
  void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
  void OnUpdateKeyIndicator(CCmdUI* pCmdUI);

  BOOL m_bAutoMenuEnable = TRUE;
  CString m_strTitle;
  UINT m_nIDHelp = 0;
  UINT m_nIDResource = 0;
  CMenu* m_hMenuDefault = nullptr;  // the frame's own menu (owned)
  const AcceleratorTable* m_hAccelTable = nullptr;
  CView* m_pViewActive = nullptr;
  QMainWindow* GetMainWindow() const;

 protected:
  DECLARE_MESSAGE_MAP()
  QWidget* CreateControlWidget(const char* lpszClassName, DWORD dwStyle, QWidget* parent) override;
  // Builds the QMainWindow shell, or for children the widget they live in.
  virtual QWidget* CreateFrameWidget(QWidget* parent);
  void RebuildAccelerators();
  CMenu* m_pShownMenu = nullptr;
  const AcceleratorTable* m_pChildAccel = nullptr;
  std::vector<QAction*> m_accelActions;
  DWORD m_dwDockStyle = 0;
  std::vector<CControlBar*> m_bars;
  friend class CControlBar;
  friend class CToolBar;
  friend class CStatusBar;
  struct FrameImpl;
  FrameImpl* m_pFrameImpl = nullptr;
};

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIFrameWnd)
 public:
  CMDIFrameWnd();
  ~CMDIFrameWnd() override;
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
  CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
  void MDIActivate(CWnd* pWndActivate);
  void MDICascade();
  void MDITile(int nType = 0);
  void MDIIconArrange();
  void MDINext();
  CFrameWnd* GetActiveFrame() override;
  CDocument* GetActiveDocument() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  QMdiArea* GetMdiArea() const;
  // Called when the active child changes (menus, accelerators, title).
  void OnMDIChildActivated(CMDIChildWnd* pChild);

  // The MDI client window (takes WM_MDIICONARRANGE and the other MDI messages).
  HWND m_hWndMDIClient = nullptr;

  void OnSize(UINT nType, int cx, int cy);
  BOOL OnMDIWindowCmd(UINT nID);
  void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);

 protected:
  DECLARE_MESSAGE_MAP()
  CWnd* m_pMDIClient = nullptr;
  CMDIChildWnd* m_pLastActive = nullptr;
};

class CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMDIChildWnd)
 public:
  CMDIChildWnd();
  ~CMDIChildWnd() override;
  BOOL Create(const char* lpszClassName, const char* lpszWindowName,
              DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
              CMDIFrameWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
  CMDIFrameWnd* GetMDIFrame() const;
  void MDIActivate();
  void MDIDestroy();
  void MDIMaximize();
  void MDIRestore();
  void ActivateFrame(int nCmdShow = -1) override;
  BOOL DestroyWindow() override;
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  QMdiSubWindow* GetSubWindow() const;

  CMenu* m_hMenuShared = nullptr;  // the template's menu, shown while active
  const AcceleratorTable* m_hAccelShared = nullptr;

 protected:
  DECLARE_MESSAGE_MAP()
  QWidget* CreateFrameWidget(QWidget* parent) override;
  CMDIFrameWnd* m_pMDIFrame = nullptr;
};

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  DWORD GetBarStyle() const { return m_dwBarStyle; }
  void SetBarStyle(DWORD dwStyle);
  void EnableDocking(DWORD dwDockStyle);
  BOOL IsVisible() const;
  CFrameWnd* GetDockingFrame() const { return m_pDockFrame; }
  virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {}

  DWORD m_dwBarStyle = 0;
  DWORD m_dwDockStyle = 0;
  CFrameWnd* m_pDockFrame = nullptr;

 protected:
  BOOL AttachBar(QWidget* bar, CWnd* pParentWnd, DWORD dwStyle, UINT nID);
};

class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
 public:
  CToolBar();
  ~CToolBar() override;
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
  BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect rcBorders = CRect(0, 0, 0, 0),
                UINT nID = AFX_IDW_TOOLBAR);
  // Buttons and images from tool-bar resource nID (and bitmap nID).
  BOOL LoadToolBar(UINT nIDResource);
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
  int GetCount() const;
  UINT GetItemID(int nIndex) const;
  int CommandToIndex(UINT nIDFind) const;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  BOOL IsButtonEnabled(UINT nID) const;  // our addition: the button's state as shown
  QToolBar* GetQToolBar() const;
  // Tool tip and fly-by texts of a button (the string table's command text).
  CString GetToolTipText(UINT nID) const;

 private:
  struct Impl;
  Impl* m_p = nullptr;
};

class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  CStatusBar();
  ~CStatusBar() override;
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
  // Pane 0 (ID_SEPARATOR) is the message pane; the others show their id's string
  // while their key state is on (ID_INDICATOR_CAPS/NUM/SCRL) or always otherwise.
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  BOOL SetPaneText(int nIndex, const char* lpszNewText, BOOL bUpdate = TRUE);
  CString GetPaneText(int nIndex) const;
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  int GetCount() const;
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  QStatusBar* GetQStatusBar() const;

 private:
  struct Impl;
  Impl* m_p = nullptr;
};

// Static splitter: a fixed grid of panes, each a view; the user drags the bars.
class CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)
 public:
  CSplitterWnd();
  ~CSplitterWnd() override;
  BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                    UINT nID = AFX_IDW_PANE_FIRST);
  virtual BOOL CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit,
                          CCreateContext* pContext);
  CWnd* GetPane(int row, int col) const;
  int GetRowCount() const { return m_nRows; }
  int GetColumnCount() const { return m_nCols; }
  int IdFromRowCol(int row, int col) const { return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col; }
  void SetColumnInfo(int col, int cxIdeal, int cxMin);
  void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
  void SetRowInfo(int row, int cyIdeal, int cyMin);
  void GetRowInfo(int row, int& cyCur, int& cyMin) const;
  void RecalcLayout();

 private:
  int m_nRows = 0;
  int m_nCols = 0;
  std::vector<CWnd*> m_panes;
  std::vector<int> m_colIdeal;
  std::vector<int> m_rowIdeal;
  std::vector<QSplitter*> m_rowSplitters;
};
