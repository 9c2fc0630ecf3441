#include "sondrel_app.h"

#include "framework/oleauto.h"
#include "resources.h"
// The tables belong to this library's state, so its code finds them first,
// whatever ids the program that loaded it has.
CSondrelApp::CSondrelApp() : CWinApp("Sondrel") { AfxRegisterResources(SondrelResources()); }

BOOL CSondrelApp::InitInstance() {
  COleObjectFactory::RegisterAll();
  return TRUE;
}

CSondrelApp theApp;

STDAPI __attribute__((visibility("default"))) DllCanUnloadNow() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllCanUnloadNow();
}

STDAPI __attribute__((visibility("default"))) DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllGetClassObject(rclsid, riid, ppv);
}

// Registration failures are not reported.
STDAPI __attribute__((visibility("default"))) DllRegisterServer() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  COleObjectFactory::UpdateRegistryAll(TRUE);
  return S_OK;
}
