// A small MDI sample application over the framework, shared by the tests:
// a main frame with tool bar and status bar, one document template whose child
// frames split into two views, and commands handled at each step of the route.
#pragma once

#include "framework/framework.h"

namespace sample {

constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_SAMPLE = 130;
constexpr UINT ID_SCAN_NOW = 32781;   // document
constexpr UINT ID_EDIT_VALUE = 32778; // left view, enabled while its flag is set
constexpr UINT ID_DELETE_ITEM = 32790; // nobody handles it
constexpr UINT ID_OPTIONS = 32777;     // application
constexpr UINT ID_FRAME_CMD = 32800;   // child frame
constexpr UINT ID_MAIN_CMD = 32801;    // main frame

const ResourceTable& Resources();

class CSampleDoc : public CDocument {
  DECLARE_DYNCREATE(CSampleDoc)
 public:
  int m_nScans = 0;
  int m_nFrameOrder = 0;
  CObject* m_pOpenedWith = nullptr;
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(const char* lpszPathName) override;

 protected:
  void OnScanNow() { ++m_nScans; }
  DECLARE_MESSAGE_MAP()
};

class CLeftView : public CTreeView {
  DECLARE_DYNCREATE(CLeftView)
 public:
  BOOL m_bCanEdit = FALSE;
  int m_nEdits = 0;
  int m_nInitial = 0;
  int m_nSelChanges = 0;
  std::vector<std::pair<LPARAM, CObject*>> m_hints;
  std::vector<std::pair<WPARAM, LPARAM>> m_userMessages;
  std::vector<UINT_PTR> m_timers;
  void OnInitialUpdate() override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

 protected:
  void OnEditValue() { ++m_nEdits; }
  void OnUpdateEditValue(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bCanEdit); }
  LRESULT OnUserMessage(WPARAM w, LPARAM l) {
    m_userMessages.push_back({w, l});
    return 42;
  }
  void OnTimer(UINT_PTR id) { m_timers.push_back(id); }
  void OnSelChanged(NMHDR*, LRESULT* pResult) {
    ++m_nSelChanges;
    *pResult = 0;
  }
  DECLARE_MESSAGE_MAP()
};

class CRightView : public CListView {
  DECLARE_DYNCREATE(CRightView)
 public:
  std::vector<LPARAM> m_hints;
  int m_cxAtInitialUpdate = -1;
  void OnInitialUpdate() override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override { m_hints.push_back(lHint); }
};

class CSampleChild : public CMDIChildWnd {
  DECLARE_DYNCREATE(CSampleChild)
 public:
  CSplitterWnd m_wndSplitter;
  int m_nFrameCmds = 0;
  BOOL m_bMinimiseOnClose = FALSE;
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

 protected:
  void OnClose();
  void OnFrameCmd() { ++m_nFrameCmds; }
  DECLARE_MESSAGE_MAP()
};

class CSampleMainFrame : public CMDIFrameWnd {
  DECLARE_DYNCREATE(CSampleMainFrame)
 public:
  CToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;
  int m_nMainCmds = 0;
  int m_nSizes = 0;

 protected:
  int OnCreate(LPCREATESTRUCT lpcs);
  void OnSize(UINT nType, int cx, int cy);
  void OnMainCmd() { ++m_nMainCmds; }
  DECLARE_MESSAGE_MAP()
};

class CSampleApp : public CWinApp {
 public:
  CSampleApp() : CWinApp("Sample") {}
  CMultiDocTemplate* m_pTemplate = nullptr;
  int m_nOptions = 0;
  BOOL InitInstance() override;
  int ExitInstance() override;
  CSampleMainFrame* MainFrame() const { return static_cast<CSampleMainFrame*>(m_pMainWnd); }

 protected:
  void OnOptions() { ++m_nOptions; }
  DECLARE_MESSAGE_MAP()
};

// Sets up a Qt application, a private ORLIX_HOME and the resources.
void PrepareEnvironment();

}  // namespace sample
