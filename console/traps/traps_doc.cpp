/*
 * Gives the trap document its fixed title from the string table, whether it is new or opened from
 * a path.
 */
#include "traps/traps_doc.h"

#include "traps/resource_traps.h"

IMPLEMENT_DYNCREATE(CTrapsDoc, CDocument)

CTrapsDoc::CTrapsDoc() = default;

CTrapsDoc::~CTrapsDoc() = default;

BOOL CTrapsDoc::OnNewDocument() {
  CString strTitle;
  strTitle.LoadString(IDS_TRAP_MANAGER);
  SetTitle(strTitle);
  return CDocument::OnNewDocument();
}

BOOL CTrapsDoc::OnOpenDocument(LPCSTR lpszPathName) {
  // A failed open leaves the title alone.
  if (!CDocument::OnOpenDocument(lpszPathName)) return FALSE;
  CString strTitle;
  strTitle.LoadString(IDS_TRAP_MANAGER);
  SetTitle(strTitle);
  return TRUE;
}
