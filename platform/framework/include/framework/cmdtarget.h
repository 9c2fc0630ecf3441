// Command targets, message maps and command-state updates.
//
// Message maps are static tables per class, walked from the class to its bases:
//
//   class CMyView : public CView { ... DECLARE_MESSAGE_MAP() };
//   BEGIN_MESSAGE_MAP(CMyView, CView)
//     ON_WM_SIZE()
//     ON_COMMAND(ID_FOO, OnFoo)
//     ON_UPDATE_COMMAND_UI(ID_FOO, OnUpdateFoo)
//   END_MESSAGE_MAP()
//
// Handlers are named by their member name (unqualified, or qualified by a base:
// ON_COMMAND(ID_HELP, CMDIFrameWnd::OnHelp)); each entry is a small thunk that
// calls the member with the message's arguments unpacked.
#pragma once

#include "com/com.h"
#include "framework/geometry.h"
#include "framework/ids.h"
#include "framework/object.h"
#include "framework/string.h"
#include "win32/window.h"

class CCmdTarget;
class CCmdUI;
class CWnd;
class CDC;
class CMenu;
struct tagCREATESTRUCT;

using HBRUSH = void*;
using HMENU = CMenu*;

// Message ids beyond those of win32/window.h.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_MDIICONARRANGE = 0x0228;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTECHANGED = 0x0311;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_COMMANDHELP = 0x0365;
constexpr UINT WM_KICKIDLE = 0x036A;
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;

// WM_SIZE types.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;
// WM_ACTIVATE states.
constexpr UINT WA_INACTIVE = 0;
constexpr UINT WA_ACTIVE = 1;
constexpr UINT WA_CLICKACTIVE = 2;
// Mouse key flags.
constexpr UINT MK_LBUTTON = 0x1;
constexpr UINT MK_RBUTTON = 0x2;
constexpr UINT MK_SHIFT = 0x4;
constexpr UINT MK_CONTROL = 0x8;
// WM_CTLCOLOR kinds.
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

// Control notification codes carried in WM_COMMAND.
constexpr UINT BN_CLICKED = 0;
constexpr UINT BN_DOUBLECLICKED = 5;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_EDITCHANGE = 5;

#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))

// Notification header of WM_NOTIFY.
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;

// Parameters of WM_CTLCOLOR: wParam carries a pointer to this.
struct CtlColorParams {
  CDC* pDC;
  CWnd* pWnd;
  UINT nCtlColor;
};

// Command notification codes for OnCmdMsg.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// One message as it reaches a map entry.
struct AFX_MSGCALL {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  void* pExtra;  // CCmdUI* for update entries
  LRESULT* pResult;
};

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND, WM_NOTIFY, a WM_ message, or 0 at the end
  UINT nCode;     // control notification / command code; for WM_NOTIFY the notify code
  UINT nID;       // first control or command id (0 for window messages)
  UINT nLastID;
  int nKind;  // AfxEntryKind
  LRESULT (*pfn)(CCmdTarget* self, AFX_MSGCALL& call);
};
enum AfxEntryKind {
  AfxKind_End = 0,
  AfxKind_Message,   // window message
  AfxKind_Command,   // ON_COMMAND, ON_BN_CLICKED...: WM_COMMAND with nCode
  AfxKind_Update,    // ON_UPDATE_COMMAND_UI
  AfxKind_Notify,    // ON_NOTIFY: WM_NOTIFY from a child control
  AfxKind_Reflect,   // ON_NOTIFY_REFLECT / reflected WM_COMMAND codes
  AfxKind_CommandEx, // handler that returns BOOL (handled)
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                    \
 protected:                                      \
  static const AFX_MSGMAP* GetThisMessageMap();  \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                     \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    /* not every map uses both names */                                            \
    using ThisClass [[maybe_unused]] = theClass;                                     \
    using TheBaseClass [[maybe_unused]] = baseClass;                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                       \
  {0, 0, 0, 0, AfxKind_End, nullptr}                                            \
  };                                                                            \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                           \
  }

// Brackets for class-wizard style comments; no effect.
#define ORLIX_THUNK(body) [](CCmdTarget* _t, AFX_MSGCALL& _c) -> LRESULT { auto* _p = static_cast<ThisClass*>(_t); (void)_p; (void)_c; body }

