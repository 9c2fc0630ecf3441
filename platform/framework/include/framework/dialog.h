// CDialog: a window built from a dialog template of the resource tables (controls,
// ids, texts, styles, dialog-unit geometry), run modally in a nested event loop or
// created modeless.
//
// Modal runs keep the whole program going: timers, posted messages and socket
// notifications are delivered while the dialog is open. Every modal run passes the
// test hook (framework/test_hook.h), so offscreen tests are never blocked.
//
// Keys: Enter presses the default push button (IDOK unless the template marks
// another), Escape and the close box send IDCANCEL. OnOK exchanges the data and
// ends the dialog with IDOK only when the exchange succeeded.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "framework/ddx.h"
#include "framework/wnd.h"

class QEventLoop;

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Modeless creation from a template. The window shows at once when the template
  // has WS_VISIBLE.
  using CWnd::Create;
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  // Modal run: returns the value given to EndDialog, or -1 when the template is
  // missing or the window cannot be created.
  virtual int DoModal();
  // Ends a modal run with nResult (a modeless dialog is hidden).
  void EndDialog(int nResult);

  // Called when the controls exist: the default exchanges the members into the
  // controls. TRUE puts the focus on the first tab stop.
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  void GotoDlgCtrl(CWnd* pWndCtrl);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void SetDefID(UINT nID);
  DWORD GetDefID() const;
  // Dialog units to pixels with this dialog's font.
  void MapDialogRect(LPRECT lpRect) const;

  UINT GetTemplateID() const { return m_nIDTemplate; }
  BOOL IsModalRunning() const { return m_pModalLoop != nullptr; }
  int GetModalResult() const { return m_nModalResult; }

  // Unhandled commands go on to the parent window and then to the application.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDHelp = 0;

 protected:
  DECLARE_MESSAGE_MAP()

  // Builds the controls of template nIDTemplate into widget `host` (already this
  // object's window). Used by dialogs and property pages alike.
  BOOL CreateControls(const DialogTemplate& tmpl);
  // Makes the window: a top-level dialog window, or (for property pages) a child
  // of parentWidget. Does not run OnInitDialog.
  BOOL CreateDialogWindow(QWidget* parentWidget, CWnd* pParent, bool child);
  // Runs OnInitDialog and, when it returns TRUE, focuses the first tab stop.
  void InitDialogAndFocus();
  void FocusFirstTabStop();
  // The dialog was asked to close through its keys or close box.
  void OnEscapeOrClose();

  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;

 private:
  friend class CDialogWidget;
  friend class CPropertySheet;
  std::vector<QPointer<QWidget>> m_controlWidgets;  // the template's controls, in tab order
  QEventLoop* m_pModalLoop = nullptr;
  int m_nModalResult = 0;
  BOOL m_bEnded = FALSE;
  UINT m_nDefID = 0;
};

// The active modal dialog or sheet stack, innermost last (for owners of boxes).
CWnd* AfxGetModalWindow();
