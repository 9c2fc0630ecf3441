/*
 * Gives a Qt widget the behaviour of a window object with a handle, messages and styles.
 * AttachWidget and SubclassDlgItem bind the two: they register the pair, obtain a handle and
 * install an event bridge. Qt events then pass through TranslateQtEvent to WindowProc, OnWndMsg
 * and the message map, and what no entry handles stays with Qt or DefWindowProc. DestroyWindow
 * undoes the binding in a fixed order. Objects marked attached-only merely borrow a widget and
 * never destroy it. Handlers may delete their own object, so LiveWindows is asked before members
 * are used again.
 */
#include "framework/wnd.h"

#include "framework/oleauto.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "framework/app.h"
#include "framework/frame.h"
#include "wnd_internal.h"

using namespace orlix_fw;

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

const CWnd CWnd::wndTop;
// These constants are markers without a window: SetWindowPos compares the address it is given with
// theirs.
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

namespace orlix_fw {

QString Q(const char* s) { return QString::fromLatin1(s ? s : ""); }
CString C(const QString& s) { return CString::FromQString(s); }

namespace {
// These tables are never destroyed: a window object of static storage is
// destroyed at exit, after tables made on first use would be gone.
std::unordered_map<const QWidget*, CWnd*>& Primaries() {
  static auto* m = new std::unordered_map<const QWidget*, CWnd*>;
  return *m;
}
std::unordered_map<const QWidget*, CWnd*>& Wrappers() {
  static auto* m = new std::unordered_map<const QWidget*, CWnd*>;
  return *m;
}
}  // namespace

CWnd* PrimaryFor(const QWidget* w) {
  auto it = Primaries().find(w);
  return it == Primaries().end() ? nullptr : it->second;
}
void RegisterWidget(QWidget* w, CWnd* pWnd) { Primaries()[w] = pWnd; }
void UnregisterWidget(QWidget* w) { Primaries().erase(w); }

// Returns the bound object if there is one, then an earlier wrapper, and makes a new one only as a
// last step, so repeated calls give the same pointer. The caller must not delete a wrapper.
CWnd* WrapperFor(QWidget* w) {
  if (!w) return nullptr;
  if (CWnd* p = PrimaryFor(w)) return p;
  auto it = Wrappers().find(w);
  if (it != Wrappers().end()) return it->second;
  auto* wrapper = new CWnd;
  // Without a handle, SendMessage on the wrapper returns 0 and FromHandle cannot find it. Its
  // methods that work on the widget do apply.
  wrapper->ShareWidget(w, nullptr);
  Wrappers()[w] = wrapper;
  // The wrapper shares the widget but owns nothing; it goes with the widget.
  QObject::connect(w, &QObject::destroyed, [w]() {
    auto found = Wrappers().find(w);
    if (found != Wrappers().end()) {
      CWnd* p = found->second;
      // The entry goes first, so no lookup can return the wrapper while it is being deleted.
      Wrappers().erase(found);
      delete p;
    }
  });
  return wrapper;
}

void SetWidgetId(QWidget* w, UINT id) {
  // The number is a property of the widget itself, so a control can be found by number even when
  // no window object exists for it.
  if (w) w->setProperty("orlix_id", QVariant::fromValue<uint>(id));
}
UINT GetWidgetId(const QWidget* w) { return w ? w->property("orlix_id").toUInt() : 0; }

// The widget's type decides where its text is kept; other types use the window title. A plain text
// editor works with "\n", so "\r\n" is turned into that here and back again in GetWidgetText.
void SetWidgetText(QWidget* w, const CString& text) {
  if (!w) return;
  QString q = text.ToQString();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(q);
  else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(q);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(q);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(q);
  else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) t->setPlainText(QString(q).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) c->setEditText(q);
  else if (auto* s = qobject_cast<QSpinBox*>(w)) s->setValue(q.toInt());
  else w->setWindowTitle(q);
}

CString GetWidgetText(const QWidget* w) {
  if (!w) return CString();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return C(b->text());
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return C(g->title());
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return C(e->text());
  if (auto* l = qobject_cast<const QLabel*>(w)) return C(l->text());
  // Each line end becomes two characters, so "a\nb" is reported with length 4.
  if (auto* t = qobject_cast<const QPlainTextEdit*>(w)) return C(t->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
  if (auto* c = qobject_cast<const QComboBox*>(w)) return C(c->currentText());
  return C(w->windowTitle());
}

namespace {
CWnd* NearestWnd(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (CWnd* c = PrimaryFor(p)) return c;
  return nullptr;
}
}  // namespace

void NotifyParentCommand(QWidget* control, UINT code) {
  CWnd* self = PrimaryFor(control);
  // With an object of its own, the control is skipped so that it does not notify itself. Otherwise
  // the climb may start at the control, which has no entry to be found.
  CWnd* parent = NearestWnd(self ? control->parentWidget() : control);
  if (self && self->m_hWnd == nullptr) self = nullptr;
  if (!parent) return;
  UINT id = GetWidgetId(control);
  // The number goes in the low word and the code in the high word. A handle in lParam makes
  // OnCommand treat this as a control's notification; zero sends it down the command route of
  // OnCmdMsg.
  parent->SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                      reinterpret_cast<LPARAM>(self ? self->m_hWnd : nullptr));
}

LRESULT NotifyParent(QWidget* control, NMHDR* hdr) {
  CWnd* self = PrimaryFor(control);
  // Sender fields are filled in here, so callers need only set the code and their own data.
  hdr->idFrom = GetWidgetId(control);
  hdr->hwndFrom = self ? self->m_hWnd : nullptr;
  CWnd* parent = NearestWnd(control->parentWidget());
  // A view whose own widget is the control (tree and list views) gets the
  // notification reflected to itself first.
  if (self) {
    LRESULT r = 0;
    AFX_MSGCALL call{WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr), nullptr, &r};
    // The reflected lookup uses number 0, as the object handles its own notification. If an entry
    // takes it, the parent is not told.
    if (self->DispatchEntry(WM_NOTIFY, hdr->code, 0, AfxKind_Reflect, call)) return r;
  }
  if (!parent) return 0;
  return parent->SendMessage(WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

// Returns 0 for a key with no counterpart, and TranslateQtEvent then leaves the event to Qt.
UINT VirtualKeyFromQt(int key) {
  // Both ranges run in the same order, so the offset carries over: Qt::Key_C is 2 past Key_A and
  // gives 'C'.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as Key_Backtab; here it is the same key, with Shift known from its own
    // state.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    default: return 0;
  }
}

