#include "app.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "alerts/health_alert_page.h"
#include "alerts/resource_alerts.h"
#include "framework/test_hook.h"
#include "platform_calls.h"
#include "registry/registry.h"
#include "main_frame.h"
#include "password/password_gate.h"
#include "monitor/server_doc.h"
#include "monitor/server_tree_view.h"
#include "polling_page.h"
#include "resource.h"
#include "resources.h"
#include "server_manager_doc.h"
#include "server_manager_view.h"
#include "server_pages.h"
#include "server_properties.h"
#include "shell_wiring.h"
#include "splash.h"
#include "traps/traps_doc.h"

namespace {

BOOL LocalHostHasIPv4() {
  char name[128] = {};
  if (gethostname(name, sizeof name - 1) != 0) return FALSE;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &result) != 0 || !result) return FALSE;
  freeaddrinfo(result);
  return TRUE;
}

ShellStartupCalls RealCalls() { return {&SnmpStartup, &SnmpSetTranslateMode, &SnmpCleanup, &LocalHostHasIPv4}; }

CString LoadText(UINT id) {
  CString s;
  s.LoadString(id);
  return s;
}

// Copies of the records that open server windows show. A window keeps its own
// copy, so deleting or editing the configured server never reaches it; a copy
// is freed once no open server document refers to it.
std::vector<std::unique_ptr<CServerProperties>>& ServerCopies() {
  static std::vector<std::unique_ptr<CServerProperties>> copies;
  return copies;
}

struct TrapVarName {
  const char* oid;
  UINT name;
};
constexpr TrapVarName kTrapVarNames[] = {
    {"1.3.6.1.4.1.1098.104.2.1.0", IDS_TRAPVAR_CHIPSET},   {"1.3.6.1.4.1.1098.104.2.4.0", IDS_TRAPVAR_PROCESSOR},
    {"1.3.6.1.4.1.1098.104.2.7.0", IDS_TRAPVAR_GTL},       {"1.3.6.1.4.1.1098.104.2.10.0", IDS_TRAPVAR_PLUS12V},
    {"1.3.6.1.4.1.1098.104.2.13.0", IDS_TRAPVAR_PLUS5V},   {"1.3.6.1.4.1.1098.104.2.16.0", IDS_TRAPVAR_MINUS12V},
    {"1.3.6.1.4.1.1098.104.2.19.0", IDS_TRAPVAR_MINUS5V},  {"1.3.6.1.4.1.1098.104.3.3.0", IDS_TRAPVAR_CABINET_TEMP},
    {"1.3.6.1.4.1.1098.104.3.4.0", IDS_TRAPVAR_SECURITY},
};

}  // namespace

ShellStartupCalls& ShellCalls() {
  static ShellStartupCalls calls = RealCalls();
  return calls;
}

void ResetShellCalls() { ShellCalls() = RealCalls(); }

ShellWiring& GetShellWiring() {
  static ShellWiring wiring;
  return wiring;
}

COrlixApp* GetOrlixApp() { return dynamic_cast<COrlixApp*>(AfxGetApp()); }

BEGIN_MESSAGE_MAP(COrlixApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_TOOLS_OPTIONS, OnOptions)
  ON_COMMAND(ID_SERVER_NEW, OnNewServer)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
  ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

COrlixApp::COrlixApp() : m_mapTrapVarNames(10) {
  m_pHealthAlertPage = nullptr;
  AfxRegisterResources(ShellResources());
  AfxRegisterResources(AlertsResources());
}

COrlixApp::~COrlixApp() = default;

CMultiDocTemplate* COrlixApp::ModelTemplate(int nIndex) const {
  switch (nIndex) {
    case SERVER_TYPE_RV3100: return m_pRV3100Template;
    case SERVER_TYPE_RV5300: return m_pRV5300Template;
    case SERVER_TYPE_RV6500: return m_pRV6500Template;
    default: return nullptr;
  }
}