#define ON_COMMAND(id, fn) {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AfxKind_Command, ORLIX_THUNK(_p->fn(); return 1;)},
#define ON_COMMAND_EX(id, fn) {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AfxKind_CommandEx, ORLIX_THUNK(return _p->fn(static_cast<UINT>(id));)},
#define ON_COMMAND_RANGE(id, idLast, fn) {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(idLast), AfxKind_Command, ORLIX_THUNK(_p->fn(static_cast<UINT>(LOWORD(_c.wParam))); return 1;)},
#define ON_UPDATE_COMMAND_UI(id, fn) {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id), static_cast<UINT>(id), AfxKind_Update, ORLIX_THUNK(_p->fn(static_cast<CCmdUI*>(_c.pExtra)); return 1;)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, fn) {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id), static_cast<UINT>(idLast), AfxKind_Update, ORLIX_THUNK(_p->fn(static_cast<CCmdUI*>(_c.pExtra)); return 1;)},
#define ON_CONTROL(code, id, fn) {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AfxKind_Command, ORLIX_THUNK(_p->fn(); return 1;)},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_NOTIFY(code, id, fn) {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AfxKind_Notify, ORLIX_THUNK(_p->fn(reinterpret_cast<NMHDR*>(_c.lParam), _c.pResult); return 1;)},
#define ON_NOTIFY_REFLECT(code, fn) {WM_NOTIFY, static_cast<UINT>(code), 0, 0, AfxKind_Reflect, ORLIX_THUNK(_p->fn(reinterpret_cast<NMHDR*>(_c.lParam), _c.pResult); return 1;)},
#define ON_CONTROL_REFLECT(code, fn) {WM_COMMAND, static_cast<UINT>(code), 0, 0, AfxKind_Reflect, ORLIX_THUNK(_p->fn(); return 1;)},
#define ON_MESSAGE(msg, fn) {static_cast<UINT>(msg), 0, 0, 0, AfxKind_Message, ORLIX_THUNK(return _p->fn(_c.wParam, _c.lParam);)},

// Window messages.
#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(return _p->OnCreate(reinterpret_cast<LPCREATESTRUCT>(_c.lParam));)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnDestroy(); return 0;)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnClose(); return 0;)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnTimer(static_cast<UINT_PTR>(_c.wParam)); return 0;)},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnSize(static_cast<UINT>(_c.wParam), LOWORD(_c.lParam), HIWORD(_c.lParam)); return 0;)},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam))); return 0;)},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam))); return 0;)},
#define ON_WM_KEYDOWN() {WM_KEYDOWN, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnKeyDown(static_cast<UINT>(_c.wParam), LOWORD(_c.lParam), HIWORD(_c.lParam)); return 0;)},
#define ON_WM_KEYUP() {WM_KEYUP, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnKeyUp(static_cast<UINT>(_c.wParam), LOWORD(_c.lParam), HIWORD(_c.lParam)); return 0;)},
#define ON_WM_CHAR() {WM_CHAR, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnChar(static_cast<UINT>(_c.wParam), LOWORD(_c.lParam), HIWORD(_c.lParam)); return 0;)},
#define ORLIX_MOUSE_ENTRY(msg, fn) {msg, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->fn(static_cast<UINT>(_c.wParam), CPoint(GET_X_LPARAM(_c.lParam), GET_Y_LPARAM(_c.lParam))); return 0;)},
#define ON_WM_MOUSEMOVE() ORLIX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() ORLIX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() ORLIX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() ORLIX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() ORLIX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() ORLIX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnPaint(); return 0;)},
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(return _p->OnEraseBkgnd(reinterpret_cast<CDC*>(_c.wParam));)},
#define ON_WM_CTLCOLOR() {WM_CTLCOLOR, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(auto* _cc = reinterpret_cast<CtlColorParams*>(_c.wParam); return reinterpret_cast<LRESULT>(_p->OnCtlColor(_cc->pDC, _cc->pWnd, _cc->nCtlColor));)},
#define ON_WM_CONTEXTMENU() {WM_CONTEXTMENU, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam)), CPoint(GET_X_LPARAM(_c.lParam), GET_Y_LPARAM(_c.lParam))); return 0;)},
#define ON_WM_QUERYNEWPALETTE() {WM_QUERYNEWPALETTE, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(return _p->OnQueryNewPalette();)},
#define ON_WM_PALETTECHANGED() {WM_PALETTECHANGED, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnPaletteChanged(CWnd::FromHandle(reinterpret_cast<HWND>(_c.wParam))); return 0;)},
#define ON_WM_ACTIVATE() {WM_ACTIVATE, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnActivate(LOWORD(_c.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(_c.lParam)), HIWORD(_c.wParam)); return 0;)},
#define ON_WM_SHOWWINDOW() {WM_SHOWWINDOW, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnShowWindow(static_cast<BOOL>(_c.wParam), static_cast<UINT>(_c.lParam)); return 0;)},
#define ON_WM_HSCROLL() {WM_HSCROLL, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnHScroll(LOWORD(_c.wParam), HIWORD(_c.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(_c.lParam))); return 0;)},
#define ON_WM_VSCROLL() {WM_VSCROLL, 0, 0, 0, AfxKind_Message, ORLIX_THUNK(_p->OnVScroll(LOWORD(_c.wParam), HIWORD(_c.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(_c.lParam))); return 0;)},

