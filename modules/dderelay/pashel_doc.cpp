/*
 * Exposes the relay to automation clients. Configure and Trap find the main window through the
 * document's first view and hand the call on, while bIsActive answers from the stored settings
 * alone.
 */
#include "pashel_doc.h"

#include "config_dlg.h"
#include "main_frame.h"

IMPLEMENT_DYNCREATE(CPashelDoc, CDocument)

BEGIN_DISPATCH_MAP(CPashelDoc, CDocument)
  DISP_FUNCTION(CPashelDoc, "Configure", Configure, VT_EMPTY, VTS_I4)
  DISP_FUNCTION(CPashelDoc, "bIsActive", bIsActive, VT_BOOL, VTS_NONE)
  DISP_FUNCTION(CPashelDoc, "Trap", Trap, VT_BOOL, VTS_BSTR VTS_BSTR VTS_BSTR)
END_DISPATCH_MAP()

CPashelDoc::CPashelDoc() {
  EnableAutomation();
  AfxOleLockApp();
}

CPashelDoc::~CPashelDoc() { AfxOleUnlockApp(); }

CMainFrame* CPashelDoc::GetMainFrame() const {
  POSITION pos = GetFirstViewPosition();
  CView* view = pos ? GetNextView(pos) : nullptr;
  // Null when the document has no view or its frame is of another class; callers then skip the
  // call.
  return view ? dynamic_cast<CMainFrame*>(view->GetParentFrame()) : nullptr;
}

void CPashelDoc::Configure(long hWnd) {
  m_wndParent.Attach(HandleFromNumber<HWND>(static_cast<std::uintptr_t>(static_cast<unsigned long>(hWnd))));
  if (CMainFrame* frame = GetMainFrame()) frame->Configure(&m_wndParent);
  // Detaching leaves the caller's window alone; otherwise m_wndParent would destroy it along with
  // itself.
  m_wndParent.Detach();
}

BOOL CPashelDoc::bIsActive() {
  CPashelConfigDlg settings;
  if (!settings.LoadSettings()) return FALSE;
  if (!settings.m_bClient && !settings.m_bServer) return FALSE;
  // TrimLeft changes its string, so a copy is trimmed; a topic of blanks counts as empty.
  if (CString(settings.m_strTopic).TrimLeft().IsEmpty()) return FALSE;
  if (CString(settings.m_strService).TrimLeft().IsEmpty()) return FALSE;
  // Mode 0 needs a command, mode 1 both an item and data.
  switch (settings.m_nClientMode) {
    case 0:
      return CString(settings.m_strCommand).TrimLeft().IsEmpty() ? FALSE : TRUE;
    case 1:
      return CString(settings.m_strItem).TrimLeft().IsEmpty() || CString(settings.m_strData).TrimLeft().IsEmpty()
                 ? FALSE
                 : TRUE;
    default:
      return TRUE;
  }
}

BOOL CPashelDoc::Trap(LPCTSTR lpszText1, LPCTSTR lpszText2, LPCTSTR lpszText3) {
  if (CMainFrame* frame = GetMainFrame()) frame->OnTrap(lpszText1, lpszText2, lpszText3);
  return TRUE;
}
