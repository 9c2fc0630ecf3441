// CWnd: a window object that HAS a Qt widget.
//
// The object exists before its window is created and after it is destroyed.
// Creating the window registers a small-integer HWND (win32/window.h), so
// PostMessage, SendMessage and SetTimer reach the object through its handle;
// Qt events of the widget become window messages that the message map routes
// to the handlers, and a handler's Default() runs Qt's own handling.
#pragma once

#include <QPointer>

#include "framework/cmdtarget.h"
#include "framework/gdi.h"
#include "framework/resources.h"

class QWidget;
class QEvent;
class QMenu;
class CFrameWnd;
class CMenu;
class CDataExchange;
class CScrollBar;
struct CCreateContext;

typedef struct tagCREATESTRUCT {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  CMenu* hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
} CREATESTRUCT, *LPCREATESTRUCT;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
// RedrawWindow flags.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_RETURNCMD = 0x0100;
// Check-button states.
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;
// GetWindow relations.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_CHILD = 5;

class CWnd : public CCmdTarget, public IWindowTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // Handle <-> object. FromHandle gives null for an unknown handle.
  static CWnd* FromHandle(HWND hWnd);
  static CWnd* FromHandlePermanent(HWND hWnd) { return FromHandle(hWnd); }
  static CWnd* FromWidget(const QWidget* w);  // the object whose window is w (or an ancestor's)
  // Attach wraps a handle (possibly one this process does not know) without owning it.
  BOOL Attach(HWND hWndNew);
  HWND Detach();

  // Window creation. lpszClassName names a control class ("Button", "Edit",
  // "SysListView32"...) or is null / any other name for a plain window.
  virtual BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
  BOOL CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, int x,
                int y, int nWidth, int nHeight, HWND hWndParent, CMenu* nIDorHMenu, LPVOID lpParam = nullptr);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual BOOL DestroyWindow();
  // Binds this object to a child control created from a template.
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  BOOL SubclassWindow(HWND hWnd);
  HWND UnsubclassWindow();

  // Messages.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
  BOOL KillTimer(UINT_PTR nIDEvent);
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);

  // Geometry and state.
  BOOL ShowWindow(int nCmdShow);
  void UpdateWindow();
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, void* prgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;
  void GetClientRect(LPRECT lpRect) const;
  void GetWindowRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  BOOL IsWindowVisible() const;
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsTopMost() const;  // our addition: WS_EX_TOPMOST state after SetWindowPos
  void BringWindowToTop();
  BOOL SetForegroundWindow();
  CWnd* SetActiveWindow();
  static CWnd* GetActiveWindow();

  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  // Called after the style changed (controls that show their style override it).
  virtual void OnStyleChanged(DWORD dwOldStyle, DWORD dwNewStyle) {}
  void SetRedraw(BOOL bRedraw = TRUE);

  // Text.
  void SetWindowText(const char* lpszString);
  int GetWindowText(char* lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  CFont* GetFont() const;

  // Focus.
  CWnd* SetFocus();
  static CWnd* GetFocus();

  // Family.
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* pWndNewParent);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd);
  CFrameWnd* GetParentFrame() const;
  CWnd* GetTopLevelParent() const;
  CFrameWnd* GetTopLevelFrame() const;
  CWnd* GetDlgItem(int nID) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  CWnd* GetWindow(UINT nCmd) const;
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
  BOOL IsChild(const CWnd* pWnd) const;

  // Control helpers of dialogs.
  void SetDlgItemText(int nID, const char* lpszString);
  int GetDlgItemText(int nID, CString& rString) const;
  int GetDlgItemText(int nID, char* lpStr, int nMaxCount) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);

  // Menus.
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* pMenu);
  void DrawMenuBar();

  // Drawing.
  CDC* GetDC();
  int ReleaseDC(CDC* pDC);

  // Data exchange (the dialog layer implements UpdateData).
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

  // Help: opens the application's help file at dwData (platform help layer).
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
  // Message box owned by this window (implemented with the message boxes).
  int MessageBox(const char* lpszText, const char* lpszCaption = nullptr, UINT nType = 0);

  // Message processing.
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Runs the default handling of the message being handled now (Qt's for an event).
  LRESULT Default();
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // A child's notification offered back to the child first (reflection).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual void PostNcDestroy();
  // Called after the window exists and WM_CREATE ran (our hook for subclasses).
  virtual void OnFinalCreate() {}

  // Default message handlers (called by the maps, or by derived handlers).
  int OnCreate(LPCREATESTRUCT lpCreateStruct);
  void OnDestroy();
  void OnClose();
  void OnTimer(UINT_PTR nIDEvent);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnRButtonUp(UINT nFlags, CPoint point);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnContextMenu(CWnd* pWnd, CPoint pos);
  BOOL OnQueryNewPalette();
  void OnPaletteChanged(CWnd* pFocusWnd);
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) { OnHScroll(nSBCode, nPos, reinterpret_cast<CScrollBar*>(pScrollBar)); }
  void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) { OnVScroll(nSBCode, nPos, reinterpret_cast<CScrollBar*>(pScrollBar)); }

  // Qt side. GetWidget is null while the window does not exist.
  QWidget* GetWidget() const;
  // Makes w this object's window (used by Create and by classes that build their
  // own widget): registers the handle, installs the event bridge, sends WM_CREATE.
  // Returns FALSE (and destroys w) when WM_CREATE answers -1.
  BOOL AttachWidget(QWidget* w, CWnd* pParent, UINT nID, DWORD dwStyle, DWORD dwExStyle,
                    CCreateContext* pContext = nullptr);
  // Shares a widget that another object owns (a view's control object, or a
  // wrapper for a template control); the object never destroys it.
  void ShareWidget(QWidget* w, HWND hWnd);
  // Where children of this window are placed (the client area).
  virtual QWidget* GetClientWidget() const;
  // Gives Qt events to the message map; TRUE when the event is consumed.
  virtual BOOL TranslateQtEvent(QEvent* e);

  // Create-time style bits as given (used by the bars, splitter and views).
  DWORD m_dwStyle = 0;
  DWORD m_dwExStyle = 0;
  UINT m_nID = 0;
  BOOL m_bAutoDelete = FALSE;  // the window owns the object (frames, views)

 protected:
  DECLARE_MESSAGE_MAP()
  // Builds the widget for a control class name; null for a plain window.
  virtual QWidget* CreateControlWidget(const char* lpszClassName, DWORD dwStyle, QWidget* parent);
  // Called when the widget is gone (destroyed by Qt or by DestroyWindow).
  void OnWidgetDestroyed();
  BOOL m_bAttachedOnly = FALSE;  // a shared or Attach()ed window: never destroyed by this object

 private:
  friend class CWndEventBridge;
  QPointer<QWidget> m_pWidget;
  QEvent* m_pCurrentEvent = nullptr;
  BOOL m_bDefaultDone = FALSE;
  UINT m_nCurrentMsg = 0;
  WPARAM m_wCurrentParam = 0;
  LPARAM m_lCurrentParam = 0;
  CWnd* m_pOwner = nullptr;
  // The module whose code made the window: its messages run in that module's state.
  struct AFX_MODULE_STATE* m_pModuleState = nullptr;
  CMenu* m_pMenu = nullptr;
  CFont* m_pFont = nullptr;
  BOOL m_bTopMost = FALSE;
  BOOL m_bDestroying = FALSE;

 public:
  // Internal: Qt event bridge state.
  QEvent* CurrentQtEvent() const { return m_pCurrentEvent; }
};

