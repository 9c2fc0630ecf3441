/*
 * Shows the start-up picture with a status line, and the About box with its two pictures. Each
 * dialog loads its bitmaps and palette in OnInitDialog, draws them in OnPaint after the base class
 * has painted, and answers palette messages with that palette. The splash window also paints
 * itself at once instead of waiting for the event loop.
 */
#include "splash.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "resource.h"

BEGIN_MESSAGE_MAP(CSplashWnd, CDialog)
  ON_WM_PAINT()
  ON_WM_QUERYNEWPALETTE()
  ON_WM_PALETTECHANGED()
END_MESSAGE_MAP()

CSplashWnd::CSplashWnd(CWnd* pParent) : CDialog(IDD_SPLASH, pParent) {
  // OnInitDialog runs inside this call, so picture, palette and status control are ready before
  // the first paint.
  Create(IDD_SPLASH, pParent);
  SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow();
  // Start-up runs without returning to the event loop, so nothing would be seen
  // until it ends: wait (briefly, no user input) for the window system to map
  // the window, then paint it now.
  WaitUntilOnScreen();
  UpdateWindow();
}

void CSplashWnd::WaitUntilOnScreen() {
  QWidget* widget = GetWidget();
  QWindow* handle = widget ? widget->windowHandle() : nullptr;
  // A window already exposed may get no further Expose event, and waiting for one would cost the
  // full time-out.
  if (!handle || !widget->isVisible() || handle->isExposed()) return;
  QEventLoop wait;
  struct ExposeWatch : QObject {
    QEventLoop* loop;
    explicit ExposeWatch(QEventLoop* l) : loop(l) {}
    bool eventFilter(QObject* o, QEvent* e) override {
      // Expose is also sent when a window stops being visible, hence the second test.
      if (e->type() == QEvent::Expose && static_cast<QWindow*>(o)->isExposed()) loop->quit();
      return false;
    }
  } watch(&wait);
  handle->installEventFilter(&watch);
  // Ends the wait after 250 ms if the window system never exposes the window.
  QTimer::singleShot(250, &wait, &QEventLoop::quit);
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  handle->removeEventFilter(&watch);
}

CSplashWnd::~CSplashWnd() { DestroyWindow(); }

void CSplashWnd::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SPLASH_STATUS, m_wndStatus);
}

BOOL CSplashWnd::OnInitDialog() {
  CDialog::OnInitDialog();
  m_dib.Load(AfxGetResourceHandle(), IDB_SPLASH);
  m_palette.CreateFromDIB(&m_dib);
  return TRUE;
}

void CSplashWnd::SetStatus(const char* text) {
  if (!m_wndStatus.GetSafeHwnd()) return;
  m_wndStatus.SetWindowText(text);
  // The step that follows runs before the event loop would paint the text.
  m_wndStatus.UpdateWindow();
}

void CSplashWnd::OnPaint() {
  CDialog::OnPaint();
  PaintDibInControl(this, IDC_SPLASH_PICTURE, m_dib, m_palette);
}

BOOL CSplashWnd::OnQueryNewPalette() { return RealizeDibPalette(this, m_palette, FALSE); }

void CSplashWnd::OnPaletteChanged(CWnd* pFocusWnd) {
  // The window's own realization sends this message too; answering it would start the round again
  // without end.
  if (pFocusWnd != this) RealizeDibPalette(this, m_palette, TRUE);
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_QUERYNEWPALETTE()
  ON_WM_PALETTECHANGED()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CWnd* pParent) : CDialog(IDD_ABOUTBOX, pParent) {}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_dibLeft.Load(AfxGetResourceHandle(), IDB_ABOUT_LEFT);
  m_dibRight.Load(AfxGetResourceHandle(), IDB_ABOUT_RIGHT);
  // Both pictures are drawn with the palette of the left one.
  m_palette.CreateFromDIB(&m_dibLeft);
  return TRUE;
}

void CAboutDlg::OnPaint() {
  CDialog::OnPaint();
  CWnd* left = GetDlgItem(IDC_ABOUT_LEFT);
  CWnd* right = GetDlgItem(IDC_ABOUT_RIGHT);
  if (!left || !right) return;
  CClientDC dcLeft(left);
  CClientDC dcRight(right);
  dcLeft.SelectPalette(&m_palette, TRUE);
  dcRight.SelectPalette(&m_palette, TRUE);
  dcLeft.RealizePalette();
  m_dibLeft.Draw(&dcLeft, 0, 0, SRCCOPY);
  m_dibRight.Draw(&dcRight, 0, 0, SRCCOPY);
}

BOOL CAboutDlg::OnQueryNewPalette() { return RealizeDibPalette(this, m_palette, FALSE); }

void CAboutDlg::OnPaletteChanged(CWnd* pFocusWnd) {
  if (pFocusWnd != this) RealizeDibPalette(this, m_palette, TRUE);
}
