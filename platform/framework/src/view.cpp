/*
 * Ties a window to a document and a frame, and adds views that are a tree, a list or an editor.
 * Create passes a context to WM_CREATE, where OnCreate joins the document. From then on mouse
 * presses and focus make the view the frame's active one, and commands the view does not handle go
 * to the document. On destruction the view first clears the frame's pointer to it, then leaves the
 * document. The control views embed a control object that works on the view's own widget.
 */
#include "framework/view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include "framework/frame.h"
#include "wnd_internal.h"

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNCREATE(CTreeView, CView)
IMPLEMENT_DYNCREATE(CListView, CView)
IMPLEMENT_DYNCREATE(CEditView, CView)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CView::CView() { m_bAutoDelete = TRUE; }

CView::~CView() {
  // Needed when a view is deleted directly: by the time ~CWnd destroys the window, virtual calls
  // no longer reach CView::PostNcDestroy.
  if (m_pDocument) m_pDocument->RemoveView(this);
}

// Exactly a plain QWidget, which is what OnPaint tests for before it calls OnDraw.
QWidget* CView::CreateControlWidget(const char*, DWORD, QWidget* parent) { return new QWidget(parent); }

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) { return CWnd::PreCreateWindow(cs); }

namespace {
// A mouse press anywhere inside a view, its child controls included, makes that
// view the active view of its frame before the control handles the press, as
// the original platform's mouse activation does; keyboard focus alone would
// miss clicks that land in a view's child control.
class MouseActivation : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick) return false;
    // Climbs from the pressed widget to the nearest view and stops at a window, so a click in a
    // dialog owned by a view does not activate that view.
    for (auto* w = qobject_cast<QWidget*>(obj); w && !w->isWindow(); w = w->parentWidget())
      if (auto* view = dynamic_cast<CView*>(orlix_fw::PrimaryFor(w))) {
        view->OnMouseActivate();
        break;
      }
    // Never consumes the press; the control still gets it.
    return false;
  }
};

void InstallMouseActivation() {
  // The QPointer turns null when the application deletes the filter, so an application made later
  // gets a new one. While it is set, further calls do nothing and each press is seen once.
  static QPointer<MouseActivation> filter;
  if (filter || !QCoreApplication::instance()) return;
  filter = new MouseActivation;
  filter->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}
}  // namespace

BOOL CView::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                   CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  InstallMouseActivation();
  return CWnd::Create(lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

void CView::OnMouseActivate() {
  CFrameWnd* frame = GetParentFrame();
  if (frame && frame->GetActiveView() != this) frame->SetActiveView(this);
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
  // The context given to Create arrives here unchanged; without a document in it the view stays on
  // its own.
  auto* context = static_cast<CCreateContext*>(lpcs ? lpcs->lpCreateParams : nullptr);
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  // The frame would otherwise keep a pointer to a view that is about to be deleted.
  if (CFrameWnd* f = GetParentFrame(); f && f->m_pViewActive == this) f->m_pViewActive = nullptr;
  Default();
}

void CView::PostNcDestroy() {
  // The view leaves its document before it goes, so the document may close.
  if (m_pDocument) m_pDocument->RemoveView(this);
  // Must come last: with m_bAutoDelete set by the constructor, it deletes this object.
  CWnd::PostNcDestroy();
}

void CView::OnPaint() {
  // The exact type is compared, as a tree, list or editor widget paints itself and only needs
  // Default.
  if (GetWidget() && GetWidget()->metaObject() == &QWidget::staticMetaObject) {
    CPaintDC dc(this);
    OnDraw(&dc);
  } else {
    Default();
  }
}

void CView::OnSetFocus(CWnd*) {
  if (CFrameWnd* f = GetParentFrame()) f->SetActiveView(this, FALSE);
  Default();
}

// The first update is an ordinary one with no sender and no hint.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL, CView*, CView*) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  // The view's own handlers come before the document's, so a view can override a command.
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument ? m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) : FALSE;
}

// Tree view.
QWidget* AfxCreateTreeCtrlWidget(DWORD style, QWidget* parent);
QWidget* AfxCreateListCtrlWidget(DWORD style, QWidget* parent);

CTreeView::CTreeView() = default;
QWidget* CTreeView::CreateControlWidget(const char*, DWORD dwStyle, QWidget* parent) {
  return AfxCreateTreeCtrlWidget(dwStyle, parent);
}
void CTreeView::OnFinalCreate() { m_tree.ShareWidgetOf(this); }
void CTreeView::OnStyleChanged(DWORD dwOldStyle, DWORD dwNewStyle) {
  // m_tree is an object of its own with its own style field, so the new style is stored there
  // before its handler runs.
  m_tree.m_dwStyle = dwNewStyle;
  m_tree.OnStyleChanged(dwOldStyle, dwNewStyle);
}

CListView::CListView() = default;
QWidget* CListView::CreateControlWidget(const char*, DWORD dwStyle, QWidget* parent) {
  return AfxCreateListCtrlWidget(dwStyle, parent);
}
void CListView::OnFinalCreate() {
  m_list.ShareWidgetOf(this);
  // Creation sends no style change, so the starting style is copied here.
  m_list.m_dwStyle = m_dwStyle;
}
void CListView::OnStyleChanged(DWORD dwOldStyle, DWORD dwNewStyle) {
  m_list.m_dwStyle = dwNewStyle;
  m_list.OnStyleChanged(dwOldStyle, dwNewStyle);
}

CEditView::CEditView() = default;
QWidget* CEditView::CreateControlWidget(const char*, DWORD dwStyle, QWidget* parent) {
  // These style bits are added whatever the caller asked for, so the view is always a multi-line
  // editor.
  return AfxCreateControlWidget(WC_EDIT, dwStyle | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, nullptr, 0, parent);
}
// Sharing marks m_edit as attached only, so the view alone destroys the widget.
void CEditView::OnFinalCreate() { m_edit.ShareWidget(GetWidget(), m_hWnd); }
