// A local automation server for the tests: a single-document program whose
// document is the automation object, one process per object. Started by hand
// it registers itself and ends.
#include <unistd.h>

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "framework/framework.h"

namespace {

constexpr UINT IDR_TESTSERVER = 128;

const ResourceTable& ServerResources() {
  static const ResourceTable table = [] {
    ResourceTable t;
    t.name = "test server";
    // Newlines part seven fields that are read by position. The document name and the two filter
    // fields are empty, but their newlines must stay, or the type ID OrlixTest.Server.1 would move
    // out of sixth place.
    t.strings = {{IDR_TESTSERVER, "TestServer\n\nTestServer\n\n\nOrlixTest.Server.1\nOrlixTestServer"},
                 {AFX_IDS_APP_TITLE, "TestServer"}};
    return t;
  }();
  return table;
}

// {7C2D4E10-5B3A-4F61-8E22-0D9A3B7C5E01}
constexpr CLSID CLSID_TestServer = {0x7C2D4E10, 0x5B3A, 0x4F61, {0x8E, 0x22, 0x0D, 0x9A, 0x3B, 0x7C, 0x5E, 0x01}};

}  // namespace

class CTestServerDoc : public CDocument {
  DECLARE_DYNCREATE(CTestServerDoc)
 public:
  CTestServerDoc() {
    EnableAutomation();
    // Paired with the unlock in the destructor, so the lock lasts as long as the document.
    AfxOleLockApp();
  }
  ~CTestServerDoc() override { AfxOleUnlockApp(); }
  // Trap changes the document's members, yet closing it must not lead to a question about saving.
  BOOL IsModified() override { return FALSE; }

  // Holds the call the given milliseconds, as a settings dialog would: blocked
  // for a positive value, running a nested event loop for a negative one.
  void Configure(long ms) {
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
    // Configure(-250) returns after about 250 ms and lets other events in meanwhile; zero passes
    // both tests and returns at once.
    if (ms < 0) {
      QEventLoop loop;
      QTimer::singleShot(static_cast<int>(-ms), &loop, &QEventLoop::quit);
      loop.exec();
    }
  }
  BOOL bIsActive() { return TRUE; }
  BOOL Trap(LPCTSTR a, LPCTSTR b, LPCTSTR c) {
    m_strLast = CString(a) + "|" + b + "|" + c;
    ++m_nTraps;
    return TRUE;
  }
  CString Echo(LPCTSTR text) { return CString(text); }
  // Lets a caller see whether two objects live in different processes.
  long Pid() { return static_cast<long>(getpid()); }
  // The number counts Trap calls on this document: two calls ending with "a", "b", "c" give
  // "a|b|c#2", none gives "#0".
  CString LastTrap() { return m_strLast + "#" + CString(std::to_string(m_nTraps).c_str()); }

  CString m_strLast;
  int m_nTraps = 0;
  DECLARE_DISPATCH_MAP()
};

IMPLEMENT_DYNCREATE(CTestServerDoc, CDocument)

BEGIN_DISPATCH_MAP(CTestServerDoc, CDocument)
  DISP_FUNCTION(CTestServerDoc, "Configure", Configure, VT_EMPTY, VTS_I4)
  DISP_FUNCTION(CTestServerDoc, "bIsActive", bIsActive, VT_BOOL, VTS_NONE)
  DISP_FUNCTION(CTestServerDoc, "Trap", Trap, VT_BOOL, VTS_BSTR VTS_BSTR VTS_BSTR)
  DISP_FUNCTION(CTestServerDoc, "Echo", Echo, VT_BSTR, VTS_BSTR)
  DISP_FUNCTION(CTestServerDoc, "Pid", Pid, VT_I4, VTS_NONE)
  DISP_FUNCTION(CTestServerDoc, "LastTrap", LastTrap, VT_BSTR, VTS_NONE)
END_DISPATCH_MAP()

class CTestServerView : public CView {
  DECLARE_DYNCREATE(CTestServerView)
};
IMPLEMENT_DYNCREATE(CTestServerView, CView)

class CTestServerApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    AfxRegisterResources(ServerResources());
    if (!AfxOleInit()) return FALSE;
    auto* tmpl = new CSingleDocTemplate(IDR_TESTSERVER, RUNTIME_CLASS(CTestServerDoc), RUNTIME_CLASS(CFrameWnd),
                                        RUNTIME_CLASS(CTestServerView));
    AddDocTemplate(tmpl);
    // TRUE asks for a new instance of the program for each object, which gives every document its
    // own process.
    m_server.ConnectTemplate(CLSID_TestServer, tmpl, TRUE);
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    // Started on behalf of a client: the factories are registered and TRUE lets the message loop
    // run. In a start by hand, FALSE ends the program once the registry is updated.
    if (cmdInfo.m_bRunEmbedded || cmdInfo.m_bRunAutomated) {
      COleTemplateServer::RegisterAll();
      return TRUE;
    }
    m_server.UpdateRegistry(OAT_DISPATCH_OBJECT);
    COleObjectFactory::UpdateRegistryAll();
    return FALSE;
  }
  COleTemplateServer m_server;
};

// Has to be a global: it must exist before main calls AfxWinMain, which is not handed the
// application object.
CTestServerApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
