/*
 * Builds what the engine's tests run on: one application object, one SNMP start and one document
 * template per process, each made on first use and then kept. OpenServerWindow passes the server's
 * address through the template to CTestModelDoc, which stores it and fills its tree with whatever
 * builder s_pfnBuild names at that time. The builder and s_bStartCycle are static, so a test that
 * changes them must do so before opening a window and put them back afterwards. The value helpers
 * feed variables directly, without an agent.
 */
#include "test_support.h"

#include <cstdlib>
#include <deque>

#include "console_wiring.h"
#include "main_frame.h"
#include "monitor/resource_monitor.h"
#include "monitor/right_hand_view.h"
#include "resource.h"
#include "resources.h"
#include "monitor/server_tree_view.h"
#include "monitor/text_utils.h"

namespace enginetest {

// WireConsole has to run before the application is constructed. The object is never deleted, so it
// outlasts every test.
COrlixApp& App() {
  static COrlixApp* pApp = [] {
    WireConsole();
    return new COrlixApp;
  }();
  return *pApp;
}

static std::uint16_t g_trapPort = 0;

std::uint16_t TrapPort() { return g_trapPort; }

// Only the first call has an effect. Later callers may pass other ports, but these are ignored, so
// they must ask TrapPort for the one in use.
void StartSnmp(std::uint16_t agentPort, std::uint16_t trapPort) {
  static bool started = false;
  if (started) return;
  g_trapPort = trapPort;
  setenv("ORLIX_SNMP_AGENT_PORT", std::to_string(agentPort).c_str(), 1);
  setenv("ORLIX_SNMP_TRAP_PORT", std::to_string(trapPort).c_str(), 1);
  setenv("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1", 1);
  setenv("ORLIX_SNMP_TIMEOUT", "500", 1);
  setenv("ORLIX_SNMP_RETRIES", "1", 1);
  SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr);
  SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1);
  started = true;
}

static CMultiDocTemplate* TestTemplate() {
  static CMultiDocTemplate* pTemplate = [] {
    COrlixApp& app = App();
    // A main window that is already there is kept; otherwise one is made, because the server
    // windows are opened inside it.
    if (app.m_pMainWnd == nullptr) {
      auto* pFrame = new CMainFrame;
      pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE);
      pFrame->MoveWindow(0, 0, 800, 600);
      app.m_pMainWnd = pFrame;
      pFrame->ShowWindow(SW_SHOW);
    }
    return new CMultiDocTemplate(IDR_SERVERTYPE_RV5300, RUNTIME_CLASS(CTestModelDoc), RUNTIME_CLASS(CServerViewFrame),
                                 RUNTIME_CLASS(CServerTreeView));
  }();
  return pTemplate;
}

ServerWindow OpenServerWindow(CServerProperties* pServer) {
  ServerWindow window;
  CDocument* pDoc = TestTemplate()->OpenDocumentFile(reinterpret_cast<const char*>(pServer), TRUE);
  window.doc = dynamic_cast<CTestModelDoc*>(pDoc);
  // All four pointers are still null here, so a caller can test doc alone.
  if (window.doc == nullptr) return window;
  for (POSITION pos = window.doc->GetFirstViewPosition(); pos != nullptr;) {
    CView* pView = window.doc->GetNextView(pos);
    if (auto* pTree = dynamic_cast<CServerTreeView*>(pView)) window.tree = pTree;
    if (auto* pPane = dynamic_cast<CRightHandView*>(pView)) window.pane = pPane;
  }
  if (window.tree != nullptr) window.frame = window.tree->GetParentFrame();
  return window;
}

// Closing destroys the document and its views, so the pointers are reset at once. A second call
// then does nothing.
void CloseServerWindow(ServerWindow& window) {
  if (window.doc != nullptr) window.doc->OnCloseDocument();
  window = ServerWindow{};
}

IMPLEMENT_DYNCREATE(CTestModelDoc, CServerDoc)

void (*CTestModelDoc::s_pfnBuild)(CTestModelDoc*, CServerTreeView*) = &BuildDefaultTree;
BOOL CTestModelDoc::s_bStartCycle = TRUE;

CTestModelDoc::CTestModelDoc() = default;

// Turns the path back into the server pointer that OpenServerWindow cast. Nothing is read or
// copied, so the caller keeps ownership and must keep the object alive.
BOOL CTestModelDoc::OnOpenDocument(const char* lpszPathName) {
  m_pServerProperties = reinterpret_cast<CServerProperties*>(const_cast<char*>(lpszPathName));
  return TRUE;
}

// The nodes and variables must exist before the cycle starts, so that its answers find them.
void CTestModelDoc::BuildTree(CServerTreeView* pView) {
  s_pfnBuild(this, pView);
  if (s_bStartCycle) StartPollCycle();
}

// Each parent is created before its child. A null view is allowed, which gives a tree without a
// window.
void BuildDefaultTree(CTestModelDoc* pDoc, CServerTreeView* pView) {
  pDoc->m_pRootComponent = pDoc->AddComponent("Test Server", pView, 0, nullptr, pDoc, -1);
  pDoc->m_pEnvironmentComponent = pDoc->AddComponent("Environment", pView, 12, pDoc->m_pRootComponent, pDoc, -1);
  pDoc->m_pFansComponent = pDoc->AddComponent("Fans", pView, 26, pDoc->m_pEnvironmentComponent, pDoc, 0);
}

void CJudgedVariable::CheckStatus() {
  const smiVALUE* pValue = GetValue();
  // Without an INTEGER value the status stays as it was.
  if (pValue == nullptr || pValue->syntax != SNMP_SYNTAX_INT) return;
  int n = pValue->value.sNumber;
  SetStatus(n == 1 ? VARSTATUS_WARNING : n == 2 ? VARSTATUS_ERROR : VARSTATUS_OK);
}

smiVALUE IntValue(smiINT n) {
  smiVALUE v{};
  v.syntax = SNMP_SYNTAX_INT;
  v.value.sNumber = n;
  return v;
}

smiVALUE UnsignedValue(smiUINT32 syntax, smiUINT32 n) {
  smiVALUE v{};
  v.syntax = syntax;
  v.value.uNumber = n;
  return v;
}

smiVALUE OctetValue(const std::string& bytes, smiUINT32 syntax) {
  // The bytes stay alive for the test's run, so values built from temporaries
  // can be kept in tables.
  static std::deque<std::string> kept;
  // A deque does not move its elements when it grows at the end, so pointers handed out earlier
  // stay valid.
  kept.push_back(bytes);
  smiVALUE v{};
  v.syntax = syntax;
  v.value.string.len = static_cast<smiUINT32>(kept.back().size());
  v.value.string.ptr = reinterpret_cast<smiLPBYTE>(kept.back().data());
  return v;
}

AlertCollector::AlertCollector() {
  SetHealthAlertObserver([this](const CString& line) { lines.push_back(line.str()); });
}

// The observer holds this object's address and must be gone before the object is.
AlertCollector::~AlertCollector() { SetHealthAlertObserver(nullptr); }

}  // namespace enginetest
