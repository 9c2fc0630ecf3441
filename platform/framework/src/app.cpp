#include "framework/app.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "framework/oleauto.h"
#include "help/help.h"
#include "registry/registry.h"
#include "style.h"
#include "win32/paths.h"
#include "wnd_internal.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

namespace {
CWinApp* g_pApp = nullptr;

AfxHelpCall g_lastHelp;
// Never destroyed: windows of static objects may outlive main().
QApplication* g_qtApp = nullptr;
int g_qtArgc = 1;
char g_qtArg0[] = "orlix";
char* g_qtArgv[] = {g_qtArg0, nullptr};

// The program's arguments as AfxTakeCommandLine found them: the only copy.
struct TakenArguments {
  bool done = false;
  std::string program;
  std::vector<std::string> args;
  std::vector<char*> argv;  // program, args..., null
};
TakenArguments& Taken() {
  static TakenArguments taken;
  return taken;
}
}  // namespace

struct CWinApp::AppImpl {
  std::string appName;
  std::string registryKey;
  std::string helpPath;
  std::string exeName;
  std::string cmdLine;
  CPtrList templates;
  std::vector<std::unique_ptr<QIcon>> icons;
  std::vector<CString> recent;  // empty until the standard settings are loaded
  bool recentChanged = false;
};

CWinApp::CWinApp(const char* lpszAppName) : m_pAppImpl(new AppImpl) {
  // A module library's application object belongs to its module; the
  // program's is the process's.
  AFX_MODULE_STATE* state = AfxModuleStateFor(this, TRUE);
  state->m_pCurrentWinApp = this;
  if (!state->m_bDLL) g_pApp = this;
  if (lpszAppName) {
    m_pAppImpl->appName = lpszAppName;
    m_pszAppName = m_pAppImpl->appName.c_str();
  }
  m_lpCmdLine = m_pAppImpl->cmdLine.data();
}

CWinApp::~CWinApp() {
  if (g_pApp == this) g_pApp = nullptr;
  AFX_MODULE_STATE* state = AfxModuleStateFor(this);
  if (state->m_pCurrentWinApp == this) state->m_pCurrentWinApp = nullptr;
  if (AfxGetAppModuleState()->m_pCurrentWinApp == this) AfxGetAppModuleState()->m_pCurrentWinApp = nullptr;
  delete m_pAppImpl;
}

void AfxInitModuleApp(CWinApp* pApp, const char* lpszModulePath) {
  if (!pApp) return;
  const QFileInfo file(QString::fromLocal8Bit(lpszModulePath ? lpszModulePath : ""));
  QString base = file.completeBaseName();
  if (base.startsWith(QLatin1String("lib"))) base = base.mid(3);
  pApp->m_pAppImpl->exeName = base.toStdString();
  pApp->m_pszExeName = pApp->m_pAppImpl->exeName.c_str();
  if (const char* title = AfxFindModuleString(AFX_IDS_APP_TITLE); title && *title) {
    pApp->m_pAppImpl->appName = title;
  } else if (!pApp->m_pszAppName) {
    pApp->m_pAppImpl->appName = pApp->m_pAppImpl->exeName;
  }
  pApp->m_pszAppName = pApp->m_pAppImpl->appName.c_str();
}

// Inside a module library's code, its own application object.
CWinApp* AfxGetApp() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  if (state->m_bDLL && state->m_pCurrentWinApp) return state->m_pCurrentWinApp;
  return g_pApp;
}
// A module's windows are owned by the program's main window unless it has its own.
CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd) return app->m_pMainWnd;
  return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}
const char* AfxGetAppName() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pszAppName : nullptr;
}
HINSTANCE AfxGetInstanceHandle() { return HandleFromNumber<HINSTANCE>(1); }
HINSTANCE AfxGetResourceHandle() { return HandleFromNumber<HINSTANCE>(1); }

