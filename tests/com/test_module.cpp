// An in-process automation module for the tests: the trap module contract
// (Configure 1, bIsActive 2, Trap 3) and a few members that show what the
// module sees from inside.
#include <QEventLoop>
#include <QTimer>

#include "framework/framework.h"

namespace {

// Built on the first call and kept as a function-local static, so the reference given to
// AfxRegisterResources stays valid after InitInstance returns.
const ResourceTable& ModuleResources() {
  static const ResourceTable table = [] {
    ResourceTable t;
    t.name = "test module";
    t.strings = {{1, "string 1 of the module"}, {AFX_IDS_APP_TITLE, "Test Module"}};
    return t;
  }();
  return table;
}

// Shared by all objects of the loaded module, not held per object: LastTrap on one object shows
// what Trap or Configure received on another.
CString g_lastTrap;
long g_lastConfigure = 0;

}  // namespace

// A window of the module: what its handlers look up is the module's.
class CModuleWnd : public CWnd {
 public:
  // Answers 1 for id 1 and 0 for AFX_IDS_APP_TITLE, whose text differs. A failed look-up gives
  // null, which is tested before the text is compared.
  LRESULT OnProbe(WPARAM id, LPARAM) {
    const char* text = AfxFindString(static_cast<UINT>(id));
    return text && CString(text) == "string 1 of the module" ? 1 : 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CModuleWnd, CWnd)
  ON_MESSAGE(WM_USER + 1, OnProbe)
END_MESSAGE_MAP()

class CTestModuleApp : public CWinApp {
 public:
  CTestModuleApp() : CWinApp("TestModule") {}
  BOOL InitInstance() override {
    AfxRegisterResources(ModuleResources());
    COleObjectFactory::RegisterAll();
    // A count rather than a flag, so that Inits can show a second initialisation of the same
    // application object.
    m_nInits++;
    return TRUE;
  }
  int m_nInits = 0;
};

CTestModuleApp theModuleApp;

class CAutoTestModule : public CCmdTarget {
  DECLARE_DYNCREATE(CAutoTestModule)
  DECLARE_OLECREATE(CAutoTestModule)
 public:
  CAutoTestModule() {
    EnableAutomation();
    // Taken once per object and given back in the destructor, so the count follows the objects
    // that are alive.
    AfxOleLockApp();
  }
  ~CAutoTestModule() override {
    // The window goes while m_wnd is still a whole object and the lock is still held. Without an
    // earlier MakeWindow there is nothing to destroy.
    if (m_wnd.GetSafeHwnd()) m_wnd.DestroyWindow();
    AfxOleUnlockApp();
  }

  // A negative value holds the call in a nested loop, as a settings dialog does.
  void Configure(long hWnd) {
    // Configure(-200) waits about 200 ms while other events keep running, then returns without
    // touching g_lastConfigure.
    if (hWnd < 0) {
      QEventLoop loop;
      QTimer::singleShot(static_cast<int>(-hWnd), &loop, &QEventLoop::quit);
      loop.exec();
      return;
    }
    g_lastConfigure = hWnd;
  }
  BOOL bIsActive() { return TRUE; }
  BOOL Trap(LPCTSTR a, LPCTSTR b, LPCTSTR c) {
    // The first operand has to be a CString, since two plain character pointers cannot be added.
    g_lastTrap = CString(a) + "|" + b + "|" + c;
    return TRUE;
  }
  CString Echo(LPCTSTR text) { return CString(text); }
  CString LoadText(long id) {
    // "(none)" lets a caller tell a missing string from an empty one.
    const char* s = AfxFindString(static_cast<UINT>(id));
    return s ? CString(s) : CString("(none)");
  }
  CString AppName() { return CString(AfxGetAppName()); }
  CString WindowTitle(long hWnd) {
    CWnd* w = CWnd::FromHandle(HandleFromNumber<HWND>(static_cast<std::uintptr_t>(hWnd)));
    CString title;
    // With no window for the handle, the title stays empty and that is the answer.
    if (w) w->GetWindowText(title);
    return title;
  }
  // Trap("a", "b", "c") and Configure(7) give "a|b|c#7"; before either call the answer is "#0".
  CString LastTrap() { return g_lastTrap + "#" + CString(std::to_string(g_lastConfigure).c_str()); }
  long Inits() { return theModuleApp.m_nInits; }
  long MakeWindow() {
    // Created only when there is no handle yet, so repeated calls return the same window.
    if (!m_wnd.GetSafeHwnd()) m_wnd.CreateEx(0, nullptr, "module window", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    return static_cast<long>(NumberFromHandle(m_wnd.GetSafeHwnd()));
  }
  CModuleWnd m_wnd;

  DECLARE_DISPATCH_MAP()
};

IMPLEMENT_DYNCREATE(CAutoTestModule, CCmdTarget)
IMPLEMENT_OLECREATE(CAutoTestModule, "OrlixTest.Module.1", 0x6B1F0C21, 0x3A5D, 0x4C1E, 0x9A, 0x10, 0x52, 0x7E, 0x11,
                    0x42, 0x80, 0x01)

BEGIN_DISPATCH_MAP(CAutoTestModule, CCmdTarget)
  DISP_FUNCTION(CAutoTestModule, "Configure", Configure, VT_EMPTY, VTS_I4)
  DISP_FUNCTION(CAutoTestModule, "bIsActive", bIsActive, VT_BOOL, VTS_NONE)
  DISP_FUNCTION(CAutoTestModule, "Trap", Trap, VT_BOOL, VTS_BSTR VTS_BSTR VTS_BSTR)
  DISP_FUNCTION(CAutoTestModule, "Echo", Echo, VT_BSTR, VTS_BSTR)
  DISP_FUNCTION(CAutoTestModule, "LoadText", LoadText, VT_BSTR, VTS_I4)
  DISP_FUNCTION(CAutoTestModule, "AppName", AppName, VT_BSTR, VTS_NONE)
  DISP_FUNCTION(CAutoTestModule, "WindowTitle", WindowTitle, VT_BSTR, VTS_I4)
  DISP_FUNCTION(CAutoTestModule, "LastTrap", LastTrap, VT_BSTR, VTS_NONE)
  DISP_FUNCTION(CAutoTestModule, "Inits", Inits, VT_I4, VTS_NONE)
  DISP_FUNCTION(CAutoTestModule, "MakeWindow", MakeWindow, VT_I4, VTS_NONE)
END_DISPATCH_MAP()

STDAPI DllCanUnloadNow() {
  // Makes the module's own state current until the function returns; otherwise the framework would
  // look in the state of the program that loaded it. The three entry points below do the same.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllCanUnloadNow();
}
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllGetClassObject(rclsid, riid, ppv);
}
STDAPI DllRegisterServer() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllRegisterServer();
}
STDAPI DllUnregisterServer() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllUnregisterServer();
}