// Not a full inverse: VK_RETURN gives Key_Return and never the keypad's Key_Enter, and the
// modifier and lock keys give 0.
int QtKeyFromVirtual(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
  // 23 steps after F1 is F24, the last key covered by the other direction as well.
  if (vk >= VK_F1 && vk <= VK_F1 + 23) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
  switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return 0;
  }
}

}  // namespace orlix_fw

// Turns the widget's Qt events into window messages for its object.
class CWndEventBridge : public QObject {
 public:
  explicit CWndEventBridge(CWnd* wnd) : m_wnd(wnd) {}
  // TRUE stops the event before the widget sees it; FALSE lets Qt go on as usual.
  bool eventFilter(QObject* obj, QEvent* e) override { return m_wnd->TranslateQtEvent(e) != FALSE; }
  CWnd* m_wnd;
};

namespace {
// One bridge per bound window, kept here so that the destructor and DestroyWindow can find and
// delete it.
std::unordered_map<CWnd*, CWndEventBridge*>& Bridges() {
  static auto* m = new std::unordered_map<CWnd*, CWndEventBridge*>;  // never destroyed, as above
  return *m;
}
// Each coordinate takes 16 bits. The cast to short keeps negative values readable: -1 is stored as
// 0xFFFF and reads back as -1 when taken as a short.
LPARAM PointParam(QPoint p) { return MAKELPARAM(static_cast<short>(p.x()), static_cast<short>(p.y())); }
// Uses the buttons held during the event, not the one that caused it, so on a release the released
// button is no longer in the flags.
WPARAM MouseFlags(const QMouseEvent* me) {
  WPARAM f = 0;
  if (me->buttons() & Qt::LeftButton) f |= MK_LBUTTON;
  if (me->buttons() & Qt::RightButton) f |= MK_RBUTTON;
  if (me->modifiers() & Qt::ShiftModifier) f |= MK_SHIFT;
  if (me->modifiers() & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}
}  // namespace

namespace {
// Objects that still exist: a handler may delete its own window object.
std::unordered_set<const CWnd*>& LiveWindows() {
  static auto* live = new std::unordered_set<const CWnd*>;  // never destroyed, as above
  return *live;
}
}  // namespace

// The module state current at construction is remembered, and WindowProc switches to it for each
// message.
CWnd::CWnd() : m_pModuleState(AfxGetModuleState()) { LiveWindows().insert(this); }

CWnd::~CWnd() {
  // Erased first, so a WindowProc or TranslateQtEvent call still on the stack sees that the object
  // is gone.
  LiveWindows().erase(this);
  if (!m_bAttachedOnly && m_pWidget) {
    m_bAutoDelete = FALSE;  // being deleted already
    // At this point the object is only a CWnd, so overrides in derived classes no longer run. A
    // class that needs them must destroy its window earlier.
    DestroyWindow();
  }
  // DestroyWindow has removed the bridge already in the usual case. One is left when Qt destroyed
  // the widget first, since OnWidgetDestroyed runs through a connection tied to the bridge.
  auto it = Bridges().find(this);
  if (it != Bridges().end()) {
    delete it->second;
    Bridges().erase(it);
  }
  // A borrowed handle belongs to another object and must stay registered.
  if (m_hWnd && !m_bAttachedOnly) UnregisterWindowTarget(m_hWnd);
  // The window owns the menu last given to SetMenu.
  delete m_pMenu;
}

QWidget* CWnd::GetWidget() const { return m_pWidget.data(); }
QWidget* CWnd::GetClientWidget() const { return GetWidget(); }

CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  // A handle can stand for a target of another kind; the cast turns that into null.
  return dynamic_cast<CWnd*>(LookupWindowTarget(hWnd));
}

// Climbs to the nearest ancestor with a bound object, so an inner part of a control, such as a
// viewport, leads to the control's window.
CWnd* CWnd::FromWidget(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (CWnd* c = PrimaryFor(p)) return c;
  return nullptr;
}

BOOL CWnd::Attach(HWND hWndNew) {
  // An object that has a handle must be detached before it can take another.
  if (m_hWnd || !hWndNew) return FALSE;
  m_hWnd = hWndNew;
  m_bAttachedOnly = TRUE;
  // For a handle whose target is no CWnd, the handle is kept but there is no widget.
  if (CWnd* real = FromHandle(hWndNew)) m_pWidget = real->GetWidget();
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  // A window that is bound, not borrowed, stays as it is; only its handle is returned.
  if (m_bAttachedOnly) {
    m_hWnd = nullptr;
    m_pWidget = nullptr;
    m_bAttachedOnly = FALSE;
  }
  return h;
}

// Borrows a widget: no registration, no bridge, and no destruction along with this object.
void CWnd::ShareWidget(QWidget* w, HWND hWnd) {
  m_bAttachedOnly = TRUE;
  m_pWidget = w;
  m_hWnd = hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  m_bAttachedOnly = TRUE;
  // A null handle counts as success, leaving an object marked as borrowed with nothing behind it.
  if (!hWnd) return TRUE;
  m_hWnd = hWnd;
  if (CWnd* real = FromHandle(hWnd)) m_pWidget = real->GetWidget();
  return m_pWidget != nullptr;
}