// A menu, from a resource or built in code, shown by Qt.
class CMenu : public CObject {
 public:
  CMenu();
  ~CMenu() override;
  BOOL LoadMenu(UINT nIDResource);
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL DestroyMenu();
  CMenu* GetSubMenu(int nPos) const;
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int nPos) const;  // 0 for separators, -1 for pop-ups
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  UINT GetMenuState(UINT nID, UINT nFlags) const;
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, const char* lpszNewItem = nullptr);
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, const char* lpszNewItem = nullptr);
  BOOL RemoveMenu(UINT nPosition, UINT nFlags);
  BOOL DeleteMenu(UINT nPosition, UINT nFlags);
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  // Shows the menu at a screen point; its command goes to pWnd through the
  // command route (or is returned with TPM_RETURNCMD). Commands are updated
  // (enabled / disabled) from pWnd's route before the menu shows.
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

  // The menu's items (an item with a sub-menu is a pop-up).
  struct Item {
    CString text;
    UINT id = 0;
    UINT flags = 0;
    CMenu* pSub = nullptr;  // owned
  };
  std::vector<Item> m_items;
  // Builds a menu-bar menu: update-UI from pTarget's route runs as it opens, and
  // a chosen item posts its command to pTarget (the frame's route).
  void FillQMenu(QMenu* menu, CWnd* pTarget) const;
  HMENU GetSafeHmenu() const { return const_cast<CMenu*>(this); }
  static CMenu* FromHandle(HMENU h) { return h; }

 private:
  void Clear();
  Item* FindItem(UINT nID, UINT nFlags, CMenu** owner, int* index);
};