// Every open server document: the model templates in the order RV3100, RV5300,
// RV6500, and within one the order of opening.
void COrlixApp::ForEachServerDoc(const std::function<void(CServerDoc*)>& visit) const {
  for (int i = 0; i < 3; ++i) {
    CMultiDocTemplate* tmpl = ModelTemplate(i);
    if (!tmpl) continue;
    POSITION pos = tmpl->GetFirstDocPosition();
    while (pos) {
      if (auto* doc = dynamic_cast<CServerDoc*>(tmpl->GetNextDoc(pos))) visit(doc);
    }
  }
}

void COrlixApp::BuildPasswordKey() {
  std::fill(std::begin(m_abPasswordKey), std::end(m_abPasswordKey), BYTE(0));
  auto load = GetShellWiring().loadPasswordKey ? GetShellWiring().loadPasswordKey : &orlix::password::LoadConsolePasswordKey;
  load(m_abPasswordKey);
}

BOOL COrlixApp::CheckConsolePassword() {
  auto check = GetShellWiring().checkPassword ? GetShellWiring().checkPassword : &orlix::password::CheckConsolePassword;
  return check(CString(m_lpCmdLine ? m_lpCmdLine : ""), m_strPasswordDigest, m_abPasswordKey);
}

// The settings hive is read all through start-up: a damaged or unreadable one
// must not pass for missing settings. Names the file and ends start-up.
BOOL COrlixApp::UserSettingsReadable() {
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key);
  if (rc == ERROR_SUCCESS) RegCloseKey(key);
  if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) return TRUE;
  std::string why = orlix::RegistryErrorText();
  if (why.empty()) why = "registry hive " + orlix::RegistryHivePath(HKEY_CURRENT_USER) + ": cannot be read";
  std::fprintf(stderr, "orlix: %s (error %ld)\n", why.c_str(), static_cast<long>(rc));
  m_nStartupExitCode = 1;
  return FALSE;
}