HWND CWnd::UnsubclassWindow() { return Detach(); }

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  // One object serves one widget, so an object already bound is refused.
  if (!pParent || !pParent->GetWidget() || m_pWidget) return FALSE;
  QWidget* found = nullptr;
  // Searches all levels below the parent and takes the first match. The property check skips
  // widgets that have the number but are not marked as controls.
  for (QWidget* w : pParent->GetWidget()->findChildren<QWidget*>())
    if (GetWidgetId(w) == nID && w->property("orlix_control").toBool()) {
      found = w;
      break;
    }
  if (!found) return FALSE;
  // The object becomes the control's window: the handle and events are its own.
  if (CWnd* old = PrimaryFor(found); old && old != this) return FALSE;
  m_pWidget = found;
  m_nID = nID;
  // The control keeps the style its template gave it, so GetStyle and
  // ModifyStyle start from that style and not from nothing.
  if (const QVariant style = found->property("orlix_style"); style.isValid()) m_dwStyle = style.toUInt();
  // From here the steps are those of AttachWidget, without WM_CREATE, because the widget already
  // exists.
  RegisterWidget(found, this);
  m_hWnd = RegisterWindowTarget(this);
  auto* bridge = new CWndEventBridge(this);
  Bridges()[this] = bridge;
  found->installEventFilter(bridge);
  // The bridge is the context of the connection, so deleting the bridge also ends it.
  QObject::connect(found, &QObject::destroyed, bridge, [this]() { OnWidgetDestroyed(); });
  OnFinalCreate();
  return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

QWidget* CWnd::CreateControlWidget(const char* lpszClassName, DWORD dwStyle, QWidget* parent) {
  // A class given as a resource number has no widget type of its own; null makes Create fall back
  // to a plain QWidget.
  if (!lpszClassName || IS_INTRESOURCE(lpszClassName)) return nullptr;
  return AfxCreateControlWidget(lpszClassName, dwStyle, nullptr, 0, parent);
}

BOOL CWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  CREATESTRUCT cs{};
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.right - rect.left;
  cs.cy = rect.bottom - rect.top;
  cs.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  cs.lpCreateParams = pContext;
  // The override may change cs, so everything after this reads class, name, style and place from
  // cs and not from the arguments.
  if (!PreCreateWindow(cs)) return FALSE;
  // Children go into the parent's client widget, which a derived class may place inside its outer
  // widget.
  QWidget* parentWidget = pParentWnd ? pParentWnd->GetClientWidget() : nullptr;
  QWidget* w = CreateControlWidget(cs.lpszClass, static_cast<DWORD>(cs.style), parentWidget);
  if (!w) w = new QWidget(parentWidget);
  if (cs.lpszName) SetWidgetText(w, cs.lpszName);
  // With neither a width nor a height given, the widget keeps Qt's own geometry.
  if (cs.cx > 0 || cs.cy > 0) w->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
  return AttachWidget(w, pParentWnd, nID, static_cast<DWORD>(cs.style), cs.dwExStyle, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  // Stored ahead of creation; AttachWidget adds the bits from cs to these and does not overwrite
  // them.
  m_dwExStyle = dwExStyle;
  return Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID,
                static_cast<CCreateContext*>(lpParam));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, int x,
                    int y, int nWidth, int nHeight, HWND hWndParent, CMenu*, LPVOID lpParam) {
  // Position and size become corners, as Create expects: x 10 and width 100 give right 110, from
  // which Create gets 100 back.
  CRect r(x, y, x + nWidth, y + nHeight);
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, r, FromHandle(hWndParent), 0, lpParam);
}

BOOL CWnd::AttachWidget(QWidget* w, CWnd* pParent, UINT nID, DWORD dwStyle, DWORD dwExStyle,
                        CCreateContext* pContext) {
  if (!w) return FALSE;
  m_pWidget = w;
  m_dwStyle = dwStyle;
  m_dwExStyle |= dwExStyle;
  m_nID = nID;
  m_bAttachedOnly = FALSE;
  // A window that is not a child has an owner in place of a parent, and GetParent returns it.
  if (pParent && !(dwStyle & WS_CHILD)) m_pOwner = pParent;
  SetWidgetId(w, nID);
  RegisterWidget(w, this);
  // The handle must exist before WM_CREATE, as a handler may already send messages or start a
  // timer.
  m_hWnd = RegisterWindowTarget(this);
  auto* bridge = new CWndEventBridge(this);
  Bridges()[this] = bridge;
  w->installEventFilter(bridge);
  // Mouse and paint events of a scroll area arrive at its viewport, a separate widget, so the
  // bridge has to watch both.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) area->viewport()->installEventFilter(bridge);
  QObject::connect(w, &QObject::destroyed, bridge, [this]() { OnWidgetDestroyed(); });
  if (dwStyle & WS_DISABLED) w->setEnabled(false);

  CREATESTRUCT cs{};
  cs.lpCreateParams = pContext;
  cs.hwndParent = pParent ? pParent->m_hWnd : nullptr;
  cs.style = static_cast<LONG>(dwStyle);
  cs.dwExStyle = m_dwExStyle;
  cs.x = w->x();
  cs.y = w->y();
  cs.cx = w->width();
  cs.cy = w->height();
  // A handler refuses the window by returning -1. Nothing of the object may be used after
  // DestroyWindow here, since it can delete an object with m_bAutoDelete.
  if (WindowProc(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow();
    return FALSE;
  }
  // Runs after WM_CREATE and before the window is shown, so derived classes find the widget and
  // handle ready.
  OnFinalCreate();
  // A child whose widget has no parent yet (a control bar, placed by its frame
  // afterwards) is shown there: shown now it would become a window of its own.
  if (m_pWidget && (dwStyle & WS_VISIBLE) && (dwStyle & WS_CHILD) && !m_pWidget->isWindow()) m_pWidget->show();
  return m_pWidget != nullptr;
}

void CWnd::OnWidgetDestroyed() {
  // Qt destroyed the widget (with its parent): the handle goes with it.
  if (m_bAttachedOnly) return;
  UnregisterWidget(m_pWidget.data());
  // A QPointer may already be null when Qt announces the destruction, so the entry is also looked
  // for by its owner.
  for (auto it = Primaries().begin(); it != Primaries().end();) {
    if (it->second == this) it = Primaries().erase(it);
    else ++it;
  }
  if (m_hWnd) {
    UnregisterWindowTarget(m_hWnd);
    m_hWnd = nullptr;
  }
  // If DestroyWindow is at work it makes this call itself; a second one could delete the object
  // twice.
  if (!m_bDestroying) PostNcDestroy();
}

BOOL CWnd::DestroyWindow() {
  // A borrowed window is only let go, and its real owner decides when it ends.
  if (m_bAttachedOnly) {
    Detach();
    return TRUE;
  }
  QWidget* w = m_pWidget.data();
  // A WM_DESTROY handler that calls DestroyWindow again ends here.
  if (!w || m_bDestroying) return FALSE;
  m_bDestroying = TRUE;
  // Sent while widget, handle and children still exist, so handlers can read their contents.
  WindowProc(WM_DESTROY, 0, 0);
  // Children first get their own WM_DESTROY, as their windows go with this one.
  if (m_pWidget) {
    std::vector<CWnd*> children;
    for (QWidget* c : m_pWidget->findChildren<QWidget*>()) {
      CWnd* cw = PrimaryFor(c);
      // Only windows whose nearest window is this one are collected; deeper ones are reached
      // through their own DestroyWindow.
      if (cw && cw != this && FromWidget(c->parentWidget()) == this) children.push_back(cw);
    }
    for (CWnd* cw : children) {
      QPointer<QWidget> alive = cw->GetWidget();
      if (alive) cw->DestroyWindow();
    }
  }
  UnregisterWidget(w);
  for (auto it = Primaries().begin(); it != Primaries().end();) {
    if (it->second == this) it = Primaries().erase(it);
    else ++it;
  }
  // The bridge goes before the widget, so hiding and deleting the widget below brings no more
  // messages and no call to OnWidgetDestroyed.
  auto it = Bridges().find(this);
  if (it != Bridges().end()) {
    delete it->second;
    Bridges().erase(it);
  }
  if (m_pWidget) {
    QWidget* doomed = m_pWidget.data();
    // Cleared first, so code that runs during the deletion finds no widget instead of a
    // half-destroyed one.
    m_pWidget = nullptr;
    doomed->hide();
    delete doomed;
  }
  if (m_hWnd) {
    UnregisterWindowTarget(m_hWnd);
    m_hWnd = nullptr;
  }
  m_bDestroying = FALSE;
  // May delete this object, so no member is used after it.
  PostNcDestroy();
  return TRUE;
}

void CWnd::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}

