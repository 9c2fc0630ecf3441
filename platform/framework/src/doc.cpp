/*
 * Ties together documents, their views and the templates that create them. To open a new document,
 * a template makes the object, then a frame whose creation context names the view class, then
 * loads or empties the document, and finally runs the frame's initial update. A document keeps a
 * list of its views and a pointer to its template, and each listed view points back to it;
 * AddView, RemoveView and the destructors keep these links in step. With m_bAutoDelete set, a
 * document deletes itself when its last view goes, so its pointer may be dead after a frame is
 * destroyed.
 */
#include "framework/doc.h"

#include "framework/app.h"
#include "framework/frame.h"
#include "framework/view.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument() {
  // Views still pointing here forget the document.
  for (POSITION p = m_viewList.GetHeadPosition(); p;) static_cast<CView*>(m_viewList.GetNext(p))->m_pDocument = nullptr;
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const char* lpszTitle) {
  m_strTitle = lpszTitle;
  for (POSITION p = GetFirstViewPosition(); p;) {
    CView* v = GetNextView(p);
    if (CFrameWnd* f = v->GetParentFrame()) f->OnUpdateFrameTitle(TRUE);
  }
}

// The title is the part after the last slash: "/data/plan.txt" gives "plan.txt", and a name
// without a slash is used whole.
void CDocument::SetPathName(const char* lpszPathName, BOOL bAddToMRU) {
  m_strPathName = lpszPathName;
  if (bAddToMRU) {
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(lpszPathName);
  }
  CString title = m_strPathName;
  int slash = title.ReverseFind('/');
  if (slash >= 0) title = title.Mid(slash + 1);
  SetTitle(title);
}

CView* CDocument::GetNextView(POSITION& rPosition) const {
  return static_cast<CView*>(const_cast<CPtrList&>(m_viewList).GetNext(rPosition));
}

void CDocument::AddView(CView* pView) {
  if (!pView || m_viewList.Find(pView)) return;
  m_viewList.AddTail(pView);
  pView->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
  POSITION p = m_viewList.Find(pView);
  if (!p) return;
  m_viewList.RemoveAt(p);
  // Cleared before OnChangedViewList, which may delete this document; nothing here may touch the
  // document after that call.
  pView->m_pDocument = nullptr;
  OnChangedViewList();
}

void CDocument::OnChangedViewList() {
  // The document goes when its last view goes.
  if (m_bAutoDelete && m_viewList.IsEmpty() && !m_bClosing) OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  // A view may close documents while being updated: walk a copy.
  std::vector<CView*> views;
  for (POSITION p = GetFirstViewPosition(); p;) views.push_back(GetNextView(p));
  // Each view is looked up again because an earlier OnUpdate may have removed it. The sender is
  // left out; with a null sender no view is skipped.
  for (CView* v : views)
    if (v != pSender && m_viewList.Find(v)) v->OnUpdate(pSender, lHint, pHint);
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(const char*) {
  // The argument may be an object in place of a path: it is never read here.
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(const char*) {
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::SaveModified() { return TRUE; }
BOOL CDocument::CanCloseFrame(CFrameWnd*) { return SaveModified(); }

// Destroying a frame removes views, which can lead back here through OnChangedViewList; m_bClosing
// stops that second entry. The document may be deleted on return.
void CDocument::OnCloseDocument() {
  if (m_bClosing) return;
  m_bClosing = TRUE;
  BOOL autoDelete = m_bAutoDelete;
  m_bAutoDelete = FALSE;  // not again while the frames go
  // Destroy each frame that shows one of our views.
  for (;;) {
    // Starts again from the head each time, since one destroyed frame can take several views with
    // it.
    POSITION p = GetFirstViewPosition();
    if (!p) break;
    CView* v = GetNextView(p);
    CFrameWnd* f = v->GetParentFrame();
    if (f) {
      PreCloseFrame(f);
      f->DestroyWindow();
    } else {
      // Detached first, since destroying the window may delete the view.
      RemoveView(v);
      v->DestroyWindow();
    }
    // A view that survived its frame's destruction is detached by force.
    if (m_viewList.Find(v)) RemoveView(v);
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  if (m_bAutoDelete) delete this;
  else m_bClosing = FALSE;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocTemplate ? m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) : FALSE;
}

// Templates.
CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass), m_nIDResource(nIDResource) {
  if (const char* s = AfxFindString(nIDResource)) m_strDocStrings = s;
  // The template owns this menu and deletes it in its destructor, while MDI child frames only
  // borrow it. It is null if the menu cannot be loaded.
  m_hMenuShared = new CMenu;
  if (!m_hMenuShared->LoadMenu(nIDResource)) {
    delete m_hMenuShared;
    m_hMenuShared = nullptr;
  }
  m_hAccelTable = AfxFindAccelerators(nIDResource);
}

CDocTemplate::~CDocTemplate() { delete m_hMenuShared; }

// The strings sit in one resource text, separated by newlines and counted from 0: index 1 of
// "a\nb\nc" is "b".
BOOL CDocTemplate::GetDocString(CString& r, DocStringIndex index) const {
  return AfxExtractSubString(r, m_strDocStrings, static_cast<int>(index), '\n');
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }
void CDocTemplate::RemoveDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = nullptr; }

CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  CObject* o = m_pDocClass->CreateObject();
  auto* doc = dynamic_cast<CDocument*>(o);
  if (!doc) {
    delete o;
    return nullptr;
  }
  AddDocument(doc);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  if (!m_pFrameClass) return nullptr;
  CObject* o = m_pFrameClass->CreateObject();
  auto* frame = dynamic_cast<CFrameWnd*>(o);
  if (!frame) {
    delete o;
    return nullptr;
  }
  // Set before LoadFrame, so the child already has its menu and accelerators while its window is
  // created.
  if (auto* child = dynamic_cast<CMDIChildWnd*>(frame)) {
    child->m_hMenuShared = m_hMenuShared;
    child->m_hAccelShared = m_hAccelTable;
  }
  CWnd* parent = AfxGetMainWnd();
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE | (dynamic_cast<CMDIChildWnd*>(frame) ? WS_CHILD : 0),
                        parent, &context)) {
    // A frame that failed has destroyed its window (and deleted itself).
    return nullptr;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  // Closing a document can take it out of the list being walked, so the walk uses a copy.
  std::vector<CDocument*> docs;
  for (POSITION p = GetFirstDocPosition(); p;) docs.push_back(GetNextDoc(p));
  for (CDocument* d : docs) d->OnCloseDocument();
}

