// The trap window's MDI child frame: captioned without the document title, and
// minimised instead of closed.
#pragma once

#include "framework/framework.h"

class CTrapsViewFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CTrapsViewFrame)
 public:
  CTrapsViewFrame();
  ~CTrapsViewFrame() override;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void OnClose();

 protected:
  DECLARE_MESSAGE_MAP()
};
