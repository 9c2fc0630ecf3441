// The application object, its profile and the program's entry.
//
// The program defines one global object of a CWinApp subclass and calls
// AfxWinMain(argc, argv) from main(). AfxWinMain creates the Qt application,
// runs InitInstance, then (when it returned TRUE) the message loop, and always
// ExitInstance, also after a failed start-up; the main window, if one exists
// after a failed start-up, is destroyed first.
#pragma once

#include "framework/doc.h"
#include "framework/frame.h"

class CWinApp;

class CCommandLineInfo : public CObject {
 public:
  CCommandLineInfo();
  ~CCommandLineInfo() override;
  // One parameter; bFlag when it began with '-' or '/' (already removed).
  virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 } m_nShellCommand;
  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;
};

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(const char* lpszAppName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance();
  virtual int Run();
  virtual BOOL OnIdle(LONG lCount);
  virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

  // Profile under HKEY_CURRENT_USER\Software\<key>\<application title>.
  void SetRegistryKey(const char* lpszRegistryKey);
  void SetRegistryKey(UINT nIDRegistryKey);
  UINT GetProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault);
  BOOL WriteProfileInt(const char* lpszSection, const char* lpszEntry, int nValue);
  CString GetProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszDefault = nullptr);
  BOOL WriteProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszValue);
  // *ppData is allocated with new[]; the caller deletes it.
  BOOL GetProfileBinary(const char* lpszSection, const char* lpszEntry, BYTE** ppData, UINT* pBytes);
  BOOL WriteProfileBinary(const char* lpszSection, const char* lpszEntry, const BYTE* pData, UINT nBytes);
  // The recent-file list: read from the profile's "Recent File List" section,
  // shown where a menu has ID_FILE_MRU_FILE1, written back if it changed.
  void LoadStandardProfileSettings(UINT nMaxMRU = 4);
  void SaveStandardProfileSettings();
  virtual void AddToRecentFileList(const char* lpszPathName);
  // Entry nIndex of the recent-file list ("" when empty or beyond its size).
  CString GetRecentFile(int nIndex) const;
  // "Software\<key>\<app>" (empty when no registry key was set).
  CString GetProfileKeyPath() const;

  // Templates kept by the application's template list (File New / Open use it).
  void AddDocTemplate(CDocTemplate* pTemplate);
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
  virtual CDocument* OpenDocumentFile(const char* lpszFileName);
  void CloseAllDocuments(BOOL bEndSession);

  void ParseCommandLine(CCommandLineInfo& rCmdInfo);
  BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

  BOOL Enable3dControls() { return TRUE; }
  BOOL Enable3dControlsStatic() { return TRUE; }
  QIcon* LoadIcon(UINT nIDResource) const;  // owned by the framework
  void* LoadStandardCursor(const char* lpszCursorName) const { return nullptr; }

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  // Standard commands.
  void OnFileNew();
  void OnFileOpen();
  void OnFilePrintSetup();
  void OnAppExit();
  void OnHelp();
  void OnHelpFinder();
  void OnHelpIndex();
  void OnContextHelp();

  const char* m_pszAppName = nullptr;      // application title (string 57344 when present)
  const char* m_pszRegistryKey = nullptr;
  const char* m_pszProfileName = nullptr;
  const char* m_pszHelpFilePath = nullptr; // program path with ".hlp"
  const char* m_pszExeName = nullptr;
  char* m_lpCmdLine = nullptr;             // the raw text after the program name
  int m_nCmdShow = SW_SHOWNORMAL;
  CWnd* m_pMainWnd = nullptr;
  HINSTANCE m_hInstance = nullptr;
  int m_argc = 0;
  char** m_argv = nullptr;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  friend int AfxWinMain(int argc, char** argv);
  friend void AfxSetCommandLine(CWinApp* pApp, const char* lpszCmdLine);
  friend void AfxInitModuleApp(CWinApp* pApp, const char* lpszModulePath);
  struct AppImpl;
  AppImpl* m_pAppImpl;
};

CWinApp* AfxGetApp();
// A library module's application before its InitInstance, in the module's
// state: its title is its own string AFX_IDS_APP_TITLE, else the name its
// constructor gave, else the library's file name.
void AfxInitModuleApp(CWinApp* pApp, const char* lpszModulePath);
CWnd* AfxGetMainWnd();
const char* AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
int AfxWinMain(int argc, char** argv);
// Takes the arguments after the program name out of the process: keeps the
// only copy for AfxWinMain, wipes their strings in place (leaving argv[0]) so
// the process's visible command line shows neither them nor their length, and
// sets argc to 1. Call it as main's first statement when the arguments hold a
// secret; AfxWinMain calls it itself otherwise. Only the first call acts.
void AfxTakeCommandLine(int& argc, char** argv);
// Sets the command-line text as the original platform hands it over: the
// arguments after the program name joined by single blanks. Tests use it.
void AfxSetCommandLine(CWinApp* pApp, const char* lpszCmdLine);
// Makes sure a QApplication exists (tests and programs that drive the
// framework without AfxWinMain).
void AfxEnsureQtApplication();
// Runs the loop until no event is pending (tests).
void AfxPumpMessages();

// Help requests go to the help layer; tests read the last request (file,
// command, data) through AfxGetLastHelpCall.
struct AfxHelpCall {
  CString file;
  UINT command = 0;
  DWORD_PTR data = 0;
  int count = 0;  // requests so far in this run
};
const AfxHelpCall& AfxGetLastHelpCall();
// Opens the help file at the given command (what CWinApp::WinHelp and the
// dialogs' Help buttons call).
BOOL AfxWinHelp(const char* lpszHelpFile, UINT nCmd, DWORD_PTR dwData);

BOOL AfxOleInit();
void AfxEnableControlContainer();
BOOL AfxSocketInit(void* lpwsaData = nullptr);
void AfxOleLockApp();
void AfxOleUnlockApp();
// Ends the program from anywhere: closes the main window.
void AfxPostQuitMessage(int nExitCode);
BOOL AfxExtractSubString(CString& rString, const char* lpszFullString, int iSubString, char chSep = '\n');