namespace {
// The toolkit wants a private runtime folder and complains on every start when
// the session names none: give it the program's own (under ORLIX_HOME/run when
// that is set), mode 0700.
void GiveToolkitARuntimeDir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg) return;
  const std::string dir = orlix::RuntimeDir();
  if (!orlix::EnsurePrivateDir(dir)) return;
  struct stat st{};
  if (stat(dir.c_str(), &st) == 0 && st.st_uid == getuid() && (st.st_mode & 0777) != 0700) chmod(dir.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

// Reading the system's font configuration is the longest single step before a
// window can measure its first text: a worker reads it while the toolkit
// starts, and the toolkit then finds it read. The same worker opens (and
// checks) the user's settings hive, which the program reads first of all. The
// locale is set first, as the toolkit sets it, and the environment is
// complete, so the worker reads nothing that changes under it; nothing else
// touches the settings until it is joined. Only the program does this: a test
// process that never draws text would hold the configuration for nothing.
void CreateToolkit(int& argc, char** argv, bool readFontsAhead) {
  GiveToolkitARuntimeDir();
  std::thread fonts;
  if (readFontsAhead) {
    std::setlocale(LC_ALL, "");
    try {
      fonts = std::thread([] {
        FcInit();
        HKEY settings = nullptr;
        // A hive that does not open is reported when the program reads it.
        if (RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, KEY_READ, &settings) == ERROR_SUCCESS) RegCloseKey(settings);
      });
    } catch (const std::system_error&) {
      // No thread: the toolkit reads the configuration itself.
    }
  }
  // The menu bar stays in the window: a global menu would be looked for on the
  // session bus first, a round trip (or a bus launch) before the first window.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  g_qtApp = new QApplication(argc, argv);
  QApplication::setStyle(orlix::fw::MakeFrameworkStyle());
  if (fonts.joinable()) fonts.join();
  QApplication::setQuitOnLastWindowClosed(false);
}
}  // namespace

void AfxEnsureQtApplication() {
  if (!QCoreApplication::instance()) CreateToolkit(g_qtArgc, g_qtArgv, false);
}

void AfxPumpMessages() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void AfxSetCommandLine(CWinApp* pApp, const char* lpszCmdLine) {
  if (!pApp) return;
  pApp->m_pAppImpl->cmdLine = lpszCmdLine ? lpszCmdLine : "";
  pApp->m_lpCmdLine = pApp->m_pAppImpl->cmdLine.data();
}