// Command-state update: one call per command and user-interface element.
class CCmdUI {
 public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;     // when updating a menu item
  CWnd* m_pOther = nullptr;     // a tool bar or status bar
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;

  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(const char* lpszText);
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Routes the update to pTarget; with bDisableIfNoHndler a command that nothing
  // handles ends disabled. Returns TRUE when a handler took it.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

  // Results as recorded by the base class (read by the menu/tool bar updaters).
  BOOL m_bEnabled = TRUE;
  int m_nCheck = 0;
  BOOL m_bTextSet = FALSE;
  CString m_strText;
};

struct AFX_DISPMAP;
class CCmdTargetDispatch;

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget();
  ~CCmdTarget() override;
  // A copy is a new object: it has no automation of its own and one reference.
  CCmdTarget(const CCmdTarget& other) : CObject(other) {}
  CCmdTarget& operator=(const CCmdTarget&) { return *this; }

  // Command routing: nCode CN_COMMAND runs the handler, CN_UPDATE_COMMAND_UI
  // (pExtra a CCmdUI*) runs the update handler. pHandlerInfo non-null only asks
  // whether a handler exists. Returns TRUE when handled.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  // Automation (framework/oleauto.h). EnableAutomation gives the object an
  // IDispatch that answers the class's dispatch map; the object then counts
  // outside references (starting at 1, the creator's) and OnFinalRelease runs
  // when the count reaches zero. Without it, GetIDispatch gives null.
  void EnableAutomation();
  BOOL IsAutomationEnabled() const { return m_pDispatchImpl != nullptr; }
  // The object's IDispatch; with bAddRef one reference more.
  IDispatch* GetIDispatch(BOOL bAddRef);
  static CCmdTarget* FromIDispatch(IDispatch* lpDispatch);
  ULONG ExternalAddRef();
  ULONG ExternalRelease();
  HRESULT ExternalQueryInterface(REFIID iid, void** ppvObj);
  // Runs when the last outside reference goes; the default deletes the object.
  virtual void OnFinalRelease();
  // The dispatch map (DECLARE_DISPATCH_MAP); the base class has none.
  virtual const AFX_DISPMAP* GetDispatchMap() const;
  static const AFX_DISPMAP* GetThisDispatchMap();
  // Interface ids besides IDispatch that the object's dispatch answers to (its
  // interface map, framework/oleauto.h), ending in null; none by default.
  virtual const IID* const* GetDispatchInterfaces() const { return nullptr; }
  LONG m_dwRef = 1;

  // Walks this class's message map and its bases for an entry; null when none.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID, int nKind) const;
  // Runs the first matching entry; TRUE when one was found.
  BOOL DispatchEntry(UINT nMessage, UINT nCode, UINT nID, int nKind, AFX_MSGCALL& call);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

 private:
  friend class CCmdTargetDispatch;
  CCmdTargetDispatch* m_pDispatchImpl = nullptr;
};

// The wait cursor while the object lives.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();
};
