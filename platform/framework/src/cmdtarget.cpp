/*
 * Finds the handler for a message, command or notification by walking static message maps from the
 * derived class to its bases, then calls it through the entry's function pointer. CCmdUI::DoUpdate
 * sends a command along the same path: first to run an update handler, then, when the state is
 * still open and the caller wants it, to probe for a command handler. The wait cursor functions
 * work on Qt's stack of override cursors, where a push needs a matching pop.
 */
#include "framework/cmdtarget.h"

#include <QApplication>
#include <QCursor>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget() = default;

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The root map holds just the end marker and has no base, so a search that gets here finds
  // nothing and stops.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxKind_End, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Derived maps are searched before their bases, and within one map the first match wins. Which
// fields must agree depends on nKind; ID ranges include both ends, so an entry for 100 to 110
// accepts 110.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID, int nKind) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nKind != AfxKind_End; ++e) {
      if (e->nMessage != nMessage) continue;
      if (nKind == AfxKind_Message) {
        if (e->nKind == AfxKind_Message) return e;
        continue;
      }
      if (nKind == AfxKind_Reflect) {
        if (e->nKind == AfxKind_Reflect && e->nCode == nCode) return e;
        continue;
      }
      if (nKind == AfxKind_Update) {
        if (e->nKind == AfxKind_Update && nID >= e->nID && nID <= e->nLastID) return e;
        continue;
      }
      if (nKind == AfxKind_Notify) {
        if (e->nKind == AfxKind_Notify && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) return e;
        continue;
      }
      // Commands and control notifications.
      if ((e->nKind == AfxKind_Command || e->nKind == AfxKind_CommandEx) && e->nCode == nCode && nID >= e->nID &&
          nID <= e->nLastID)
        return e;
    }
    if (!map->pfnGetBaseMap) break;
  }
  return nullptr;
}

BOOL CCmdTarget::DispatchEntry(UINT nMessage, UINT nCode, UINT nID, int nKind, AFX_MSGCALL& call) {
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(nMessage, nCode, nID, nKind);
  if (!e) return FALSE;
  LRESULT r = e->pfn(this, call);
  // For a CommandEx entry the handler's own result decides: zero means the command was not
  // handled.
  if (e->nKind == AfxKind_CommandEx) return r != 0;
  if (call.pResult && e->nKind == AfxKind_Message) *call.pResult = r;
  return TRUE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (nCode == CN_UPDATE_COMMAND_UI) {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), nID, AfxKind_Update);
    if (!e) return FALSE;
    // A non-null pHandlerInfo makes the call a question: the handler is reported, not run.
    if (pHandlerInfo) return TRUE;
    auto* pCmdUI = static_cast<CCmdUI*>(pExtra);
    // Cleared first, so the handler counts as having dealt with the command unless it sets the
    // flag again.
    pCmdUI->m_bContinueRouting = FALSE;
    AFX_MSGCALL call{WM_COMMAND, nID, 0, pExtra, nullptr};
    e->pfn(this, call);
    return !pCmdUI->m_bContinueRouting;
  }
  UINT code = static_cast<UINT>(nCode);
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, code, nID, AfxKind_Command);
  if (!e) return FALSE;
  if (pHandlerInfo) return TRUE;
  AFX_MSGCALL call{WM_COMMAND, MAKEWPARAM(nID, code), 0, pExtra, nullptr};
  LRESULT r = e->pfn(this, call);
  return e->nKind == AfxKind_CommandEx ? r != 0 : TRUE;
}

void CCmdTarget::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
void CCmdTarget::EndWaitCursor() {
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}
void CCmdTarget::RestoreWaitCursor() {
  if (!QApplication::overrideCursor()) QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::CWaitCursor() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::setOverrideCursor(Qt::WaitCursor);
}
CWaitCursor::~CWaitCursor() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::overrideCursor())
    QApplication::restoreOverrideCursor();
}
void CWaitCursor::Restore() {
  // Replaces the top cursor instead of pushing another, so the destructor's single pop still
  // balances.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::changeOverrideCursor(Qt::WaitCursor);
}

void CCmdUI::Enable(BOOL bOn) {
  m_bEnabled = bOn;
  m_bEnableChanged = TRUE;
}
void CCmdUI::SetCheck(int nCheck) { m_nCheck = nCheck; }
void CCmdUI::SetRadio(BOOL bOn) { m_nCheck = bOn ? 1 : 0; }
void CCmdUI::SetText(const char* lpszText) {
  m_strText = lpszText;
  m_bTextSet = TRUE;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  // Reset first, so that a handler's call to Enable is noticed and the fallback below leaves its
  // choice alone, even if the handler lets routing continue.
  m_bEnableChanged = FALSE;
  BOOL handled = pTarget ? pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr) : FALSE;
  if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
    // No update handler: enabled exactly when some target on the route has a command handler.
    BOOL has = pTarget ? pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, reinterpret_cast<void*>(1)) : FALSE;
    Enable(has);
  }
  return handled;
}