// A given pReuse keeps its frame and views; only its contents are loaded anew, and the object
// survives a failed load. Otherwise a document and its frame are created first. The caller gets
// null on failure.
CDocument* CDocTemplate::OpenDocument(const char* lpszPathName, BOOL bMakeVisible, CDocument* pReuse) {
  CDocument* doc = pReuse ? pReuse : CreateNewDocument();
  if (!doc) return nullptr;
  CFrameWnd* frame = nullptr;
  if (!pReuse) {
    BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;  // a failed frame must not take the document
    frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
      delete doc;
      return nullptr;
    }
  }
  SetDefaultTitle(doc);
  BOOL ok = lpszPathName ? doc->OnOpenDocument(lpszPathName) : doc->OnNewDocument();
  if (!ok) {
    if (frame) frame->DestroyWindow();  // its views go; the document with them
    else if (!pReuse) delete doc;
    return nullptr;
  }
  // Counted only on success, so a failed attempt uses up no number.
  if (!lpszPathName) ++m_nUntitledCount;
  // Comes after loading, so the views first update with the data in place. A reused document has
  // no new frame here, and its template updates the views.
  if (frame) InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                     const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CMultiDocTemplate::~CMultiDocTemplate() {
  // Documents still open forget their template.
  for (POSITION p = m_docList.GetHeadPosition(); p;) static_cast<CDocument*>(m_docList.GetNext(p))->m_pDocTemplate = nullptr;
}

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const {
  return static_cast<CDocument*>(const_cast<CPtrList&>(m_docList).GetNext(rPos));
}
void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_docList.AddTail(pDoc);
}
void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  if (POSITION p = m_docList.Find(pDoc)) m_docList.RemoveAt(p);
}
CDocument* CMultiDocTemplate::OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible) {
  return OpenDocument(lpszPathName, bMakeVisible, nullptr);
}
void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString name;
  // With the name "Chart" and a count of 0 the title is "Chart1", and after one success "Chart2".
  // Without a name the plain untitled text is used.
  if (GetDocString(name, docName) && !name.IsEmpty()) name += orlix::FormatC("%u", m_nUntitledCount + 1);
  else name.LoadString(AFX_IDS_UNTITLED);
  pDocument->SetTitle(name);
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}
CSingleDocTemplate::~CSingleDocTemplate() {
  if (m_pOnlyDoc) m_pOnlyDoc->m_pDocTemplate = nullptr;
}
POSITION CSingleDocTemplate::GetFirstDocPosition() const {
  // Not an address but a mark that one document exists. GetNextDoc ignores the value and sets the
  // position to null, so a walk ends after one step; it must never reach a list.
  return m_pOnlyDoc ? reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1)) : nullptr;
}
CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const {
  rPos = nullptr;
  return m_pOnlyDoc;
}
void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_pOnlyDoc = pDoc;
}
void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  if (m_pOnlyDoc == pDoc) m_pOnlyDoc = nullptr;
}
CDocument* CSingleDocTemplate::OpenDocumentFile(const char* lpszPathName, BOOL bMakeVisible) {
  // The open document is reused with its window. OpenDocument runs the initial update only for a
  // new frame, so the views get it here.
  if (m_pOnlyDoc) {
    CDocument* doc = OpenDocument(lpszPathName, bMakeVisible, m_pOnlyDoc);
    if (doc)
      for (POSITION p = doc->GetFirstViewPosition(); p;) doc->GetNextView(p)->OnInitialUpdate();
    return doc;
  }
  CDocument* doc = OpenDocument(lpszPathName, bMakeVisible, nullptr);
  // The first frame opened becomes the application's main window if none is set. An application
  // object must exist by now.
  if (doc && !AfxGetApp()->m_pMainWnd) {
    if (POSITION p = doc->GetFirstViewPosition()) AfxGetApp()->m_pMainWnd = doc->GetNextView(p)->GetParentFrame();
  }
  return doc;
}
void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString name;
  if (!GetDocString(name, docName) || name.IsEmpty()) name.LoadString(AFX_IDS_UNTITLED);
  pDocument->SetTitle(name);
}