// Child controls used through their classes.
class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  BOOL Create(const char* lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCheck() const;
  void SetCheck(int nCheck);
  UINT GetButtonStyle() const;
};

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  BOOL Create(const char* lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = IDC_STATIC);
  // Shows a bitmap (SS_BITMAP statics); the old one is returned.
  CBitmap* SetBitmap(CBitmap* pBitmap);
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void GetSel(int& nStartChar, int& nEndChar) const;
  void ReplaceSel(const char* lpszNewText, BOOL bCanUndo = FALSE);
  void LimitText(int nChars = 0);
  void SetLimitText(UINT nMax) { LimitText(static_cast<int>(nMax)); }
  int LineIndex(int nLine = -1) const;
  int GetLineCount() const;
  void SetReadOnly(BOOL bReadOnly = TRUE);
  void SetPasswordChar(char ch);
  void Clear();
  void Copy();
  void Cut();
  void Paste();
  BOOL Undo();
};

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
};

// Up-down control with an optional buddy edit that it writes its position to.
class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetRange(short nLower, short nUpper);
  void SetRange32(int nLower, int nUpper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int nPos);
  int GetPos() const;
  CWnd* SetBuddy(CWnd* pWndBuddy);
  CWnd* GetBuddy() const;
};

// Window-class registration as PreCreateWindow overrides call it; the class name
// is returned and only the cursor/brush/style are remembered for the window.
const char* AfxRegisterWndClass(UINT nClassStyle, void* hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                                void* hIcon = nullptr);
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
void* LoadCursor(HINSTANCE hInstance, const char* lpCursorName);
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_WAIT MAKEINTRESOURCE(32514)
HBRUSH GetStockObject(int nIndex);
// Returns a brush that stays valid for the whole run (WM_CTLCOLOR results).
HBRUSH AfxGetStockBrush(COLORREF color);

// Key state for the indicators and keyboard handlers.
SHORT GetKeyState(int nVirtKey);
// Style access through a handle.
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
LONG GetWindowLong(HWND hWnd, int nIndex);
LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong);
BOOL SetFocus(HWND hWnd);
HWND GetFocus();
BOOL GetCursorPos(LPPOINT lpPoint);
void MessageBeep(UINT uType);

// Creates the Qt widget of a control class name (WC_BUTTON, WC_EDIT, WC_STATIC,
// WC_LISTBOX, WC_COMBOBOX, WC_UPDOWN, WC_LISTVIEW, WC_TREEVIEW...) with the id
// and style, its notifications (BN_CLICKED, EN_CHANGE, ...) wired to the nearest
// window object as WM_COMMAND / WM_NOTIFY. Null for an unknown class. Dialog
// templates build their controls with it.
QWidget* AfxCreateControlWidget(const char* lpszClassName, DWORD dwStyle, const char* lpszText, UINT nID,
                                QWidget* parent);
// The control id of a widget created for a window or template (0 when none).
UINT AfxGetWidgetId(const QWidget* w);
