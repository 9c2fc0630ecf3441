/*
 * Adjusts the child frame's style before creation and answers a close request by minimising, so
 * the view and its list live on.
 */
#include "traps/traps_frame.h"

IMPLEMENT_DYNCREATE(CTrapsViewFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CTrapsViewFrame, CMDIChildWnd)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CTrapsViewFrame::CTrapsViewFrame() = default;

CTrapsViewFrame::~CTrapsViewFrame() = default;

BOOL CTrapsViewFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CMDIChildWnd::PreCreateWindow(cs)) return FALSE;
  // With this bit set, the framework would put the document title into the caption.
  cs.style &= ~static_cast<LONG>(FWS_ADDTOTITLE);
  return TRUE;
}

// The trap log stays open for the whole run.
void CTrapsViewFrame::OnClose() { ShowWindow(SW_MINIMIZE); }
