// The start-up window and the About box.
#pragma once

#include "dib.h"
#include "framework/framework.h"

// Modeless and tied to the object's life: the constructor creates the window, the destructor
// destroys it.
class CSplashWnd : public CDialog {
 public:
  explicit CSplashWnd(CWnd* pParent = nullptr);
  ~CSplashWnd() override;

  void SetStatus(const char* text);
  BOOL OnInitDialog() override;

  CDIB m_dib;
  CDIBPalette m_palette;
  // Attached to its control while the dialog initialises; until then SetStatus does nothing.
  CStatic m_wndStatus;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnPaint();
  BOOL OnQueryNewPalette();
  void OnPaletteChanged(CWnd* pFocusWnd);
  DECLARE_MESSAGE_MAP()

 private:
  void WaitUntilOnScreen();
};

class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;

  CDIB m_dibLeft;
  CDIB m_dibRight;
  // Made from m_dibLeft alone, so m_dibRight has to suit the same colours.
  CDIBPalette m_palette;

 protected:
  void OnPaint();
  BOOL OnQueryNewPalette();
  void OnPaletteChanged(CWnd* pFocusWnd);
  DECLARE_MESSAGE_MAP()
};