BOOL CWnd::TranslateQtEvent(QEvent* e) {
  // Without a handle the object is not yet bound or is already gone, and Qt keeps the event.
  if (!m_hWnd) return FALSE;
  UINT msg = 0;
  WPARAM wp = 0;
  LPARAM lp = 0;
  switch (e->type()) {
    case QEvent::Resize: {
      auto* re = static_cast<QResizeEvent*>(e);
      msg = WM_SIZE;
      wp = (m_pWidget && m_pWidget->isMinimized()) ? SIZE_MINIMIZED
           : (m_pWidget && m_pWidget->isMaximized()) ? SIZE_MAXIMIZED : SIZE_RESTORED;
      QSize s = re->size();
      // A window with a separate client widget reports that widget's size, which leaves out its
      // bars and menu.
      if (QWidget* client = GetClientWidget(); client && client != m_pWidget) s = client->size();
      lp = MAKELPARAM(s.width(), s.height());
      break;
    }
    case QEvent::Paint: msg = WM_PAINT; break;
    case QEvent::FocusIn: msg = WM_SETFOCUS; break;
    case QEvent::FocusOut: msg = WM_KILLFOCUS; break;
    case QEvent::Show: msg = WM_SHOWWINDOW, wp = TRUE; break;
    case QEvent::Hide: msg = WM_SHOWWINDOW, wp = FALSE; break;
    case QEvent::Close: {
      // Closing is the object's decision: WM_CLOSE, whose default destroys the window.
      e->ignore();
      // Sent later from the event loop, so the window is not destroyed while Qt is still handling
      // its close event. The handle is looked up again then, and the timer is dropped if the
      // widget dies first.
      QTimer::singleShot(0, m_pWidget.data(), [h = m_hWnd]() {
        if (CWnd* w = CWnd::FromHandle(h)) w->SendMessage(WM_CLOSE);
      });
      return TRUE;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(e);
      msg = e->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
      wp = VirtualKeyFromQt(ke->key());
      // The low word is the repeat count: 1 for a fresh press and 2 for an automatic repeat, so a
      // handler can tell them apart.
      lp = MAKELPARAM(ke->isAutoRepeat() ? 2 : 1, 0);
      if (!wp) return FALSE;
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      bool right = me->button() == Qt::RightButton;
      if (e->type() == QEvent::MouseMove) msg = WM_MOUSEMOVE;
      else if (e->type() == QEvent::MouseButtonPress) msg = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
      else if (e->type() == QEvent::MouseButtonRelease) msg = right ? WM_RBUTTONUP : WM_LBUTTONUP;
      else msg = right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK;
      wp = MouseFlags(me);
      // Relative to the widget that got the event, while the context menu below passes screen
      // coordinates.
      lp = PointParam(me->position().toPoint());
      break;
    }
    case QEvent::ContextMenu: {
      auto* ce = static_cast<QContextMenuEvent*>(e);
      msg = WM_CONTEXTMENU;
      wp = reinterpret_cast<WPARAM>(m_hWnd);
      lp = PointParam(ce->globalPos());
      break;
    }
    default: return FALSE;
  }
  // Messages no entry handles keep Qt's own behaviour untouched.
  if (!FindMessageEntry(msg, 0, 0, AfxKind_Message)) {
    if (msg == WM_CONTEXTMENU) return FALSE;
    return FALSE;
  }
  // A handler can cause further events, for example by resizing the window. Saving both fields
  // lets Default() refer to the right event again once the inner one is done.
  QEvent* saved = m_pCurrentEvent;
  BOOL savedDefault = m_bDefaultDone;
  m_pCurrentEvent = e;
  m_bDefaultDone = FALSE;
  QPointer<QWidget> alive = m_pWidget;
  WindowProc(msg, wp, lp);
  // The handler deleted the object. No member may be touched, and Qt must not go on with the
  // event.
  if (!LiveWindows().count(this)) return TRUE;
  BOOL wantDefault = m_bDefaultDone;
  m_pCurrentEvent = saved;
  m_bDefaultDone = savedDefault;
  // The object lives but its widget is gone, so there is nothing left for Qt to deliver to.
  if (!alive) return TRUE;
  // A handler that called Default() lets Qt go on with the event afterwards.
  return wantDefault ? FALSE : TRUE;
}

