// Initialisation, registration lookups and object creation.
#include "com/com.h"

HRESULT CoInitialize(LPVOID) { return S_OK; }
HRESULT CoInitializeEx(LPVOID, DWORD) { return S_OK; }
void CoUninitialize() {}
HRESULT OleInitialize(LPVOID) { return S_OK; }
void OleUninitialize() {}
HRESULT CLSIDFromProgID(LPCOLESTR, LPCLSID) { return REGDB_E_CLASSNOTREG; }
HRESULT ProgIDFromCLSID(REFCLSID, LPOLESTR*) { return REGDB_E_CLASSNOTREG; }
HRESULT CoGetClassObject(REFCLSID, DWORD, LPVOID, REFIID, LPVOID*) { return REGDB_E_CLASSNOTREG; }
HRESULT CoCreateInstance(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*) { return REGDB_E_CLASSNOTREG; }
void CoFreeUnusedLibraries() {}
HRESULT CoRegisterClassObject(REFCLSID, LPUNKNOWN, DWORD, DWORD, LPDWORD) { return E_NOTIMPL; }
HRESULT CoRevokeClassObject(DWORD) { return E_NOTIMPL; }
ULONG CoAddRefServerProcess() { return 1; }
ULONG CoReleaseServerProcess() { return 0; }
void CoSetCallTimeout(DWORD) {}
DWORD CoGetCallTimeout() { return 10000; }
const char* CoGetBusAddress() { return ""; }
long CoGetServerProcessId(IUnknown*) { return 0; }
