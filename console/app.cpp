#include "app.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "resource.h"
#include "resources.h"
#include "server_properties.h"
#include "shell_wiring.h"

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

void COrlixApp::BuildPasswordKey() {
  std::fill(std::begin(m_abPasswordKey), std::end(m_abPasswordKey), BYTE(0));
  if (GetShellWiring().loadPasswordKey) GetShellWiring().loadPasswordKey(m_abPasswordKey);
}

BOOL COrlixApp::CheckConsolePassword() {
  auto check = GetShellWiring().checkPassword;
  if (!check) return TRUE;  // no password gate in this build
  return check(CString(m_lpCmdLine ? m_lpCmdLine : ""), m_strPasswordDigest, m_abPasswordKey);
}

BOOL COrlixApp::InitInstance() {
  // Start-up lands with the main frame and the Server Manager window.
  return FALSE;
}

int COrlixApp::ExitInstance() {
  ShellCalls().snmpCleanup();
  // m_pHealthAlertPage: created with the alert modules; nothing to release yet.
  for (CMultiDocTemplate** tmpl :
       {&m_pServerListTemplate, &m_pTrapsTemplate, &m_pRV3100Template, &m_pRV5300Template, &m_pRV6500Template}) {
    delete *tmpl;
    *tmpl = nullptr;
  }
  ServerCopies().clear();
  // The run's temporary files are removed here once start-up lands.
  return CWinApp::ExitInstance();
}

void COrlixApp::WinHelp(DWORD_PTR, UINT) { CWinApp::WinHelp(0, HELP_FINDER); }

void COrlixApp::FreeUnusedServerCopies() {}

// Server windows, trap routing and the tick land with the server documents.
void COrlixApp::OpenServer(const CServerProperties&) {}
void COrlixApp::OnServerTrap(CServerDoc*, const CString&, const CString&) {}
void COrlixApp::TickServers() {}

void COrlixApp::SetPollingInterval(UINT nSeconds) {
  m_nPollingInterval = nSeconds;
  WriteProfileInt(LoadText(IDS_SECTION_SETTINGS), LoadText(IDS_VALUE_POLLING_INTERVAL), static_cast<int>(nSeconds));
  PropagatePollingInterval();
}

void COrlixApp::PropagatePollingInterval() {}

void COrlixApp::OnOptions() {}

void COrlixApp::OnNewServer() {}

void COrlixApp::OnAppAbout() {}