void AfxTakeCommandLine(int& argc, char** argv) {
  TakenArguments& taken = Taken();
  if (taken.done) return;
  taken.done = true;
  if (argc > 0 && argv && argv[0]) taken.program = argv[0];
  for (int i = 1; i < argc && argv && argv[i]; ++i) taken.args.emplace_back(argv[i]);
  taken.argv.push_back(taken.program.data());
  for (std::string& a : taken.args) taken.argv.push_back(a.data());
  taken.argv.push_back(nullptr);
  if (argc <= 1 || !argv || !argv[0]) return;

  // The strings normally lie end to end after argv[0]: wipe them as one block.
  // Its last byte is left non-zero, so the kernel shows the arguments only up
  // to the end of argv[0] and the block's size no longer tells the length.
  char* const first = argv[0] + std::strlen(argv[0]) + 1;
  char* end = first;
  bool contiguous = true;
  for (int i = 1; i < argc && argv[i]; ++i) {
    if (argv[i] != end) contiguous = false;
    end = argv[i] + std::strlen(argv[i]) + 1;
  }
  if (contiguous && end > first) {
    volatile char* p = first;
    for (char* q = first; q < end; ++q) *p++ = '\0';
    end[-1] = ' ';
  } else {
    for (int i = 1; i < argc && argv[i]; ++i) {
      volatile char* p = argv[i];
      while (*p) *p++ = '\0';
    }
  }
  for (int i = 1; i < argc; ++i) argv[i] = nullptr;
  argc = 1;
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  AfxTakeCommandLine(argc, argv);
  TakenArguments& taken = Taken();
  // The toolkit sees none of the arguments: they are the application's own
  // (the console's password may look like a toolkit option).
  static std::string qtArg0;
  static char* qtArgv[2];
  static int qtArgc = 1;
  qtArg0 = taken.program.empty() ? std::string("orlix") : taken.program;
  qtArgv[0] = qtArg0.data();
  qtArgv[1] = nullptr;
  if (!QCoreApplication::instance()) CreateToolkit(qtArgc, qtArgv, true);
  app->m_argc = static_cast<int>(taken.argv.size()) - 1;
  app->m_argv = taken.argv.data();
  // The command line as the original platform hands it over: the text after the program name.
  std::string line;
  for (size_t i = 0; i < taken.args.size(); ++i) {
    if (i > 0) line += ' ';
    line += taken.args[i];
  }
  AfxSetCommandLine(app, line.c_str());
  std::string exe = taken.program.empty() ? std::string("orlix") : taken.program;
  QFileInfo info(QString::fromLocal8Bit(exe.c_str()));
  app->m_pAppImpl->exeName = info.completeBaseName().toStdString();
  app->m_pszExeName = app->m_pAppImpl->exeName.c_str();
  app->m_pAppImpl->helpPath = (info.absolutePath() + "/" + info.completeBaseName() + ".hlp").toStdString();
  app->m_pszHelpFilePath = app->m_pAppImpl->helpPath.c_str();
  if (const char* title = AfxFindString(AFX_IDS_APP_TITLE); title && *title) {
    app->m_pAppImpl->appName = title;
    app->m_pszAppName = app->m_pAppImpl->appName.c_str();
  } else if (!app->m_pszAppName) {
    app->m_pAppImpl->appName = app->m_pAppImpl->exeName;
    app->m_pszAppName = app->m_pAppImpl->appName.c_str();
  }
  if (!app->InitInstance()) {
    // A failed start-up still shuts down: the main window goes first.
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    app->m_pMainWnd = nullptr;
    return app->ExitInstance();
  }
  app->Run();
  return app->ExitInstance();
}

int CWinApp::Run() {
  if (!m_pMainWnd && !AfxOleIsServing()) return 0;
  return QCoreApplication::exec();
}

BOOL CWinApp::OnIdle(LONG) { return FALSE; }

int CWinApp::ExitInstance() {
  SaveStandardProfileSettings();
  return 0;
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  AfxWinHelp(m_pszHelpFilePath ? m_pszHelpFilePath : "", nCmd, dwData);
}

const AfxHelpCall& AfxGetLastHelpCall() { return g_lastHelp; }
BOOL AfxWinHelp(const char* lpszHelpFile, UINT nCmd, DWORD_PTR dwData) {
  g_lastHelp.file = lpszHelpFile;
  g_lastHelp.command = nCmd;
  g_lastHelp.data = dwData;
  ++g_lastHelp.count;
  // The main window owns the help viewer, as on the original platform.
  CWnd* main = AfxGetMainWnd();
  return ::WinHelp(main ? main->GetSafeHwnd() : nullptr, lpszHelpFile, nCmd, dwData);
}

// Profile.
void CWinApp::SetRegistryKey(const char* lpszRegistryKey) {
  m_pAppImpl->registryKey = lpszRegistryKey ? lpszRegistryKey : "";
  m_pszRegistryKey = m_pAppImpl->registryKey.c_str();
  if (!m_pszAppName) {
    if (const char* title = AfxFindString(AFX_IDS_APP_TITLE); title && *title) m_pAppImpl->appName = title;
    m_pszAppName = m_pAppImpl->appName.c_str();
  }
  m_pszProfileName = m_pszAppName;
}

void CWinApp::SetRegistryKey(UINT nID) {
  CString s;
  s.LoadString(nID);
  SetRegistryKey(s);
}

CString CWinApp::GetProfileKeyPath() const {
  if (!m_pszRegistryKey || !*m_pszRegistryKey) return CString();
  return CString("Software\\") + m_pszRegistryKey + "\\" + (m_pszAppName ? m_pszAppName : "");
}

