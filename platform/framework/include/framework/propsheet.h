// Property sheets and pages, in tab (property) mode and in wizard mode.
//
// Property mode: tabs, OK, Cancel, Apply (enabled while a page is marked
// modified) and Help. Switching tabs asks the current page OnKillActive (FALSE
// keeps it) and then the new page OnSetActive. OK and Apply ask the current page
// OnKillActive, then call OnApply on every page shown so far, in page order; the
// first FALSE stops there and the sheet stays open on its current page. A full
// Apply clears every page's modified mark; OK then ends the sheet with IDOK.
// Cancel asks the current page OnQueryCancel, then calls OnReset on every page
// shown so far and ends with IDCANCEL.
//
// Wizard mode (SetWizardMode before DoModal): Back, Next/Finish, Cancel and Help;
// the pages choose the buttons with SetWizardButtons. Back and Next ask the
// current page OnKillActive and then OnWizardBack / OnWizardNext (0 moves by one
// page, -1 stays, a template id jumps to that page). Finish asks OnWizardFinish
// (FALSE stays) and ends the sheet with ID_WIZFINISH.
//
// Pages are created when first shown: OnInitDialog (which writes the members into
// the controls) and then OnSetActive, whose default writes the members into the
// controls again on every activation but the first.
//
// Help: the Help button sends ID_HELP to the active page; a page that does not
// handle it passes it on to the sheet and then the application.
#pragma once

#include <vector>

#include "framework/dialog.h"

class QTabBar;
class QStackedWidget;
class QPushButton;
class QDialog;
class CPropertySheet;

// SetWizardButtons flags.
constexpr DWORD PSWIZB_BACK = 0x00000001;
constexpr DWORD PSWIZB_NEXT = 0x00000002;
constexpr DWORD PSWIZB_FINISH = 0x00000004;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x00000008;
// PressButton ids.
constexpr int PSBTN_BACK = 0;
constexpr int PSBTN_NEXT = 1;
constexpr int PSBTN_FINISH = 2;
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;
constexpr int PSBTN_HELP = 6;
// Page and sheet flags.
constexpr DWORD PSP_USETITLE = 0x00000008;
constexpr DWORD PSP_HASHELP = 0x00000020;
constexpr DWORD PSH_WIZARD = 0x00000020;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr DWORD PSH_HASHELP = 0x00000200;
// Sheet messages the pages may send to their parent.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_CHANGED = WM_USER + 104;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT PSM_SETTITLE = WM_USER + 111;     // lParam: const char* title
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;  // lParam: PSWIZB_* flags
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;    // wParam: PSBTN_*

struct PROPSHEETPAGE {
  DWORD dwSize = sizeof(PROPSHEETPAGE);
  DWORD dwFlags = 0;
  const char* pszTitle = nullptr;  // with PSP_USETITLE: the tab text
};
struct PROPSHEETHEADER {
  DWORD dwSize = sizeof(PROPSHEETHEADER);
  DWORD dwFlags = 0;
  const char* pszCaption = nullptr;
  UINT nStartPage = 0;
};

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  CPropertyPage();
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  ~CPropertyPage() override;

  // Hooks called by the sheet (see the header comment).
  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();  // default: UpdateData(TRUE)
  virtual BOOL OnApply();       // default: OnOK(), TRUE
  virtual void OnReset();       // default: OnCancel()
  virtual BOOL OnQueryCancel();  // default: TRUE
  virtual LRESULT OnWizardBack();  // default: 0
  virtual LRESULT OnWizardNext();  // default: 0
  virtual BOOL OnWizardFinish();   // default: TRUE
  // A page's OK and Cancel do not end anything: the sheet does.
  void OnOK() override;
  void OnCancel() override;

  // Marks the page modified (the sheet enables Apply while any page is).
  void SetModified(BOOL bChanged = TRUE);
  BOOL IsModified() const { return m_bModified; }
  // Our addition: the sheet the page is in, null before AddPage.
  CPropertySheet* GetSheet() const { return m_pSheet; }

  PROPSHEETPAGE m_psp;
  CString m_strCaption;

  // Pages have no modal run of their own.
  int DoModal() override { return -1; }

 protected:
  BOOL m_bFirstSetActive = TRUE;

 private:
  friend class CPropertySheet;
  CPropertySheet* m_pSheet = nullptr;
  BOOL m_bModified = FALSE;
  UINT m_nIDCaption = 0;
};

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  CPropertySheet();
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(const char* pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* pPage);
  void RemovePage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int nPage) const;
  int GetPageIndex(CPropertyPage* pPage) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  // Switches pages as a tab click does (asks the current page OnKillActive).
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);

  void SetTitle(const char* lpszText, UINT nStyle = 0);
  CString GetTitle() const { return m_strCaption; }
  void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
  BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
  void SetWizardButtons(DWORD dwFlags);
  DWORD GetWizardButtons() const { return m_dwWizButtons; }
  void SetFinishText(const char* lpszText);

  // Modal run: IDOK, IDCANCEL or ID_WIZFINISH; -1 when there are no pages or a
  // page template is missing.
  virtual int DoModal();
  void EndDialog(int nEndID);
  // Presses a button as the user does (PSBTN_*); FALSE when it is hidden or disabled.
  BOOL PressButton(int nButton);
  // State of a button (PSBTN_*) for callers that check what the user could press.
  BOOL IsButtonEnabled(int nButton) const;
  BOOL IsButtonVisible(int nButton) const;

  virtual BOOL OnInitDialog();
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  PROPSHEETHEADER m_psh;

 private:
  friend class CPropertyPage;
  void CommonConstruct(CWnd* pParentWnd, UINT iSelectPage);
  BOOL BuildWindow();
  BOOL ShowPage(int nPage);  // creates it when needed; no kill-active check
  BOOL ChangePage(int nPage);  // with the kill-active check
  BOOL ApplyAll();
  void OnButton(int nButton);
  void PageModifiedChanged();
  void UpdateButtons();
  CPropertyPage* FindPageByTemplate(UINT nIDTemplate, int* index) const;

  std::vector<CPropertyPage*> m_pages;  // not owned
  std::vector<BOOL> m_shown;            // per page: created during this run
  CString m_strCaption;
  CString m_strFinishText;
  CWnd* m_pParentWnd = nullptr;
  int m_nActive = -1;
  DWORD m_dwWizButtons = PSWIZB_BACK | PSWIZB_NEXT;
  QEventLoop* m_pModalLoop = nullptr;
  int m_nModalResult = 0;
  BOOL m_bEnded = FALSE;
  QDialog* m_pDialog = nullptr;
  QTabBar* m_pTabs = nullptr;
  QStackedWidget* m_pStack = nullptr;
  QPushButton* m_pButtons[7] = {};
};