LRESULT CWnd::HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  AFX_MANAGE_STATE(m_pModuleState);
  // Default() reads these fields, so they are restored after a nested message; otherwise the outer
  // handler would repeat the inner message.
  UINT sm = m_nCurrentMsg;
  WPARAM sw = m_wCurrentParam;
  LPARAM sl = m_lCurrentParam;
  m_nCurrentMsg = message, m_wCurrentParam = wParam, m_lCurrentParam = lParam;
  LRESULT result = 0;
  // Default processing follows only if no handler took the message and the object outlived the
  // attempt.
  if (!OnWndMsg(message, wParam, lParam, &result) && LiveWindows().count(this))
    result = DefWindowProc(message, wParam, lParam);
  if (LiveWindows().count(this)) m_nCurrentMsg = sm, m_wCurrentParam = sw, m_lCurrentParam = sl;
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Commands and notifications are matched by number and code as well, so they take their own
  // routes and not the plain message lookup.
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *pResult = 1;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    LRESULT r = 0;
    if (OnNotify(wParam, lParam, &r)) {
      *pResult = r;
      return TRUE;
    }
    return FALSE;
  }
  AFX_MSGCALL call{message, wParam, lParam, nullptr, pResult};
  // FALSE, meaning no entry, makes WindowProc go on to DefWindowProc.
  return DispatchEntry(message, 0, 0, AfxKind_Message, call);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // The default answer to WM_CLOSE. A handler that does not call Default() or the base class
      // keeps the window open.
      DestroyWindow();
      return 0;
    case WM_SETTEXT:
      SetWindowText(reinterpret_cast<const char*>(lParam));
      return TRUE;
    default:
      return 0;
  }
}

// Works in two ways. Inside a Qt event it only sets a flag, and Qt acts after the handler returns,
// not during this call. For a message that was sent, it runs DefWindowProc at once with the
// original parameters.
LRESULT CWnd::Default() {
  if (m_pCurrentEvent) {
    m_bDefaultDone = TRUE;  // Qt runs its own handling once the handler returns
    return 0;
  }
  return DefWindowProc(m_nCurrentMsg, m_wCurrentParam, m_lCurrentParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  UINT nCode = HIWORD(wParam);
  if (lParam) {
    // A control's notification: offered to the control first (reflection).
    if (CWnd* ctl = FromHandle(reinterpret_cast<HWND>(lParam)); ctl && ctl != this) {
      LRESULT r = 0;
      // If the control handles its own notification, the parent's entries are not tried.
      if (ctl->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
    AFX_MSGCALL call{WM_COMMAND, wParam, lParam, nullptr, nullptr};
    return DispatchEntry(WM_COMMAND, nCode, nID, AfxKind_Command, call);
  }
  // Without a control handle this is a menu or toolbar command, which a derived class may route
  // further, as CView does to its document.
  return OnCmdMsg(nID, static_cast<int>(nCode), nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (!hdr) return FALSE;
  AFX_MSGCALL call{WM_NOTIFY, wParam, lParam, nullptr, pResult};
  return DispatchEntry(WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom), AfxKind_Notify, call);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  AFX_MSGCALL call{message, wParam, lParam, nullptr, pResult};
  // Reflected entries belong to the control itself, so the number is 0 and only the code is
  // matched.
  if (message == WM_COMMAND) return DispatchEntry(WM_COMMAND, HIWORD(wParam), 0, AfxKind_Reflect, call);
  if (message == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    return hdr && DispatchEntry(WM_NOTIFY, hdr->code, 0, AfxKind_Reflect, call);
  }
  return FALSE;
}

// Default handlers: the message's default processing.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// The handlers below ignore their arguments: Default() works from the message as it was received,
// so an override cannot change it by passing other values to the base class.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return nullptr; }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnQueryNewPalette() { return FALSE; }
void CWnd::OnPaletteChanged(CWnd*) {}
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
  // A wrapper made for a control without its own object has no handle, so the result is 0 for it,
  // as for a missing item.
  CWnd* item = GetDlgItem(nID);
  return item ? item->SendMessage(message, wParam, lParam) : 0;
}
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
  if (!m_pWidget) return;
  // Without bDeep only direct child widgets are asked. In both cases widgets with no bound object
  // are passed over.
  auto opt = bDeep ? Qt::FindChildrenRecursively : Qt::FindDirectChildrenOnly;
  for (QWidget* c : m_pWidget->findChildren<QWidget*>(QString(), opt))
    if (CWnd* cw = PrimaryFor(c)) cw->SendMessage(message, wParam, lParam);
}

namespace {
// The widget that stands for the window on screen (an MDI child's sub-window).
QWidget* ShownWidget(const CWnd* w) { return w->GetWidget(); }

// A window shown goes to the window system at once: otherwise its request
// waits in the toolkit's buffer until the event loop next runs.
void SendShownWindow() {
  // On a platform other than X11 the interface is null and nothing is sent.
  if (auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
    if (xcb_connection_t* c = x11->connection()) xcb_flush(c);
}

// A topmost window stays above every other one, also above a window shown or
// raised after it; without a window manager nobody else keeps that order.
void KeepTopMostAbove(QWidget* raised) {
  // A window that is topmost itself may stand above the others.
  if (raised->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != raised && top->isVisible() && top->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) top->raise();
}
}  // namespace

BOOL CWnd::ShowWindow(int nCmdShow) {
  QWidget* w = ShownWidget(this);
  if (!w) return FALSE;
  // The return value is the visibility before the call, not a sign of success.
  BOOL was = w->isVisible();
  switch (nCmdShow) {
    case SW_HIDE: w->hide(); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: w->showMinimized(); break;
    case SW_SHOWMAXIMIZED: w->showMaximized(); break;
    case SW_RESTORE: w->showNormal(); break;
    // These two show the window without raising or activating it, so the user's focus stays where
    // it is.
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA: w->show(); break;
    default:
      if (w->isMinimized() && nCmdShow == SW_SHOWNORMAL) w->showNormal();
      else w->show();
      // Only a window of its own is raised and activated; a child is just shown.
      if (w->isWindow()) {
        w->raise();
        w->activateWindow();
        KeepTopMostAbove(w);
        SendShownWindow();
      }
      break;
  }
  return was;
}

void CWnd::UpdateWindow() {
  // Paints before returning, while Invalidate only asks for a paint from the event loop.
  if (m_pWidget) m_pWidget->repaint();
}
void CWnd::Invalidate(BOOL) {
  if (m_pWidget) {
    m_pWidget->update();
    // The viewport is a widget of its own and is not repainted with the area around it.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget.data())) area->viewport()->update();
  }
}
void CWnd::InvalidateRect(LPCRECT r, BOOL bErase) {
  if (!m_pWidget) return;
  // No rectangle means the whole window.
  if (!r) return Invalidate(bErase);
  m_pWidget->update(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
}
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, void*, UINT flags) {
  if (!m_pWidget) return FALSE;
  InvalidateRect(lpRectUpdate);
  if (flags & RDW_UPDATENOW) m_pWidget->repaint();
  return TRUE;
}
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL) {
  if (!m_pWidget) return;
  // A dialog's window keeps the fixed size of its template; moving it to
  // another size sets a new fixed size, as the original platform resizes it.
  if (m_pWidget->isWindow() && m_pWidget->minimumSize() == m_pWidget->maximumSize())
    m_pWidget->setFixedSize(nWidth, nHeight);
  // Comes after the fixed size is set, because Qt would limit the geometry to the old fixed size.
  m_pWidget->setGeometry(x, y, nWidth, nHeight);
}
void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
  MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  QWidget* w = ShownWidget(this);
  if (!w) return FALSE;
  if (!(nFlags & SWP_NOZORDER) && pWndInsertAfter) {
    if (pWndInsertAfter == &wndTopMost || pWndInsertAfter == &wndNoTopMost) {
      bool top = pWndInsertAfter == &wndTopMost;
      // Remembered even for a child, though only a window of its own gets the flag below.
      m_bTopMost = top;
      if (top) m_dwExStyle |= WS_EX_TOPMOST;
      else m_dwExStyle &= ~WS_EX_TOPMOST;
      if (w->isWindow()) {
        Qt::WindowFlags flags = w->windowFlags();
        flags.setFlag(Qt::WindowStaysOnTopHint, top);
        if (QWindow* handle = w->windowHandle(); handle && w->isVisible()) {
          // The window system takes the new stacking as it stands; changing the
          // widget's own flags would hide the window and map it anew.
          w->overrideWindowFlags(flags);
          handle->setFlags(flags);
        } else {
          // A window not on screen can take the flags the ordinary way, since there is nothing to
          // hide.
          w->setWindowFlags(flags);
        }
      }
    } else if (pWndInsertAfter == &wndTop) {
      w->raise();
    } else if (pWndInsertAfter == &wndBottom) {
      w->lower();
    }
  }
  if (!(nFlags & SWP_NOMOVE)) w->move(x, y);
  if (!(nFlags & SWP_NOSIZE)) w->resize(cx, cy);
  if (nFlags & SWP_SHOWWINDOW) w->show();
  if (nFlags & SWP_HIDEWINDOW) w->hide();
  return TRUE;
}