namespace {
HKEY OpenSection(const CWinApp* app, const char* section, bool create) {
  CString path = app->GetProfileKeyPath();
  if (path.IsEmpty() || !section) return nullptr;
  path += CString("\\") + section;
  HKEY key = nullptr;
  LONG r = create ? RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                   nullptr, &key, nullptr)
                  : RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
  return r == ERROR_SUCCESS ? key : nullptr;
}
}  // namespace

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int nDefault) {
  HKEY key = OpenSection(this, section, false);
  if (!key) return static_cast<UINT>(nDefault);
  DWORD type = 0, value = 0, size = sizeof value;
  LONG r = RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return static_cast<UINT>(nDefault);
  return value;
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int nValue) {
  HKEY key = OpenSection(this, section, true);
  if (!key) return FALSE;
  DWORD v = static_cast<DWORD>(nValue);
  LONG r = RegSetValueEx(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* lpszDefault) {
  CString def(lpszDefault);
  HKEY key = OpenSection(this, section, false);
  if (!key) return def;
  DWORD type = 0, size = 0;
  LONG r = RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size);
  CString out = def;
  if (r == ERROR_SUCCESS && type == REG_SZ) {
    std::string buf(size + 1, '\0');
    DWORD got = size;
    if (RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) == ERROR_SUCCESS)
      out = CString(buf.c_str());
  }
  RegCloseKey(key);
  return out;
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
  if (!entry) {
    // A null entry removes the whole section.
    CString path = GetProfileKeyPath();
    if (path.IsEmpty() || !section) return FALSE;
    return RegDeleteKey(HKEY_CURRENT_USER, path + "\\" + section) == ERROR_SUCCESS;
  }
  HKEY key = OpenSection(this, section, true);
  if (!key) return FALSE;
  LONG r;
  if (!value) r = RegDeleteValue(key, entry);
  else r = RegSetValueEx(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(std::strlen(value) + 1));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(const char* section, const char* entry, BYTE** ppData, UINT* pBytes) {
  if (!ppData || !pBytes) return FALSE;
  *ppData = nullptr;
  *pBytes = 0;
  HKEY key = OpenSection(this, section, false);
  if (!key) return FALSE;
  DWORD type = 0, size = 0;
  LONG r = RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size);
  BOOL ok = FALSE;
  if (r == ERROR_SUCCESS && type == REG_BINARY) {
    auto* data = new BYTE[size ? size : 1];
    if (RegQueryValueEx(key, entry, nullptr, &type, data, &size) == ERROR_SUCCESS) {
      *ppData = data;
      *pBytes = size;
      ok = TRUE;
    } else {
      delete[] data;
    }
  }
  RegCloseKey(key);
  return ok;
}