BOOL COrlixApp::InitInstance() {
  if (!AfxOleInit()) {
    AfxMessageBox(IDS_OLE_INIT_FAILED);
    return FALSE;
  }
  AfxEnableControlContainer();
  if (!AfxSocketInit()) {
    AfxMessageBox(IDS_SOCKETS_INIT_FAILED);
    return FALSE;
  }
  auto splash = std::make_unique<CSplashWnd>(nullptr);
  orlix::shell::SwitchOn3dControls(m_hInstance);
  splash->SetStatus(LoadText(IDS_STATUS_SETTINGS));
  SetRegistryKey(LoadText(IDS_COMPANY));
  if (!UserSettingsReadable()) return FALSE;
  LoadStandardProfileSettings(4);
  // The whole stored cipher block: it may hold zero bytes, which a text read would cut.
  m_strPasswordDigest = orlix::password::ReadConsolePasswordDigest();
  BuildPasswordKey();
  if (!CheckConsolePassword()) return FALSE;

  // The main window goes on the screen as soon as the password is through;
  // the steps that follow fill it while the start-up window stays in front.
  // A frame whose window failed may already have deleted itself; hold the
  // object until the window exists so that it is freed exactly once.
  auto* frame = new CMainFrame;
  frame->m_bAutoDelete = FALSE;
  if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
    delete frame;
    return FALSE;
  }
  frame->m_bAutoDelete = TRUE;
  m_pMainWnd = frame;
  frame->ShowWindow(m_nCmdShow);
  frame->UpdateWindow();

  splash->SetStatus(LoadText(IDS_STATUS_SNMP));
  smiUINT32 major = 0, minor = 0, level = 0, translateMode = 0, retransmitMode = 0;
  if (ShellCalls().snmpStartup(&major, &minor, &level, &translateMode, &retransmitMode) != SNMPAPI_SUCCESS) {
    AfxMessageBox(IDS_SNMP_STARTUP_FAILED);
    // Nothing was opened in it yet: the program ends without a main window.
    frame->DestroyWindow();
    m_pMainWnd = nullptr;
    return FALSE;
  }
  if (translateMode != SNMPAPI_UNTRANSLATED_V1 &&
      ShellCalls().snmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1) != SNMPAPI_SUCCESS)
    AfxMessageBox(IDS_SNMP_TRANSLATE_FAILED);

  splash->SetStatus(LoadText(IDS_STATUS_AUTOMATION));
  // The page lives until shut-down; its alert modules are created once
  // start-up has filled the main window.
  m_pHealthAlertPage = new CHealthAlertConfigDlg;

  const UINT stored = static_cast<UINT>(
      GetProfileInt(LoadText(IDS_SECTION_SETTINGS), LoadText(IDS_VALUE_POLLING_INTERVAL), DEFAULT_POLLING_INTERVAL));
  m_nPollingInterval =
      (stored < MIN_POLLING_INTERVAL || stored > MAX_POLLING_INTERVAL) ? DEFAULT_POLLING_INTERVAL : stored;

  const ShellWiring& wiring = GetShellWiring();
  m_pServerListTemplate = new CMultiDocTemplate(IDR_SERVERLISTTYPE, RUNTIME_CLASS(CServerManagerDoc),
                                                RUNTIME_CLASS(CServerManagerViewFrame), RUNTIME_CLASS(CServerManagerView));
  if (wiring.trapsDoc && wiring.trapsFrame && wiring.trapsView)
    m_pTrapsTemplate = new CMultiDocTemplate(IDR_TRAPSTYPE, wiring.trapsDoc, wiring.trapsFrame, wiring.trapsView);
  if (wiring.rv3100Doc)
    m_pRV3100Template = new CMultiDocTemplate(IDR_SERVERTYPE_RV3100, wiring.rv3100Doc, RUNTIME_CLASS(CServerViewFrame),
                                              RUNTIME_CLASS(CServerTreeView));
  if (wiring.rv5300Doc)
    m_pRV5300Template = new CMultiDocTemplate(IDR_SERVERTYPE_RV5300, wiring.rv5300Doc, RUNTIME_CLASS(CServerViewFrame),
                                              RUNTIME_CLASS(CServerTreeView));
  if (wiring.rv6500Doc)
    m_pRV6500Template = new CMultiDocTemplate(IDR_SERVERTYPE_RV6500, wiring.rv6500Doc, RUNTIME_CLASS(CServerViewFrame),
                                              RUNTIME_CLASS(CServerTreeView));

  if (m_pTrapsTemplate) {
    splash->SetStatus(LoadText(IDS_STATUS_TRAPS));
    m_pTrapsDoc = dynamic_cast<CTrapsDoc*>(m_pTrapsTemplate->OpenDocumentFile(nullptr, TRUE));
    if (!m_pTrapsDoc) return FALSE;
  }

  splash->SetStatus(LoadText(IDS_STATUS_SERVERS));
  m_pServerListDoc = static_cast<CServerManagerDoc*>(m_pServerListTemplate->OpenDocumentFile(nullptr, TRUE));
  if (!m_pServerListDoc) return FALSE;
  m_pServerListDoc->LoadServers();
  POSITION pos = m_pServerListDoc->GetFirstViewPosition();
  if (CView* view = pos ? m_pServerListDoc->GetNextView(pos) : nullptr) m_pServerListFrame = view->GetParentFrame();

  splash->SetStatus(LoadText(IDS_STATUS_COMPLETE));

  for (const TrapVarName& entry : kTrapVarNames) m_mapTrapVarNames.SetAt(entry.oid, LoadText(entry.name));

  frame->StartTimer();
  // Creating a module may load its library or start its program. No alert
  // can come sooner: alerts come from poll replies, and no server window is
  // open yet.
  m_pHealthAlertPage->CreateModules();
  splash.reset();
  return TRUE;
}

int COrlixApp::ExitInstance() {
  ShellCalls().snmpCleanup();
  // Releases the alert modules (a local-server module's process ends).
  delete m_pHealthAlertPage;
  m_pHealthAlertPage = nullptr;
  for (CMultiDocTemplate** tmpl :
       {&m_pServerListTemplate, &m_pTrapsTemplate, &m_pRV3100Template, &m_pRV5300Template, &m_pRV6500Template}) {
    delete *tmpl;
    *tmpl = nullptr;
  }
  ServerCopies().clear();
  orlix::shell::CallHelp(nullptr, "orlix.hlp>how to", HELP_QUIT, 0);
  orlix::shell::RemoveRunTemporaryFiles();
  const int rc = CWinApp::ExitInstance();
  return m_nStartupExitCode ? m_nStartupExitCode : rc;
}