BOOL CWnd::IsTopMost() const { return m_bTopMost; }

void CWnd::GetClientRect(LPRECT r) const {
  QWidget* c = GetClientWidget();
  if (auto* area = qobject_cast<QAbstractScrollArea*>(c)) c = area->viewport();
  *r = c ? RECT{0, 0, c->width(), c->height()} : RECT{0, 0, 0, 0};
  // A control that shows its items in a scroll area of its own (list and tree
  // controls): the client area lies inside that area's frame, as a control's
  // client area lies inside its border. The area's viewport is not used: it
  // gets its size only when the control is first laid out on screen.
  if (!c || !c->property("orlix_control").toBool()) return;
  QAbstractScrollArea* area = nullptr;
  // With several such areas the last one that is not hidden is used.
  for (auto* a : c->findChildren<QAbstractScrollArea*>(QString(), Qt::FindDirectChildrenOnly))
    if (!a->isHidden()) area = a;
  if (!area) return;
  // The frame counts on both sides: width 100 with a frame of 1 leaves 98. A control smaller than
  // its frame gives 0, not a negative size.
  const int frame = area->frameWidth();
  *r = RECT{0, 0, std::max(0, c->width() - 2 * frame), std::max(0, c->height() - 2 * frame)};
}
void CWnd::GetWindowRect(LPRECT r) const {
  QWidget* w = ShownWidget(this);
  if (!w) {
    *r = RECT{0, 0, 0, 0};
    return;
  }
  QPoint tl = w->mapToGlobal(QPoint(0, 0));
  // A window's position includes its title bar and border, which mapToGlobal leaves out.
  if (w->isWindow()) tl = w->frameGeometry().topLeft();
  *r = RECT{tl.x(), tl.y(), tl.x() + w->width(), tl.y() + w->height()};
}
void CWnd::ClientToScreen(LPPOINT p) const {
  QWidget* c = GetClientWidget();
  if (!c) return;
  QPoint g = c->mapToGlobal(QPoint(p->x, p->y));
  p->x = g.x(), p->y = g.y();
}
void CWnd::ClientToScreen(LPRECT r) const {
  // Both corners are converted on their own, so the size is kept.
  POINT a{r->left, r->top}, b{r->right, r->bottom};
  ClientToScreen(&a);
  ClientToScreen(&b);
  *r = RECT{a.x, a.y, b.x, b.y};
}
void CWnd::ScreenToClient(LPPOINT p) const {
  QWidget* c = GetClientWidget();
  if (!c) return;
  QPoint l = c->mapFromGlobal(QPoint(p->x, p->y));
  p->x = l.x(), p->y = l.y();
}
void CWnd::ScreenToClient(LPRECT r) const {
  POINT a{r->left, r->top}, b{r->right, r->bottom};
  ScreenToClient(&a);
  ScreenToClient(&b);
  *r = RECT{a.x, a.y, b.x, b.y};
}
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  QWidget* w = ShownWidget(this);
  if (!w) return;
  QRect area;
  // The owner's frame is the area to centre on; without an owner it is the primary screen less its
  // panels.
  CWnd* owner = pAlternateOwner ? pAlternateOwner : GetOwner();
  if (owner && owner->GetWidget()) area = owner->GetWidget()->frameGeometry();
  else if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
  // An area of width 800 at 0 has its centre at 399, so a window 200 wide starts at 399 - 100 =
  // 299. Children are not moved.
  if (w->isWindow()) w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}
