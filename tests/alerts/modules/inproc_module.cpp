// The in-process test module: a shared library serving the four recording
// classes through its exports.
#include "recording_module.h"

#define ORLIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const ResourceTable& ModuleResources() {
  static const ResourceTable table{"in-process test module", {{AFX_IDS_APP_TITLE, "Recording Module"}}};
  return table;
}

// A library's application object; its constructor's name is not its title.
class CRecordingModuleApp : public CWinApp {
 public:
  CRecordingModuleApp() : CWinApp("recording-inproc") { AfxRegisterResources(ModuleResources()); }
};

CRecordingModuleApp theApp;

}  // namespace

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