void COrlixApp::WinHelp(DWORD_PTR, UINT) { CWinApp::WinHelp(0, HELP_FINDER); }

void COrlixApp::FreeUnusedServerCopies() {
  std::vector<const CServerProperties*> inUse;
  ForEachServerDoc([&](CServerDoc* doc) { inUse.push_back(doc->m_pServerProperties); });
  auto& copies = ServerCopies();
  std::erase_if(copies, [&](const std::unique_ptr<CServerProperties>& copy) {
    return std::find(inUse.begin(), inUse.end(), copy.get()) == inUse.end();
  });
}

void COrlixApp::OpenServer(const CServerProperties& server) {
  if (!ShellCalls().networkConfigured()) {
    ::MessageBox(nullptr, LoadText(IDS_NO_NETWORK), "Orlix", MB_OK);
    return;
  }
  const int type = server.GetServerType();
  if (type < SERVER_TYPE_RV3100 || type > SERVER_TYPE_RV6500) {
    AfxMessageBox(IDS_UNKNOWN_SERVER_TYPE);
    return;
  }
  CMultiDocTemplate* tmpl = ModelTemplate(type);
  if (!tmpl) return;  // that model's window is not built
  FreeUnusedServerCopies();
  auto& copies = ServerCopies();
  copies.push_back(std::make_unique<CServerProperties>(server));
  // The model document takes the record back from the path argument.
  tmpl->OpenDocumentFile(reinterpret_cast<const char*>(copies.back().get()), TRUE);
  FreeUnusedServerCopies();
}

void COrlixApp::OnServerTrap(CServerDoc* pDoc, const CString& strOid, const CString& strLine) {
  if (!pDoc) return;
  CDocument* traps = m_pTrapsDoc;
  if (traps && GetShellWiring().addTrap) {
    POSITION pos = traps->GetFirstViewPosition();
    if (CView* view = pos ? traps->GetNextView(pos) : nullptr)
      GetShellWiring().addTrap(view, pDoc->GetLocalName(), strOid, strLine);
  }
  pDoc->PollAfterTrap();
}

void COrlixApp::TickServers() {
  ForEachServerDoc([](CServerDoc* doc) { doc->OnTick(); });
  FreeUnusedServerCopies();
}

void COrlixApp::SetPollingInterval(UINT nSeconds) {
  m_nPollingInterval = nSeconds;
  WriteProfileInt(LoadText(IDS_SECTION_SETTINGS), LoadText(IDS_VALUE_POLLING_INTERVAL), static_cast<int>(nSeconds));
  PropagatePollingInterval();
}

void COrlixApp::PropagatePollingInterval() {
  ForEachServerDoc([this](CServerDoc* doc) { doc->SetPollInterval(m_nPollingInterval); });
}

void COrlixApp::OnOptions() {
  CPropertySheetWithHelp sheet(LoadText(IDS_OPTIONS), nullptr, 0);
  auto newSecurityPage =
      GetShellWiring().newSecurityPage ? GetShellWiring().newSecurityPage : &orlix::password::NewSecurityPage;
  std::unique_ptr<CPropertyPage> security(newSecurityPage());
  CConfigurePollingDlg polling;
  if (security) sheet.AddPage(security.get());
  sheet.AddPage(&polling);
  // The same page object every time; the sheet only borrows it.
  if (m_pHealthAlertPage) sheet.AddPage(m_pHealthAlertPage);
  sheet.DoModal();
  if (m_pHealthAlertPage) sheet.RemovePage(m_pHealthAlertPage);
}

void COrlixApp::OnNewServer() {
  if (auto* child = dynamic_cast<CMDIChildWnd*>(m_pServerListFrame))
    child->MDIActivate();
  else if (m_pServerListFrame)
    m_pServerListFrame->BringWindowToTop();
  if (m_pServerListDoc) m_pServerListDoc->OnNewServer();
}

void COrlixApp::OnAppAbout() {
  CAboutDlg about(nullptr);
  about.DoModal();
}