BOOL CWnd::IsWindowVisible() const { return m_pWidget && ShownWidget(this)->isVisible(); }
BOOL CWnd::IsIconic() const { return m_pWidget && ShownWidget(this)->isMinimized(); }
BOOL CWnd::IsZoomed() const { return m_pWidget && ShownWidget(this)->isMaximized(); }
BOOL CWnd::EnableWindow(BOOL bEnable) {
  if (!m_pWidget) return FALSE;
  // Returns whether the window was disabled before, so a caller can restore that state.
  BOOL wasDisabled = !m_pWidget->isEnabled();
  m_pWidget->setEnabled(bEnable != FALSE);
  if (bEnable) m_dwStyle &= ~WS_DISABLED;
  else m_dwStyle |= WS_DISABLED;
  return wasDisabled;
}
BOOL CWnd::IsWindowEnabled() const { return m_pWidget && m_pWidget->isEnabled(); }
void CWnd::BringWindowToTop() {
  if (QWidget* w = ShownWidget(this)) w->raise();
}
BOOL CWnd::SetForegroundWindow() {
  QWidget* w = ShownWidget(this);
  if (!w) return FALSE;
  w->raise();
  w->activateWindow();
  return TRUE;
}
CWnd* CWnd::SetActiveWindow() {
  CWnd* old = GetActiveWindow();
  SetForegroundWindow();
  return old;
}
CWnd* CWnd::GetActiveWindow() { return FromWidget(QApplication::activeWindow()); }

DWORD CWnd::GetStyle() const {
  // Visibility is read from the widget, as it can change without passing through this class. Qt
  // also reports a widget as disabled when an ancestor is, so WS_DISABLED can appear without being
  // stored.
  DWORD s = m_dwStyle;
  if (m_pWidget) {
    if (ShownWidget(this)->isVisible()) s |= WS_VISIBLE;
    else s &= ~WS_VISIBLE;
    if (!m_pWidget->isEnabled()) s |= WS_DISABLED;
  }
  return s;
}
DWORD CWnd::GetExStyle() const { return m_dwExStyle; }
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
  DWORD old = m_dwStyle;
  m_dwStyle = (m_dwStyle & ~dwRemove) | dwAdd;
  // No change gives FALSE and no call. Otherwise the new style is stored before OnStyleChanged
  // runs, so that handler can already read it.
  if (old == m_dwStyle) return FALSE;
  OnStyleChanged(old, m_dwStyle);
  return TRUE;
}
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT) {
  DWORD old = m_dwExStyle;
  // Only the stored bits change; no handler is called and the widget stays as it is.
  m_dwExStyle = (m_dwExStyle & ~dwRemove) | dwAdd;
  return old != m_dwExStyle;
}
void CWnd::SetRedraw(BOOL bRedraw) {
  if (m_pWidget) m_pWidget->setUpdatesEnabled(bRedraw != FALSE);
}

void CWnd::SetWindowText(const char* s) { SetWidgetText(ShownWidget(this), CString(s)); }
int CWnd::GetWindowText(char* buf, int n) const {
  if (!buf || n <= 0) return 0;
  CString t = GetWidgetText(ShownWidget(this));
  // One byte is kept for the end zero: "hello" into a buffer of 4 gives "hel" and returns 3.
  int len = std::min(t.GetLength(), n - 1);
  std::memcpy(buf, t.GetString(), static_cast<size_t>(len));
  buf[len] = 0;
  return len;
}
void CWnd::GetWindowText(CString& r) const { r = GetWidgetText(ShownWidget(this)); }
int CWnd::GetWindowTextLength() const { return GetWidgetText(ShownWidget(this)).GetLength(); }
void CWnd::SetFont(CFont* pFont, BOOL) {
  // The pointer is kept and returned by GetFont, so the font object must live as long as this
  // window may be asked for it.
  m_pFont = pFont;
  if (m_pWidget && pFont) m_pWidget->setFont(pFont->GetQFont());
}
CFont* CWnd::GetFont() const {
  if (m_pFont) return m_pFont;
  return m_pWidget ? CFont::FromQFont(m_pWidget->font()) : nullptr;
}

CWnd* CWnd::SetFocus() {
  // Read before the change, so the caller can hand the focus back.
  CWnd* old = GetFocus();
  if (m_pWidget) m_pWidget->setFocus(Qt::OtherFocusReason);
  return old;
}
CWnd* CWnd::GetFocus() { return FromWidget(QApplication::focusWidget()); }

CWnd* CWnd::GetParent() const {
  if (!m_pWidget) return m_pOwner;
  // The owner counts only for a window of its own. A child answers with the nearest window above
  // it, even if an owner has been set.
  if (m_pOwner && ShownWidget(this)->isWindow()) return m_pOwner;
  return FromWidget(ShownWidget(this)->parentWidget());
}
CWnd* CWnd::SetParent(CWnd* p) {
  CWnd* old = GetParent();
  // Qt hides a widget when its parent changes, so the caller has to show it again.
  if (m_pWidget && p && p->GetClientWidget()) m_pWidget->setParent(p->GetClientWidget());
  return old;
}
CWnd* CWnd::GetOwner() const { return m_pOwner ? m_pOwner : GetParent(); }
void CWnd::SetOwner(CWnd* p) { m_pOwner = p; }
CFrameWnd* CWnd::GetParentFrame() const {
  for (CWnd* p = GetParent(); p; p = p->GetParent())
    if (auto* f = dynamic_cast<CFrameWnd*>(p)) return f;
  return nullptr;
}
CWnd* CWnd::GetTopLevelParent() const {
  const CWnd* w = this;
  while (CWnd* p = w->GetParent()) w = p;
  return const_cast<CWnd*>(w);
}
CFrameWnd* CWnd::GetTopLevelFrame() const {
  CFrameWnd* f = dynamic_cast<CFrameWnd*>(const_cast<CWnd*>(this));
  if (!f) f = GetParentFrame();
  while (f && f->GetParentFrame()) f = f->GetParentFrame();
  return f;
}