BOOL CWinApp::WriteProfileBinary(const char* section, const char* entry, const BYTE* pData, UINT nBytes) {
  HKEY key = OpenSection(this, section, true);
  if (!key) return FALSE;
  LONG r = RegSetValueEx(key, entry, 0, REG_BINARY, pData, nBytes);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

namespace {
const char kRecentSection[] = "Recent File List";
CString RecentEntry(size_t i) {
  CString entry;
  entry.Format("File%d", static_cast<int>(i + 1));
  return entry;
}
}  // namespace

void CWinApp::LoadStandardProfileSettings(UINT nMaxMRU) {
  m_pAppImpl->recent.assign(std::min<UINT>(nMaxMRU, ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1 + 1), CString());
  for (size_t i = 0; i < m_pAppImpl->recent.size(); ++i)
    m_pAppImpl->recent[i] = GetProfileString(kRecentSection, RecentEntry(i), "");
  m_pAppImpl->recentChanged = false;
}

void CWinApp::SaveStandardProfileSettings() {
  // Only a list that changed is written, so a program that never opens a file
  // leaves the profile as it found it.
  if (!m_pAppImpl->recentChanged) return;
  for (size_t i = 0; i < m_pAppImpl->recent.size(); ++i) {
    const CString& name = m_pAppImpl->recent[i];
    if (!name.IsEmpty() || !GetProfileString(kRecentSection, RecentEntry(i), "").IsEmpty())
      WriteProfileString(kRecentSection, RecentEntry(i), name);
  }
  m_pAppImpl->recentChanged = false;
}

void CWinApp::AddToRecentFileList(const char* lpszPathName) {
  std::vector<CString>& list = m_pAppImpl->recent;
  if (list.empty() || !lpszPathName || !*lpszPathName) return;
  // The newest at the top; a name already listed moves up instead of repeating.
  auto it = std::find_if(list.begin(), list.end(), [&](const CString& n) { return n == lpszPathName; });
  if (it == list.end()) it = list.end() - 1;
  std::rotate(list.begin(), it, it + 1);
  list.front() = lpszPathName;
  m_pAppImpl->recentChanged = true;
}

CString CWinApp::GetRecentFile(int nIndex) const {
  const std::vector<CString>& list = m_pAppImpl->recent;
  return nIndex >= 0 && static_cast<size_t>(nIndex) < list.size() ? list[static_cast<size_t>(nIndex)] : CString();
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
  if (pTemplate && !m_pAppImpl->templates.Find(pTemplate)) m_pAppImpl->templates.AddTail(pTemplate);
}
POSITION CWinApp::GetFirstDocTemplatePosition() const { return m_pAppImpl->templates.GetHeadPosition(); }
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
  return static_cast<CDocTemplate*>(m_pAppImpl->templates.GetNext(pos));
}
CDocument* CWinApp::OpenDocumentFile(const char* lpszFileName) {
  POSITION p = GetFirstDocTemplatePosition();
  if (!p) return nullptr;
  return GetNextDocTemplate(p)->OpenDocumentFile(lpszFileName);
}
void CWinApp::CloseAllDocuments(BOOL bEndSession) {
  for (POSITION p = GetFirstDocTemplatePosition(); p;) GetNextDocTemplate(p)->CloseAllDocuments(bEndSession);
}

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (nID >= ID_FILE_MRU_FILE1 && nID <= ID_FILE_MRU_LAST && !m_pAppImpl->recent.empty()) {
    const int index = static_cast<int>(nID - ID_FILE_MRU_FILE1);
    const CString name = GetRecentFile(index);
    if (nCode == CN_UPDATE_COMMAND_UI) {
      if (auto* ui = static_cast<CCmdUI*>(pExtra)) ui->Enable(!name.IsEmpty());
      return TRUE;
    }
    if (nCode == CN_COMMAND) {
      if (name.IsEmpty()) return FALSE;
      if (pHandlerInfo) return TRUE;
      // A file that no longer opens leaves the list, as a stale entry would only fail again.
      if (!OpenDocumentFile(name)) {
        std::vector<CString>& list = m_pAppImpl->recent;
        list.erase(list.begin() + index);
        list.emplace_back();
        m_pAppImpl->recentChanged = true;
      }
      return TRUE;
    }
  }
  return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Standard commands: New and Open find the application's own template list.
void CWinApp::OnFileNew() {
  POSITION p = GetFirstDocTemplatePosition();
  if (p) GetNextDocTemplate(p)->OpenDocumentFile(nullptr);
}
void CWinApp::OnFileOpen() {}
void CWinApp::OnFilePrintSetup() {}
void CWinApp::OnAppExit() {
  if (m_pMainWnd) m_pMainWnd->SendMessage(WM_CLOSE);
}
void CWinApp::OnHelp() { WinHelp(0, HELP_CONTEXT); }
void CWinApp::OnHelpFinder() { WinHelp(0, HELP_FINDER); }
void CWinApp::OnHelpIndex() { WinHelp(0, HELP_INDEX); }
void CWinApp::OnContextHelp() { WinHelp(0, HELP_CONTEXT); }

