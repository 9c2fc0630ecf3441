// The library's application object.
#pragma once

#include "framework/framework.h"

class CSondrelApp : public CWinApp {
 public:
  CSondrelApp();
  BOOL InitInstance() override;
};
