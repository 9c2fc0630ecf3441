// The in-process test module: a shared library serving the four recording
// classes through its exports.
#include "recording_module.h"

#define ORLIX_EXPORT extern "C" __attribute__((visibility("default")))

ORLIX_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllGetClassObject(rclsid, riid, ppv);
}

ORLIX_EXPORT HRESULT DllCanUnloadNow() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllCanUnloadNow();
}

ORLIX_EXPORT HRESULT DllRegisterServer() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return AfxDllRegisterServer();
}