QIcon* CWinApp::LoadIcon(UINT nID) const {
  QIcon icon = AfxLoadIconImage(nID);
  if (icon.isNull()) return nullptr;
  m_pAppImpl->icons.push_back(std::make_unique<QIcon>(icon));
  return m_pAppImpl->icons.back().get();
}

// Command line.
CCommandLineInfo::CCommandLineInfo() : m_nShellCommand(FileNew) {}
CCommandLineInfo::~CCommandLineInfo() = default;

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL) {
  CString p(pszParam);
  if (bFlag) {
    if (p.CompareNoCase("Embedding") == 0) {
      m_bRunEmbedded = TRUE;
      m_bShowSplash = FALSE;
    } else if (p.CompareNoCase("Automation") == 0) {
      m_bRunAutomated = TRUE;
      m_bShowSplash = FALSE;
    } else if (p.CompareNoCase("Unregister") == 0 || p.CompareNoCase("Unregserver") == 0) {
      m_nShellCommand = AppUnregister;
    } else if (p.CompareNoCase("Register") == 0 || p.CompareNoCase("Regserver") == 0) {
      m_nShellCommand = AppRegister;
    } else if (p.CompareNoCase("p") == 0) {
      m_nShellCommand = FilePrint;
    } else if (p.CompareNoCase("dde") == 0) {
      m_nShellCommand = FileDDE;
    }
    return;
  }
  if (m_strFileName.IsEmpty()) {
    m_strFileName = p;
    if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
  }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
  if (m_argc > 1 && m_argv) {
    for (int i = 1; i < m_argc; ++i) {
      const char* a = m_argv[i];
      BOOL flag = (a[0] == '-' || a[0] == '/') && a[1];
      rCmdInfo.ParseParam(flag ? a + 1 : a, flag, i == m_argc - 1);
    }
    return;
  }
  // Without argv (tests), the raw text is split at blanks.
  CString line(m_lpCmdLine);
  std::vector<CString> parts;
  for (CString rest = line.Trim(); !rest.IsEmpty(); rest.TrimLeft()) {
    int sp = rest.Find(' ');
    parts.push_back(sp < 0 ? rest : rest.Left(sp));
    rest = sp < 0 ? CString() : rest.Mid(sp + 1);
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const char* a = parts[i];
    BOOL flag = (a[0] == '-' || a[0] == '/') && a[1];
    rCmdInfo.ParseParam(flag ? a + 1 : a, flag, i + 1 == parts.size());
  }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& r) {
  if (r.m_bRunEmbedded || r.m_bRunAutomated) {
    // Started for automation: the program lives while its objects do.
    AfxOleSetUserCtrl(FALSE);
    return TRUE;
  }
  switch (r.m_nShellCommand) {
    case CCommandLineInfo::FileNothing: return TRUE;
    case CCommandLineInfo::FileNew:
      OnFileNew();
      return TRUE;
    case CCommandLineInfo::FileOpen: return OpenDocumentFile(r.m_strFileName) != nullptr;
    case CCommandLineInfo::AppRegister:
    case CCommandLineInfo::AppUnregister: return FALSE;  // registration programs end after it
    default: return TRUE;
  }
}

void AfxEnableControlContainer() {}
BOOL AfxSocketInit(void*) { return TRUE; }
void AfxPostQuitMessage(int) {
  if (CWnd* w = AfxGetMainWnd()) w->PostMessage(WM_CLOSE);
  else if (QCoreApplication::instance()) QCoreApplication::instance()->quit();
}

BOOL AfxExtractSubString(CString& r, const char* full, int index, char sep) {
  r.Empty();
  if (!full || index < 0) return FALSE;
  const char* p = full;
  for (int i = 0; i < index; ++i) {
    p = std::strchr(p, sep);
    if (!p) return FALSE;
    ++p;
  }
  const char* end = std::strchr(p, sep);
  r = end ? CString(p, static_cast<int>(end - p)) : CString(p);
  return TRUE;
}
