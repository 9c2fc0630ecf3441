/*
 * Brings the program up, either as a visible window or as an automation server without one. The
 * constructor registers the resources, then InitInstance starts OLE, ties the document template to
 * the class id and lets the command line decide how to go on.
 */
#include "pashel_app.h"

#include "main_frame.h"
#include "pashel_doc.h"
#include "pashel_view.h"
#include "resource.h"
#include "resources.h"

BEGIN_MESSAGE_MAP(CPashelApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
  ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

void CPashelCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
  // The name matches in any letter case, and the base class still sees the parameter afterwards.
  if (CString(pszParam).CompareNoCase("REGISTER") == 0) m_bRegister = TRUE;
  CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}

CPashelApp::CPashelApp() { AfxRegisterResources(PashelResources()); }

BOOL CPashelApp::InitInstance() {
  if (!AfxOleInit()) {
    AfxMessageBox(IDP_OLE_INIT_FAILED, MB_OK);
    return FALSE;
  }
  Enable3dControls();
  LoadStandardProfileSettings(4);

  auto* pDocTemplate =
      new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CPashelDoc), RUNTIME_CLASS(CMainFrame),
                             RUNTIME_CLASS(CPashelView));
  AddDocTemplate(pDocTemplate);
  // TRUE asks for a separate program instance for each automation client.
  m_server.ConnectTemplate(CLSID_Pashel, pDocTemplate, TRUE);

  CPashelCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  // Started by OLE: the class factories are registered and no window is opened, since the client
  // creates the document.
  if (cmdInfo.m_bRunEmbedded || cmdInfo.m_bRunAutomated) {
    COleTemplateServer::RegisterAll();
    return TRUE;
  }
  m_server.UpdateRegistry(OAT_DISPATCH_OBJECT);
  COleObjectFactory::UpdateRegistryAll();
  // Returning FALSE ends the program once the registry entries are written.
  if (cmdInfo.m_bRegister) return FALSE;
  // The framework's own register switch is ours above; a plain start opens the window.
  if (cmdInfo.m_nShellCommand == CCommandLineInfo::AppRegister ||
      cmdInfo.m_nShellCommand == CCommandLineInfo::AppUnregister)
    cmdInfo.m_nShellCommand = CCommandLineInfo::FileNew;
  return ProcessShellCommand(cmdInfo) ? TRUE : FALSE;
}

void CPashelApp::OnAppAbout() {
  CPashelAboutDlg dlg;
  dlg.DoModal();
}

CPashelAboutDlg::CPashelAboutDlg() : CDialog(IDD_ABOUTBOX) {}