CWnd* CWnd::GetDlgItem(int nID) const {
  if (!m_pWidget) return nullptr;
  // Searches all levels, so a control inside a group or page is found. The first match wins if a
  // number is used twice. The result may be a wrapper, which lives only as long as its widget.
  for (QWidget* c : m_pWidget->findChildren<QWidget*>())
    if (GetWidgetId(c) == static_cast<UINT>(nID) && (PrimaryFor(c) || c->property("orlix_control").toBool()))
      return WrapperFor(c);
  return nullptr;
}
int CWnd::GetDlgCtrlID() const { return static_cast<int>(m_pWidget ? GetWidgetId(m_pWidget) : m_nID); }
int CWnd::SetDlgCtrlID(int nID) {
  int old = GetDlgCtrlID();
  // Kept in the object as well, so the number can be set and read without a widget.
  m_nID = static_cast<UINT>(nID);
  SetWidgetId(m_pWidget, m_nID);
  return old;
}
CWnd* CWnd::GetWindow(UINT nCmd) const {
  if (!m_pWidget) return nullptr;
  if (nCmd == GW_CHILD) {
    for (QObject* o : GetClientWidget()->children())
      if (auto* w = qobject_cast<QWidget*>(o); w && (PrimaryFor(w) || w->property("orlix_control").toBool()))
        return WrapperFor(w);
    return nullptr;
  }
  QWidget* parent = m_pWidget->parentWidget();
  if (!parent) return nullptr;
  // Only bound windows and marked controls count as siblings; helper widgets in between are
  // skipped.
  QList<QWidget*> sibs;
  for (QObject* o : parent->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && (PrimaryFor(w) || w->property("orlix_control").toBool()))
      sibs.push_back(w);
  qsizetype i = sibs.indexOf(m_pWidget.data());
  // This window is neither bound nor marked, so it has no place in the order.
  if (i < 0) return nullptr;
  if (nCmd == GW_HWNDNEXT && i + 1 < sibs.size()) return WrapperFor(sibs[i + 1]);
  if (nCmd == GW_HWNDPREV && i > 0) return WrapperFor(sibs[i - 1]);
  return nullptr;
}
CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
  QWidget* from = pWndCtl ? pWndCtl->GetWidget() : nullptr;
  if (!from) return nullptr;
  // Qt's focus chain is a ring, so stepping past the last widget comes back to the first.
  QWidget* next = bPrevious ? from->previousInFocusChain() : from->nextInFocusChain();
  return next ? WrapperFor(next) : nullptr;
}
BOOL CWnd::IsChild(const CWnd* pWnd) const {
  return pWnd && pWnd->GetWidget() && m_pWidget && m_pWidget->isAncestorOf(pWnd->GetWidget());
}

void CWnd::SetDlgItemText(int nID, const char* s) {
  if (CWnd* w = GetDlgItem(nID)) w->SetWindowText(s);
}
int CWnd::GetDlgItemText(int nID, CString& r) const {
  // Emptied first, so a missing item gives empty text and length 0.
  r.Empty();
  if (CWnd* w = GetDlgItem(nID)) w->GetWindowText(r);
  return r.GetLength();
}
int CWnd::GetDlgItemText(int nID, char* buf, int n) const {
  CWnd* w = GetDlgItem(nID);
  if (!w) {
    // The caller's buffer becomes a valid empty string even when the item is missing.
    if (buf && n > 0) buf[0] = 0;
    return 0;
  }
  return w->GetWindowText(buf, n);
}
void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
  SetDlgItemText(nID, bSigned ? orlix::FormatC("%d", static_cast<int>(nValue)) : orlix::FormatC("%u", nValue));
}
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  CString t;
  GetDlgItemText(nID, t);
  t.Trim();
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old error would make a good number
  // fail.
  errno = 0;
  long long v = bSigned ? std::strtoll(t, &end, 10) : static_cast<long long>(std::strtoull(t, &end, 10));
  // The whole text must be a number in range: for "12a" the end pointer stops at 'a' and it fails.
  // The unsigned case also tests for '-', since strtoull accepts "-1" and wraps it to a large
  // value.
  bool ok = !t.IsEmpty() && end && *end == 0 && errno == 0 &&
            (bSigned ? (v >= INT32_MIN && v <= INT32_MAX) : (v >= 0 && v <= static_cast<long long>(UINT32_MAX)) &&
                           t[0] != '-');
  if (lpTrans) *lpTrans = ok;
  return ok ? static_cast<UINT>(v) : 0;
}
// A template control's object is a plain CWnd wrapper, so these work on the widget.
void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
  if (CWnd* w = GetDlgItem(nIDButton)) orlix_fw::SetButtonCheck(w->GetWidget(), static_cast<int>(nCheck));
}
UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
  CWnd* w = GetDlgItem(nIDButton);
  return w ? static_cast<UINT>(orlix_fw::ButtonCheck(w->GetWidget())) : 0;
}
void CWnd::CheckRadioButton(int first, int last, int check) {
  // Sets every number from first to last, ends included, so the group's buttons need consecutive
  // numbers. A check outside the range clears them all.
  for (int id = first; id <= last; ++id) CheckDlgButton(id, id == check ? BST_CHECKED : BST_UNCHECKED);
}
int CWnd::GetCheckedRadioButton(int first, int last) {
  for (int id = first; id <= last; ++id)
    if (IsDlgButtonChecked(id)) return id;
  // 0 means that none is checked.
  return 0;
}

CMenu* CWnd::GetMenu() const { return m_pMenu; }
BOOL CWnd::SetMenu(CMenu* pMenu) {
  // The window takes the menu over and deletes it in its destructor, so the caller must not.
  m_pMenu = pMenu;
  DrawMenuBar();
  return TRUE;
}
void CWnd::DrawMenuBar() {
  // Only a frame has a menu bar to show; another window just keeps the pointer.
  if (auto* f = dynamic_cast<CFrameWnd*>(this)) f->ShowMenu(m_pMenu);
}

// Made anew for each call. The caller must give it back through ReleaseDC, which deletes it.
CDC* CWnd::GetDC() { return new CClientDC(this); }
int CWnd::ReleaseDC(CDC* pDC) {
  delete pDC;
  return 1;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(dwData, nCmd);
}

UINT AfxGetWidgetId(const QWidget* w) { return GetWidgetId(w); }
